/*
 * Builds the pictures, masks and engine calls that the seamless-clone tests share, and the
 * reference results they compare against. Images own their bytes in vectors, and a SeaImage view
 * only points into them, so the owner has to outlive the view and must not be resized meanwhile. A
 * clone goes through a short-lived engine: create, set source and mask, process, release. The
 * builders turn one 4:4:4 picture into whichever layout a format code names. Pasted and ClosedForm
 * compute expected values without calling the engine.
 */
#include "tests/skin_engine/seamless_clone/sea_fixture.h"

#include <cstring>
#include <random>

#include "memory/mem.h"

namespace sea_test {

// The rows are packed, so the pitch is simply w * channels. plane[0] is filled in besides data
// only for a one-channel GRAY view; with other codes it stays null.
SeaImage Bytes::View(int32_t format) {
    SeaImage v{};
    v.width = w;
    v.height = h;
    v.format = static_cast<uint32_t>(format);
    v.pitch[0] = w * channels;
    v.data = px.data();
    if (channels == 1 && format == SEA_FMT_GRAY) v.plane[0] = px.data();
    return v;
}

// The generator is seeded on each call, so equal arguments give equal pixels within one build. lo
// and hi have to stay in 0..255, because the cast would wrap anything else.
Bytes Texture(int w, int h, int channels, uint32_t seed, int lo, int hi) {
    Bytes b(w, h, channels);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(lo, hi);
    for (uint8_t &v : b.px) v = static_cast<uint8_t>(d(rng));
    return b;
}

int32_t Clone(MemPool *pool, int32_t mode, const SeaImage &source, const SeaImage &mask, const SeaImage *background,
              SeaImage *out, int32_t x, int32_t y) {
    SeaEngine *e = nullptr;
    int32_t r = SEA_Create(pool, mode, &e);
    // A failed create leaves nothing for this function to release; the allocation sweep still
    // expects the pool to be whole afterwards.
    if (r != 0) return r;
    SEA_SetSourceImage(e, &source);
    SEA_SetMask(e, &mask);
    // A null background means an in-place clone: the output doubles as the background.
    r = SEA_Process(e, background != nullptr ? background : out, x, y, out, 0, 0);
    // Released whatever SEA_Process returned, so that callers can check the pool for leaks after
    // failures too.
    SEA_Release(e);
    return r;
}

int32_t CloneGray(MemPool *pool, int32_t mode, Bytes &src, Bytes &mask, Bytes &dst, int32_t x, int32_t y) {
    SeaImage out = dst.View();
    return Clone(pool, mode, src.View(), mask.View(), &out, &out, x, y);
}

void FillFreeMemory(ternavo_test::TestPool &pool, uint8_t byte) {
    // Tries the whole usable size first and goes down by 8 until a block is granted, which finds
    // the largest free block to within that step. Stopping below 8 also keeps the unsigned size
    // from wrapping.
    for (uint32_t size = pool.usable(); size >= 8; size -= 8) {
        void *p = Mem_Alloc(pool.get(), size);
        if (p == nullptr) continue;
        std::memset(p, byte, size);
        Mem_Free(pool.get(), p);
        return;
    }
}

Packed PackYuv24(const ternavo_test::Yuv444 &pic) {
    Packed p;
    p.bytes.resize(static_cast<size_t>(pic.width) * pic.height * 3);
    for (int y = 0; y < pic.height; ++y) {
        for (int x = 0; x < pic.width; ++x) {
            const ternavo_test::Yuv c = pic.At(x, y);
            uint8_t *o = &p.bytes[(static_cast<size_t>(y) * pic.width + x) * 3];
            o[0] = c.y, o[1] = c.u, o[2] = c.v;
        }
    }
    p.view.width = pic.width;
    p.view.height = pic.height;
    p.view.format = MRV_FMT_YUV24;
    p.view.pitch[0] = pic.width * 3;
    // The pointer survives moving the result, since the vector's buffer moves along. A copy would
    // still point at the original's bytes.
    p.view.data = p.bytes.data();
    return p;
}

Packed PackUyvy(const ternavo_test::Yuv444 &pic) {
    // The YUYV builder's bytes, each pair reordered.
    const ternavo_test::HostImage yuyv = ternavo_test::Pack(pic, LMV_FMT_YUYV);
    // An odd width rounds up to a whole pair: 5 pixels take 3 pairs, or 12 bytes a row.
    const int pairs = (pic.width + 1) / 2;
    Packed p;
    p.bytes.resize(static_cast<size_t>(pairs) * 4 * pic.height);
    for (int y = 0; y < pic.height; ++y) {
        const uint8_t *in = yuyv.image.plane[0] + static_cast<ptrdiff_t>(yuyv.image.pitch[0]) * y;
        uint8_t *o = &p.bytes[static_cast<size_t>(y) * pairs * 4];
        for (int k = 0; k < pairs; ++k) {
            // Y0 U Y1 V becomes U Y0 V Y1.
            o[4 * k] = in[4 * k + 1], o[4 * k + 1] = in[4 * k], o[4 * k + 2] = in[4 * k + 3],
                  o[4 * k + 3] = in[4 * k + 2];
        }
    }
    p.view.width = pic.width;
    p.view.height = pic.height;
    p.view.format = MRV_FMT_UYVY;
    p.view.pitch[0] = pairs * 4;
    p.view.data = p.bytes.data();
    return p;
}

Bytes Pasted(const Bytes &dst, const Bytes &src, const Bytes &mask, int x, int y) {
    Bytes p = dst;
    for (int j = 0; j < mask.h; ++j) {
        for (int i = 0; i < mask.w; ++i) {
            // A mask value of 64 keeps the destination and 65 takes the source. Nothing is
            // clipped, so the mask placed at (x, y) must lie inside dst, and src must be at least
            // as large as the mask.
            if (mask.at(i, j) > 64) p.at(x + i, y + j) = src.at(i, j);
        }
    }
    return p;
}

std::vector<double> ClosedForm(const std::vector<double> &s, double dl, double dr) {
    const size_t L = s.size();
    std::vector<double> x(L);
    for (size_t k = 0; k < L; ++k) {
        // The mismatch at each end is spread linearly along the run. For s = {10, 20, 30}, dl = 0,
        // dr = 40 the mismatches are -10 and 10, and the result is 5, 20, 35: the first value is
        // 10 + (3 * -10 + 1 * 10) / 4.
        x[k] = s[k] + ((static_cast<double>(L - k)) * (dl - s[0]) + static_cast<double>(k + 1) * (dr - s[L - 1])) /
                          static_cast<double>(L + 1);
    }
    return x;
}

using namespace ternavo_test;

// Every layout the exchange handles, as an owned image with a resolved view.
std::vector<uint8_t> AnyImage::AllBytes() const {
    if (!isHost) return packed.bytes;
    std::vector<uint8_t> all;
    for (const auto &p : host.planes) all.insert(all.end(), p.begin(), p.end());
    return all;
}

SeaImage AnyImage::View() {
    if (isHost) return MrvView(*host.get());
    // Copies move the bytes: point the view at this image's own.
    packed.view.data = packed.bytes.data();
    if (code == MRV_FMT_GRAY) packed.view.plane[0] = packed.view.data;
    return packed.view;
}

AnyImage Make(uint32_t code, const Yuv444 &pic, int padding) {
    AnyImage a;
    a.code = code;
    switch (code) {
        case MRV_FMT_YUV24: a.packed = PackYuv24(pic); break;
        case MRV_FMT_UYVY: a.packed = PackUyvy(pic); break;
        case MRV_FMT_BGR24: case MRV_FMT_GRAY: {
            const int n = code == MRV_FMT_GRAY ? 1 : 3;
            a.packed.bytes.resize(static_cast<size_t>(pic.width) * pic.height * n);
            for (int y = 0; y < pic.height; ++y) {
                for (int x = 0; x < pic.width; ++x) {
                    const Yuv c = pic.At(x, y);
                    // The picture's Y, U and V go into the three channels unconverted; GRAY keeps
                    // Y alone.
                    uint8_t *o = &a.packed.bytes[(static_cast<size_t>(y) * pic.width + x) * n];
                    o[0] = c.y;
                    if (n == 3) o[1] = c.u, o[2] = c.v;
                }
            }
            SeaImage &v = a.packed.view;
            v.width = pic.width, v.height = pic.height, v.format = code, v.pitch[0] = pic.width * n;
            v.data = a.packed.bytes.data();
            if (code == MRV_FMT_GRAY) v.plane[0] = v.data;
            break;
        }
        default: {
            for (uint32_t f : kHostFormats) {
                // A 2 x 2 probe of each host format reveals its exchange code, which avoids a
                // second mapping table. A code that matches none leaves the image empty.
                if (MrvView(*Pack(Yuv444(2, 2), f).get()).format == code) {
                    a.host = Pack(pic, f, padding);
                    a.isHost = true;
                }
            }
        }
    }
    return a;
}

std::vector<uint32_t> AllCodes() {
    std::vector<uint32_t> codes = {MRV_FMT_GRAY, MRV_FMT_BGR24, MRV_FMT_YUV24, MRV_FMT_UYVY};
    for (uint32_t f : kHostFormats) codes.push_back(MrvView(*Pack(Yuv444(2, 2), f).get()).format);
    return codes;
}

}  // namespace sea_test
