// Sound scripts: code objects, contexts and the instructions, as a table of small programs run
// on the null device (plays only hand out handles) or the recording device.
#include "SndTestFixture.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Rand.h"
#include "Base/rtl/Riff.h"
#include "Engine/Sound/SndCategory.h"
#include "Engine/Sound/SndMusic.h"
#include "Engine/Sound/SndScript.h"
#include "Engine/Sound/Support/SndTestEntry.h"
#include "Engine/Sound/Support/SndTestScript.h"

#include <bit>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

using namespace SndTestScript;

namespace {

// Builds small scripts in memory, runs them and compares the interpreter's state, its return
// values and its trace with numbers worked out by hand. The helper Context loads a program and
// owns the context; SndScriptRun goes as far as the next wait or the end and returns the time
// until it wants to run again, 0 when finished. Record collects the trace in s_trace, which has to
// be cleared before a test counts records. The later tests use the recording device, where sounds
// keep playing, and partly let SndUpdate run the scripts.
constexpr uint32_t ENDED = 0xFFFFFFFF;
// The first word of a trace record tells its kind.
constexpr uint32_t TRACE_STEP = 1;
constexpr uint32_t TRACE_PLAY = 2;
std::vector<std::vector<uint32_t>> s_trace;

// Copies the words, so the records can be read after the run.
void Record(const uint32_t words[], size_t count) {
    s_trace.emplace_back(words, words + count);
}

std::vector<std::vector<uint32_t>> Records(uint32_t tag) {
    std::vector<std::vector<uint32_t>> out;
    for (const auto & record : s_trace)
        if (record[0] == tag)
            out.push_back(record);
    return out;
}

class SndScriptTest : public SndTest {
protected:
    // The generator gets the seed 7 for each test; tests that predict random results seed a copy
    // of it with the same number.
    void SetUp() override {
        SndTest::SetUp();
        s_trace.clear();
        SndDevScriptSetTrace(Record);
        SndScriptSeedRandom(7);
    }
    // Contexts are closed before the engine is shut down by the base class, and the trace hook
    // goes only after them.
    void TearDown() override {
        for (HandleRec * handle : m_handles)
            HandleClose(handle);
        SndDevScriptSetTrace(nullptr);
        SndTest::TearDown();
    }

    // The default string table has one name, so index 0 is x.wav; the returned context belongs to
    // the fixture and must not be closed by the test.
    HSndScriptContext Context(const std::vector<uint8_t> & code, uint32_t flags = 0,
                              const std::vector<uint16_t> & strings = Units({"x.wav"})) {
        HSndScriptCode script = Load(Image(strings, code));
        HSndScriptContext context = SndScriptCreateContext(script, Vec3{1, 2, 3}, 0.5f, flags);
        HandleClose(script);  // the context keeps the code alive
        m_handles.push_back(context);
        return context;
    }

    std::vector<HandleRec *> m_handles;
};

} // namespace

TEST_F(SndScriptTest, StringTablesKeepEveryTerminatedStringAndDropAnOddByte) {
    HSndScriptCode code = Load(Image(Units({"a", "b"}), {10}));
    // Two names give three strings, because an empty one follows the last terminator.
    ASSERT_EQ(SndDevScriptStrings(code), 3u);
    EXPECT_STREQ(SndDevScriptString(code, 0), L"a");
    EXPECT_STREQ(SndDevScriptString(code, 1), L"b");
    EXPECT_STREQ(SndDevScriptString(code, 2), L"");
    HSndScriptContext context = SndScriptCreateContext(code, {}, 0, 0);
    wchar_t name[SND_SCRIPT_NAME_CHARS];
    // Index 2 is the empty string and still resolves; index 3 equals the count and is the first
    // one refused.
    EXPECT_TRUE(SndScriptResolveFile(context, 2, name));
    EXPECT_FALSE(SndScriptResolveFile(context, 3, name));
    HandleClose(context);
    HandleClose(code);

    // The single byte at the end makes no string: one name gives two strings, just as an even
    // table would.
    HSndScriptCode odd = Load(Image(Units({"a"}), {}, true));
    ASSERT_EQ(SndDevScriptStrings(odd), 2u);
    EXPECT_STREQ(SndDevScriptString(odd, 0), L"a");
    EXPECT_STREQ(SndDevScriptString(odd, 1), L"");
    // Without chunk 2 the code stays empty: no end instruction is appended.
    EXPECT_EQ(SndDevScriptCodeSize(odd), 0u);
    HandleClose(odd);
}

