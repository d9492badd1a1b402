// The engine's version getters.
#include "core/common.h"
#include "engine/engine.h"
#include "reshape/renuvo.h"
#include "skin_engine/mrv.h"

namespace {
// Hands out version records by pointer: one constant, three forwarded from other modules, and two
// rebuilt in static storage. Those two return the same address each time, so a new call overwrites
// the record an earlier caller still holds.
constexpr LmvVersion kHalvernVersion = {2, 2, 0, 37, "Ternavo_Lumivelle_2.2.0.37", "03/28/2013",
                                        TERNAVO_NOTICE};
// Rewritten by their getters at each call (single-threaded by contract).
LmvVersion g_renuvoVersion;
LmvVersion g_configVersion;
}  // namespace

const LmvVersion *LMV_GetHalvernVersion(void) { return &kHalvernVersion; }
const LmvVersion *LMV_GetMorvaneVersion(void) { return MRV_GetVersion(); }
const LmvVersion *LMV_GetOrlameVersion(void) { return MRV_GetDermalyxVersion(); }
const LmvVersion *LMV_GetPigmoraVersion(void) { return PMR_GetVersion(); }

const LmvVersion *LMV_GetRenuvoVersion(void) {
    LmvVersion local;
    RNV_GetVersion(&local);
    g_renuvoVersion = local;
    return &g_renuvoVersion;
}

const LmvVersion *LMV_GetConfigVersion(LmvEngine *engine) {
    if (engine == nullptr) return nullptr;
    // The name is a pointer to the engine's own buffer, so it follows later style loads and must
    // not outlive the engine.
    g_configVersion = {0, 0, 0, 0, engine->styleName, kHalvernVersion.date, kHalvernVersion.notice};
    return &g_configVersion;
}
