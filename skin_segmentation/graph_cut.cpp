// One-shot graph cut: a node per work pixel, n-links falling with the colour
// difference, t-links from the trimap's colour histograms and skin statistics.
#include "skin_segmentation/dlx_internal.h"

namespace {

inline int32_t Sq(int32_t v) { return v * v; }

// Gives every pixel's node its two terminal capacities: s from how rare the colour is in the
// background histogram, t from its distance to the skin mean blended with its rarity in the skin
// histogram. Nodes must already exist, and both histograms must have the same axes, as the bin
// index is computed from fg alone.
void TLinksBytes(DlxGraph *g, const DlxImage *img, const DlxBuffer *labels, const DlxBuffer *nodeIndex,
                 const DlxSkinStats &st, const DlxHistogram &fg, const DlxHistogram &bg) {
    int64_t w[3];
    // Inverse spread in 16-bit fixed point; a spread of 99 gives 65536 / 100 = 655. The + 1 keeps
    // a spread of zero from dividing by zero.
    for (int k = 0; k < 3; ++k) w[k] = 0x10000 / (static_cast<int64_t>(st.spread[k]) + 1);
    const int32_t a0 = fg.axis0, a1 = fg.axis1, a2 = fg.axis2;
    for (int32_t y = 0; y < img->height; ++y) {
        const uint8_t *p = img->plane[0] + static_cast<int64_t>(y) * img->pitch[0];
        const uint8_t *l = labels->rows[y];
        const int32_t *n = DlxRow32(nodeIndex, y);
        for (int32_t x = 0; x < img->width; ++x, p += 3) {
            // Same bin formula as the counting in histogram.cpp; the two must change together or
            // the lookups hit other bins.
            const int32_t b = (((p[0] * a0) >> 8) * a1 + ((p[1] * a1) >> 8)) * a2 + ((p[2] * a2) >> 8);
            int64_t s = DlxLogCost(bg.total, bg.bins[b]);
            const int64_t f = DlxLogCost(fg.total, fg.bins[b]);
            // Widened: with a variance of 0 the weighted squares pass 2^31.
            const int64_t d = (Sq(p[0] - st.mean[0]) * w[0] + Sq(p[1] - st.mean[1]) * w[1] +
                               Sq(p[2] - st.mean[2]) * w[2]) >> 17;
            // 13107 / 65536 is just under one fifth, so this is (d + 4 * f) / 5 rounded down. d =
            // 10 and f = 5 give 30 * 13107 >> 16 = 5, not 6.
            int64_t t = ((d + 4 * f) * 13107) >> 16;
            // The seeds are finite bonuses, not hard constraints: strong neighbour links can still
            // pull a seeded pixel to the other side of the cut.
            if (l[x] == DLX_GL_BACKGROUND) t += 10;
            else if (l[x] == DLX_GL_SKIN) s += 100;
            DLX_AddTerminalWeights(g, n[x], DlxFixedCapacity(s), DlxFixedCapacity(t));
        }
    }
}

// Packed 4:2:2 counterpart of TLinksBytes. Each 4-byte group holds two lumas with one shared u and
// v, so pixels are handled in pairs. The t side uses the same blend, but s is built from closeness
// to the skin mean and the skin histogram.
void TLinksYuyv(DlxGraph *g, const DlxImage *img, const DlxBuffer *labels, const DlxBuffer *nodeIndex,
                const DlxSkinStats &st, const DlxHistogram &fg, const DlxHistogram &bg) {
    int64_t w[3];
    for (int k = 0; k < 3; ++k) w[k] = 0x10000 / (static_cast<int64_t>(st.spread[k]) + 1);
    // fg.total holds the tallest bin here, not a pixel count, because DLX_HistBuildYuyv stores the
    // peak. The gain therefore scales a bin to at most 15 in 24-bit fixed point, and an empty skin
    // histogram contributes nothing.
    const int64_t gain = fg.total > 0 ? (int64_t{15} << 24) / fg.total : 0;
    const int32_t a0 = fg.axis0, a1 = fg.axis1, a2 = fg.axis2;
    for (int32_t y = 0; y < img->height; ++y) {
        const uint8_t *p = img->plane[0] + static_cast<int64_t>(y) * img->pitch[0];
        const uint8_t *l = labels->rows[y];
        const int32_t *n = DlxRow32(nodeIndex, y);
        for (int32_t x = 0; x + 1 < img->width; x += 2, p += 4) {
            const int32_t u = p[1], v = p[3];
            for (int32_t k = 0; k < 2; ++k) {
                const int32_t lum = p[2 * k];
                const int64_t d = Sq(lum - st.mean[0]) * w[0] + Sq(u - st.mean[1]) * w[1] + Sq(v - st.mean[2]) * w[2];
                const int32_t b = (((lum * a0) >> 8) * a1 + ((u * a1) >> 8)) * a2 + ((v * a2) >> 8);
                int64_t s = 15;
                // A colour absent from the background keeps the flat 15. Otherwise s is 30 /
                // (distance + 1) plus 15 * bin / peak: a distance of 2 and a bin at half the peak
                // give 10 + 7.5, stored as 17.
                if (bg.bins[b] != 0) s = (((int64_t{30} << 24) / ((d >> 16) + 1)) + fg.bins[b] * gain) >> 24;
                const int64_t f = DlxLogCost(fg.total, fg.bins[b]);
                int64_t t = (((d >> 17) + 4 * f) * 13107) >> 16;
                if (l[x + k] == DLX_GL_BACKGROUND) t += 10;
                else if (l[x + k] == DLX_GL_SKIN) s += 100;
                DLX_AddTerminalWeights(g, n[x + k], DlxFixedCapacity(s), DlxFixedCapacity(t));
            }
        }
    }
}

// Fills an initialised graph in dependency order: skin mask and statistics, nodes, histograms,
// t-links, then neighbour arcs. It releases its own temporaries on every path after the mask is
// allocated, but leaves the graph for the caller to free on failure.
int32_t BuildGraph(MemPool *mem, const DlxImage *img, const DlxBuffer *labels, const DlxBuffer *nlinks,
                   DlxBuffer *nodeIndex, DlxGraph *g) {
    const int32_t w = img->width, h = img->height;
    DlxBuffer *skin = DLX_BufferCreate(mem, w, h, 8, 1);
    if (skin == nullptr) return DLX_ERR_NOMEM;
    // Reduces three labels to two: undecided pixels become 0 with the background, so they are
    // counted in the background histogram below.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) skin->rows[y][x] = labels->rows[y][x] == DLX_GL_SKIN ? 255 : 0;
    DlxSkinStats st{};
    DLX_SkinStats(img, skin, &st);
    for (int32_t y = 0; y < h; ++y) {
        int32_t *n = DlxRow32(nodeIndex, y);
        // Nodes are added in row order, so pixel (x, y) is node y * w + x. DLX_GraphCut reads the
        // result back by that order.
        for (int32_t x = 0; x < w; ++x) n[x] = DLX_AddNode(g);
    }
    const bool yuyv = img->format == DLX_FMT_YUYV;
    DlxHistogram fg{16, yuyv ? 32 : 16, yuyv ? 32 : 16, 0, nullptr};
    // Copied before any allocation, so both start with null bins and never share an array. That
    // lets the frees below run even when the first allocation fails.
    DlxHistogram bg = fg;
    int32_t rc = DLX_HistAlloc(mem, &fg);
    if (rc == 0) rc = DLX_HistAlloc(mem, &bg);
    if (rc == 0) {
        if (img->format == DLX_FMT_BGR24 || img->format == DLX_FMT_YUV24) {
            DLX_HistBuildBgr(img, skin, 255, 0, &fg, &bg);
            TLinksBytes(g, img, labels, nodeIndex, st, fg, bg);
        } else if (yuyv) {
            DLX_HistBuildYuyv(img, skin, 255, 0, &fg, &bg);
            TLinksYuyv(g, img, labels, nodeIndex, st, fg, bg);
        }
        for (int32_t y = 0; y < h; ++y) {
            const int32_t *n = DlxRow32(nodeIndex, y);
            const int32_t *link = DlxRow32(nlinks, y);
            for (int32_t x = 0; x < w; ++x) {
                // Linking just down and right visits each neighbouring pair once; the equal
                // capacities make the link symmetric.
                if (y + 1 < h) DLX_AddArcPair(g, n[x], DlxRow32(nodeIndex, y + 1)[x], link[4 * x + 1], link[4 * x + 1]);
                if (x + 1 < w) DLX_AddArcPair(g, n[x], n[x + 1], link[4 * x + 3], link[4 * x + 3]);
            }
        }
    }
    DLX_HistFree(mem, &fg);
    DLX_HistFree(mem, &bg);
    DLX_BufferFree(mem, &skin);
    return rc;
}

}  // namespace

