// Fuzz harness of the makeup template stream. Each input is applied twice
// to one makeup engine on a host pool; any breach of the parser's promises
// aborts.
#include <cstdio>
#include <cstdlib>

#include "makeup/model_slots.h"
#include "makeup/pmr_engine.h"
#include "tests/support/pool_inspector.h"

namespace {

// Aborting makes the fuzzer treat the broken promise as a crash and keep the input.
void Breach(const char *what) {
    std::fprintf(stderr, "model fuzz breach: %s\n", what);
    std::abort();
}

// The last test subtracts from size instead of adding to the pointer, so a huge byte count cannot
// overflow. With size 100 and 40 bytes, the start may be at most 60 bytes in.
bool Inside(const void *p, int64_t bytes, const uint8_t *data, size_t size) {
    const auto *b = static_cast<const uint8_t *>(p);
    return b >= data && bytes >= 0 && bytes <= static_cast<int64_t>(size) && b - data <= static_cast<int64_t>(size) - bytes;
}

void CheckSlots(PmrEngine *e, const uint8_t *data, size_t size) {
    // Being volatile, sink keeps the compiler from dropping the reads below, which exist to touch
    // the memory.
    volatile uint32_t sink = 0;
    for (const PmrModelSlot &slot : kPmrModelSlots) {
        const PmrModel &m = *slot.slot(*e);
        if (PmrModel_Validate(&m, PmrModel_MinPitch(&m, slot.stride)) != 0) Breach("slot fails the validator");
        const int32_t planes = PmrModel_PlaneCount(m.format);
        for (int32_t i = 0; i < planes; ++i) {
            // Widened first, as pitch times height could overflow 32 bits.
            const int64_t bytes = int64_t{m.pitch[i]} * m.height;
            if (!Inside(m.plane[i], bytes, data, size)) Breach("plane outside the input");
            uint32_t sum = 0;
            for (int64_t k = 0; k < bytes; ++k) sum += m.plane[i][k];  // every row must be readable
            sink = sink + sum;
        }
        for (int32_t i = planes; i < 4; ++i)
            if (m.plane[i] != nullptr) Breach("plane beyond the format");
        if (m.anchorCount > 0) {
            // An anchor takes 8 bytes, and the whole array must lie in the input before one is
            // read.
            if (!Inside(m.anchors, 8 * int64_t{m.anchorCount}, data, size)) Breach("anchors outside the input");
            for (int32_t i = 0; i < m.anchorCount; ++i) sink = sink + static_cast<uint32_t>(PmrModel_Anchor(&m, i).x);
        }
    }
    for (int32_t count : {e->blush.layerCount, e->shadow.layerCount})
        if (count < 0 || count > 4) Breach("layer count outside 0..4");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The limit of 1 MiB also keeps the size within int32_t for the call below.
    if (size > (1u << 20)) return 0;
    // One pool for the whole run: it must be whole again after every input.
    static ternavo_test::TestPool pool(1u << 16);
    PmrEngine *engine = nullptr;
    if (PMR_InitialEngine(pool.get(), &engine) != 0) Breach("create failed");
    // The second pass loads the same stream over slots that are already set.
    for (int pass = 0; pass < 2; ++pass) {
        // Empty input is passed as null with size 0, which must count as success.
        const int32_t rc = PMR_SetModelData(engine, size > 0 ? data : nullptr, static_cast<int32_t>(size));
        if (rc != 0 && rc != LMV_ERR_INVALID_PARAM) Breach("result neither 0 nor -2");
        if (size == 0 && rc != 0) Breach("empty stream failed");
        // Runs after refused streams too: whatever the result, the slots must be valid and point
        // only into this input.
        CheckSlots(engine, data, size);
    }
    // The engine has to be released before the pool is inspected, or its own blocks would count as
    // missing.
    PMR_UninitialEngine(engine);
    if (!pool.Whole()) Breach("pool not whole after release");
    return 0;
}
