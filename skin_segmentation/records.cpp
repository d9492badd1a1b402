// Handle life, the module's records and their constructors, and the entry
// checks both roads share.
#include <cstring>

#include "skin_segmentation/dlx_internal.h"

namespace {

// Creates and destroys the handle, copies face lists, allocates masks, images and pixel buffers,
// and checks the arguments of a segmentation call. Memory comes from the caller's MemPool, which
// DLX_Create stores in the handle so that DLX_Release can give everything back to it. The list,
// mask and image initialisers set an empty state before they allocate, so the matching free
// function can follow a failed allocation. DLX_CheckMaskGeometry and DLX_MadeMaskSize read their
// arguments without null tests, so DLX_CheckEntry has to pass first.
bool ValidPointCount(int32_t n) { return n == 4 || n == 16 || n == 95; }

}  // namespace

int32_t DLX_Create(MemPool *mem, DlxHandle **out) {
    if (out == nullptr) return DLX_ERR_NULLARG;
    DlxHandle *h = static_cast<DlxHandle *>(Mem_Alloc(mem, sizeof(DlxHandle)));
    if (h == nullptr) return DLX_ERR_NOMEM;
    // Zeroed memory provides the null prevOutput and madeBuffers that DLX_Release tests, and a
    // modeFixed of 0, so the first tracked call can still choose the mask mode.
    std::memset(static_cast<void *>(h), 0, sizeof(DlxHandle));
    h->mem = mem;
    *out = h;
    return 0;
}

void DLX_Release(DlxHandle *h) {
    if (h == nullptr) return;
    // Read first, because the last step frees the handle that holds it.
    MemPool *mem = h->mem;
    if (h->prevOutput != nullptr) {
        DLX_MaskFree(mem, h->prevOutput);
        Mem_Free(mem, h->prevOutput);
        h->prevOutput = nullptr;
    }
    for (int32_t s = 0; s < DLX_MAX_SLOTS; ++s) DLX_ClearFaceState(h, s);
    DLX_ClearHistory(h);
    while (h->madeBuffers != nullptr) {
        DlxMadeBuffer *next = h->madeBuffers->next;
        Mem_Free(mem, h->madeBuffers->data);
        Mem_Free(mem, h->madeBuffers);
        h->madeBuffers = next;
    }
    Mem_Free(mem, h);
}

// Makes a deep copy. dst is emptied before the first allocation and each array is attached as soon
// as it exists, so after DLX_ERR_NOMEM the caller hands the partly filled list to
// DLX_FreeFaceList. A count of zero or less succeeds with null arrays.
int32_t DLX_CopyFaceList(MemPool *mem, const DlxFaceList *src, DlxFaceList *dst) {
    if (src == nullptr || dst == nullptr) return DLX_ERR_NULLARG;
    *dst = DlxFaceList{};
    const int32_t n = src->count;
    dst->count = n;
    if (n <= 0) return 0;
    LmvRect *rects = Mem_AllocArray<LmvRect>(mem, static_cast<uint64_t>(n));
    if (rects == nullptr) return DLX_ERR_NOMEM;
    dst->rects = rects;
    if (src->rects != nullptr) std::memcpy(rects, src->rects, sizeof(LmvRect) * static_cast<size_t>(n));
    int32_t *rolls = Mem_AllocArray<int32_t>(mem, static_cast<uint64_t>(n));
    if (rolls == nullptr) return DLX_ERR_NOMEM;
    dst->rolls = rolls;
    for (int32_t i = 0; i < n; ++i) rolls[i] = src->rolls != nullptr ? src->rolls[i] : 0;
    if (src->keyPointSets == nullptr) return 0;
    LmvPointGroup *groups = Mem_AllocArray<LmvPointGroup>(mem, static_cast<uint64_t>(n));
    if (groups == nullptr) return DLX_ERR_NOMEM;
    // Groups that are skipped or not yet reached must hold a null pointer and a count of 0 when
    // DLX_FreeFaceList walks the whole array.
    std::memset(static_cast<void *>(groups), 0, sizeof(LmvPointGroup) * static_cast<size_t>(n));
    dst->keyPointSets = groups;
    for (int32_t i = 0; i < n; ++i) {
        const LmvPointGroup &g = src->keyPointSets[i];
        // Only the three layouts carry key points; anything else is none.
        if (g.points == nullptr || !ValidPointCount(g.count)) continue;
        LmvPoint *pts = Mem_AllocArray<LmvPoint>(mem, static_cast<uint64_t>(g.count));
        if (pts == nullptr) return DLX_ERR_NOMEM;
        std::memcpy(pts, g.points, sizeof(LmvPoint) * static_cast<size_t>(g.count));
        groups[i].points = pts;
        groups[i].count = g.count;
    }
    return 0;
}

