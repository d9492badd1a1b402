/*
 * Example host: beautifies the faces of a photograph.
 *
 *   beautify_host [--format NAME] [--features a,b,...] [--points] [--masks]
 *                 [--verbose] [--out DIR] [image.png|jpg] [faces.txt]
 *
 * Reads the image (PNG or JPEG) and its faces with 95 key points each (one
 * block per face: "face left top right bottom roll", then 95 "x y" lines),
 * converts RGB to a host pixel format (YUYV by default, full-range BT.601),
 * resets an engine, enables the features asked for (default: all of them, at
 * their default levels; a feature whose code is not built yet leaves the
 * image as it is and is listed as such), processes, and writes
 * DIR/result.png and DIR/side_by_side.png (and DIR/points.png with --points).
 * With --masks it also writes the masks the engine hands out, as gray
 * pictures at the image's size: DIR/skin_mask.png (whole image),
 * DIR/lip_mask.png, DIR/eye_mask_left.png and DIR/eye_mask_right.png (face 0).
 */
#include <math.h>
#include <stddef.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "lumivelle.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

/* ---- makeup template stream ----------------------------------------------- */

/* Records of little-endian 32-bit words: type, anchor count and anchors,
 * colour count and colours, width, height, format, then for a gray format
 * one pitch word and pitch x height bytes per plane. The engine keeps
 * pointers into the stream, so it lives until LMV_Release. */
typedef struct ModelWriter {
    uint8_t *bytes;
    size_t size, capacity;
    int failed;
} ModelWriter;

static void PutBytes(ModelWriter *w, const void *p, size_t n) {
    if (w->failed) return;
    if (w->size + n > w->capacity) {
        size_t capacity = w->capacity ? w->capacity : 256;
        while (capacity < w->size + n) capacity *= 2;
        uint8_t *grown = realloc(w->bytes, capacity);
        if (grown == NULL) {
            w->failed = 1;
            return;
        }
        w->bytes = grown;
        w->capacity = capacity;
    }
    memcpy(w->bytes + w->size, p, n);
    w->size += n;
}

static void PutWord(ModelWriter *w, uint32_t v) {
    const uint8_t b[4] = {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
    PutBytes(w, b, 4);
}

/* One record of a one-plane gray template (format 0x11), rows unpadded. */
static void PutGrayRecord(ModelWriter *w, uint32_t type, const LmvPoint *anchors, int32_t n, int32_t width,
                          int32_t height, const uint8_t *rows) {
    PutWord(w, type);
    PutWord(w, (uint32_t)n);
    for (int32_t i = 0; i < n; ++i) {
        PutWord(w, (uint32_t)anchors[i].x);
        PutWord(w, (uint32_t)anchors[i].y);
    }
    PutWord(w, 0); /* no colours */
    PutWord(w, (uint32_t)width);
    PutWord(w, (uint32_t)height);
    PutWord(w, 0x11);
    PutWord(w, (uint32_t)width);
    PutBytes(w, rows, (size_t)width * (size_t)height);
}

/* The eye-area template (type 14): 64 x 32 gray, 255 inside the ellipse
 * through its anchors (0, 16), (32, 0), (63, 16), (32, 30). The stream
 * carries no lip-shape template (type 10) on purpose: the lip mask then
 * follows the lip contours, as for most hosts. */
static void PutEyeArea(ModelWriter *w) {
    enum { kW = 64, kH = 32 };
    static uint8_t rows[kW * kH];
    static const LmvPoint anchors[4] = {{0, 16}, {32, 0}, {63, 16}, {32, 30}};
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const double u = (x - 31.5) / 31.5, v = (y - 16.0) / (y < 16 ? 16.0 : 14.0);
            rows[y * kW + x] = u * u + v * v <= 1.0 ? 255 : 0;
        }
    PutGrayRecord(w, 14, anchors, 4, kW, kH, rows);
}

/* The blush template (type 0): 64 x 48 gray, a soft blob light on black,
 * drawn for the cheek on the image's left; its anchors go with the cheek
 * points there (outline at nose level, eye's outer corner, mouth corner). */
static void PutBlush(ModelWriter *w) {
    enum { kW = 64, kH = 48 };
    static uint8_t rows[kW * kH];
    static const LmvPoint anchors[3] = {{0, 24}, {40, 0}, {63, 47}};
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const double dx = (x - 26.0) / 20.0, dy = (y - 24.0) / 14.0, d = dx * dx + dy * dy;
            rows[y * kW + x] = d < 1.0 ? (uint8_t)(255.0 * (1.0 - d) + 0.5) : 0;
        }
    PutGrayRecord(w, 0, anchors, 3, kW, kH, rows);
}