TEST_F(SndScriptTest, ArchiveScriptsNameOnlyArchiveFilesDiskScriptsTheirFolder) {
    wchar_t archiveName[FILE_NAME_CHARS];
    FileIdToName(0x12345, archiveName);
    // The table is made by hand: x.wav at index 0, the archive name at index 1. Both scripts below
    // use the same table, so just the script's own name decides what resolves.
    std::vector<uint16_t> units = Units({"x.wav"});
    for (const wchar_t * p = archiveName; *p; ++p)
        units.push_back(uint16_t(*p));
    units.push_back(0);
    wchar_t name[SND_SCRIPT_NAME_CHARS];

    HSndScriptCode disk = Load(Image(units, {10}));
    HSndScriptContext context = SndScriptCreateContext(disk, {}, 0, 0);
    ASSERT_TRUE(SndScriptResolveFile(context, 0, name));
    EXPECT_STREQ(name, L"C:\\snd\\x.wav");
    HandleClose(context);
    HandleClose(disk);

    wchar_t scriptId[FILE_NAME_CHARS];
    FileIdToName(0x777, scriptId);
    HSndScriptCode archive = Load(Image(units, {10}), scriptId);
    context = SndScriptCreateContext(archive, {}, 0, 0);
    ASSERT_TRUE(SndScriptResolveFile(context, 1, name));
    EXPECT_STREQ(name, archiveName);
    // Asked twice on purpose: both calls must fail, but the log may get one line only.
    EXPECT_FALSE(SndScriptResolveFile(context, 0, name));
    EXPECT_FALSE(SndScriptResolveFile(context, 0, name));
    int lines = 0;
    for (const std::string & line : LogLines())
        lines += line.rfind("2 Sound script names a file outside the archive", 0) == 0;
    EXPECT_EQ(lines, 1);
    HandleClose(context);
    HandleClose(archive);
}

