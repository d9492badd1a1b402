// Key-point drawing helpers, visible to the tests.
#ifndef TERNAVO_ENGINE_DRAW_POINTS_H
#define TERNAVO_ENGINE_DRAW_POINTS_H

#include "engine/engine.h"

// The image record with its format mapped to the drawing layout (0x506 is
// drawn like 0x502: both are Y1 V Y0 U pairs).
PmrImage *_ConvertImageForDraw(PmrImage *out, const LmvImage *in);
void _DrawRectFrame(PmrImage *image, const LmvRect *rect, uint32_t colour, int32_t thickness);
void _DrawPixel(PmrImage *image, int32_t x, int32_t y, uint32_t colour);

#endif
