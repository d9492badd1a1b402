/*
 * Drives the engine's log through an installed callback to check that silence holds while none is
 * set and that long text is cut, and compares two readings of the millisecond tick.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/log.h"
#include "engine/lumivelle.h"
#include "tests/support/log_capture.h"

namespace {

int g_calls = 0;
void Count(const char *) { ++g_calls; }

// Formatting "%s" with a bad pointer would crash: proof nothing is formatted.
TEST(Log, NothingIsFormattedWithoutACallback) {
    LMV_SetPrintf(nullptr);
    const char *bogus = reinterpret_cast<const char *>(0x10);
    _LogPrintf("%s", bogus);
    g_calls = 0;
    EXPECT_EQ(LMV_SetPrintf(Count), Count);
    _LogPrintf("x %d\n", 1);
    EXPECT_EQ(g_calls, 1);
    // The setter returns the callback now in place, not the one it replaced: Count was installed,
    // yet null comes back.
    EXPECT_EQ(LMV_SetPrintf(nullptr), nullptr);
    _LogPrintf("x %d\n", 2);
    LmvEngine *engine = nullptr;
    LMV_Create(nullptr, nullptr, &engine);
    LMV_Release(engine);
    EXPECT_EQ(g_calls, 1);
}

TEST(Log, LongMessagesAreCutTo1023Characters) {
    ternavo_test::LogCapture log;
    const std::string longText(2000, 'a');
    _LogPrintf("%s", longText.c_str());
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0], std::string(1023, 'a'));
    log.Clear();
    _LogPrintf("Error: %s=%d!!!\n", "PMR_SetInputImage", -201);
    EXPECT_EQ(log.text(), "Error: PMR_SetInputImage=-201!!!\n");
}

TEST(Log, TickIsAMillisecondWallClock) {
    const uint32_t a = _GetTickMs();
    const uint32_t b = _GetTickMs();
    // Unsigned subtraction survives a wrap between the readings: 0xFFFFFFFF then 1 gives 2.
    EXPECT_LE(b - a, 1000u);
}

}  // namespace
