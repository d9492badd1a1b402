// Tracked graph cut: nodes only for the undecided band, t-links from the
// colour histograms carried over from earlier images.
#include "skin_segmentation/dlx_internal.h"

namespace {

inline int32_t Sq(int32_t v) { return v * v; }

int32_t CountLabel(const DlxBuffer *labels, uint8_t value) {
    int32_t n = 0;
    for (int32_t y = 0; y < labels->height; ++y)
        for (int32_t x = 0; x < labels->width; ++x) n += labels->rows[y][x] == value;
    return n;
}

// Two pixels share a 4-byte group with their lumas at bytes 0 and 2: x = 3 reads byte 4 + 2 = 6.
inline int32_t LumaAt(const uint8_t *row, int32_t x) { return row[4 * (x >> 1) + 2 * (x & 1)]; }

}  // namespace

// Same slot layout as DLX_NLinks, 1 for down and 3 for right, but with smaller capacities. An
// image in another format leaves nlinks untouched.
void DLX_NLinksTracked(const DlxImage *img, const DlxBuffer *labels, DlxBuffer *nlinks) {
    const int32_t w = img->width, h = img->height;
    const int64_t pitch = img->pitch[0];
    const bool bytes = img->format == DLX_FMT_BGR24 || img->format == DLX_FMT_YUV24;
    if (!bytes && img->format != DLX_FMT_YUYV) return;
    for (int32_t y = 0; y + 1 < h; ++y) {
        const uint8_t *p = img->plane[0] + y * pitch;
        const uint8_t *below = p + pitch;
        const uint8_t *l = labels->rows[y];
        int32_t *link = DlxRow32(nlinks, y);
        for (int32_t x = 0; x + 1 < w; ++x) {
            // Decided pixels get no node, so a link starting at one would never be read.
            if (l[x] != DLX_TRI_UNDECIDED) continue;
            if (bytes) {
                const uint8_t *c = p + 3 * x, *r = c + 3, *d = below + 3 * x;
                // Ranges from 0x960000 for equal colours down to 50 at the largest difference. The
                // luma variant below starts at 0x320000 because it sums one squared difference
                // instead of three, and it also ends at 50.
                link[4 * x + 1] = 0x960000 / (Sq(c[0] - d[0]) + Sq(c[1] - d[1]) + Sq(c[2] - d[2]) + 1);
                link[4 * x + 3] = 0x960000 / (Sq(c[0] - r[0]) + Sq(c[1] - r[1]) + Sq(c[2] - r[2]) + 1);
            } else {
                const int32_t lum = LumaAt(p, x);
                link[4 * x + 1] = 0x320000 / (Sq(lum - LumaAt(below, x)) + 1);
                link[4 * x + 3] = 0x320000 / (Sq(lum - LumaAt(p, x + 1)) + 1);
            }
        }
    }
}

namespace {

// Looks the colour up in the carried-over histograms: its background cost becomes the first
// terminal weight and its skin cost the second, with no seed bonus or distance term. The bins must
// be non-null, which DLX_GraphCutTracked checks beforehand.
void TLinkOne(DlxGraph *g, int32_t node, int32_t c0, int32_t c1, int32_t c2, const DlxHistPair *prior) {
    const int32_t n = prior->binsPerAxis;
    // With n = 32 the colour (128, 64, 200) falls in bins 16, 8 and 25, so b = 16 * 1024 + 8 * 32
    // + 25 = 16665. The histograms must have been filled with this same axis order.
    const int32_t b = ((c0 * n) >> 8) * n * n + ((c1 * n) >> 8) * n + ((c2 * n) >> 8);
    const int32_t s = DlxLogCost(prior->bgTotal, prior->bgBins[b]);
    const int32_t t = DlxLogCost(prior->fgTotal, prior->fgBins[b]);
    DLX_AddTerminalWeights(g, node, DlxFixedCapacity(s), DlxFixedCapacity(t));
}

// Tests the label before using the node index, as nodeIndex holds -1 for decided pixels.
void TLinksTracked(DlxGraph *g, const DlxImage *img, const DlxBuffer *labels, const DlxBuffer *nodeIndex,
                   const DlxHistPair *prior) {
    for (int32_t y = 0; y < img->height; ++y) {
        const uint8_t *p = img->plane[0] + static_cast<int64_t>(y) * img->pitch[0];
        const uint8_t *l = labels->rows[y];
        const int32_t *n = DlxRow32(nodeIndex, y);
        if (img->format == DLX_FMT_BGR24 || img->format == DLX_FMT_YUV24) {
            for (int32_t x = 0; x < img->width; ++x)
                if (l[x] == DLX_TRI_UNDECIDED) TLinkOne(g, n[x], p[3 * x], p[3 * x + 1], p[3 * x + 2], prior);
        } else if (img->format == DLX_FMT_YUYV) {
            for (int32_t x = 0; x + 1 < img->width; x += 2) {
                // x is even here, so 2 * x is the start of the 4-byte group; q[1] and q[3] are the
                // chroma shared by both pixels.
                const uint8_t *q = p + 2 * x;
                for (int32_t k = 0; k < 2; ++k)
                    if (l[x + k] == DLX_TRI_UNDECIDED) TLinkOne(g, n[x + k], q[2 * k], q[1], q[3], prior);
            }
        }
    }
}

}  // namespace

