// Faces moved off the image: every mode refuses them before any write, in
// place and with a separate output; a face half inside is still reshaped.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/reshape/reshape_fixture.h"
#include "tests/support/pool_inspector.h"

namespace {

using namespace rnv_test;
using ternavo_test::LoadSyntheticFace;
using ternavo_test::MoveFace;
using ternavo_test::RotateFace;
using ternavo_test::TestPool;

constexpr int32_t kSide = 512;

struct Shift {
    const char *name;
    int dx, dy;
};

// The synthetic face's box spans x 174..466 and y 138..378 at this size: the
// small shifts put it just past each side (half as far again once rolled,
// as the turned box reaches further), the large ones far beyond.
const Shift kOffImage[] = {
    {"up a little", 0, -400},     {"up 700", 0, -700},      {"up a lot", 0, -100000},
    {"down a little", 0, 380},    {"down 700", 0, 700},     {"down a lot", 0, 100000},
    {"left a little", -480, 0},   {"left a lot", -100000, 0},
    {"right a little", 350, 0},   {"right a lot", 100000, 0},
    {"up and left", -700, -700},  {"down and right", 100000, 100000},
};

// The painted image stays where the face was: only the points move.
Picture Painted(int32_t format, int roll) {
    const auto face = LoadSyntheticFace();
    return FromYuv(PaintedFace(roll ? RotateFace(face, roll) : face, kSide, kSide), format);
}

TEST(ReshapeOffImage, EveryModeRefusesAFaceOffAnySideAndWritesNothing) {
    TestPool pool(4u << 20);
    for (int32_t format = 1; format <= 4; ++format) {
        // Three-byte images take no rolled faces at all; the packed ones do.
        for (int roll : format <= 2 ? std::vector<int>{0} : std::vector<int>{0, 30}) {
            const Picture base = Painted(format, roll);
            const auto face = roll ? RotateFace(LoadSyntheticFace(), roll) : LoadSyntheticFace();
            for (const Shift &s : kOffImage) {
                const bool little = std::abs(s.dx) < 1000 && std::abs(s.dy) < 1000;
                const double stretch = roll != 0 && little ? 1.5 : 1.0;
                const Face moved = FaceOf(MoveFace(face, 1.0, stretch * s.dx, stretch * s.dy));
                for (int32_t mode = 1; mode <= 6; ++mode) {
                    for (bool separate : {false, true}) {
                        SCOPED_TRACE(testing::Message() << "format " << format << " roll " << roll << " " << s.name
                                                        << " mode " << mode << (separate ? " separate" : " in place"));
                        // The variants differ only in where the nose mode writes.
                        const std::vector<const RnvVariant *> variants =
                            mode == 6 ? std::vector<const RnvVariant *>{&kRnvVariantRenuvo, &kRnvVariantLumivelle}
                                      : std::vector<const RnvVariant *>{&kRnvVariantRenuvo};
                        for (const RnvVariant *v : variants) {
                            Picture img = base;
                            Picture out(kSide, kSide, format);
                            std::fill(out.bytes.begin(), out.bytes.end(), uint8_t{0x3C});
                            const Picture outBefore = out;
                            EXPECT_EQ(RunMode(*v, pool.get(), mode, 100, &img.img, {moved},
                                              separate ? &out.img : nullptr),
                                      2);
                            EXPECT_TRUE(img == base);
                            EXPECT_TRUE(out == outBefore);
                            EXPECT_TRUE(pool.Whole());
                        }
                    }
                }
            }
        }
    }
}

// A face cut by the top or bottom edge keeps the part of it that is inside.
TEST(ReshapeOffImage, AFaceHalfInsideIsReshapedWhereItIsVisible) {
    struct Case {
        int32_t mode;
        int dy;
    };
    // Slender face works on the lower face, eye enlargement on the eyes.
    const Case cases[] = {{1, -200}, {2, 200}};
    for (int32_t format = 1; format <= 4; ++format) {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << "format " << format << " mode " << c.mode << " dy " << c.dy);
            const auto sf = MoveFace(LoadSyntheticFace(), 1.0, 0, c.dy);
            const Picture base = FromYuv(PaintedFace(sf, kSide, kSide), format);
            Picture img = base;
            ASSERT_EQ(RunMode(kRnvVariantRenuvo, nullptr, c.mode, 100, &img.img, {FaceOf(sf)}), 0);
            const LmvRect changed = ChangedBox(base, img);
            EXPECT_LE(changed.left, changed.right);
            EXPECT_LE(changed.top, changed.bottom);
        }
    }
}

}  // namespace