/* The lip tattoo (type 11): 120 x 64 three-byte colour (blue, green, red)
 * on a neutral (128, 128, 128) ground, both lips tinted, anchors corner,
 * top, corner, bottom, inner upper, inner lower. */
static void PutLipTattoo(ModelWriter *w) {
    enum { kW = 120, kH = 64 };
    static uint8_t rows[kW * kH * 3];
    static const LmvPoint anchors[6] = {{4, 32}, {60, 10}, {115, 32}, {60, 54}, {60, 28}, {60, 36}};
    memset(rows, 128, sizeof rows);
    for (int x = 4; x <= 115; ++x) {
        const double u = (x - 59.5) / 56.0, s = 1.0 - u * u;
        for (int y = 0; y < kH && s >= 0; ++y) {
            const double d = y > 32 ? y - 32.0 : 32.0 - y;
            if (d > 22.0 * s || d < 4.0 * s - 0.5) continue;
            uint8_t *t = rows + 3 * (y * kW + x);
            t[0] = 96, t[1] = 104, t[2] = 176;
        }
    }
    PutWord(w, 11);
    PutWord(w, 6);
    for (int i = 0; i < 6; ++i) {
        PutWord(w, (uint32_t)anchors[i].x);
        PutWord(w, (uint32_t)anchors[i].y);
    }
    PutWord(w, 0); /* no colours */
    PutWord(w, kW);
    PutWord(w, kH);
    PutWord(w, 0x33);
    PutWord(w, 3 * kW);
    PutBytes(w, rows, sizeof rows);
}

/* ---- eye makeup templates ------------------------------------------------- */

static double Ramp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

/* y of the polyline through three points at x. */
static double Polyline3(const LmvPoint *p, double x) {
    const int i = x <= p[1].x ? 0 : 1;
    return p[i].y + (x - p[i].x) * (p[i + 1].y - p[i].y) / (double)(p[i + 1].x - p[i].x);
}

/* A 64 x 24 liner or lash stroke: dark on 255 beside its polyline, above it
 * (side -1, upper lid) or below it (side 1, lower lid), fading at both ends. */
static void PutStroke(ModelWriter *w, uint32_t type, const LmvPoint *anchors, int side) {
    enum { kW = 64, kH = 24 };
    static uint8_t rows[kW * kH];
    for (int x = 0; x < kW; ++x) {
        const double ends = Ramp01((x - anchors[0].x) / 8.0) * Ramp01((anchors[2].x - x) / 8.0);
        const double yl = Polyline3(anchors, x);
        for (int y = 0; y < kH; ++y) {
            const double d = (y - yl) * side;
            rows[y * kW + x] = (uint8_t)(255.0 - 230.0 * Ramp01(d + 1.0) * Ramp01(6.0 - d) * ends + 0.5);
        }
    }
    PutGrayRecord(w, type, anchors, 3, kW, kH, rows);
}

/* Brow (type 13), liner (5, 6), lash (3, 4), shadow (7), sparkle (9) and
 * glitter (8) templates for the eye on the image's left. */
static void PutEyeMakeup(ModelWriter *w) {
    static uint8_t brow[120 * 32], shadow[96 * 64], sparkle[48 * 32], glitter[96 * 64];
    static const LmvPoint browAnchors[3] = {{8, 22}, {60, 12}, {112, 22}};
    for (int x = 0; x < 120; ++x) {
        /* The parabola through the three anchors. */
        const double u = (x - 60) / 52.0, yc = 12.0 + 10.0 * u * u;
        const double ends = Ramp01((x - 4) / 6.0) * Ramp01((116 - x) / 6.0);
        for (int y = 0; y < 32; ++y) {
            const double core = Ramp01((10.0 - fabs(y - yc)) / 4.0);
            brow[y * 120 + x] = (uint8_t)(255.0 * (1.0 - core * ends) + 0.5);
        }
    }
    PutGrayRecord(w, 13, browAnchors, 3, 120, 32, brow);
    static const LmvPoint upper[3] = {{4, 18}, {32, 6}, {60, 18}}, lower[3] = {{4, 6}, {32, 18}, {60, 6}};
    PutStroke(w, 5, upper, -1);
    PutStroke(w, 6, lower, 1);
    PutStroke(w, 3, upper, -1);
    PutStroke(w, 4, lower, 1);
    /* One soft blob over the upper lid; light where it paints. */
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x) {
            const double r = sqrt((x - 42.0) * (x - 42.0) / (28.0 * 28.0) + (y - 26.0) * (y - 26.0) / (16.0 * 16.0));
            shadow[y * 96 + x] = (uint8_t)(255.0 * Ramp01((1.0 - r) / 0.4) + 0.5);
            glitter[y * 96 + x] = (x * 5 + y * 11) % 13 == 0 ? 255 : 0;
        }
    static const LmvPoint shadowAnchors[4] = {{8, 40}, {48, 0}, {88, 40}, {48, 52}};
    PutGrayRecord(w, 7, shadowAnchors, 4, 96, 64, shadow);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x) sparkle[y * 48 + x] = (x * 7 + y * 13) % 11 == 0 ? 0 : 255;
    PutGrayRecord(w, 9, NULL, 0, 48, 32, sparkle);
    static const LmvPoint corners[2] = {{8, 40}, {88, 40}};
    PutGrayRecord(w, 8, corners, 2, 96, 64, glitter);
}

