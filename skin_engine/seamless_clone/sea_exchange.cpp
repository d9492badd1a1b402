// One channel of an image window to an 8-bit plane and back, the source
// pasted under the mask, and the mask image as a plane.
#include "memory/mem.h"
#include "skin_engine/seamless_clone/sea_internal.h"
#include "skin_engine/seamless_clone/sea_layout.h"

namespace {

enum class Kind { Full, PackedLuma, Chroma };

// Where one channel of a normalised record lives. Full channels are a byte
// every `step` bytes from base + index.
struct Channel {
    Kind kind;
    uint8_t *base;
    int32_t pitch;
    int32_t step;
    int32_t index;
};

// Packed layouts of one byte per channel: 3-byte colour and YUV24, and
// one-channel planes. Other channel counts have no window arithmetic.
bool IsPackedBytes(uint32_t format) {
    return !MrvFmt_IsPlanar(format) && MrvFmt_ChromaClass(format) == 0 && (format & 0x0F000000u) == 0 &&
           (MrvFmt_Channels(format) == 1 || MrvFmt_Channels(format) == 3);
}

// -101 for a layout or channel without a kernel.
int32_t Locate(const MrvImage &img, int32_t c, Channel *ch) {
    const uint32_t format = img.format;
    if (c < 0 || c > 2) return LMV_ERR_UNSUPPORTED_FORMAT;
    if (IsPackedBytes(format)) {
        if (c >= MrvFmt_Channels(format)) return LMV_ERR_UNSUPPORTED_FORMAT;
        *ch = {Kind::Full, img.data, img.pitch[0], MrvFmt_Channels(format), c};
        return 0;
    }
    if (format == MRV_FMT_GRAY || format == MRV_FMT_I444) {
        if (format == MRV_FMT_GRAY && c != 0) return LMV_ERR_UNSUPPORTED_FORMAT;
        *ch = {Kind::Full, img.plane[c], img.pitch[c], 1, 0};
        return 0;
    }
    bool known = false;
    sea::WithSubsampledLayout(format, [&](auto layout) {
        using L = decltype(layout);
        known = true;
        if (c != 0) {
            ch->kind = Kind::Chroma;
            sea::ChromaBase<L>(img, c, &ch->base, &ch->pitch);
            ch->step = sea::kChromaStep<L>;
            ch->index = 0;
        } else if constexpr (!L::kPacked) {
            *ch = {Kind::Full, img.plane[0], img.pitch[0], 1, 0};
        } else if (L::kY1 == L::kY0 + 2) {
            // Luma every second byte from the first pixel's.
            *ch = {Kind::Full, img.data, img.pitch[0], 2, L::kY0};
        } else {
            // Y1 V Y0 U: the odd pixel's luma comes first in its pair.
            *ch = {Kind::PackedLuma, img.data, img.pitch[0], 0, 0};
        }
    });
    return known ? 0 : LMV_ERR_UNSUPPORTED_FORMAT;
}

inline uint8_t *Cell(const PyrPlane &p, int32_t x, int32_t y) {
    return p.data + static_cast<ptrdiff_t>(p.pitch) * y + x;
}

template <typename S>
void Load(const S &s, const uint8_t *base, int32_t pitch, const PyrPlane &p) {
    for (int32_t y = 0; y < p.height; ++y) {
        const uint8_t *row = base + static_cast<ptrdiff_t>(pitch) * s.Row(y);
        uint8_t *out = Cell(p, 0, y);
        for (int32_t x = 0; x < p.width; ++x) out[x] = row[s.Offset(x)];
    }
}

// A sample shared by a pair of cells takes the first cell of its pair; the
// last sample of an odd size is then its row's (column's) last cell.
template <typename S>
void Store(const S &s, uint8_t *base, int32_t pitch, const PyrPlane &p) {
    for (int32_t y = 0; y < p.height; y += 1 << S::kSubY) {
        uint8_t *row = base + static_cast<ptrdiff_t>(pitch) * s.Row(y);
        const uint8_t *in = Cell(p, 0, y);
        for (int32_t x = 0; x < p.width; x += 1 << S::kSubX) row[s.Offset(x)] = in[x];
    }
}

template <typename S>
void Paste(const S &s, const uint8_t *base, int32_t pitch, const MrvPlane &mask, const PyrPlane &p) {
    for (int32_t y = 0; y < p.height; ++y) {
        const uint8_t *row = base + static_cast<ptrdiff_t>(pitch) * s.Row(y);
        const uint8_t *m = mask.data + static_cast<ptrdiff_t>(mask.pitch) * y;
        uint8_t *out = Cell(p, 0, y);
        for (int32_t x = 0; x < p.width; ++x) {
            if (m[x] > SEA_PASTE_ABOVE) out[x] = row[s.Offset(x)];
        }
    }
}

// Runs f(sampler) for a channel that has no pyramid exchange.
template <typename F>
void WithSampler(uint32_t format, const Channel &ch, F &&f) {
    if (ch.kind == Kind::Full) {
        f(sea::FullSampler{ch.step});
    } else if (ch.kind == Kind::PackedLuma) {
        f(sea::PackedLumaSampler<core::Y1vy0u>{});
    } else {
        sea::WithSubsampledLayout(format, [&](auto layout) { f(sea::ChromaSampler<decltype(layout)>{}); });
    }
}

// The checks of both directions, in order, and the channel's place.
int32_t Prepare(const SeaImage *image, const PyrPlane *plane, int32_t channel, MrvImage *view, Channel *ch) {
    if (image->width != plane->width || image->height != plane->height) return LMV_ERR_IMAGE_MISMATCH;
    if ((image->format & 0xFFF0u) != 0x10u) return LMV_ERR_PLANE_MISMATCH;
    *view = *image;
    if (MrvFmt_IsPlanar(view->format) && MrvImg_Normalize(view) != 0) return LMV_ERR_UNSUPPORTED_FORMAT;
    return Locate(*view, channel, ch);
}

int32_t Exchange(const SeaImage *image, const PyrPlane *plane, int32_t channel, int32_t direction) {
    MrvImage view;
    Channel ch;
    const int32_t r = Prepare(image, plane, channel, &view, &ch);
    if (r != 0) return r;
    if (ch.kind == Kind::Full) {
        return Pyr_ExchangeChannel(ch.base, ch.pitch, plane->data, plane->pitch, plane->width, plane->height, ch.step,
                                   ch.index, MRV_KIND_U8, direction);
    }
    WithSampler(view.format, ch, [&](const auto &s) {
        if (direction == 1) Load(s, ch.base, ch.pitch, *plane);
        else Store(s, ch.base, ch.pitch, *plane);
    });
    return 0;
}

}  // namespace

