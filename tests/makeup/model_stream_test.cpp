/*
 * Feeds byte streams of model records to PMR_SetModelData and checks which slots, colours and
 * counts of the engine change. ModelRecord and ModelStream build the bytes, Placed puts them at a
 * chosen start offset, and Summary turns an engine into numbers that can be compared across
 * buffers. The stored plane and anchor pointers lead into the stream itself, so a buffer has to
 * stay alive while its engine is examined. Cut, corrupted and unusable records are covered too,
 * and the last test takes a stream through LMV_Create, reset and processing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "makeup/model_slots.h"
#include "makeup/pmr_engine.h"
#include "makeup/toolkit/pmr_format.h"
#include "tests/support/face_painter.h"
#include "tests/support/images.h"
#include "tests/support/log_capture.h"
#include "tests/support/model_stream.h"
#include "tests/support/pool_inspector.h"

using ternavo_test::ModelRecord;
using ternavo_test::ModelStream;
using ternavo_test::Placed;
using ternavo_test::TestPool;

namespace {

// Slots, colour lists and counts as numbers; pointers as offsets from `base`
// (or -1 for null), so engines fed from different buffers compare.
std::vector<int64_t> Summary(PmrEngine *e, const uint8_t *base) {
    std::vector<int64_t> out;
    // The distance from `base` depends on the layout of the stream and not on where the buffer
    // lies, so two engines match when they point at the same record bytes.
    auto at = [&](const void *p) { return p == nullptr ? -1 : static_cast<const uint8_t *>(p) - base; };
    // The slot table decides what is compared: a model missing from kPmrModelSlots could change
    // without any summary showing it.
    for (const PmrModelSlot &slot : kPmrModelSlots) {
        const PmrModel &m = *slot.slot(*e);
        out.insert(out.end(), {m.format, m.width, m.height, at(m.anchors), m.anchorCount});
        for (int i = 0; i < 4; ++i) out.insert(out.end(), {at(m.plane[i]), m.pitch[i]});
    }
    for (int i = 0; i < 4; ++i) out.insert(out.end(), {e->blush.colour[i], e->shadow.shadowColor[i]});
    out.insert(out.end(), {e->blush.layerCount, e->shadow.layerCount});
    return out;
}

// An engine in its own 64 KiB pool. The destructor body gives the engine back first and then asks
// the pool whether everything was returned; the pool member is destroyed after that, so the check
// can still use it.
struct Engine {
    TestPool pool{1 << 16};
    PmrEngine *e = nullptr;
    Engine() { EXPECT_EQ(PMR_InitialEngine(pool.get(), &e), 0); }
    ~Engine() {
        PMR_UninitialEngine(e);
        EXPECT_TRUE(pool.Whole());
    }
    int32_t Set(const Placed &p) { return PMR_SetModelData(e, p.data(), p.size()); }
};

TEST(PmrModelStream, RecordsReachTheirSlots) {
    Engine a;
    ModelStream s;
    ModelRecord brow1 = ModelRecord::Picture(13, 17, 8, 4, 0, 1);
    ModelRecord brow2 = ModelRecord::Picture(13, 17, 9, 3, 1, 2);
    brow2.anchors = {{1, 2}, {3, 4}, {5, 6}};
    ModelRecord blush = ModelRecord::Picture(0, 51, 4, 2);
    blush.colours = {0x10, 0x20, 0x30};
    ModelRecord two = ModelRecord::Picture(12, 18, 6, 5, 2);
    ModelRecord skipped = ModelRecord::Picture(16, 17, 20, 10);
    skipped.anchors = {{1, 1}};
    skipped.colours = {7};
    s.Add(brow1).Add(brow2).Add(blush).Add(two);
    const size_t before16 = s.bytes().size();
    s.Add(skipped);
    EXPECT_EQ(s.bytes().size() - before16, 24u + 8 + 4 + 4 + 200);

    a.e->blush.colour[3] = 0x99;
    const Placed p(s.bytes(), 0);
    ASSERT_EQ(a.Set(p), 0);
    const PmrModel &brow = a.e->brow.model;
    EXPECT_EQ(brow.format, PMR_FMT_PLANES1);
    // Both type-13 records went to the brow slot in stream order, so the later one, 9 wide with
    // three anchors, replaced the one that was 8 wide.
    EXPECT_EQ(brow.width, 9);
    EXPECT_EQ(brow.anchorCount, 3);
    EXPECT_EQ(PmrModel_Anchor(&brow, 2).y, 6);
    EXPECT_EQ(a.e->blush.layerCount, 3);
    EXPECT_EQ(a.e->blush.colour[2], 0x30u);
    EXPECT_EQ(a.e->blush.colour[3], 0x99u);  // the fourth keeps its value
    const PmrModel &light = a.e->catchLight.shapeModel;
    EXPECT_EQ(light.format, PMR_FMT_PLANES2);
    // The first plane takes 5 rows of pitch[0] bytes, and the second begins 4 bytes after its end.
    EXPECT_EQ(light.plane[1], light.plane[0] + 5 * light.pitch[0] + 4);
    EXPECT_EQ(light.plane[0] + 5 * light.pitch[0], light.plane[1] - 4);

    // An odd start parses the same; a second pass changes nothing.
    for (size_t offset : {1u, 3u}) {
        Engine b;
        // Summary lists four blush colours and the record sets three, so this engine needs the
        // same preset as `a`, or the comparison would fail on the fourth.
        b.e->blush.colour[3] = 0x99;
        const Placed q(s.bytes(), offset);
        ASSERT_EQ(b.Set(q), 0);
        EXPECT_EQ(Summary(b.e, q.data()), Summary(a.e, p.data()));
        // Parsing into filled slots has to overwrite: anchorCount and layerCount would come out
        // doubled if a second pass added to them.
        ASSERT_EQ(b.Set(q), 0);
        EXPECT_EQ(Summary(b.e, q.data()), Summary(a.e, p.data()));
    }

    // The type-16 record alone changes nothing; format 0 clears its slot.
    Engine c;
    const std::vector<int64_t> fresh = Summary(c.e, nullptr);
    ModelStream only16;
    only16.Add(skipped);
    const Placed q16(only16.bytes(), 0);
    ASSERT_EQ(c.Set(q16), 0);
    EXPECT_EQ(Summary(c.e, nullptr), fresh);
    ModelStream clear;
    ModelRecord empty;
    empty.type = 13;
    clear.Add(empty);
    const Placed qc(clear.bytes(), 0);
    ASSERT_EQ(a.Set(qc), 0);
    EXPECT_EQ(a.e->brow.model.format, 0u);
    EXPECT_EQ(a.e->brow.model.plane[0], nullptr);
    EXPECT_EQ(a.e->catchLight.shapeModel.format, PMR_FMT_PLANES2);  // no record, no change
}

TEST(PmrModelStream, SizesAndNulls) {
    Engine a;
    const std::vector<int64_t> fresh = Summary(a.e, nullptr);
    const uint8_t word[4] = {13, 0, 0, 0};
    EXPECT_EQ(PMR_SetModelData(nullptr, word, 4), LMV_ERR_INVALID_PARAM);
    // The size counts before the pointer does: zero or less means nothing to parse and gives 0,
    // even with null data, while null data with a positive size is an error.
    EXPECT_EQ(PMR_SetModelData(a.e, word, 0), 0);
    EXPECT_EQ(PMR_SetModelData(a.e, word, -4), 0);
    EXPECT_EQ(PMR_SetModelData(a.e, nullptr, 0), 0);
    EXPECT_EQ(PMR_SetModelData(a.e, nullptr, 8), LMV_ERR_INVALID_PARAM);
    EXPECT_EQ(PMR_SetModelData(a.e, word, 3), 0);  // a tail where a type would start
    EXPECT_EQ(Summary(a.e, nullptr), fresh);
}

TEST(PmrModelStream, EveryPrefixParsesExactlyTheWholeRecords) {
    const ModelStream rich = ternavo_test::RichModelStream();
    const std::vector<uint8_t> &bytes = rich.bytes();
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        // The last record end at or before the cut.
        size_t whole = 0;
        // The last match wins, which relies on ends() being in ascending order. A cut inside the
        // first record leaves `whole` at 0.
        for (size_t end : rich.ends())
            if (end <= cut) whole = end;
        // An exact buffer: ASan sees any read past the cut.
        std::vector<uint8_t> exact(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        Engine got, want;
        // At cut 0 the vector is empty and data() may be null, which a size of 0 allows.
        const int32_t rc = PMR_SetModelData(got.e, exact.data(), static_cast<int32_t>(cut));
        // Up to 3 bytes after a record end are a tail where a type would start.
        EXPECT_EQ(rc, cut - whole < 4 ? 0 : LMV_ERR_INVALID_PARAM);
        // `want` gets the whole records and nothing more. Equal summaries then mean that the cut
        // record left no half-written slot and that the records before it stayed stored, even
        // though the other call may have returned an error.
        ASSERT_EQ(PMR_SetModelData(want.e, exact.data(), static_cast<int32_t>(whole)), 0);
        EXPECT_EQ(Summary(got.e, exact.data()), Summary(want.e, exact.data()));
    }
}

TEST(PmrModelStream, CorruptSizeWordsFailClosed) {
    const ModelStream rich = ternavo_test::RichModelStream();
    // Guards against an empty loop: without size words to corrupt, the test would pass and prove
    // nothing.
    ASSERT_GT(rich.sizeWords().size(), 40u);
    for (size_t offset : rich.sizeWords()) {
        // Read as signed numbers the first two are -1 and -8, and the last is the largest positive
        // value. 0x20000000 times 8 is 2^32, which wraps to 0 in 32 bits, so a length check made
        // after such a multiplication would let it through.
        for (uint32_t value : {0xFFFFFFFFu, 0xFFFFFFF8u, 0x20000000u, 0x7FFFFFFFu}) {
            SCOPED_TRACE(testing::Message() << offset << " " << value);
            ModelStream s = rich;
            s.SetWord(offset, value);
            std::vector<uint8_t> exact = s.bytes();
            Engine a;
            EXPECT_EQ(PMR_SetModelData(a.e, exact.data(), static_cast<int32_t>(exact.size())),
                      LMV_ERR_INVALID_PARAM);
        }
    }
}

TEST(PmrModelStream, UnusableRecordsAreSkippedWhole) {
    struct Case {
        const char *name;
        ModelRecord record;
        const PmrModel *(*slot)(const PmrEngine &);
    };
    ModelRecord gray = ModelRecord::Picture(3, 17, 4, 4);
    gray.format = 0x10100011;  // a resolved code is not a stream format: no planes follow
    gray.planes.clear();
    gray.pitches.clear();
    ModelRecord yuyv = ModelRecord::Picture(5, 0x24, 4, 4);
    ModelRecord brow = ModelRecord::Picture(13, 17, 8, 2);
    brow.pitches[0] = 7;  // below the brow reader's stride
    // Two rows at pitch 7 make 14 bytes. Shortening the plane keeps the record consistent in
    // itself, so the pitch is the one reason to refuse it.
    brow.planes[0].resize(14);
    ModelRecord iris = ModelRecord::Picture(2, 17, 10, 3);  // rows of 12 expected
    ModelRecord farAnchor = ModelRecord::Picture(9, 17, 4, 4);
    farAnchor.anchors = {{0, 40000}};
    const Case cases[] = {
        {"0x10100011", gray, [](const PmrEngine &e) { return &e.lash.upperModel; }},
        {"0x24", yuyv, [](const PmrEngine &e) { return &e.line.upperModel; }},
        {"brow pitch 7", brow, [](const PmrEngine &e) { return &e.brow.model; }},
        {"iris 10 at pitch 10", iris, [](const PmrEngine &e) { return &e.irisColor.model; }},
        {"anchor at 40000", farAnchor, [](const PmrEngine &e) { return &e.shadow.sparkleModel; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ModelStream s;
        // A refused record still has to be stepped over by its full length: this 6 x 6 model can
        // reach eyeAreaTemplate only if the parser finds where it begins.
        ModelRecord next = ModelRecord::Picture(14, 17, 6, 6);
        s.Add(c.record).Add(next);
        const Placed p(s.bytes(), 0);
        Engine a;
        const PmrModel before = *c.slot(*a.e);
        // One bad record makes the whole call return an error although the good one behind it is
        // stored, so an error does not mean that the engine is unchanged.
        EXPECT_EQ(a.Set(p), LMV_ERR_INVALID_PARAM);
        EXPECT_EQ(std::memcmp(&before, c.slot(*a.e), sizeof before), 0);
        EXPECT_EQ(a.e->eyeAreaTemplate.width, 6);
    }

    // Five colours on a shadow record: four stored, nothing after them touched.
    ModelStream s;
    ModelRecord shadow = ModelRecord::Picture(7, 17, 4, 4);
    shadow.colours = {1, 2, 3, 4, 5};
    s.Add(shadow);
    const Placed p(s.bytes(), 0);
    Engine a;
    a.e->shadow.sparkleModel.width = 77;
    ASSERT_EQ(a.Set(p), 0);
    EXPECT_EQ(a.e->shadow.layerCount, 4);
    EXPECT_EQ(a.e->shadow.shadowColor[3], 4u);
    EXPECT_EQ(a.e->shadow.sparkleModel.width, 77);
    // The picture behind the colour list is still found, so the parser steps over all five colours
    // while storing four.
    EXPECT_EQ(a.e->shadow.shadowModel.width, 4);
}

// The engine hands its creation stream to every makeup engine on reset.
TEST(PmrModelStream, EndToEndResetAndProcess) {
    using namespace ternavo_test;
    ModelStream s;
    s.Add(EyeAreaRecord());
    ModelRecord brow = ModelRecord::Picture(13, 17, 40, 12);
    brow.anchors = {{0, 6}, {20, 0}, {39, 6}};
    s.Add(brow);
    const std::vector<uint8_t> stream = s.bytes();
    const SyntheticFace face = LoadSyntheticFace();
    const Yuv444 picture = SyntheticPicture();
    for (bool truncated : {false, true}) {
        SCOPED_TRACE(truncated ? "truncated" : "whole");
        TestPool pool(8u << 20);
        {
            const HostImage src = Pack(picture, LMV_FMT_YUYV);
            HostImage dst = Pack(Yuv444(picture.width, picture.height), LMV_FMT_YUYV);
            LmvFaces faces{};
            faces.count = 1;
            faces.rect[0] = face.rect;
            faces.roll[0] = face.roll;
            std::vector<LmvPoint> points(face.points.begin(), face.points.end());
            const LmvPointGroup group = {points.data(), 95};
            LmvCreateParam create{};
            create.modelData = stream.data();
            // Five bytes off the end cut into the brow record, the last one, and leave the eye
            // area record ahead of it whole. That is past the 3-byte tail the parser accepts, so
            // an error is due.
            create.modelSize = static_cast<int32_t>(stream.size()) - (truncated ? 5 : 0);
            LmvEngine *engine = nullptr;
            // Creation accepts the cut stream too. The error shows up in the log of the reset
            // below, while reset and processing still return 0.
            ASSERT_EQ(LMV_Create(pool.get(), &create, &engine), 0);
            LmvParam param;
            LmvOutInfo info{};
            {
                LogCapture log;
                ASSERT_EQ(LMV_ResetFaceInImage(engine, src.get(), &faces, &group, &param, &info, 0), 0);
                EXPECT_EQ(log.Contains("Error: PMR_SetModelData=-2!!!\n"), truncated);
                EXPECT_FALSE(log.Contains("Error: PMR_SetInputFaceOutline"));
                EXPECT_FALSE(log.Contains("Error: PMR_SetLipKeyPts"));
            }
            EXPECT_EQ(LMV_Process(engine, src.get(), nullptr, nullptr, dst.get(), nullptr, nullptr), 0);
            LMV_Release(engine);
        }
        EXPECT_TRUE(pool.Whole());
    }
}

}  // namespace