/* One picture record without anchors or colours: format 0x11 (one gray
 * plane) or 0x33 (3-byte colour), rows `pitch` bytes apart. */
static void PutPictureRecord(ModelWriter *w, uint32_t type, uint32_t format, int32_t width, int32_t height,
                             int32_t pitch, const uint8_t *rows) {
    const uint32_t head[] = {type, 0, 0, (uint32_t)width, (uint32_t)height, format, (uint32_t)pitch};
    for (size_t i = 0; i < sizeof head / sizeof head[0]; ++i) PutWord(w, head[i]);
    PutBytes(w, rows, (size_t)pitch * (size_t)height);
}

/* The iris templates, drawn in code: the iris texture (type 2, gray, dark
 * rays that carry the colour), the contact-lens picture (type 1, 3-byte
 * colour, a blue-green ring round a dark pupil) and the catch-light shape
 * (type 12, gray, a soft round spot). Pitches pad the rows past the
 * strides their readers need. */
static void PutIrisTemplates(ModelWriter *w) {
    enum { kIris = 48, kIrisPitch = 52, kLens = 48, kLensPitch = 148, kLight = 12, kLightPitch = 16 };
    static uint8_t iris[kIrisPitch * kIris], lens[kLensPitch * kLens], light[kLightPitch * kLight];
    for (int y = 0; y < kIris; ++y)
        for (int x = 0; x < kIris; ++x) {
            const double dx = x - 23.5, dy = y - 23.5, r = sqrt(dx * dx + dy * dy) / 24.0;
            const double ray = 0.5 + 0.5 * cos(12.0 * atan2(dy, dx));
            iris[y * kIrisPitch + x] = (uint8_t)(r > 1.0 ? 255 : 40 + 120 * r * ray);
        }
    for (int y = 0; y < kLens; ++y)
        for (int x = 0; x < kLens; ++x) {
            const double dx = x - 23.5, dy = y - 23.5, r = sqrt(dx * dx + dy * dy) / 24.0;
            uint8_t *px = lens + y * kLensPitch + 3 * x; /* bytes blue, green, red */
            px[0] = (uint8_t)(r < 0.3 ? 30 : 200 - 80 * r);
            px[1] = (uint8_t)(r < 0.3 ? 30 : 150 - 40 * r);
            px[2] = (uint8_t)(r < 0.3 ? 30 : 40);
        }
    for (int y = 0; y < kLight; ++y)
        for (int x = 0; x < kLight; ++x) {
            const double dx = x - 5.5, dy = y - 5.5, d2 = dx * dx + dy * dy;
            light[y * kLightPitch + x] = (uint8_t)(d2 <= 9.0 ? 255 : d2 <= 30.0 ? 160 : 0);
        }
    PutPictureRecord(w, 2, 0x11, kIris, kIris, kIrisPitch, iris);
    PutPictureRecord(w, 1, 0x33, kLens, kLens, kLensPitch, lens);
    PutPictureRecord(w, 12, 0x11, kLight, kLight, kLightPitch, light);
}

/* ---- command line --------------------------------------------------------- */

typedef struct Options {
    const char *image;
    const char *faces;
    const char *outDir;
    const char *features; /* comma-separated names, or NULL for all */
    uint32_t format;
    int points;
    int masks;
    int verbose;
} Options;

static const struct {
    const char *name;
    uint32_t code;
} kFormats[] = {
    {"yuyv", LMV_FMT_YUYV}, {"y1vy0u", LMV_FMT_Y1VY0U}, {"i420", LMV_FMT_I420}, {"i422", LMV_FMT_I422},
    {"i444", LMV_FMT_I444}, {"nv12", LMV_FMT_NV12},     {"nv21", LMV_FMT_NV21}, {"nv16", LMV_FMT_NV16},
};

