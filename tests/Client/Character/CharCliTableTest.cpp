// Run by tools/char_table_check.py: every character message, as raw bytes, through the game
// connection's registered table; what the client did for each is written as "code line" lines.
#include "CharCliTestSupport.h"
#include "AgentView/Character/AvChar.h"
#include "Base/rtl/Time.h"
#include "Engine/Map/MapNav.h"
#include "Support/GameMsgDriver.h"
#include "Support/TestCaseFile.h"

#include <cstdio>
#include <fstream>

namespace {

// The character notifications as the other tests see them; any other by its id.
std::string TableFormat(uint32_t message, const void * record) {
    std::string line = CharCliTestFormat(message, record);
    if (line.empty()) {
        char id[16];
        std::snprintf(id, sizeof id, "0x%08x", message);
        line = id;
    }
    return line;
}

std::vector<uint8_t> HexBytes(const std::string & hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

TEST(CharCliTableCases, EveryMessageReachesItsHandler) {
    const char * path = TestCaseFilePath("OV_CHAR_TABLE_CASES");
    const char * outPath = TestCaseFilePath("OV_CHAR_TABLE_OUT");
    if (!path || !outPath)
        GTEST_SKIP() << "run through tools/char_table_check.py";
    CGameModelBench bench(TableFormat);
    TimeSetThreadClock(CHAR_TEST_CLOCK, TIME_EPOCH_FILETIME);
    MapDevReset();
    MapDevSetRect(0, 0, 10000, 10000);
    CharCliDevGetPeers() = {};
    CharCliDevGetPeers().recordPrefs = true;
    CGameMsgDriver driver;
    std::ofstream out(outPath);
    for (const TestCase & c : TestReadCases(path, {"msg"})) {
        ASSERT_EQ(driver.Feed(HexBytes(c[2])), 1) << "message " << c[1];
        const std::vector<std::string> lines = bench.Take();
        if (lines.empty())
            out << c[1] << " -\n";
        for (const std::string & line : lines)
            out << c[1] << ' ' << line << '\n';
    }
    CharCliDevGetPeers() = {};
    MapDevReset();
}

} // namespace