// Stores neighbour capacities as four 32-bit slots per pixel, using slot 1 for the pixel below and
// slot 3 for the one to the right. Capacity falls with the squared colour difference, so the cut
// prefers to run along strong edges.
void DLX_NLinks(const DlxImage *img, DlxBuffer *nlinks) {
    const int32_t w = img->width, h = img->height;
    const uint8_t *base = img->plane[0];
    const int64_t pitch = img->pitch[0];
    if (img->format == DLX_FMT_BGR24 || img->format == DLX_FMT_YUV24) {
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t *p = base + y * pitch;
            const uint8_t *below = p + pitch;
            int32_t *link = DlxRow32(nlinks, y);
            for (int32_t x = 0; x < w; ++x) {
                const uint8_t *c = p + 3 * x;
                if (y + 1 < h) {
                    const uint8_t *q = below + 3 * x;
                    // The + 1 avoids dividing by zero for equal colours, which get the full
                    // 0xBB80000. The largest difference, 3 * 255 * 255, still leaves 1007, so a
                    // link is never zero.
                    link[4 * x + 1] = 0xBB80000 / (Sq(c[0] - q[0]) + Sq(c[1] - q[1]) + Sq(c[2] - q[2]) + 1);
                }
                if (x + 1 < w) {
                    const uint8_t *q = c + 3;
                    link[4 * x + 3] = 0xBB80000 / (Sq(c[0] - q[0]) + Sq(c[1] - q[1]) + Sq(c[2] - q[2]) + 1);
                }
            }
        }
    } else if (img->format == DLX_FMT_YUYV) {
        for (int32_t y = 0; y + 1 < h; ++y) {
            const uint8_t *p = base + y * pitch;
            const uint8_t *below = p + pitch;
            int32_t *link = DlxRow32(nlinks, y);
            for (int32_t x = 0; x + 1 < w; ++x) {
                // x >> 1 selects the 4-byte group and x & 1 the luma within it: x = 5 reads byte 4
                // * 2 + 2 = 10.
                const int32_t lum = p[4 * (x >> 1) + 2 * (x & 1)];
                const int32_t right = p[4 * ((x + 1) >> 1) + 2 * ((x + 1) & 1)];
                const int32_t down = below[4 * (x >> 1) + 2 * (x & 1)];
                link[4 * x + 1] = 0x1C20000 / (Sq(lum - down) + 1);
                link[4 * x + 3] = 0x1C20000 / (Sq(lum - right) + 1);
            }
        }
    }
}