static int ParseOptions(int argc, char **argv, Options *o) {
    int positional = 0;
    o->image = "tests/data/portrait.png";
    o->faces = "tests/data/portrait.95.txt";
    o->outDir = ".";
    o->features = NULL;
    o->format = LMV_FMT_YUYV;
    o->points = 0;
    o->masks = 0;
    o->verbose = 0;
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (strcmp(a, "--points") == 0) {
            o->points = 1;
        } else if (strcmp(a, "--masks") == 0) {
            o->masks = 1;
        } else if (strcmp(a, "--verbose") == 0) {
            o->verbose = 1;
        } else if (strcmp(a, "--out") == 0 && i + 1 < argc) {
            o->outDir = argv[++i];
        } else if (strcmp(a, "--features") == 0 && i + 1 < argc) {
            o->features = argv[++i];
        } else if (strcmp(a, "--format") == 0 && i + 1 < argc) {
            const char *name = argv[++i];
            size_t k = 0;
            for (; k < sizeof kFormats / sizeof kFormats[0]; ++k)
                if (strcmp(kFormats[k].name, name) == 0) break;
            if (k == sizeof kFormats / sizeof kFormats[0]) {
                fprintf(stderr, "unknown format %s\n", name);
                return -1;
            }
            o->format = kFormats[k].code;
        } else if (a[0] == '-') {
            fprintf(stderr, "unknown option %s\n", a);
            return -1;
        } else if (positional == 0) {
            o->image = a, positional = 1;
        } else {
            o->faces = a;
        }
    }
    return 0;
}

/* ---- faces file ----------------------------------------------------------- */

typedef struct FaceFile {
    LmvFaces faces;
    LmvPoint points[8][95];
    LmvPointGroup groups[8];
} FaceFile;

static int ReadFaces(const char *path, FaceFile *ff) {
    FILE *f = fopen(path, "r");
    if (f == NULL) return -1;
    memset(ff, 0, sizeof *ff);
    char line[256];
    int face = -1, point = 0;
    while (fgets(line, sizeof line, f) != NULL) {
        if (line[0] == '#' || line[0] == '\n') continue;
        if (strncmp(line, "face", 4) == 0) {
            if (face + 1 >= 8) break;
            ++face;
            point = 0;
            LmvRect *r = &ff->faces.rect[face];
            if (sscanf(line + 4, "%d %d %d %d %d", &r->left, &r->top, &r->right, &r->bottom,
                       &ff->faces.roll[face]) != 5)
                break;
        } else if (face >= 0 && point < 95 &&
                   sscanf(line, "%d %d", &ff->points[face][point].x, &ff->points[face][point].y) == 2) {
            ++point;
            if (point == 95) ff->faces.count = face + 1;
        }
    }
    fclose(f);
    for (int i = 0; i < ff->faces.count; ++i) {
        ff->groups[i].points = ff->points[i];
        ff->groups[i].count = 95;
    }
    return ff->faces.count > 0 ? 0 : -1;
}

/* ---- RGB <-> host formats ------------------------------------------------- */