// Meant for lists filled by DLX_CopyFaceList: the const_casts free arrays that a caller's own list
// need not have taken from this pool. Points go before the group array that holds their addresses.
void DLX_FreeFaceList(MemPool *mem, DlxFaceList *list) {
    if (list == nullptr) return;
    if (list->keyPointSets != nullptr) {
        LmvPointGroup *groups = const_cast<LmvPointGroup *>(list->keyPointSets);
        for (int32_t i = 0; i < list->count; ++i) Mem_Free(mem, groups[i].points);
        Mem_Free(mem, groups);
    }
    Mem_Free(mem, const_cast<LmvRect *>(list->rects));
    Mem_Free(mem, const_cast<int32_t *>(list->rolls));
    list->rects = nullptr;
    list->rolls = nullptr;
    list->keyPointSets = nullptr;
}

// Overwrites data without freeing it, so a mask that still owns pixels must go through
// DLX_MaskFree first. A width or height below 1 is no error: data stays null and the result is 0.
int32_t DLX_MaskInit(MemPool *mem, DlxMask *mask, int32_t width, int32_t height) {
    if (mask == nullptr) return DLX_ERR_NULLARG;
    mask->width = width;
    mask->height = height;
    mask->pitch = width > 0 ? Mem_Align4(width) : 0;
    mask->data = nullptr;
    const int64_t bytes = static_cast<int64_t>(mask->pitch) * height;
    if (bytes > 0) {
        mask->data = Mem_AllocArray<uint8_t>(mem, static_cast<uint64_t>(bytes));
        if (mask->data == nullptr) return DLX_ERR_NOMEM;
        Mem_Set(mask->data, 0, static_cast<uint32_t>(bytes));
    }
    return 0;
}

void DLX_MaskFree(MemPool *mem, DlxMask *mask) {
    if (mask == nullptr || mask->data == nullptr) return;
    Mem_Free(mem, mask->data);
    mask->data = nullptr;
}

int32_t DLX_ImageInit(MemPool *mem, DlxImage *image, int32_t format, int32_t width, int32_t height) {
    if (image == nullptr) return DLX_ERR_NULLARG;
    *image = DlxImage{};
    image->format = format;
    image->width = width;
    image->height = height;
    int64_t rowBytes;
    if (format == DLX_FMT_BGR24 || format == DLX_FMT_YUV24)
        rowBytes = 3 * static_cast<int64_t>(width);
    else if (format == DLX_FMT_YUYV)
        rowBytes = 2 * static_cast<int64_t>(width);
    else
        return DLX_ERR_FORMAT;
    if (width < 1 || height < 1 || rowBytes > 0x7FFFFFF0) return DLX_ERR_BADARG;
    image->pitch[0] = Mem_Align4(static_cast<int32_t>(rowBytes));
    const uint64_t bytes = static_cast<uint64_t>(image->pitch[0]) * static_cast<uint64_t>(height);
    image->plane[0] = Mem_AllocArray<uint8_t>(mem, bytes);
    if (image->plane[0] == nullptr) return DLX_ERR_NOMEM;
    Mem_Set(image->plane[0], 0, static_cast<uint32_t>(bytes));
    return 0;
}

void DLX_ImageDataFree(MemPool *mem, DlxImage *image) {
    if (image == nullptr) return;
    Mem_Free(mem, image->plane[0]);
    image->plane[0] = nullptr;
}

DlxBuffer *DLX_BufferCreate(MemPool *mem, int32_t width, int32_t height, int32_t bits, int32_t channels) {
    if (width < 1 || height < 1 || bits < 1 || channels < 1) return nullptr;
    // The row is rounded up from bits to bytes and then to a multiple of 4: 5 pixels of 8 bits in
    // one channel take 5 bytes and get a pitch of 8.
    const int64_t rowBytes = (static_cast<int64_t>(width) * bits * channels + 7) / 8;
    const int64_t pitch = (rowBytes + 3) & ~int64_t{3};
    const int64_t size = pitch * height;
    if (size > 0x7FFFFFF0) return nullptr;
    DlxBuffer *b = static_cast<DlxBuffer *>(Mem_Alloc(mem, sizeof(DlxBuffer)));
    if (b == nullptr) return nullptr;
    b->data = Mem_AllocArray<uint8_t>(mem, static_cast<uint64_t>(size));
    b->rows = Mem_AllocArray<uint8_t *>(mem, static_cast<uint64_t>(height));
    if (b->data == nullptr || b->rows == nullptr) {
        Mem_Free(mem, b->data);
        Mem_Free(mem, b->rows);
        Mem_Free(mem, b);
        return nullptr;
    }
    b->width = width;
    b->height = height;
    b->pitch = static_cast<int32_t>(pitch);
    b->size = static_cast<int32_t>(size);
    b->channels = channels;
    b->bits = bits;
    Mem_Set(b->data, 0, static_cast<uint32_t>(size));
    for (int32_t y = 0; y < height; ++y) b->rows[y] = b->data + static_cast<ptrdiff_t>(y) * b->pitch;
    return b;
}