TEST_F(SndScriptTest, InstructionEdgeCases) {
    LoadCategories("[boom]\n3DMode=2\n[tune]\nSoundType=3\n");
    // Names are stored as 32-bit keys, and a script pushes them as signed numbers.
    const int32_t boom = int32_t(SndNameKey(L"boom"));
    const int32_t tune = int32_t(SndNameKey(L"tune"));
    struct Case {
        const char *                                   name;
        std::vector<uint8_t>                           code;
        uint32_t                                       flags;
        std::function<void(HSndScriptContext context)> check;
    };
    const Case cases[] = {
        {"the 3-D flags of the category go to the first play only",
         Program({PUSH, boom, 24, PUSH, 0, 13, PUSH, boom, 24, PUSH, 0, 13}), 0,
         [](HSndScriptContext context) {
             // The end is reached with handles still open, so the script asks to be run again in
             // 100 ms instead of returning 0.
             EXPECT_EQ(SndScriptRun(context), 100u);
             const auto plays = Records(TRACE_PLAY);
             ASSERT_EQ(plays.size(), 2u);
             EXPECT_EQ(plays[0][2] & 0x1C00, 0x1C00u);
             EXPECT_EQ(plays[1][2] & 0x1C00, 0u);
         }},
        {"music category: every play is music and a second start closes the first",
         Program({PUSH, tune, 24, PUSH, 0, 13, PUSH, tune, 24, PUSH, 0, 13}), 0,
         [](HSndScriptContext context) {
             // The counter runs on through the whole process, so the test compares with its value
             // before the run.
             const uint32_t starts = SndDevMusicStarts();
             EXPECT_EQ(SndScriptRun(context), 100u);
             EXPECT_EQ(SndDevMusicStarts(), starts + 2);
             EXPECT_EQ(SndDevMusicAlive(), 0u);
             EXPECT_TRUE(Records(TRACE_PLAY).empty());
             // The null device makes no music: the next run lets the handle go.
             EXPECT_EQ(SndScriptRun(context), 0u);
             EXPECT_EQ(SndDevMusicAlive(), 0u);
         }},
        {"a wait of 100 resumes at offset 6 and finds the appended end",
         Program({PUSH, 100, 11}), 0,
         [](HSndScriptContext context) {
             EXPECT_EQ(SndScriptRun(context), 100u);
             // The push takes five bytes and the wait one, so the script resumes at 6, just behind
             // its own code, where loading has added an end instruction.
             EXPECT_EQ(SndDevScriptState(context).pc, 6u);
             EXPECT_EQ(SndScriptRun(context), 0u);
             EXPECT_EQ(SndDevScriptState(context).pc, ENDED);
         }},
        {"waits of 0 and 300,001 end the script and return 1",
         Program({PUSH, 300001, 11, PUSH, 5, 11}), 0,
         [](HSndScriptContext context) {
             // 300,000 is the longest wait; one more ends the script, and the second wait in the
             // program is never reached.
             EXPECT_EQ(SndScriptRun(context), 1u);
             EXPECT_EQ(SndDevScriptState(context).pc, ENDED);
             EXPECT_EQ(SndScriptRun(context), 0u);
         }},
        {"a loop without a wait ends after 499 instructions",
         Program({9, 0, 0}), 0,
         [](HSndScriptContext context) {
             EXPECT_EQ(SndScriptRun(context), 0u);
             // The jump leads back to itself, so each step record is one pass; the limit on
             // instructions in a run ends the script instead of hanging the caller.
             EXPECT_EQ(Records(TRACE_STEP).size(), 499u);
             EXPECT_EQ(SndDevScriptState(context).pc, ENDED);
         }},
        {"add on one value doubles it at depth 1",
         Program({PUSH, 7, 4}), 0,
         [](HSndScriptContext context) {
             SndScriptRun(context);
             // With a single value both operands come from the same entry: 7 + 7 = 14.
             EXPECT_EQ(SndDevScriptState(context).depth, 1u);
             EXPECT_EQ(SndDevScriptState(context).stack[0], 14);
         }},
        {"store on an empty stack takes the stale entry 0",
         Program({PUSH, 9, 3, 1, 3}), 0,
         [](HSndScriptContext context) {
             SndScriptRun(context);
             // Taking a value off leaves it in the array, so entry 0 still holds 9. The store then
             // leaves its value on the stack, which is why the depth is 1 again.
             EXPECT_EQ(SndDevScriptState(context).locals[3], 9);
             EXPECT_EQ(SndDevScriptState(context).depth, 1u);
         }},
        {"locals from 32 up are local 0",
         Program({PUSH, 4, 1, 200, 0, 0}), 0,
         [](HSndScriptContext context) {
             SndScriptRun(context);
             EXPECT_EQ(SndDevScriptState(context).locals[0], 4);
             // The store to 200 goes to local 0 and keeps its value on the stack; loading local 0
             // adds the second entry.
             EXPECT_EQ(SndDevScriptState(context).depth, 2u);
         }},
        {"33 pushes keep 32 entries",
         [] {
             std::vector<uint8_t> code;
             for (int i = 0; i < 33; ++i)
                 Push(&code, i);
             return code;
         }(),
         0,
         [](HSndScriptContext context) {
             SndScriptRun(context);
             // The values are 0 to 32; the last push is dropped, so 31 stays on top.
             EXPECT_EQ(SndDevScriptState(context).depth, 32u);
             EXPECT_EQ(SndDevScriptState(context).stack[31], 31);
         }},
        {"pan 150 is out of range and gives -1.0",
         Program({PUSH, 150, 14}), 0,
         [](HSndScriptContext context) {
             SndScriptRun(context);
             EXPECT_EQ(SndDevScriptState(context).params->pan, -1.0f);
             EXPECT_TRUE(SndDevScriptState(context).flags & SND_FLAG_PAN);
         }},
        {"loop 0 after a handle-less start sets no loop flag",
         Program({PUSH, 0, 19}), SND_FLAG_INTERNAL_NO_HANDLE,
         [](HSndScriptContext context) {
             SndScriptRun(context);
             // The flags are the starting ones plus bit 1, which the context sets itself, as the
             // other cases show.
             EXPECT_EQ(SndDevScriptState(context).flags, SND_FLAG_INTERNAL_NO_HANDLE | 1u);
         }},
        {"loop 0 with a handle loops until stopped",
         Program({PUSH, 0, 19}), SND_FLAG_PRIORITY | SND_FLAG_LOOP | SND_FLAG_VOLUME,
         [](HSndScriptContext context) {
             SndScriptRun(context);
             // The loop and volume flags given at the start are removed and priority stays. The
             // loop flag found below therefore comes from the instruction.
             EXPECT_EQ(SndDevScriptState(context).initialFlags, SND_FLAG_PRIORITY | 1u);
             EXPECT_EQ(SndDevScriptState(context).flags, SND_FLAG_PRIORITY | SND_FLAG_LOOP | 1u);
         }},
        {"3-D mode 1 after a pan sets no 3-D flags",
         Program({PUSH, 50, 14, PUSH, 1, 17}), 0,
         [](HSndScriptContext context) {
             SndScriptRun(context);
             EXPECT_EQ(SndDevScriptState(context).flags & 0x1C00, 0u);
         }},
        {"envelope times 500 then 200: the second point is dropped",
         Program({PUSH, 500, PUSH, -100, 20, PUSH, 200, PUSH, -50, 20}), 0,
         [](HSndScriptContext context) {
             SndScriptRun(context);
             const SndEnvelope & env = SndDevScriptState(context).params->volumeEnv;
             // A first point at 500 ms gets a partner at time 0 with the same level, which makes
             // two. The next one, at 200, lies before the last time and is refused, because times
             // must not go backwards.
             ASSERT_EQ(env.count, 2u);
             EXPECT_EQ(env.points[0].level, -100);
             EXPECT_EQ(env.points[0].timeMs, 0u);
             EXPECT_EQ(env.points[1].level, -100);
             EXPECT_EQ(env.points[1].timeMs, 500u);
             EXPECT_EQ(SndDevScriptState(context).flags & 0x80080, 0x80080u);
         }},
        {"a play empties the envelopes and returns to the initial flags",
         Program({PUSH, 0, PUSH, -100, 20, PUSH, 36, 36, PUSH, 9, 13}), 0,
         [](HSndScriptContext context) {
             SndScriptRun(context);
             // String 9 does not exist, so nothing is played, yet the instruction still empties
             // the envelopes and resets the flags.
             EXPECT_EQ(SndDevScriptState(context).params->volumeEnv.count, 0u);
             EXPECT_EQ(SndDevScriptState(context).flags, 1u);
         }},
        {"random other with a = b = x gives x",
         Program({PUSH, 5, PUSH, 5, PUSH, 5, 39}), 0,
         [](HSndScriptContext context) {
             SndScriptRun(context);
             // The range holds nothing but the excluded value, so that value comes back.
             EXPECT_EQ(SndDevScriptState(context).stack[0], 5);
         }},
        {"random over all 2^32 values adds the state to the lower end",
         Program({PUSH, INT32_MAX, PUSH, INT32_MIN, 12, PUSH, 0, PUSH, INT32_MAX, PUSH, INT32_MIN, 39}), 0,
         [](HSndScriptContext context) {
             RandMinStd copy{};
             RandMinStdSeed(&copy, 7);
             // Seeded again because earlier cases have drawn numbers; the copy then predicts the
             // first draw.
             SndScriptSeedRandom(7);
             SndScriptRun(context);
             // The size of this range, 2^32, does not fit in 32 bits and would wrap to 0 as a
             // divisor. The draw is therefore added to the lower end, INT32_MIN, as an unsigned
             // number.
             EXPECT_EQ(uint32_t(SndDevScriptState(context).stack[0]), 0x80000000u + RandMinStdUnsigned(&copy));
         }},
        {"fades of unknown volume categories do nothing; unset variables read 0",
         Program({PUSH, 100, PUSH, 500, PUSH, 9, 41, PUSH, 1000, PUSH, 250, PUSH, 2, 41, PUSH, 0x1234, 47}), 0,
         [](HSndScriptContext context) {
             SndScriptRun(context);
             // The 0 is the unset variable. It lands in entry 0 only if each fade has taken its
             // three values off the stack.
             EXPECT_EQ(SndDevScriptState(context).stack[0], 0);
         }},
        {"context variables: sent, set and read back",
         Program({PUSH, 42, PUSH, 77, 44, PUSH, 77, 45, PUSH, 88, 45}), 0,
         [](HSndScriptContext context) {
             SndScriptContextSend(context, 88, -3);
             SndScriptRun(context);
             // Variable 77 is set by the program and 88 from outside before the run; both are read
             // with the same instruction.
             EXPECT_EQ(SndDevScriptState(context).stack[0], 42);
             EXPECT_EQ(SndDevScriptState(context).stack[1], -3);
             EXPECT_EQ(SndScriptGetVariable(context, 5), 0);
         }},
        {"an opcode of 48 or an operand past the end ends the script",
         Program({PUSH, 1, 48, PUSH, 2}), 0,
         [](HSndScriptContext context) {
             EXPECT_EQ(SndScriptRun(context), 0u);
             // One push came before opcode 48, and the push after it is never run.
             EXPECT_EQ(SndDevScriptState(context).depth, 1u);
             EXPECT_EQ(SndDevScriptState(context).pc, ENDED);
         }},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        // The records counted by a case must be its own; the contexts themselves stay open until
        // TearDown.
        s_trace.clear();
        c.check(Context(c.code, c.flags));
    }
    // A push needs four operand bytes and finds two.
    const std::vector<uint8_t> operandCut = {2, 1, 0};
    EXPECT_EQ(SndScriptRun(Context(operandCut)), 0u);
}

