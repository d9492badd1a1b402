// Sweeps over a rich style stream: every prefix, corrupted size words and
// every failing allocation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>

#include "makeup/toolkit/model_validate.h"
#include "tests/engine/style_fixture.h"
#include "tests/support/failure_sweep.h"

namespace ternavo_test {
namespace {

// Every slot is checked, including those a test left unfilled, and an EXPECT failure does not end
// the loop, so one run reports all the bad slots.
void ExpectSlotsValid(const StyleEngine &engine) {
    for (int i = 0; i < kLmvModelSlots; ++i)
        EXPECT_EQ(PmrModel_Validate(&engine.slot(i).model, 0), 0) << "slot " << i;
}

TEST(StyleSweep, RichStreamLoadsEveryModel) {
    // One engine takes the whole stream, and the pointers in out are compared with the addresses
    // of its slots, so a model stored in the wrong slot fails here even if its contents are right.
    StyleEngine engine(true);
    LmvParam out{};
    const StyleStream s = RichStyleStream();
    ASSERT_EQ(engine.Load(s, &out), 0);
    EXPECT_EQ(out.eyeBrow.model, &engine.slot(1));
    EXPECT_EQ(out.eyeColor.model, &engine.slot(2));
    EXPECT_EQ(engine.slot(2).model.format, 18u);
    // Slot 3 gets its data, with a blob length of 7, while the parameter that would point at it
    // stays null.
    EXPECT_EQ(out.contactLen.model, nullptr);
    EXPECT_EQ(engine.slot(3).blobLength, 7);
    EXPECT_EQ(out.catchLight.model, nullptr);
    EXPECT_EQ(engine.slot(5).model.format, 51u);
    EXPECT_EQ(out.eyeLash.upperModel, &engine.slot(7));
    EXPECT_EQ(out.eyeShadow.colours.count, 4);
    EXPECT_EQ(engine.slot(12).model.format, 20u);  // the fifth picture is passed over
    EXPECT_EQ(out.lipTattoos.model, &engine.slot(13));
    EXPECT_EQ(out.teethWhite.state, 0x22222222u);
    EXPECT_EQ(out.eyeBrow.thickness, 44);
    EXPECT_EQ(out.slenderFace.level, 30);
    EXPECT_STREQ(LMV_GetConfigVersion(engine.get())->version, "Evening look");
    ExpectSlotsValid(engine);
}

TEST(StyleSweep, EveryPrefixLoadsAtItemEndsOnly) {
    const StyleStream s = RichStyleStream();
    const std::vector<uint8_t> &all = s.bytes();
    // Up to three stray bytes after an item are accepted, being too few for a 32-bit word. With an
    // item ending at 40, prefixes 40 to 43 must load, and 44 must fail unless another item ends
    // close enough to allow it.
    std::set<size_t> good = {0, 1, 2, 3};
    for (size_t end : s.ends())
        for (size_t d = 0; d <= 3; ++d) good.insert(end + d);
    StyleEngine engine(true);
    for (size_t n = 1; n <= all.size(); ++n) {
        LmvParam out;
        // The fill makes the zero check below meaningful: a Load that failed without clearing out
        // would leave 0x5A bytes behind.
        std::memset(&out, 0x5A, sizeof out);
        const int32_t rc = engine.Load(std::vector<uint8_t>(all.begin(), all.begin() + static_cast<ptrdiff_t>(n)), &out);
        if (good.count(n)) {
            EXPECT_EQ(rc, 0) << "prefix " << n;
        } else {
            EXPECT_EQ(rc, LMV_ERR_CONFIG_PARSE) << "prefix " << n;
            EXPECT_TRUE(IsZero(out)) << "prefix " << n;
        }
    }
    // The same engine has taken every prefix in turn, so this also covers slots refilled after
    // failed loads.
    ExpectSlotsValid(engine);
    EXPECT_GT(all.size(), 800u);
}

TEST(StyleSweep, CorruptSizeWordsFailClosed) {
    const StyleStream base = RichStyleStream();
    // As int32 the first two are -1 and -8 and the last is the maximum. 0x20000000 times 8 and
    // 0x40000000 times 4 both wrap to 0 in 32 bits, which would slip past a size check made after
    // multiplying.
    const uint32_t values[] = {0xFFFFFFFFu, 0xFFFFFFF8u, 0x20000000u, 0x40000000u, 0x7FFFFFFFu};
    StyleEngine engine(true, true, 1u << 20);
    EXPECT_GT(base.sizeWords().size(), 30u);
    for (size_t offset : base.sizeWords()) {
        for (uint32_t v : values) {
            // A fresh copy for each value keeps the damage to a single size word.
            StyleStream s = base;
            s.SetWord(offset, v);
            LmvParam out{};
            const int32_t rc = engine.Load(s, &out);
            // A damaged size may still parse, so success is allowed; any code other than the parse
            // error is not.
            EXPECT_TRUE(rc == 0 || rc == LMV_ERR_CONFIG_PARSE) << offset << " " << v << " gave " << rc;
            if (rc != 0) {
                EXPECT_TRUE(IsZero(out));
            }
        }
    }
    ExpectSlotsValid(engine);
}

TEST(StyleSweep, EveryFailedAllocationStillLoads) {
    const StyleStream s = RichStyleStream();
    for (bool onPool : {true, false}) {
        // The optional lets setup destroy the previous engine and build a new one, so no run
        // starts with models left by another.
        std::optional<StyleEngine> engine;
        LmvParam out{};
        // Zero is the sole result listed, so Load has to succeed even when one of its allocations
        // fails, and the slots must still validate afterwards.
        const int64_t k = SweepAllocationFailures(
            {.results = {0},
             .setup =
                 [&] {
                     engine.emplace(onPool);
                     out = LmvParam{};
                 }},
            [&] { return engine->Load(s, &out); }, [&](const SweepRun &) { ExpectSlotsValid(*engine); });
        EXPECT_GT(k, 20) << "the stream allocates for every model";
    }
}

}  // namespace
}  // namespace ternavo_test
