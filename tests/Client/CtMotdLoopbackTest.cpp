// The message-of-the-day filter lists against tools/auth_server.py, run by tools/gc_auth_check.py
// (scenario "motd"): the server's data file (archive file 10, a filter file) becomes the second
// pair of lists once its exchange has ended, and is loaded only once.
#include "Base/rtl/File.h"
#include "Base/rtl/Time.h"
#include "Client/CtFilter.h"
#include "Client/CtInternal.h"
#include "Net/Game/GcAuth.h"
#include "Net/Game/GcTestSupport.h"
#include "Support/GameModelBench.h"
#include "Support/TestFolder.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

namespace {

std::string Nothing(uint32_t, const void *) {
    return {};
}

std::wstring Apply(uint32_t level, const std::wstring & text) {
    std::wstring buffer = text;
    const uint32_t suppressed = CtFilterApply(level, buffer.data());
    buffer.resize(wcslen(buffer.c_str()));
    return suppressed ? L"<suppressed>" : buffer;
}

TEST(CtMotdLoopback, TheServerDataFileFiltersOnce) {
    if (!std::getenv("OV_AUTH_PORT"))
        GTEST_SKIP() << "run through tools/gc_auth_check.py motd";
    CGcTestArchive archive("ctmotd");
    CGameModelBench bench(Nothing);
    // No filter file of the player's.
    CTestFolder documents("ctmotd");
    CtDevSetDocumentsFolder(documents.Folder().wstring().c_str());
    TimeSetThreadClock(0x10000, TIME_EPOCH_FILETIME);
    TimeUseThreadClocks();
    CtFilterTestReset();
    // Before the exchange ended nothing is loaded, and the next call looks again.
    EXPECT_EQ(GcGetMotdId(), -1);
    EXPECT_EQ(Apply(1, L"a marsh of bog"), L"a marsh of bog");
    GcSetLanguage(3);
    ASSERT_TRUE(GcTestConnectLoopback());
    ASSERT_GE(GcTestWaitApp(GC_APP_DATA_FILE), 0);
    ASSERT_EQ(GcGetMotdId(), 0);
    EXPECT_EQ(Apply(0, L"a marsh of bog"), L"a marsh of bog");  // level 0: never consulted
    EXPECT_EQ(Apply(1, L"a bog, a fen"), L"a ---, a fen");
    EXPECT_EQ(Apply(2, L"a marsh of bog"), L"<suppressed>");
    // Loaded once: the file gone, the lists stay.
    EXPECT_TRUE(FileArchiveDelete(nullptr, 10));
    EXPECT_EQ(Apply(3, L"bog"), L"---");
    GcTestStopLayer();
    CtFilterTestReset();
    CtDevSetDocumentsFolder(nullptr);
    TimeUseRealClock();
}

} // namespace
