// Tests of the Cinematic folder: the cinematic client and its scripts.
// Driven by tools/cinematic_check.py (OV_CINEMATIC_DIR): scripts built by tools/cinematic_script.py
// reach the cinematic client as the game server's messages; the dumps of the parsed scripts go
// back for comparison, the edge cases run as a table here, and damaged scripts go through random
// message orders.
#include "AgentView/AvTestSupport.h"
#include "CiCliTestSupport.h"
#include "AgentView/Av.h"
#include "AgentView/Cinematic/CiCli.h"
#include "Engine/Frame/Frame.h"

#include "Support/TestHex.h"
#include "Support/TestLog.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

namespace {

std::vector<std::pair<uint32_t, std::string>> s_broadcasts;

void SeeBroadcast(uint32_t message, const void *) {
    if (message >= 0x1000006E && message <= 0x1000007C)
        s_broadcasts.push_back({message, ""});
}

size_t Count(uint32_t message) {
    return size_t(std::count_if(s_broadcasts.begin(), s_broadcasts.end(),
                                [&](const auto & b) { return b.first == message; }));
}

class CiCliForPython : public ::testing::Test {
protected:
    void SetUp() override {
        const char * folder = std::getenv("OV_CINEMATIC_DIR");
        ASSERT_NE(folder, nullptr);
        m_folder = folder;
        s_broadcasts.clear();
        FrTestSetBroadcastHook(SeeBroadcast);
    }
    void TearDown() override {
        CiCliReset();
        FrTestSetBroadcastHook(nullptr);
    }
    std::map<std::string, std::vector<uint8_t>> Named(const char name[]) { return CiCliTestNamed(m_folder / name); }
    // Frames of `step` seconds until `seconds` passed; the flags of each.
    static std::vector<uint32_t> Frames(float seconds, float step) {
        std::vector<uint32_t> flags;
        for (float t = 0.0f; t < seconds - 1e-4f && CiCliIsCinematicRunning(); t += step) {
            Vec3 eye, lookAt;
            float fov = 0.0f;
            uint32_t f = 0;
            CiCliGetCamera(&eye, &lookAt, step, &fov, &f);
            flags.push_back(f);
        }
        return flags;
    }

    CAvTestContext        m_context;
    std::filesystem::path m_folder;
};

} // namespace

// Input "dumps.txt": one script per line (hex), then the count of character tokens the server
// defines after it and each as token, agent and UTF-16 name (hex); output "dumps_out.txt": each
// script's dump, then "end". Scripts truncated by the check come the same way.
TEST_F(CiCliForPython, DISABLED_Dumps) {
    std::ifstream in(m_folder / "dumps.txt");
    std::ofstream out(m_folder / "dumps_out.txt", std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string hex;
        uint32_t tokens = 0;
        ASSERT_TRUE(words >> hex >> tokens) << line;
        CiCliTestSend(TestFromHex(hex == "-" ? "" : hex));
        ASSERT_TRUE(CiCliIsCinematicRunning());
        for (uint32_t i = 0; i < tokens; ++i) {
            uint32_t token = 0, agent = 0;
            std::string name;
            ASSERT_TRUE(words >> token >> agent >> name) << line;
            const std::vector<uint8_t> bytes = TestFromHex(name == "-" ? "" : name);
            std::wstring text;
            for (size_t b = 0; b + 1 < bytes.size(); b += 2)
                text += wchar_t(bytes[b] | bytes[b + 1] << 8);
            CiCliOnMsg260(token, agent, text.c_str());
        }
        out << CiCliDevDumpScript() << "end\n";
        CiCliReset();
    }
}