// Solves the cut for undecided pixels alone and copies the decided ones straight from the labels.
// The prior is read but not updated. out is written just on success, and everything allocated here
// is released on every path past the checks.
int32_t DLX_GraphCutTracked(MemPool *mem, const DlxImage *work, const DlxBuffer *labels, const DlxHistPair *prior,
                            DlxBuffer *out) {
    if (work == nullptr || labels == nullptr || prior == nullptr || out == nullptr) return DLX_ERR_NULLARG;
    const int32_t w = work->width, h = work->height;
    if (labels->width != w || labels->height != h || out->width != w || out->height != h) return DLX_ERR_BADARG;
    if (prior->fgBins == nullptr || prior->bgBins == nullptr) return DLX_ERR_NULLARG;
    // Counted first because the graph is sized from the band, not the image: 5000 undecided pixels
    // ask for 5050 nodes and 20050 arcs. With none, the result comes from the labels alone.
    const int32_t n = CountLabel(labels, DLX_TRI_UNDECIDED);
    if (static_cast<int64_t>(n) + 50 > DLX_MAX_GRAPH_NODES) return DLX_ERR_GRAPHSIZE;
    DlxBuffer *nlinks = DLX_BufferCreate(mem, w, h, 128, 1);
    DlxBuffer *nodeIndex = DLX_BufferCreate(mem, w, h, 32, 1);
    DlxGraph g{};
    int32_t rc = DLX_ERR_NOMEM;
    if (nlinks != nullptr && nodeIndex != nullptr) {
        DLX_NLinksTracked(work, labels, nlinks);
        rc = DLX_GraphInit(mem, &g, n + 50, 4 * n + 50);
    }
    if (rc == 0) {
        // All nodes must exist before the arc loop, since the arc to the pixel below needs an
        // index from the next row.
        for (int32_t y = 0; y < h; ++y) {
            int32_t *idx = DlxRow32(nodeIndex, y);
            for (int32_t x = 0; x < w; ++x)
                idx[x] = labels->rows[y][x] == DLX_TRI_UNDECIDED ? DLX_AddNode(&g) : -1;
        }
        TLinksTracked(&g, work, labels, nodeIndex, prior);
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t *l = labels->rows[y];
            const int32_t *idx = DlxRow32(nodeIndex, y);
            const int32_t *link = DlxRow32(nlinks, y);
            for (int32_t x = 0; x < w; ++x) {
                if (l[x] != DLX_TRI_UNDECIDED) continue;
                // Both ends must be undecided. A link to a decided neighbour is dropped, so fixed
                // pixels exert no pull on the band.
                if (y + 1 < h && labels->rows[y + 1][x] == DLX_TRI_UNDECIDED)
                    DLX_AddArcPair(&g, idx[x], DlxRow32(nodeIndex, y + 1)[x], link[4 * x + 1], link[4 * x + 1]);
                if (x + 1 < w && l[x + 1] == DLX_TRI_UNDECIDED)
                    DLX_AddArcPair(&g, idx[x], idx[x + 1], link[4 * x + 3], link[4 * x + 3]);
            }
        }
        // The capacities now live in the graph, so this 16-byte-per-pixel buffer is released
        // before the solver runs. The cleanup at the end passes the same pointer again, and
        // DLX_BufferFree must cope with that.
        DLX_BufferFree(mem, &nlinks);
        rc = DLX_MaxFlow(mem, &g, n + 50);
    }
    if (rc == 0) {
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t *l = labels->rows[y];
            const int32_t *idx = DlxRow32(nodeIndex, y);
            uint8_t *o = out->rows[y];
            for (int32_t x = 0; x < w; ++x) {
                if (l[x] == DLX_TRI_SKIN) o[x] = 255;
                else if (l[x] == DLX_TRI_UNDECIDED)
                    o[x] = (idx[x] >= 0 && (g.nodes[idx[x]].flags & 1)) ? 0 : 255;
                else o[x] = 0;
            }
        }
    }
    // g starts zeroed, so this is also reached with an empty graph when a buffer allocation failed
    // and DLX_GraphInit was never called.
    DLX_GraphFree(mem, &g);
    DLX_BufferFree(mem, &nlinks);
    DLX_BufferFree(mem, &nodeIndex);
    return rc;
}
