// The 4-connected flood that the mask searches and the skin engine's region
// walks share. Header only, so the skin engine uses it without linking the
// engine interface.
#ifndef TERNAVO_CORE_FLOOD4_H
#define TERNAVO_CORE_FLOOD4_H

#ifdef __cplusplus

#include <stdint.h>

// A flood stack entry.
struct FloodCell {
    int32_t x, y;
};

// Inclusive bounds of the samples taken; the seed alone when none was.
struct FloodBounds {
    int32_t minX, minY, maxX, maxY;
};

// Floods from (seedX, seedY) inside [0, width) x [0, height). take(x, y)
// answers whether the sample joins the region and, when it does, marks it so
// that it is refused from then on: a sample is marked when it is pushed, so
// each enters the stack once and width x height entries always suffice. A
// try while `capacity` entries are in use is refused without asking take.
// Neighbours are tried left, right, up, down.
template <typename Take>
inline FloodBounds _Flood4(int32_t width, int32_t height, int32_t seedX, int32_t seedY, FloodCell *stack,
                           int64_t capacity, Take &&take) {
    int64_t top = 0;
    auto tryCell = [&](int32_t x, int32_t y) {
        if (top < capacity && take(x, y)) stack[top++] = FloodCell{x, y};
    };
    FloodBounds b = {seedX, seedY, seedX, seedY};
    if (seedX >= 0 && seedY >= 0 && seedX < width && seedY < height) tryCell(seedX, seedY);
    while (top > 0) {
        const FloodCell c = stack[--top];
        if (c.x < b.minX) b.minX = c.x;
        if (c.x > b.maxX) b.maxX = c.x;
        if (c.y < b.minY) b.minY = c.y;
        if (c.y > b.maxY) b.maxY = c.y;
        if (c.x > 0) tryCell(c.x - 1, c.y);
        if (c.x + 1 < width) tryCell(c.x + 1, c.y);
        if (c.y > 0) tryCell(c.x, c.y - 1);
        if (c.y + 1 < height) tryCell(c.x, c.y + 1);
    }
    return b;
}

#endif

#endif
