// Skin-engine views (MrvImage) of the shared host test images.
#pragma once

#include <cstdint>

#include "engine/lumivelle.h"
#include "skin_engine/mrv.h"

namespace ternavo_test {

// The MrvFormatIndex the engine interface writes for a public host format
// (-1 for a format without one).
int32_t MrvIndexOf(uint32_t lmvFormat);
// The record as the engine interface hands it in: format index, one-plane
// view for the packed layouts, planar view otherwise.
MrvImage MrvIndexView(const LmvImage &image);
// The same record with its format already resolved.
MrvImage MrvView(const LmvImage &image);

}  // namespace ternavo_test