// "edge.txt": the named scripts of the cases below.
TEST_F(CiCliForPython, DISABLED_EdgeCases) {
    auto scripts = Named("edge.txt");
    ASSERT_EQ(scripts.size(), 3u);

    // 257 before the cinematic has begun shows no votes; after 261 it does.
    CiCliTestSend(scripts["wait1"]);
    CiCliOnMsg257(2, 5);
    EXPECT_EQ(Count(UI_MSG_CINEMATIC_SKIP_VOTES), 0u);
    CiCliOnMsg261();
    CiCliOnMsg257(2, 5);
    EXPECT_EQ(Count(UI_MSG_CINEMATIC_SKIP_VOTES), 1u);
    CiCliReset();

    {
        // An empty 262 with nothing pending: an empty script, logged, not begun.
        CTestLogLines log;
        s_broadcasts.clear();
        CiCliOnMsg262(0, nullptr);
        EXPECT_TRUE(CiCliIsCinematicRunning());
        EXPECT_TRUE(log.Has("Invalid cinematic script received"));
        EXPECT_EQ(Count(UI_MSG_CINEMATIC_BEGIN), 0u);
        CiCliReset();
    }

    // After 263 the cinematic runs until its last event (1 s) has passed; flag bit 0 once.
    s_broadcasts.clear();
    CiCliTestSend(scripts["wait1"]);
    CiCliOnMsg261();
    CiCliOnMsg258(1);
    CiCliOnMsg263();
    std::vector<uint32_t> flags = Frames(0.9f, 0.1f);
    EXPECT_EQ(std::count(flags.begin(), flags.end(), 1u), 0);
    EXPECT_TRUE(CiCliIsCinematicRunning());
    flags = Frames(1.0f, 0.1f);
    EXPECT_EQ(std::count(flags.begin(), flags.end(), 1u), 1);
    EXPECT_EQ(flags.back(), 1u);
    EXPECT_FALSE(CiCliIsCinematicRunning());
    EXPECT_EQ(Count(UI_MSG_CINEMATIC_END), 1u);

    // 256 ends the cinematic on the next camera call, its events still pending (5 s).
    CiCliTestSend(scripts["wait5"]);
    CiCliOnMsg261();
    CiCliOnMsg258(1);
    EXPECT_EQ(Frames(0.5f, 0.1f), std::vector<uint32_t>(5, 0u));
    CiCliOnMsg256();
    EXPECT_EQ(Frames(0.1f, 0.1f), std::vector<uint32_t>{1u});
    EXPECT_FALSE(CiCliIsCinematicRunning());

    // Section 2 after section 1 pins the camera where it is at t: its keys move on from there.
    CiCliTestSend(scripts["sections"]);
    CiCliOnMsg261();
    CiCliOnMsg258(1);
    Frames(1.5f, 0.5f);
    const std::string before = CiCliDevDumpScript();
    CiCliOnMsg258(2);
    std::ofstream(m_folder / "edge_out.txt", std::ios::binary) << before << "--\n" << CiCliDevDumpScript();
}

// "mutants.txt": damaged scripts (hex, "-" for none); each goes through a random order of the
// cinematic messages (seed 195) with camera frames between, then a flood of chunks past the cap.
TEST_F(CiCliForPython, DISABLED_Mutation) {
    std::ifstream in(m_folder / "mutants.txt");
    std::mt19937 rng(195);
    uint32_t count = 0;
    const std::vector<uint8_t> flood(1024, 0x17);
    for (std::string hex; in >> hex; ++count) {
        const std::vector<uint8_t> script = TestFromHex(hex == "-" ? "" : hex);
        CiCliTestSend(script);
        for (uint32_t step = 0; step < 12; ++step) {
            const uint32_t value = rng() % 300;
            switch (rng() % 10) {
            case 0: CiCliOnMsg256(); break;
            case 1: CiCliOnMsg257(value, value + 1); break;
            case 2: CiCliOnMsg258(value % 260); break;
            case 3: CiCliOnMsg259(value & 1); break;
            case 4: CiCliOnMsg260(value % 8, value, L"Quen"); break;
            case 5: CiCliOnMsg261(); break;
            case 6: CiCliTestSend(script); break;
            case 7: CiCliOnMsg263(); break;
            default: Frames(0.5f * float(value % 8), 0.25f); break;
            }
            ASSERT_LE(CiCliDevPendingBytes(), 1u << 20);
        }
        if (count % 1000 == 0) {
            // A flood past the cap: the script is dropped and nothing begins.
            for (uint32_t i = 0; i < 1030; ++i)
                CiCliOnMsg262(1024, flood.data());
            EXPECT_LE(CiCliDevPendingBytes(), 1u << 20);
            CiCliOnMsg262(0, nullptr);
            EXPECT_FALSE(CiCliIsCinematicRunning());
        }
        CiCliReset();
        ASSERT_EQ(CiCliTestStreaming(), 0) << "streaming suspended after script " << count;
        ASSERT_EQ(AvTestModeFlag(), 0u) << count;
    }
    std::printf("cinematic mutation: seed 195, %u scripts\n", count);
    EXPECT_GT(count, 0u);
}