int32_t SEA_ImageToPlane(const SeaImage *image, PyrPlane *plane, int32_t channel) {
    return Exchange(image, plane, channel, 1);
}

int32_t SEA_PlaneToImage(SeaImage *image, const PyrPlane *plane, int32_t channel) {
    return Exchange(image, plane, channel, 0);
}

void SEA_PasteSource(const SeaImage *source, const MrvPlane *mask, PyrPlane *plane, int32_t channel) {
    MrvImage view;
    Channel ch;
    if (Prepare(source, plane, channel, &view, &ch) != 0) return;
    WithSampler(view.format, ch, [&](const auto &s) { Paste(s, ch.base + ch.index, ch.pitch, *mask, *plane); });
}

int32_t SEA_MaskToPlane(const SeaImage *mask, MrvPlane *plane) {
    MrvImage view = *mask;
    const uint32_t format = view.format;
    if (MrvFmt_IsPlanar(format) || (MrvFmt_ChromaClass(format) == 0 && MrvFmt_Channels(format) == 1)) {
        if (MrvFmt_IsPlanar(format) && MrvImg_Normalize(&view) != 0) return LMV_ERR_UNSUPPORTED_FORMAT;
        const uint8_t *rows = MrvFmt_IsPlanar(format) ? view.plane[0] : view.data;
        Mem_CopyRows(plane->data, plane->pitch, rows, view.pitch[0], view.width, view.height);
    } else if (MrvFmt_ChromaClass(format) != 0) {
        return LMV_ERR_UNSUPPORTED_FORMAT;
    } else {
        PyrPlane p{plane->data, MRV_KIND_U8, plane->width, plane->height, plane->pitch};
        const int32_t r = SEA_ImageToPlane(&view, &p, 0);
        if (r != 0) return r;
    }
    plane->rect[0] = plane->rect[1] = 0;
    plane->rect[2] = view.width;
    plane->rect[3] = view.height;
    return 0;
}
