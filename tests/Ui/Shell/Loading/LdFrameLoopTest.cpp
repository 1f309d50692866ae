// Tests of the Loading folder: the loading screen.
// The loading screen against the real downloader: tools/ui_download_check.py serves a map's
// files slowly from tools/file_server.py and runs these tests with the server's port and the
// files' base ids in the environment.
#include "LdFrameSupport.h"

#include "Base/rtl/Array.h"
#include "Engine/Controls/CtlProgress.h"
#include "Os/OsThread.h"
#include "Text/TextParser.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr uint32_t FRAME_MS = 20;
constexpr int      MAX_FRAMES = 3000;  // a minute of real time

enum : uint32_t { TEXT_CONNECTING = 680, TEXT_KILOBYTES = 681, TEXT_MEGABYTES = 682, TEXT_DECOMPRESSING = 683,
                  TEXT_LOADING = 684, TEXT_FAILED = 685, TEXT_FILES_LEFT = 686 };

uint32_t EnvPort() {
    const char * port = std::getenv("OV_LD_PORT");
    return port ? uint32_t(std::strtoul(port, nullptr, 10)) : 0;
}

std::vector<uint32_t> EnvFiles() {
    std::vector<uint32_t> files;
    const char * text = std::getenv("OV_LD_FILES");
    for (char * at = const_cast<char *>(text); at && *at;) {
        files.push_back(uint32_t(std::strtoul(at, &at, 10)));
        if (*at == ',')
            ++at;
    }
    return files;
}

// The text id an encoded text shows (its first leaf).
uint32_t TextIdOf(const std::wstring & text) {
    const auto * data = reinterpret_cast<const uint16_t *>(text.c_str());
    TArray<uint32_t> ids;
    TextParseCollectLeaves(data, TextTerm(data), &ids);
    return ids.Count() ? ids[0] : 0;
}

// The downloader's state each status text stands for.
uint32_t PhaseOf(uint32_t text) {
    switch (text) {
    case TEXT_CONNECTING: return DN_PHASE_CONNECTING;
    case TEXT_KILOBYTES:
    case TEXT_MEGABYTES: return DN_PHASE_DOWNLOADING;
    case TEXT_DECOMPRESSING: return DN_PHASE_DECOMPRESSING;
    case TEXT_LOADING: return DN_PHASE_LOADING;
    default: return DN_PHASE_FAILED;
    }
}

// Appends a value unless it repeats the last one.
void Note(std::vector<uint32_t> * seen, uint32_t value) {
    if (seen->empty() || seen->back() != value)
        seen->push_back(value);
}

// The downloader's report just before and just after each tick of the screen, in the screen's
// handler chain: the fetch runs on its own threads, so what the screen read lies between the two.
DnProgress g_before, g_after;
void WatchTicks(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_TICK)
        DnGetProgressDetail(&g_before);
    FrDefaultProc(msg, data, result);
    if (msg->message == FR_MSG_TICK)
        DnGetProgressDetail(&g_after);
}

class LdLoop : public CLdFrameTest {
protected:
    LdLoop() : CLdFrameTest(EnvPort()) {}
    void SetUp() override {
        if (!m_port)
            GTEST_SKIP() << "runs under tools/ui_download_check.py (CTest entry Ui_Loading_download)";
        CLdFrameTest::SetUp();
    }
    void TearDown() override {
        if (m_port)
            CLdFrameTest::TearDown();
    }
};

// Opened held, as on entering a map, then the map's files asked for as the mission client asks
// (the secondary list, releasing the hold): whenever the screen updates, its bar shows the
// downloader's percentage and its status line the downloader's state; the bar only rises and
// ends full, and the status line goes through downloading to loading.
TEST_F(LdLoop, TheBarAndTheStatusFollowTheDownloader) {
    const std::vector<uint32_t> files = EnvFiles();
    ASSERT_FALSE(files.empty());
    Open({MAP, 0, 1});
    FrAttachProc(m_screen, WatchTicks, 0);
    DnRequestFiles(uint32_t(files.size()), files.data(), DN_REQ_SECONDARY | DN_REQ_RELEASE);
    const uint32_t full = CtlProgressGetMaximum(FrGetChild(m_screen, LD_CHILD_BAR));
    std::vector<uint32_t> values{BarValue()}, texts{TextIdOf(TextOf(LD_CHILD_STATUS))};
    std::vector<std::string> strays;
    bool done = false;
    for (int frame = 0; frame < MAX_FRAMES && !done; ++frame) {
        // The root's upkeep runs the downloader once a frame.
        DnTick();
        Step(FRAME_MS);
        const uint32_t value = BarValue(), text = TextIdOf(TextOf(LD_CHILD_STATUS));
        if (value != values.back() || text != texts.back()) {
            const uint32_t percent = value * 100 / full, phase = PhaseOf(text);
            if ((percent != g_before.percent && percent != g_after.percent) ||
                (phase != g_before.phase && phase != g_after.phase))
                strays.push_back(std::to_string(percent) + "% text " + std::to_string(text) + " while the downloader said " +
                                 std::to_string(g_before.percent) + "% " + std::to_string(g_before.phase) + ", then " +
                                 std::to_string(g_after.percent) + "% " + std::to_string(g_after.phase));
        }
        Note(&values, value);
        Note(&texts, text);
        done = (text == TEXT_LOADING && value == full) || text == TEXT_FAILED;
        OsSleep(FRAME_MS);
    }
    ASSERT_TRUE(done) << "the screen never showed the files loaded: " << ::testing::PrintToString(texts);
    EXPECT_TRUE(strays.empty()) << ::testing::PrintToString(strays);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << ::testing::PrintToString(values);
    EXPECT_GT(values.size(), 3u) << "the bar went to full in few steps: " << ::testing::PrintToString(values);
    EXPECT_NE(std::find(texts.begin(), texts.end(), TEXT_KILOBYTES), texts.end()) << ::testing::PrintToString(texts);
    EXPECT_EQ(std::find(texts.begin(), texts.end(), TEXT_FAILED), texts.end());
    EXPECT_EQ(TextOf(LD_CHILD_COUNT), Encoded(TEXT_FILES_LEFT, {0}));
}

} // namespace