// Excludes 1 from the range 0 to 3 and follows the script's generator with a copy. A draw of 5
// gives 5 % 4 = 1, the excluded value, so a second draw picks from the values above it: 8 gives 2
// + 8 % 2 = 2.
TEST_F(SndScriptTest, RandomOtherNeverRepeatsXAndWrapsPastHi) {
    HSndScriptContext context = Context(Program({PUSH, 1, PUSH, 3, PUSH, 0, 39}));
    RandMinStd copy{};
    RandMinStdSeed(&copy, 7);
    for (int i = 0; i < 1000; ++i) {
        s_trace.clear();
        // Rewinds the script, but not the generator, so the draws go on from pass to pass.
        SndScriptReset(context);
        SndScriptRun(context);
        // The result is on the stack after instruction 39: its step record holds the top.
        uint32_t expected = RandMinStdUnsigned(&copy) % 4;
        // The copy may draw again only when the script does; one draw too many would put the two
        // out of step for the remaining passes.
        if (expected == 1)
            expected = 2 + RandMinStdUnsigned(&copy) % 2;
        // Record 3 belongs to the fourth instruction, after three pushes.
        ASSERT_EQ(Records(TRACE_STEP)[3][3], expected) << i;
    }
}

class SndScriptPlayTest : public SndScriptTest {
protected:
    void SetUp() override {
        SndScriptTest::SetUp();
        // Long enough for sounds to be still playing when a script ends, and set before the device
        // starts.
        m_dsound.playMs = 1000000;
        Start(SND_DEVICE_DSOUND);
    }
};

