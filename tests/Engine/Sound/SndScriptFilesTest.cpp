// Sound script files written by tools/sndscript_check.py: random programs traced for the
// reference interpreter, damaged files through the cache, and a script played end to end.
#include "Base/rtl/Handle.h"
#include "Base/rtl/Riff.h"
#include "Engine/Sound/SndCache.h"
#include "Engine/Sound/SndCategory.h"
#include "Engine/Sound/SndScript.h"
#include "Engine/Sound/Support/SndTestEntry.h"
#include "SndTestFixture.h"
#include "Support/TestCaseFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

// Runs sound scripts from a folder on disk and is skipped when that folder is not given. Random
// programs are run directly, with Digest as the trace hook, and leave one checksum a line for an
// outside comparison; damaged files and a complete script go through SndPlay and the update loop
// on the mute device. The hook shares s_digest and s_dump with the loop that runs the programs,
// which must set both before each one.
uint32_t            s_digest;
// Null when the current program is not dumped. It points to a local vector of the test, which
// therefore sets it back to null before it ends.
std::vector<uint32_t> * s_dump;

// Mixes each word in by xor and multiplication with 32-bit wraparound, so the order of the words
// counts as well as their values. Record borders do not enter the digest, only the dump.
void Digest(const uint32_t words[], size_t count) {
    for (size_t i = 0; i < count; ++i)
        s_digest = (s_digest ^ words[i]) * 0x01000193u;
    if (s_dump) {
        s_dump->insert(s_dump->end(), words, words + count);
        s_dump->push_back(0xFFFFFFFF);  // record separator
    }
}

// Copies the bytes because the offset need not be aligned. It checks no bounds; the callers assert
// first that four bytes are there.
uint32_t U32(const std::string & bytes, size_t at) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

std::wstring Wide(const std::string & text) {
    return std::wstring(text.begin(), text.end());
}

class SndScriptFiles : public SndTest {
protected:
    void SetUp() override {
        m_dir = TestCaseFilePath("OV_SND_SCRIPT_FILES");
        if (!m_dir)
            GTEST_SKIP() << "run by tools/sndscript_check.py";
        SndTest::SetUp();
        // Files on disk count as complete.
        SndDevCacheSetCompleteCheck([](HandleRec *) { return true; });
    }
    void TearDown() override {
        SndTest::TearDown();
        SndDevCacheSetCompleteCheck(nullptr);
    }

    std::string Path(const std::string & name) const { return std::string(m_dir) + "\\" + name; }
    // A missing file reads as an empty string, which the caller's check of the size then catches.
    std::string Read(const std::string & name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    const char * m_dir = nullptr;
};

} // namespace

// programs.bin holds a count and a seed, then for each program its flags, the number of runs, a
// size and that many bytes of script.
TEST_F(SndScriptFiles, TracesMatchTheReference) {
    SndLoadCategories(Wide(Path("categories.ini")).c_str());
    {
        std::ifstream keys(Path("keys.txt"));
        std::ofstream out(Path("categories.txt"));
        const CSndCategory * fallback = SndCategoryFind(SndCategoryDefaultKey());
        out << "default " << std::hex << fallback->GetSoundType() << std::dec << " " << fallback->Get3DMode() << "\n";
        for (std::string line; std::getline(keys, line);) {
            // Each line of keys.txt is a key in hexadecimal; the answers let the checker compare
            // the category lookup apart from the programs.
            const CSndCategory * category = SndCategoryFind(uint32_t(std::stoul(line, nullptr, 16)));
            out << line << " " << std::hex << category->GetSoundType() << std::dec << " " << category->Get3DMode()
                << "\n";
        }
    }
    const std::string programs = Read("programs.bin");
    ASSERT_GE(programs.size(), 8u);
    const uint32_t count = U32(programs, 0);
    // Seeded once for the whole file: the random numbers of a program depend on those before it,
    // so none can be skipped or moved without changing later digests.
    SndScriptSeedRandom(int32_t(U32(programs, 4)));
    const char * dumpText = std::getenv("OV_SND_SCRIPT_DUMP");
    // Without the variable this is -1, which no program index equals.
    const long dump = dumpText ? std::atol(dumpText) : -1;
    std::vector<uint32_t> dumped;
    std::ofstream digests(Path("digests.txt"));
    SndDevScriptSetTrace(Digest);
    size_t at = 8;
    for (uint32_t i = 0; i < count; ++i) {
        ASSERT_LE(at + 12, programs.size());
        const uint32_t flags = U32(programs, at), runs = U32(programs, at + 4), size = U32(programs, at + 8);
        at += 12;
        ASSERT_LE(at + size, programs.size());
        // Every program starts from the same value, so a difference in one does not spread through
        // the digest to the next.
        s_digest = 0x811C9DC5;
        s_dump = long(i) == dump ? &dumped : nullptr;
        HRiff riff = RiffOpen(0, size, programs.data() + at);
        ASSERT_TRUE(riff) << i;
        at += size;
        HSndScriptCode code = SndScriptLoadCode(L"C:\\diff\\p.snd", riff);
        HandleClose(riff);
        HSndScriptContext context = SndScriptCreateContext(code, {}, 0, flags);
        // A run returns its wait in ms, or 0 once the script has ended. The wait is not served
        // here: the next run follows at once, up to the number in the file.
        for (uint32_t run = 0; run < runs && SndScriptRun(context); ++run) {
        }
        HandleClose(context);
        HandleClose(code);
        char line[16];
        std::snprintf(line, sizeof(line), "%08x\n", s_digest);
        digests << line;
    }
    SndDevScriptSetTrace(nullptr);
    s_dump = nullptr;
    if (dump >= 0) {
        std::ofstream out(Path("dump.txt"));
        out << " ";
        for (uint32_t word : dumped)
            out << (word == 0xFFFFFFFF ? std::string("\n ") : (std::ostringstream() << std::hex << word << " ").str());
    }
}