static int Clamp(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

static void RgbToYuv(const uint8_t *rgb, uint8_t *yuv) {
    const int r = rgb[0], g = rgb[1], b = rgb[2];
    const int ysum = 9798 * r + 19235 * g + 3736 * b;
    yuv[0] = (uint8_t)Clamp((ysum + 16384) >> 15);
    yuv[1] = (uint8_t)Clamp(((((4623 * (128 * b - (ysum >> 8))) >> 5) + 16384) >> 15) + 128);
    yuv[2] = (uint8_t)Clamp(((((5843 * (128 * r - (ysum >> 8))) >> 5) + 16384) >> 15) + 128);
}

static void YuvToRgb(const uint8_t *yuv, uint8_t *rgb) {
    const int y = yuv[0], cb = yuv[1] - 128, cr = yuv[2] - 128;
    rgb[0] = (uint8_t)Clamp((32768 * y + 45941 * cr + 16384) >> 15);
    rgb[1] = (uint8_t)Clamp((32768 * y - 11277 * cb - 23401 * cr + 16384) >> 15);
    rgb[2] = (uint8_t)Clamp((32768 * y + 58065 * cb + 16384) >> 15);
}

/* Where a pixel's Y, U and V live in a host layout. */
typedef struct Layout {
    int packed, vFirst, shiftX, shiftY, interleaved, planes;
} Layout;

static Layout LayoutOf(uint32_t format) {
    Layout l = {0, 0, 1, 0, 0, 3};
    switch (format) {
    case LMV_FMT_YUYV: l.packed = 1, l.planes = 1; break;
    case LMV_FMT_Y1VY0U: l.packed = 1, l.vFirst = 1, l.planes = 1; break;
    case LMV_FMT_I420: l.shiftY = 1; break;
    case LMV_FMT_I444: l.shiftX = 0; break;
    case LMV_FMT_NV12: l.shiftY = 1, l.interleaved = 1, l.planes = 2; break;
    case LMV_FMT_NV21: l.shiftY = 1, l.interleaved = 1, l.vFirst = 1, l.planes = 2; break;
    case LMV_FMT_NV16: l.interleaved = 1, l.planes = 2; break;
    default: break; /* I422 */
    }
    return l;
}

static uint8_t *SampleAt(const LmvImage *img, const Layout *l, int x, int y, int channel) {
    const int cx = x >> l->shiftX, cy = y >> l->shiftY;
    if (l->packed) {
        uint8_t *pair = img->plane[0] + (ptrdiff_t)y * img->pitch[0] + 4 * cx;
        static const int yuyv[2][3] = {{0, 1, 3}, {2, 1, 3}}, y1vy0u[2][3] = {{2, 3, 1}, {0, 3, 1}};
        return pair + (l->vFirst ? y1vy0u : yuyv)[x & 1][channel];
    }
    if (channel == 0) return img->plane[0] + (ptrdiff_t)y * img->pitch[0] + x;
    if (l->interleaved)
        return img->plane[1] + (ptrdiff_t)cy * img->pitch[1] + 2 * cx + ((channel == 2) != l->vFirst);
    return img->plane[channel] + (ptrdiff_t)cy * img->pitch[channel] + cx;
}

/* Allocates the planes of a host image; shared chroma takes the last pixel written. */
static int AllocImage(LmvImage *img, uint32_t format, int w, int h) {
    const Layout l = LayoutOf(format);
    memset(img, 0, sizeof *img);
    img->format = format, img->width = w, img->height = h;
    const int cw = (w + (1 << l.shiftX) - 1) >> l.shiftX, ch = (h + (1 << l.shiftY) - 1) >> l.shiftY;
    for (int p = 0; p < l.planes; ++p) {
        const int rowBytes = l.packed ? 4 * cw : p == 0 ? w : l.interleaved ? 2 * cw : cw;
        const int rows = p == 0 ? h : ch;
        img->pitch[p] = (rowBytes + 3) & ~3;
        img->plane[p] = calloc((size_t)img->pitch[p] * rows, 1);
        if (img->plane[p] == NULL) return -1;
    }
    return 0;
}

static void FreeImage(LmvImage *img) {
    for (int p = 0; p < 4; ++p) free(img->plane[p]);
    memset(img, 0, sizeof *img);
}

static void PackRgb(const uint8_t *rgb, LmvImage *img) {
    const Layout l = LayoutOf(img->format);
    for (int y = 0; y < img->height; ++y)
        for (int x = 0; x < img->width; ++x) {
            uint8_t yuv[3];
            RgbToYuv(rgb + 3 * ((size_t)y * img->width + x), yuv);
            for (int c = 0; c < 3; ++c) *SampleAt(img, &l, x, y, c) = yuv[c];
        }
}

static void UnpackRgb(const LmvImage *img, uint8_t *rgb) {
    const Layout l = LayoutOf(img->format);
    for (int y = 0; y < img->height; ++y)
        for (int x = 0; x < img->width; ++x) {
            uint8_t yuv[3];
            for (int c = 0; c < 3; ++c) yuv[c] = *SampleAt(img, &l, x, y, c);
            YuvToRgb(yuv, rgb + 3 * ((size_t)y * img->width + x));
        }
}

/* ---- features ------------------------------------------------------------- */

#define FEATURE(field, label) {#field, label, offsetof(LmvParam, field)}
static const struct {
    const char *name;  /* command-line name */
    const char *label; /* the engine's step name in its log */
    size_t stateOffset;
} kFeatures[] = {
    FEATURE(deblemish, "Deblemish"),         FEATURE(depouch, "Depouch"),
    FEATURE(eyeBright, "EyeBright"),         FEATURE(teethWhite, "TeethWhite"),
    FEATURE(removeShine, "RemoveShine"),     FEATURE(skinSoften, "SkinSoften"),
    FEATURE(skinBright, "SkinBright"),       FEATURE(foundation, "Foundation"),
    FEATURE(eyeBrow, "EyeBrow"),             FEATURE(eyeColor, "IrisColor"),
    FEATURE(contactLen, "ContactLen"),       FEATURE(catchLight, "CatchLight"),
    FEATURE(eyeLiner, "EyeLine"),            FEATURE(eyeShadow, "EyeShadow"),
    FEATURE(eyeLash, "EyeLash"),             FEATURE(blush, "Blush"),
    FEATURE(lipstick, "Lipstick"),           FEATURE(lipTattoos, "LipTattoos"),
    FEATURE(noseHighlight, "NoseHighlight"), FEATURE(eyeEnlargment, "EyeEnlargment"),
    FEATURE(smileDefine, "SmileDefine"),     FEATURE(cheekLift, "CheekLift"),
    FEATURE(slenderFace, "SlenderFace"),
};
#define FEATURE_COUNT (sizeof kFeatures / sizeof kFeatures[0])

static int Wanted(const char *list, const char *name) {
    if (list == NULL) return 1;
    const size_t n = strlen(name);
    for (const char *p = list; (p = strstr(p, name)) != NULL; p += n)
        if ((p == list || p[-1] == ',') && (p[n] == ',' || p[n] == '\0')) return 1;
    return 0;
}

/* Enables the feature on every face (one nibble per face in its state word). */
static void Enable(LmvParam *param, size_t stateOffset, int faces) {
    LmvStateWord *state = (LmvStateWord *)((uint8_t *)param + stateOffset);
    LmvStateWord request = 0;
    for (int f = 0; f < faces; ++f) request |= (LmvStateWord)LMV_STATE_ENABLED << (4 * f);
    *state = request;
}

/* ---- the log: shown with --verbose, read for the summary ------------------ */

/*
 * The engine logs a step's failures ("Error: name=code!!!") before the step's
 * own line ("... OK!" or "... Skip!"), so the errors seen since the previous
 * step line belong to the step that ends them. -9999 marks an entry point
 * whose code is not built yet: such a step leaves the image as it was.
 */
enum { kNotRun = 0, kRan, kFailed, kNotBuilt, kNotForFormat };
static int g_verbose;
static int g_outcome[FEATURE_COUNT];
static int g_stepErrors, g_stepNotBuilt, g_stepRefused;

/* The reshape steps refuse a format or layout they do not take by logging
 * their feature's identifier with code 2 ("Error: eSlenderFace=2!!!"). */
static int IsRefusal(const char *message) {
    const size_t n = strlen(message);
    return strncmp(message, "Error: e", 8) == 0 && n >= 6 && strcmp(message + n - 6, "=2!!!\n") == 0;
}

static int IsSetupCall(const char *message) {
    /* Per-face set-up of the makeup pass, logged before its first step. */
    return strstr(message, "PMR_SetInputFaceOutline=") != NULL || strstr(message, "PMR_SetInputIrisCircle=") != NULL ||
           strstr(message, "PMR_SetModelData=") != NULL || strncmp(message, "Error: LMV_", 11) == 0;
}

static void OnLog(const char *message) {
    if (g_verbose) fputs(message, stdout);
    if (strncmp(message, "Error: ", 7) == 0) {
        if (!IsSetupCall(message)) {
            ++g_stepErrors;
            if (strstr(message, "=-9999!!!") != NULL) ++g_stepNotBuilt;
            if (IsRefusal(message)) ++g_stepRefused;
        }
        return;
    }
    if (strstr(message, "Process all features...") != NULL || strstr(message, " Skip! ") != NULL ||
        strstr(message, "Skin Mask Detect OK!") != NULL) {
        g_stepErrors = g_stepNotBuilt = g_stepRefused = 0;
        return;
    }
    for (size_t i = 0; i < FEATURE_COUNT; ++i) {
        char ok[48];
        snprintf(ok, sizeof ok, ") %s OK!", kFeatures[i].label);
        if (strstr(message, ok) == NULL) continue;
        /* Over several faces the best outcome counts. */
        const int outcome = g_stepNotBuilt                                       ? kNotBuilt
                            : g_stepErrors > 0 && g_stepErrors == g_stepRefused ? kNotForFormat
                            : g_stepErrors                                      ? kFailed
                                                                                : kRan;
        if (g_outcome[i] == kNotRun || outcome == kRan) g_outcome[i] = outcome;
    }
    /* Skin brightening and foundation share one call: its errors come before
     * both of their lines. */
    if (strstr(message, " OK!") != NULL && strstr(message, "SkinBright OK!") == NULL)
        g_stepErrors = g_stepNotBuilt = g_stepRefused = 0;
}

static int PrintOutcome(const char *title, int outcome, const char *features) {
    int n = 0;
    printf("%s:", title);
    for (size_t i = 0; i < FEATURE_COUNT; ++i)
        if (g_outcome[i] == outcome && Wanted(features, kFeatures[i].name)) printf(" %s", kFeatures[i].name), ++n;
    printf("%s\n", n ? "" : " none");
    return n;
}

static int WritePng(const char *dir, const char *name, int w, int h, const uint8_t *rgb) {
    char path[1024];
    snprintf(path, sizeof path, "%s/%s", dir, name);
    if (!stbi_write_png(path, w, h, 3, rgb, w * 3)) {
        fprintf(stderr, "cannot write %s\n", path);
        return -1;
    }
    printf("wrote %s\n", path);
    return 0;
}

/* ---- masks (--masks) ------------------------------------------------------ */

/* The mask as a w x h gray picture, nearest sample. The mask's rectangle is
 * given in a grid of gridW x gridH over the whole image: the image's own
 * pixels for eye and lip masks, the mask scale for skin masks. */
static void RenderMask(const LmvMask *m, int gridW, int gridH, int w, int h, uint8_t *gray) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int mx = (int)((int64_t)x * gridW / w), my = (int)((int64_t)y * gridH / h);
            const int inside = mx >= m->left && mx < m->right && my >= m->top && my < m->bottom;
            gray[(size_t)y * w + x] = inside ? m->data[(ptrdiff_t)(my - m->top) * m->pitch + (mx - m->left)] : 0;
        }
}