TEST_F(SndScriptPlayTest, StopEndsAtOnceAndResetRunsAgainWithClearedLocals) {
    CSndTestEntry entry(L"C:\\snd\\x.wav", 100);
    // local 0 += 1; play x.wav; wait 1000; end
    HSndScriptContext context = Context(Program({0, 0, PUSH, 1, 4, 1, 0, PUSH, 0, 13, PUSH, 1000, 11}));
    EXPECT_EQ(SndScriptRun(context), 1000u);
    EXPECT_EQ(SndDevScriptState(context).sounds, 1u);
    EXPECT_EQ(SndDevScriptState(context).locals[0], 1);
    EXPECT_EQ(SndGetStatistic(0), 1u);

    SndScriptStop(context, 0);
    EXPECT_EQ(SndGetStatistic(0), 0u);
    // The stop takes the queued sound away at once; the run that follows finds the script ended
    // and starts nothing.
    EXPECT_EQ(SndScriptRun(context), 0u);
    EXPECT_EQ(SndDevScriptState(context).pc, ENDED);
    EXPECT_EQ(SndDevScriptState(context).sounds, 0u);

    SndScriptReset(context);
    EXPECT_EQ(SndScriptRun(context), 1000u);
    // 1 and not 2: the reset cleared the local. The depth of 1 below shows that the stack was
    // emptied as well, since the store leaves one value behind on each pass.
    EXPECT_EQ(SndDevScriptState(context).locals[0], 1);
    EXPECT_EQ(SndDevScriptState(context).depth, 1u);
    // Ended with a sound still playing: polled every 100 ms; waiting for sounds: 500.
    EXPECT_EQ(SndScriptRun(context), 100u);
    HSndScriptContext waiting = Context(Program({PUSH, 0, 13, 27, PUSH, 0, 13}));
    // Opcode 27 waits while the first sound plays and is tried again on each run, so the second
    // play is not reached and the count of sounds stays at 1.
    EXPECT_EQ(SndScriptRun(waiting), 500u);
    EXPECT_EQ(SndScriptRun(waiting), 500u);
    EXPECT_EQ(SndDevScriptState(waiting).sounds, 1u);
}