void DLX_BufferFree(MemPool *mem, DlxBuffer **buffer) {
    if (buffer == nullptr || *buffer == nullptr) return;
    Mem_Free(mem, (*buffer)->data);
    Mem_Free(mem, (*buffer)->rows);
    Mem_Free(mem, *buffer);
    *buffer = nullptr;
}

// Copies the first channel of each pixel into one int32; with 3 channels, x = 2 reads byte 6.
// dst32 must have been created with 32 bits. A size mismatch leaves dst32 unchanged.
void DLX_BufferWiden(const DlxBuffer *src8, DlxBuffer *dst32) {
    if (src8 == nullptr || dst32 == nullptr || src8->width != dst32->width || src8->height != dst32->height)
        return;
    const int32_t step = src8->channels;
    for (int32_t y = 0; y < src8->height; ++y) {
        const uint8_t *s = src8->rows[y];
        int32_t *d = reinterpret_cast<int32_t *>(dst32->rows[y]);
        for (int32_t x = 0; x < src8->width; ++x) d[x] = s[x * step];
    }
}

void DLX_BufferNarrow(const DlxBuffer *src32, DlxBuffer *dst8) {
    if (src32 == nullptr || dst8 == nullptr || src32->width != dst8->width || src32->height != dst8->height)
        return;
    for (int32_t y = 0; y < src32->height; ++y) {
        const int32_t *s = reinterpret_cast<const int32_t *>(src32->rows[y]);
        uint8_t *d = dst8->rows[y];
        // Only the low byte survives: 255 and -1 both become 255, and 256 becomes 0.
        for (int32_t x = 0; x < src32->width; ++x) d[x] = static_cast<uint8_t>(s[x] & 0xFF);
    }
}

int32_t DLX_CheckEntry(const DlxHandle *h, const DlxImage *image, const DlxFaceList *faces, const DlxMask *mask) {
    // mask->data is left out of the test because the tracked road takes a null there as a request
    // to make the mask itself.
    if (h == nullptr || image == nullptr || image->plane[0] == nullptr || faces == nullptr ||
        faces->rects == nullptr || mask == nullptr)
        return DLX_ERR_NULLARG;
    const int32_t f = image->format;
    if (f != DLX_FMT_BGR24 && f != DLX_FMT_YUV24 && f != DLX_FMT_YUYV) return DLX_ERR_FORMAT;
    if (image->width < 1 || image->height < 1) return DLX_ERR_BADARG;
    // A YUYV row holds whole 4-byte groups of two pixels, so a width of 5 needs 4 * 3 = 12 bytes,
    // against 15 in the 3-byte formats.
    const int64_t row = f == DLX_FMT_YUYV ? 4 * ((static_cast<int64_t>(image->width) + 1) / 2)
                                          : 3 * static_cast<int64_t>(image->width);
    if (image->pitch[0] < row) return DLX_ERR_BADARG;
    if (faces->count <= 0) return DLX_ERR_NOFACE;
    return 0;
}

int32_t DLX_CheckMaskGeometry(const DlxImage *image, const DlxMask *mask) {
    if (mask->width < 1 || mask->height < 1) return DLX_ERR_MASKSIZE;
    // The quotients are whole numbers, so a remainder is tolerated: 641 by 480 over 320 by 240
    // gives 2 and 2. A mask larger than the image gives 0 and is refused.
    const int32_t qh = image->height / mask->height;
    const int32_t qw = image->width / mask->width;
    if (qh != qw || qw < 1) return DLX_ERR_MASKSIZE;
    // The pitch must equal the one DLX_MaskInit computes, since the tracked road copies pitch *
    // height bytes between such masks.
    if (mask->pitch != Mem_Align4(mask->width)) return DLX_ERR_MASKSIZE;
    return 0;
}

int32_t DLX_MadeMaskSize(const DlxImage *image, const DlxFaceList *faces, int32_t *width, int32_t *height) {
    int64_t widest = 0;
    for (int32_t i = 0; i < faces->count; ++i) {
        const int64_t w = static_cast<int64_t>(faces->rects[i].right) - faces->rects[i].left;
        if (w > widest) widest = w;
    }
    // The mask shrinks until the widest face spans about 70 pixels: a face 105 wide gives f near
    // 1.5, and a 500 by 400 image then yields 333 by 266. Narrower faces than 70 leave f at 1, so
    // the mask does not outgrow the image.
    double f = static_cast<double>(widest) * static_cast<double>(1.0f / 70.0f);
    if (f < 1.0) f = 1.0;
    *width = DlxMax(1, DlxTrunc(image->width / f));
    *height = DlxMax(1, DlxTrunc(image->height / f));
    return 0;
}