TEST_F(SndScriptFiles, DamagedFilesPlayThroughTheCache) {
    Start(SND_DEVICE_MUTE);
    std::vector<HSound> handles;
    uint32_t played = 0;
    for (uint32_t i = 0;; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "mutants\\m%04u.snd", i);
        // The files are numbered without gaps and the first missing number ends the loop; the
        // count is checked at the end.
        if (!std::ifstream(Path(name)))
            break;
        handles.push_back(SndPlay(Wide(Path(name)).c_str(), 0));
        ++played;
        // Files are played in groups of 100, so many scripts run side by side while the number of
        // open handles stays bounded.
        if (handles.size() < 100)
            continue;
        // Waits reach 300,000 ms: a few long steps let every script end or be stopped.
        for (int step = 0; step < 8; ++step) {
            // Eight steps of 40,000 ms make 320,000 ms, more than the longest wait.
            m_clock.Advance(40000);
            SndUpdate();
        }
        SndStopAllSounds();
        for (HSound handle : handles)
            HandleClose(handle);
        handles.clear();
        EXPECT_EQ(SndGetStatistic(2), 0u);
    }
    for (HSound handle : handles)
        HandleClose(handle);
    SndStopAllSounds();
    EXPECT_EQ(played, 5000u);
    EXPECT_EQ(SndGetStatistic(2), 0u);
}

TEST_F(SndScriptFiles, AScriptPlaysTwoSoundsWaitsSetsAVariableAndEnds) {
    Start(SND_DEVICE_MUTE);
    CSndTestEntry one(Wide(Path("one.wav")).c_str(), 300);
    CSndTestEntry two(Wide(Path("two.wav")).c_str(), 700);
    HSound sound = SndPlay(Wide(Path("e2e.snd")).c_str(), 0);
    // Read before the first update, because the script does not run until then; its two sounds
    // must add exactly two.
    const uint32_t queued = SndGetStatistic(0);
    SndUpdate();
    EXPECT_EQ(SndGetStatistic(2), 1u);
    EXPECT_EQ(SndGetStatistic(0), queued + 2);
    uint32_t elapsed = 0;
    // The limit keeps a script that never ends from hanging the test.
    while (SndIsPlaying(sound) && elapsed < 5000) {
        // The script sets the variable after its wait, so it must read 0 for as long as the sound
        // plays.
        EXPECT_EQ(SndVarGet(0x7E57, 0), 0u) << elapsed;
        m_clock.Advance(50);
        elapsed += 50;
        SndUpdate();
    }
    EXPECT_FALSE(SndIsPlaying(sound));
    // The wait for sounds polls every 500 ms: the end comes at the first poll after 700 ms.
    EXPECT_GE(elapsed, 700u);
    // With polls at 500 and 1000 ms the end falls at about 1000, plus one step of 50 ms.
    EXPECT_LE(elapsed, 1050u);
    EXPECT_EQ(SndVarGet(0x7E57, 0), 5u);
    EXPECT_EQ(SndGetStatistic(2), 0u);
    EXPECT_EQ(SndGetStatistic(0), 0u);
    HandleClose(sound);
}
