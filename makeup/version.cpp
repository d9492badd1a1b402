/*
 * Hands out a pointer to one constant version record that lives as long as the program.
 */
#include "core/common.h"
#include "makeup/pmr.h"

namespace {
constexpr LmvVersion kPigmoraVersion = {1, 2, 0, 141, "Ternavo_Pigmora_1.2.0.141", "02/04/2013",
                                        TERNAVO_NOTICE};
}

const LmvVersion *PMR_GetVersion(void) { return &kPigmoraVersion; }