// Turns the trimap and column band into labels, computes the neighbour links and hands both to
// BuildGraph. On success the caller owns the graph and must free it; after a failed initialisation
// or build it is freed here.
int32_t DLX_GraphBuildOneShot(MemPool *mem, const DlxImage *work, const DlxBuffer *trimap, const int32_t *columnRect,
                              DlxGraph *graph) {
    if (work == nullptr || trimap == nullptr || columnRect == nullptr || graph == nullptr) return DLX_ERR_NULLARG;
    const int32_t w = work->width, h = work->height;
    if (w < 1 || h < 1 || trimap->width != w || trimap->height != h) return DLX_ERR_BADARG;
    const int64_t pixels = static_cast<int64_t>(w) * h;
    // Tested in 64 bits before the casts to int32_t further down, so an oversized image is refused
    // rather than wrapped.
    if (pixels + 10 > DLX_MAX_GRAPH_NODES) return DLX_ERR_GRAPHSIZE;
    DlxBuffer *labels = DLX_BufferCreate(mem, w, h, 8, 1);
    DlxBuffer *nlinks = DLX_BufferCreate(mem, w, h, 128, 1);
    DlxBuffer *nodeIndex = DLX_BufferCreate(mem, w, h, 32, 1);
    int32_t rc = DLX_ERR_NOMEM;
    if (labels != nullptr && nlinks != nullptr && nodeIndex != nullptr) {
        // Band columns clamped into the image.
        const int32_t left = DlxClamp(columnRect[0], 0, w);
        const int32_t right = DlxClamp(columnRect[2], 0, w);
        for (int32_t y = 0; y < h; ++y) {
            uint8_t *l = labels->rows[y];
            const uint8_t *t = trimap->rows[y];
            for (int32_t x = 0; x < w; ++x) {
                l[x] = (x >= left && x < right) ? DLX_GL_UNDECIDED : DLX_GL_BACKGROUND;
                // Comes after the band test so that a trimap value of 255 wins even outside the
                // band. Lower trimap values have no effect here.
                if (t[x] > 254) l[x] = DLX_GL_SKIN;
            }
        }
        DLX_NLinks(work, nlinks);
        // A pixel has at most two links, down and right, so 4 * pixels leaves room for an arc in
        // both directions of each.
        rc = DLX_GraphInit(mem, graph, static_cast<int32_t>(pixels + 10), static_cast<int32_t>(4 * pixels));
        if (rc == 0) rc = BuildGraph(mem, work, labels, nlinks, nodeIndex, graph);
        if (rc != 0) DLX_GraphFree(mem, graph);
    }
    DLX_BufferFree(mem, &labels);
    DLX_BufferFree(mem, &nlinks);
    DLX_BufferFree(mem, &nodeIndex);
    return rc;
}