static int WriteMaskPng(const char *dir, const char *name, const LmvMask *m, int gridW, int gridH, int w, int h,
                        uint8_t *gray) {
    char path[1024];
    RenderMask(m, gridW, gridH, w, h, gray);
    snprintf(path, sizeof path, "%s/%s", dir, name);
    const int ok = stbi_write_png(path, w, h, 1, gray, w) != 0;
    fprintf(ok ? stdout : stderr, ok ? "wrote %s\n" : "cannot write %s\n", path);
    return ok ? 0 : -1;
}

/* Adds "name=code" to the list of failed getters; returns 1 on success. */
static int GetterOk(const char *name, int code, char *failed, size_t size) {
    if (code == 0) return 1;
    const size_t used = strlen(failed);
    snprintf(failed + used, size - used, " %s=%d", name, code);
    return 0;
}

/* Writes the whole-image skin mask and face 0's lip and eye masks; getters
 * that fail are listed in `failed`. Returns 0 when every mask was written. */
static int WriteMasks(LmvEngine *engine, const char *dir, int w, int h, char *failed, size_t size) {
    uint8_t *gray = malloc((size_t)w * h);
    if (gray == NULL) return -1;
    int bad = 0;
    LmvMask skin, lip, eyes[2];
    if (GetterOk("LMV_GetSkinMask", LMV_GetSkinMask(engine, -1, &skin), failed, size))
        bad |= WriteMaskPng(dir, "skin_mask.png", &skin, skin.right, skin.bottom, w, h, gray);
    else
        bad = -1;
    if (GetterOk("LMV_GetLipMask", LMV_GetLipMask(engine, 0, &lip), failed, size))
        bad |= WriteMaskPng(dir, "lip_mask.png", &lip, w, h, w, h, gray);
    else
        bad = -1;
    if (GetterOk("LMV_GetEyeMask", LMV_GetEyeMask(engine, 0, &eyes[0], &eyes[1]), failed, size)) {
        bad |= WriteMaskPng(dir, "eye_mask_left.png", &eyes[0], w, h, w, h, gray);
        bad |= WriteMaskPng(dir, "eye_mask_right.png", &eyes[1], w, h, w, h, gray);
    } else {
        bad = -1;
    }
    free(gray);
    return bad;
}