TEST_F(SndScriptPlayTest, AScriptThatPlaysItselfRunsOncePerUpdate) {
    // The script's only string is its own file name, so its play starts another copy of itself;
    // the long wait then keeps it from running a second time.
    CScriptEntry self(L"C:\\snd\\self.snd", Program({PUSH, 0, 13, PUSH, 100000, 11}), Units({"self.snd"}));
    HSound sound = SndPlay(L"C:\\snd\\self.snd", 0);
    EXPECT_EQ(SndGetStatistic(2), 1u);
    for (uint32_t update = 1; update <= 3; ++update) {
        SndUpdate();
        // One more script for each update: a script started during an update has its first run in
        // the next. If it ran at once, the first update would never come to an end.
        EXPECT_EQ(SndGetStatistic(2), update + 1);
    }
    HandleClose(sound);
}

TEST_F(SndScriptPlayTest, AScriptMayTakeItsOwnPlaceInTheVoiceQueue) {
    // The crowd category allows 300 sounds, so its own limit does not interfere before the queue
    // is full.
    LoadCategories("[loud]\nSoundType=2\n[crowd]\nMinSounds=300\nMaxSounds=300\n");
    CSndTestEntry entry(L"C:\\snd\\x.wav", 100);
    CScriptEntry script(L"C:\\snd\\s.snd",
                        Program({PUSH, int32_t(SndNameKey(L"loud")), 24, PUSH, 0, 13, PUSH, 1, 13, PUSH, 1000, 11}),
                        Units({"x.wav", "x.wav"}));
    // Created first, but not run until the update below, when the fillers have taken the remaining
    // places.
    HSound sound = SndPlay(L"C:\\snd\\s.snd", 0);
    std::vector<HSound> fillers;
    // With the script's sound, 255 queued: the next start fills the queue and takes the lowest.
    for (int i = 0; i < 254; ++i) {
        SndPlayParams params;
        params.flags = SND_FLAG_CATEGORY_KEY;
        params.categoryKey = SndNameKey(L"crowd");
        fillers.push_back(SndCreateHandle(L"C:\\snd\\x.wav", &params));
    }
    // The script's sound and 254 fillers. With a different number the first play would not push
    // out the script's own sound, and the test would show nothing.
    ASSERT_EQ(SndGetStatistic(0), 255u);
    // The script's first play takes the lowest place: the script's own sound goes mid-run, and
    // the run still ends cleanly.
    SndUpdate();
    EXPECT_FALSE(SndIsPlaying(sound));
    // The second play in the program comes after the script's sound has gone; no running script
    // may be left behind.
    EXPECT_EQ(SndGetStatistic(2), 0u);
    HandleClose(sound);
    for (HSound filler : fillers)
        HandleClose(filler);
}
