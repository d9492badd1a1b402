/*
 * Checks the version records handed out by the engine and its modules. A table drives one loop
 * over the getters, comparing numbers, texts and the stability of the returned address, and then
 * the modules' own getters are held against the engine's. The second test covers the config
 * version, whose text follows an engine's style name. That record is shared between engines, so
 * each query changes what an earlier pointer shows, and the order of queries and checks matters.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/engine.h"
#include "makeup/pmr.h"
#include "reshape/renuvo.h"
#include "skin_engine/mrv.h"
#include "skin_segmentation/dlx.h"

namespace {

// One row of the table: the getter to call and what its record must hold. The label what appears
// only in the failure trace.
struct Expected {
    const char *what;
    const LmvVersion *(*get)();
    int major, minor, revision, build;
    const char *version, *date;
};

TEST(Versions, EveryRecordAsTabled) {
    const Expected table[] = {
        {"halvern", LMV_GetHalvernVersion, 2, 2, 0, 37, "Ternavo_Lumivelle_2.2.0.37", "03/28/2013"},
        {"morvane", LMV_GetMorvaneVersion, 3, 1, 0, 45, "Ternavo_Morvane_3.1.0.45", "03/28/2013"},
        {"orlame", LMV_GetOrlameVersion, 1, 0, 0, 23, "Ternavo_Dermalyx_1.0.0.23", "3/15/2013"},
        {"pigmora", LMV_GetPigmoraVersion, 1, 2, 0, 141, "Ternavo_Pigmora_1.2.0.141", "02/04/2013"},
        {"renuvo", LMV_GetRenuvoVersion, 1, 2, 0, 5, "1.2.0.5", "02/06/2013"},
    };
    for (const Expected &e : table) {
        SCOPED_TRACE(e.what);
        const LmvVersion *v = e.get();
        // ASSERT rather than EXPECT, because the lines below dereference the pointer.
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v, e.get());  // same address every call
        EXPECT_EQ(v->major, e.major);
        EXPECT_EQ(v->minor, e.minor);
        EXPECT_EQ(v->revision, e.revision);
        EXPECT_EQ(v->build, e.build);
        EXPECT_STREQ(v->version, e.version);
        EXPECT_STREQ(v->date, e.date);
        ASSERT_NE(v->notice, nullptr);
        EXPECT_NE(std::strstr(v->notice, "Ternavo"), nullptr);
        EXPECT_NE(std::strstr(v->notice, "2013"), nullptr);
    }
    // Each module's own getter answers with the same record.
    EXPECT_EQ(LMV_GetMorvaneVersion(), MRV_GetVersion());
    EXPECT_EQ(LMV_GetOrlameVersion(), MRV_GetDermalyxVersion());
    EXPECT_EQ(LMV_GetOrlameVersion(), DLX_GetVersion());
    EXPECT_EQ(LMV_GetPigmoraVersion(), PMR_GetVersion());
    // This getter fills a record owned by the caller, so the text is compared instead of an
    // address.
    LmvVersion reshape{};
    RNV_GetVersion(&reshape);
    EXPECT_STREQ(reshape.version, "1.2.0.5");
    // A null destination must be tolerated; the call passes if it returns.
    RNV_GetVersion(nullptr);
}

TEST(Versions, ConfigVersionPointsAtTheAskingEnginesStyle) {
    EXPECT_EQ(LMV_GetConfigVersion(nullptr), nullptr);
    LmvEngine *a = nullptr;
    LmvEngine *b = nullptr;
    ASSERT_EQ(LMV_Create(nullptr, nullptr, &a), 0);
    ASSERT_EQ(LMV_Create(nullptr, nullptr, &b), 0);
    const LmvVersion *va = LMV_GetConfigVersion(a);
    ASSERT_NE(va, nullptr);
    // The OR is 0 only when all four numbers are 0, so one check covers them.
    EXPECT_EQ(va->major | va->minor | va->revision | va->build, 0);
    EXPECT_STREQ(va->version, "");
    EXPECT_STREQ(va->date, "03/28/2013");
    EXPECT_EQ(va->notice, LMV_GetHalvernVersion()->notice);
    // The name is written straight into the engine, which spares the test a style stream.
    std::strcpy(b->styleName, "Evening");
    const LmvVersion *vb = LMV_GetConfigVersion(b);
    // Both queries return the same address, so va now shows the style of b. The empty text for a
    // had to be checked before this second query.
    EXPECT_EQ(va, vb);
    EXPECT_STREQ(vb->version, "Evening");
    LMV_Release(a);
    LMV_Release(b);
}

}  // namespace