/* The iris circles the reset detected (first eye, then second). */
static void PrintIrises(const LmvOutInfo *info) {
    if (info->iris == NULL) return;
    for (int f = 0; f < info->faceCount; ++f) {
        const LmvIris *c = &info->iris[f];
        printf("face %d irises: (%d, %d) r %d, (%d, %d) r %d\n", f, (int)c->leftX, (int)c->leftY, (int)c->leftR,
               (int)c->rightX, (int)c->rightY, (int)c->rightR);
    }
}

int main(int argc, char **argv) {
    Options opt;
    if (ParseOptions(argc, argv, &opt) != 0) return 2;
    g_verbose = opt.verbose;

    int w, h, channels;
    uint8_t *rgb = stbi_load(opt.image, &w, &h, &channels, 3);
    if (rgb == NULL) {
        fprintf(stderr, "cannot read %s\n", opt.image);
        return 1;
    }
    FaceFile ff;
    if (ReadFaces(opt.faces, &ff) != 0) {
        fprintf(stderr, "cannot read faces from %s\n", opt.faces);
        stbi_image_free(rgb);
        return 1;
    }

    LmvImage src, dst;
    const size_t rgbBytes = (size_t)w * h * 3;
    uint8_t *out = malloc(rgbBytes), *both = malloc(rgbBytes * 2);
    if (AllocImage(&src, opt.format, w, h) != 0 || AllocImage(&dst, opt.format, w, h) != 0 || out == NULL ||
        both == NULL) {
        fprintf(stderr, "out of memory\n");
        return 1;
    }
    PackRgb(rgb, &src);

    LMV_SetPrintf(OnLog);
    ModelWriter models = {NULL, 0, 0, 0};
    PutEyeArea(&models);
    PutBlush(&models);
    PutLipTattoo(&models);
    PutEyeMakeup(&models);
    PutIrisTemplates(&models);
    if (models.failed) {
        fprintf(stderr, "out of memory\n");
        return 1;
    }
    LmvCreateParam create;
    memset(&create, 0, sizeof create);
    create.modelData = models.bytes;
    create.modelSize = (int32_t)models.size;
    LmvEngine *engine = NULL;
    int status = LMV_Create(NULL, &create, &engine);
    LmvParam param;
    LmvOutInfo info;
    memset(&param, 0, sizeof param);
    memset(&info, 0, sizeof info);
    if (status == 0) status = LMV_ResetFaceInImage(engine, &src, &ff.faces, ff.groups, &param, &info, LMV_KPT_95);
    clock_t start = clock();
    if (status == 0) {
        for (size_t i = 0; i < FEATURE_COUNT; ++i)
            if (Wanted(opt.features, kFeatures[i].name)) Enable(&param, kFeatures[i].stateOffset, ff.faces.count);
        status = LMV_Process(engine, &src, &param, NULL, &dst, NULL, NULL);
    }
    const long ms = (long)((clock() - start) * 1000 / CLOCKS_PER_SEC);

    int written = 0;
    if (status == 0) {
        UnpackRgb(&dst, out);
        for (int y = 0; y < h; ++y) {
            memcpy(both + (size_t)y * w * 6, rgb + (size_t)y * w * 3, (size_t)w * 3);
            memcpy(both + (size_t)y * w * 6 + (size_t)w * 3, out + (size_t)y * w * 3, (size_t)w * 3);
        }
        written = WritePng(opt.outDir, "result.png", w, h, out) == 0 &&
                  WritePng(opt.outDir, "side_by_side.png", 2 * w, h, both) == 0;
        if (written && opt.points) {
            LMV_DrawFeaturePoints(engine, &dst);
            UnpackRgb(&dst, out);
            written = WritePng(opt.outDir, "points.png", w, h, out) == 0;
        }
    }

    PrintIrises(&info);
    char maskFailures[256] = "";
    if (written && opt.masks) written = WriteMasks(engine, opt.outDir, w, h, maskFailures, sizeof maskFailures) == 0;

    const int ran = PrintOutcome("features run", kRan, opt.features);
    const int notBuilt = PrintOutcome("features not built yet", kNotBuilt, opt.features);
    const int notForFormat = PrintOutcome("features not for this format", kNotForFormat, opt.features);
    const int failed = PrintOutcome("features failed", kFailed, opt.features);
    const int skipped = PrintOutcome("features skipped", kNotRun, opt.features);
    if (opt.masks) printf("mask getters failed:%s\n", maskFailures[0] ? maskFailures : " none");
    printf("summary: %d run, %d not built yet, %d not for this format, %d failed, %d skipped, %d face(s), %ld ms, "
           "status %d\n",
           ran, notBuilt, notForFormat, failed, skipped, ff.faces.count, ms, status);

    LMV_Release(engine);
    free(models.bytes); /* only now: the engines pointed into it */
    LMV_SetPrintf(NULL);
    FreeImage(&src);
    FreeImage(&dst);
    free(out);
    free(both);
    stbi_image_free(rgb);
    return status == 0 && written ? 0 : 1;
}