// Runs the whole one-shot segmentation: builds the graph, solves the max flow and writes 0 or 255
// per pixel. out is written just when both steps succeed, so an error leaves it unchanged.
int32_t DLX_GraphCut(MemPool *mem, const DlxImage *work, const DlxBuffer *trimap, const int32_t *columnRect,
                     DlxBuffer *out) {
    if (work == nullptr || trimap == nullptr || columnRect == nullptr || out == nullptr) return DLX_ERR_NULLARG;
    if (out->width != work->width || out->height != work->height) return DLX_ERR_BADARG;
    DlxGraph g{};
    int32_t rc = DLX_GraphBuildOneShot(mem, work, trimap, columnRect, &g);
    if (rc == 0) rc = DLX_MaxFlow(mem, &g, work->width * work->height + 10);
    if (rc == 0) {
        // Nodes were made in row order, one per pixel.
        int32_t i = 0;
        // After the flow, bit 0 of a node's flags marks the background side and gives 0; a clear
        // bit gives 255.
        for (int32_t y = 0; y < work->height; ++y)
            for (int32_t x = 0; x < work->width; ++x, ++i)
                out->rows[y][x] = (i < g.nodeCount && (g.nodes[i].flags & 1)) ? 0 : 255;
    }
    // Also reached after a failed build, when the graph may already have been freed once, so
    // DLX_GraphFree has to accept that state.
    DLX_GraphFree(mem, &g);
    return rc;
}
