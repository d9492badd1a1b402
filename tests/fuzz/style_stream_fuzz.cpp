// Fuzz harness of the style-template loader. Each input is loaded twice into
// one engine on a host pool with the test decoder; any breach of the
// loader's promises aborts.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/engine.h"
#include "makeup/toolkit/model_validate.h"
#include "tests/support/pool_inspector.h"
#include "tests/support/style_stream.h"

namespace {

// Never returns, so callers carry on without a check of their own. The abort is what makes a
// fuzzer record the input as a crash.
void Breach(const char *what) {
    std::fprintf(stderr, "style fuzz breach: %s\n", what);
    std::abort();
}

void Quiet(const char *) {}

// Every template pointer the loader may write.
LmvModel *const *ModelMembers(const LmvParam &p, int *count) {
    // Static so that the returned pointer outlives the call; the next call overwrites it. A new
    // template member in the record needs a line in the list and a higher 13 in the array, the
    // loop and the count.
    static LmvModel *members[13];
    const LmvModel *const list[] = {p.skinColor.model,  p.eyeBrow.model,        p.eyeColor.model,
                                    p.contactLen.model, p.catchLight.model,     p.eyeLiner.upperModel,
                                    p.eyeLiner.lowerModel, p.eyeShadow.model,   p.eyeShadow.sparkleModel,
                                    p.eyeLash.upperModel, p.eyeLash.lowerModel, p.blush.model,
                                    p.lipTattoos.model};
    for (int i = 0; i < 13; ++i) members[i] = const_cast<LmvModel *>(list[i]);
    *count = 13;
    return members;
}

// Walks every slot of the engine, whether or not a record member points at it, so empty slots must
// pass the validator too.
void CheckSlots(const LmvEngine *engine) {
    // Volatile, so the compiler cannot drop the reads below as unused; they exist to make a
    // sanitizer trap on memory that is not there.
    volatile uint32_t sink = 0;
    for (const LmvModel &slot : engine->model) {
        if (PmrModel_Validate(&slot.model, 0) != 0) Breach("slot fails the validator");
        const int32_t planes = PmrModel_PlaneCount(slot.model.format);
        for (int32_t i = 0; i < planes; ++i) {
            const uint8_t *plane = slot.model.plane[i];
            // Widened before the multiplication, so a large pitch times height cannot overflow 32
            // bits.
            const int64_t bytes = static_cast<int64_t>(slot.model.pitch[i]) * slot.model.height;
            uint32_t sum = 0;
            for (int64_t k = 0; k < bytes; ++k) sum += plane[k];  // every row must be readable
            sink = sink + sum;
        }
        for (int32_t i = planes; i < 4; ++i)
            if (slot.model.plane[i] != nullptr) Breach("plane beyond the format");
        // Length and pointer must agree both ways: a length of 0 with a pointer set is a breach,
        // as is a length of 6 with a null one.
        if (slot.blobLength < 0 || (slot.blobLength > 0) != (slot.blob != nullptr)) Breach("blob and length differ");
        if (slot.blobLength > 0) sink = sink + slot.blob[slot.blobLength - 1];
        // The search is bounded by the array's size, so a missing terminator is found without
        // reading past the name.
        if (std::memchr(slot.name, 0, sizeof slot.name) == nullptr) Breach("unterminated model name");
    }
    if (std::memchr(engine->styleName, 0, sizeof engine->styleName) == nullptr) Breach("unterminated style name");
}

}  // namespace

// The pool lives across inputs but the engine is created and released for each one. The second
// pass loads into slots the first has already filled, which exercises their replacement.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The cap of 1 MiB also keeps the cast of size to int32_t below exact.
    if (size > (1u << 20)) return 0;
    LMV_SetPrintf(Quiet);  // format every log line too
    // One pool for the whole run: it must be whole again after every input.
    static ternavo_test::TestPool pool(4u << 20);
    LmvCreateParam param{};
    param.decode = ternavo_test::TestDecode;
    LmvEngine *engine = nullptr;
    if (LMV_Create(pool.get(), &param, &engine) != 0) Breach("create failed");
    const auto length = static_cast<int32_t>(size);
    for (int pass = 0; pass < 2; ++pass) {
        LmvParam out;
        // The pattern exposes members the loader leaves unwritten: such a pointer is neither null
        // nor inside the slot array, so the checks below abort.
        std::memset(&out, 0xA5, sizeof out);
        const int32_t rc = LMV_LoadParamFromConfig(engine, &out, size > 0 ? data : nullptr, length);
        if (rc != 0 && rc != LMV_ERR_CONFIG_PARSE) Breach("result neither 0 nor -1508");
        // For an empty stream only the result is checked; the patterned record and the slots are
        // not looked at.
        if (size == 0) {
            if (rc != 0) Breach("empty stream failed");
            continue;
        }
        // A failed load does not end the pass: the record must equal a zeroed one, and the slots
        // must still be sound.
        if (rc != 0 && ternavo_test::ParamMembers(out) != ternavo_test::ParamMembers(LmvParam{}))
            Breach("record not zero after a failure");
        int count = 0;
        LmvModel *const *members = ModelMembers(out, &count);
        for (int i = 0; i < count; ++i) {
            const LmvModel *m = members[i];
            if (m == nullptr) continue;
            if (m < &engine->model[0] || m >= &engine->model[kLmvModelSlots]) Breach("member is not a slot");
            if (m->model.format == 0) Breach("member points at an empty slot");
        }
        CheckSlots(engine);
    }
    // The engine has to be released before the pool is examined, since its own memory comes from
    // that pool.
    LMV_Release(engine);
    LMV_SetPrintf(nullptr);
    if (!pool.Whole()) Breach("pool not whole after release");
    return 0;
}
