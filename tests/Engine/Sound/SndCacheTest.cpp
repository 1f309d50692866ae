// The sound cache, the decode tasks and the music streams on the recording device, with decode
// passes run by the test; the files come from sox and lame (tools/sound_fixtures.py --cache).
#include "Base/rtl/File.h"
#include "Engine/Sound/Mp3/Mp3.h"
#include "Engine/Sound/SndCache.h"
#include "Engine/Sound/SndDecode.h"
#include "Engine/Sound/SndDecodeTask.h"
#include "Engine/Sound/SndMusic.h"
#include "Engine/Sound/SndMusicAddOn.h"
#include "Engine/Sound/SndSound.h"
#include "Os/OsLibrary.h"
#include "MusicAddOnStub/MusicAddOnStub.h"
#include "Os/OsReg.h"
#include "Engine/Sound/Support/SndTestScript.h"
#include "Os/OsThread.h"
#include "SndTestFixture.h"
#include "Support/TestCaseFile.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

constexpr uint32_t MIB = 0x100000;
// An MPEG-1 Layer III frame holds 1152 samples per channel: 1152 * 2 channels * 2 bytes = 4608.
constexpr uint32_t CHUNK_44K_STEREO = 4608;
// The stream buffer holds whole chunks: 152 * 4608 = 700416 bytes, just under four seconds at
// 176400 bytes a second.
constexpr uint32_t BUFFER_44K_STEREO = 700416;

// The PCM the decoder gives for the data after any "AMP" header, as Mp3Tool decodes it.
std::string Reference(const std::string & file, Mp3PcmFormat * format = nullptr) {
    Mp3Init();
    // The header is skipped but its trims are not applied, so the result is the untrimmed PCM and
    // callers cut the trimmed bytes off themselves. Data of ten bytes or fewer is never taken to
    // have a header.
    const size_t skip = file.size() > 10 && !file.compare(0, 3, "AMP") ? sizeof(SndAmpHeader) : 0;
    const auto * data = reinterpret_cast<const uint8_t *>(file.data()) + skip;
    const size_t size = file.size() - skip;
    auto decoder = std::make_unique<Mp3Decoder>();
    std::string pcm;
    // Data that doesn't open gives an empty string. The format is filled in here for callers that
    // need the byte rate.
    if (!Mp3Open(decoder.get(), data, size, format))
        return pcm;
    uint8_t out[MP3_OUTPUT_BYTES];
    for (;;) {
        // Each frame starts again at the front of the buffer. The decoder moves the pointer on, so
        // the distance from the start is what the frame gave, which may be nothing.
        uint8_t * at = out;
        uint32_t free = MP3_OUTPUT_BYTES;
        const int32_t result = Mp3DecodeFrame(decoder.get(), &at, &free);
        // A result of 0 ends the loop only once the whole data is read; before that it is one call
        // without output and decoding goes on.
        if (result == 0 && decoder->streamPos >= size)
            break;
        pcm.append(reinterpret_cast<char *>(out), size_t(at - out));
    }
    return pcm;
}

// The number after "= " in a recorded line.
uint32_t Result(const std::string & line) {
    // The last "= " counts, so an earlier one among the arguments does no harm. A line without a
    // number after it makes stoul throw.
    return uint32_t(std::stoul(line.substr(line.rfind("= ") + 2)));
}

// The numbers between the parentheses of a recorded line.
std::vector<long> Arguments(const std::string & line) {
    std::vector<long> values;
    const char * p = line.c_str() + line.find('(') + 1;
    while (*p && *p != ')') {
        char * end = nullptr;
        // Base 0 takes decimal and 0x numbers alike: "(7, 0x10, -602)" gives 7, 16 and -602. The
        // list ends at the first argument that doesn't start with a digit or a minus sign, so
        // callers can index only the numbers in front of it.
        values.push_back(std::strtol(p, &end, 0));
        p = end;
        while (*p == ',' || *p == ' ')
            ++p;
        if (!std::strchr("-0123456789", *p))
            break;
    }
    return values;
}

// Decode work happens when a test runs a pass and time moves when it advances m_clock, so a test
// can look at the state between a play, its decoding and its start. The usual order is Start,
// SndPlay, Frame, then checks on the lines the device recorded.
class SndCache : public SndTest {
protected:
    void SetUp() override {
        SndTest::SetUp();
        SndDevDecodeSetManual(true);
    }
    void TearDown() override {
        SndTest::TearDown();
        // The decode mode, memory size and completion check are settings outside the fixture, so
        // they must go back to their defaults here or the next test would inherit them.
        SndDevDecodeSetManual(false);
        SndDevCacheSetPhysicalMb(0);
        SndDevCacheSetCompleteCheck(nullptr);
    }

    // Decode passes while a whole-file task runs, then a frame of 20 ms.
    void Frame() {
        // A pass returns 1 while a whole-file task wants to run again at once. The loop comes
        // before SndUpdate so that the update finds the decoded data and can start its sounds in
        // the same frame. The cap keeps an endless task from hanging the test.
        for (int i = 0; i < 5000 && SndDevDecodeRunPass() == 1; ++i) {
        }
        m_clock.Advance(20);
        SndUpdate();
    }
};

TEST(SndCacheBudget, FollowsPhysicalMemory) {
    const struct {
        uint32_t mb, budget;
    } cases[] = {{128, 16 * MIB}, {271, 16 * MIB}, {272, 32 * MIB}, {399, 32 * MIB}, {400, 64 * MIB}, {4096, 64 * MIB}};
    // The cases sit on both sides of each step: 271 MB still gives 16 MiB and 272 gives 32, 399
    // still gives 32 and 400 gives 64.
    for (const auto & c : cases)
        EXPECT_EQ(SndCacheBudgetFor(c.mb), c.budget) << c.mb;
}

TEST_F(SndCache, MissingFilesAreLoggedByNameOrArchiveNumber) {
    Start(SND_DEVICE_AUDIO_KIT);
    const std::wstring path = m_folder.Path(L"absent.mp3");
    HSound disk = SndPlay(path.c_str(), 0);
    wchar_t encoded[FILE_NAME_CHARS];
    // The number is turned into a name that SndPlay accepts like a path. The log must show the
    // number again, as 0x and six digits, and not the encoded characters.
    FileIdToName(0x12345, encoded);
    HSound archive = SndPlay(encoded, 0);
    // A missing file still gives a handle, which has to be closed; that the sound failed shows
    // only in SndIsPlaying and the log.
    ASSERT_TRUE(disk && archive);
    EXPECT_FALSE(SndIsPlaying(disk));
    EXPECT_FALSE(SndIsPlaying(archive));
    const auto lines = LogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "2 Sound '" + std::string(path.begin(), path.end()) + "' not found"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "2 Sound '0x012345' not found"), lines.end());
    HandleClose(disk);
    HandleClose(archive);
}

TEST_F(SndCache, LetterCaseSharesAnEntryAndPositioningSplitsIt) {
    Start(SND_DEVICE_AUDIO_KIT);
    const HSound sounds[] = {SndPlay(m_folder.Path(L"Same.mp3").c_str(), 0),
                             SndPlay(m_folder.Path(L"SAME.MP3").c_str(), 0),
                             SndPlayAt(m_folder.Path(L"same.mp3").c_str(), 0, Vec3{1, 2, 3}, 10.0f)};
    // The two spellings without a position share one entry and the positioned sound has its own.
    // The test writes no such file and runs no frame, so the entries are counted straight after
    // the plays.
    EXPECT_EQ(SndDevCacheCounts().entries, 2u);
    for (HSound sound : sounds)
        HandleClose(sound);
}

class SndCacheFiles : public SndCache {
protected:
    void SetUp() override {
        m_files = TestCaseFilePath("OV_SND_CACHE_FILES");
        // A skip returns before the base set-up, yet GoogleTest still calls TearDown, so the
        // tear-down chain must work without it.
        if (!m_files)
            GTEST_SKIP() << "runs as Engine_Sound_cache";
        SndCache::SetUp();
        // Sounds last a minute on the recording device, longer than the tests here step the clock,
        // so none ends by itself. A test that needs an end sets a shorter time.
        m_kit.playMs = 60000;
        // Reads wait for the data: completion notices need the program's I/O loop.
        SndDevCacheSetCompleteCheck([](HandleRec *) { return true; });
    }

    std::wstring Path(const std::string & name) const {
        // Characters are widened one by one, which is right only for ASCII paths.
        const std::string path = std::string(m_files) + "\\" + name;
        return std::wstring(path.begin(), path.end());
    }
    std::string Bytes(const std::string & name) const {
        std::ifstream in(std::string(m_files) + "\\" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The one sound the device made since the lines were cleared, and its bytes.
    uint32_t MadeSound(uint32_t * bytes = nullptr) const {
        // Fails unless exactly one sound was made, so a test that makes several clears m_kit.lines
        // in between. The size is the last argument of the recorded line and the id stands after
        // "= ".
        const auto made = m_kit.Lines("CreateSound(");
        EXPECT_EQ(made.size(), 1u);
        if (made.empty())
            return 0;
        if (bytes)
            *bytes = uint32_t(std::stoul(made[0].substr(made[0].rfind(", ") + 2)));
        return Result(made[0]);
    }
    std::string Data(uint32_t id, size_t offset, size_t size) const {
        const std::vector<char> * data = m_kit.DataOf(id);
        // An unknown id or too short a buffer gives an empty string, so a comparison with the
        // expected bytes fails instead of reading past the end.
        if (!data || data->size() < offset + size)
            return {};
        return std::string(data->data() + offset, size);
    }

    const char * m_files = nullptr;
};

TEST_F(SndCacheFiles, WholeFilePlaysItsDecodedPcmAndUniqueSoundsDoNotRepeat) {
    Start(SND_DEVICE_AUDIO_KIT);
    const std::string pcm = Reference(Bytes("tone1s_mono.mp3"));
    // One second of this 22,050 Hz mono file is 44,100 bytes of 16-bit samples, so less would mean
    // the reference itself is cut short.
    ASSERT_GT(pcm.size(), 44100u);
    HSound first = SndPlay(Path("tone1s_mono.mp3").c_str(), SND_FLAG_UNIQUE);
    // Nothing may start before a decode pass has run; the play below must come from the frame.
    EXPECT_FALSE(m_kit.Lines("PlaySound(").size());
    Frame();
    uint32_t bytes = 0;
    const uint32_t id = MadeSound(&bytes);
    EXPECT_EQ(bytes, pcm.size());
    EXPECT_TRUE(Data(id, 0, pcm.size()) == pcm);
    EXPECT_EQ(m_kit.Lines("PlaySound(").size(), 1u);
    EXPECT_TRUE(SndIsPlaying(first));
    EXPECT_EQ(SndDevCacheCounts().bytes, pcm.size());

    // The same file in other letters, while the first still plays.
    HSound second = SndPlay(Path("TONE1S_MONO.MP3").c_str(), SND_FLAG_UNIQUE);
    // The refused sound still gets a handle, and its other spelling finds the first one's entry,
    // which is how the cache knows that the file is already playing.
    EXPECT_FALSE(SndIsPlaying(second));
    EXPECT_EQ(SndDevCacheCounts().entries, 1u);
    HandleClose(first);
    HandleClose(second);
}

TEST_F(SndCacheFiles, AMeteredScriptSoundsLevelFollowsItsBurst) {
    using namespace SndTestScript;
    Start(SND_DEVICE_AUDIO_KIT);
    // meter; play "burst.mp3"; wait for it to end.
    CScriptEntry script(Path("meter.snd").c_str(), Program({36, PUSH, 0, 13, 27}), Units({"burst.mp3"}));
    HSound sound = SndPlay(Path("meter.snd").c_str(), 0);
    std::vector<float> levels;
    // 160 frames of 20 ms cover 3.2 seconds, which leaves room for silence before and after the
    // burst.
    for (int i = 0; i < 160; ++i) {
        Frame();
        levels.push_back(SndGetLevel(sound));
    }
    // The meter reads 200 blocks (ms) ahead of the clock; the noise lasts about a second.
    const auto loud = std::count_if(levels.begin(), levels.end(), [](float level) { return level > 0.05f; });
    // A second of noise is about 50 frames of 20 ms; the bounds leave room for its quiet edges.
    EXPECT_GE(loud, 35);
    EXPECT_LE(loud, 60);
    EXPECT_GT(*std::max_element(levels.begin(), levels.end()), 0.2f);
    // The fifth frame, 100 ms in, must still be silent, and so must the last 20, so the level has
    // to rise and fall with the burst and not stick.
    EXPECT_EQ(levels[4], 0.0f);
    EXPECT_TRUE(std::all_of(levels.end() - 20, levels.end(), [](float level) { return level == 0.0f; }));
    HandleClose(sound);
}

TEST_F(SndCacheFiles, ArchiveFilesPlayByTheirEncodedNames) {
    // The archive is opened for writing as well, so the test works on a copy in its own folder.
    m_folder.Put(L"sounds.dat", Bytes("sounds.dat"));
    uint32_t error = 0;
    HArchive archive = FileOpenArchive(m_folder.Path(L"sounds.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error,
                                       nullptr);
    ASSERT_NE(archive, nullptr) << error;
    // Encoded names are looked up in the default archive, so it has to be set before the first
    // play.
    FileSetDefaultArchive(archive);
    Start(SND_DEVICE_AUDIO_KIT);
    const struct {
        uint32_t     id;
        const char * file;
        uint32_t     removed;
    } cases[] = {{0x10000, "tone1s_mono.mp3", 0}, {0x10001, "tone1s_mono_amp.mp3", 2210}};
    for (const auto & c : cases) {
        m_kit.lines.clear();
        wchar_t name[FILE_NAME_CHARS];
        FileIdToName(c.id, name);
        // The reference leaves trims out, so the bytes the header removes are cut here: 2210 bytes
        // are 1105 mono frames of two bytes.
        const std::string pcm = Reference(Bytes(c.file)).substr(c.removed);
        HSound sound = SndPlay(name, 0);
        Frame();
        uint32_t bytes = 0;
        const uint32_t id = MadeSound(&bytes);
        EXPECT_EQ(bytes, pcm.size()) << c.file;
        EXPECT_TRUE(Data(id, 0, bytes) == pcm) << c.file;
        EXPECT_TRUE(SndIsPlaying(sound));
        HandleClose(sound);
    }
    EXPECT_TRUE(LogLines().empty());
    // The sound system goes first, then the default archive is unset, and only then is the handle
    // closed, so nothing can reach the archive after that.
    SndShutdown();
    FileSetDefaultArchive(nullptr);
    HandleClose(archive);
}

TEST_F(SndCacheFiles, TrimsRemoveSampleFramesFromTheStart) {
    Start(SND_DEVICE_AUDIO_KIT);
    // Both files lose 1105 sample frames, so the bytes removed depend on the channels: 1105 * 2 =
    // 2210 for mono and 1105 * 4 = 4420 for stereo. A trim counted in bytes or single samples
    // would fail one of the two.
    const struct {
        const char * file;
        uint32_t     removed;
    } cases[] = {{"tone1s_mono_amp.mp3", 2210}, {"tone1s_stereo_amp.mp3", 4420}};
    for (const auto & c : cases) {
        m_kit.lines.clear();
        const std::string pcm = Reference(Bytes(c.file));
        HSound sound = SndPlay(Path(c.file).c_str(), 0);
        Frame();
        uint32_t bytes = 0;
        const uint32_t id = MadeSound(&bytes);
        EXPECT_EQ(bytes, pcm.size() - c.removed) << c.file;
        EXPECT_TRUE(Data(id, 0, bytes) == pcm.substr(c.removed)) << c.file;
        HandleClose(sound);
    }
}

TEST_F(SndCacheFiles, TrimsThatLeaveNothingGiveNoSound) {
    const std::string data = Bytes("tone1s_mono.mp3");
    // 23,616 mono frames decode from the file.
    const uint32_t trims[][2] = {{0, 0xFFFFFFFF}, {0xFFFFFFFF, 0xFFFFFFFF}, {23616, 0}, {20000, 3616}};
    ASSERT_EQ(Reference(data).size(), 23616u * 2);
    Start(SND_DEVICE_AUDIO_KIT);
    for (const auto & trim : trims) {
        SndAmpHeader header{{'A', 'M', 'P'}, trim[0], trim[1]};
        // The first trim differs in each case, so each has its own file and cache entry and cannot
        // find the result of the case before.
        const std::wstring name = L"trim" + std::to_wstring(trim[0]) + L".mp3";
        m_folder.Put(name, std::string(reinterpret_cast<char *>(&header), sizeof(header)) + data);
        m_kit.lines.clear();
        HSound sound = SndPlay(m_folder.Path(name).c_str(), 0);
        Frame();
        EXPECT_TRUE(m_kit.Lines("CreateSound(").empty());
        EXPECT_FALSE(SndIsPlaying(sound));
        HandleClose(sound);
    }
    EXPECT_EQ(SndDevCacheCounts().bytes, 0u);
    const auto lines = LogLines();
    // Each of the four cases must log its line once; the log is not cleared between them.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string & line) { return line.find("' has no sound data") != std::string::npos; }),
              4);
}

TEST_F(SndCacheFiles, SizeChoosesWholeOrStreamAndRefillsLockWholeChunks) {
    Start(SND_DEVICE_AUDIO_KIT);
    const std::string whole = Reference(Bytes("cut40000.mp3"));
    HSound first = SndPlay(Path("cut40000.mp3").c_str(), 0);
    Frame();
    uint32_t bytes = 0;
    MadeSound(&bytes);
    EXPECT_EQ(bytes, whole.size());
    HandleClose(first);

    m_kit.lines.clear();
    const std::string pcm = Reference(Bytes("cut40001.mp3"));
    // With more than two buffers of PCM, the refills below stay clear of the end of the data.
    ASSERT_GT(pcm.size(), 2 * size_t(BUFFER_44K_STEREO));
    HSound stream = SndPlay(Path("cut40001.mp3").c_str(), 0);
    // A stream needs no loop of passes: this one and those in Frame fill the buffer, and the
    // frame's update starts it.
    SndDevDecodeRunPass();
    Frame();
    const uint32_t id = MadeSound(&bytes);
    EXPECT_EQ(bytes, BUFFER_44K_STEREO);
    // The streamed buffer is created with 0x40000000 as its first argument, and its size is the
    // fixed buffer size, not that of the decoded file.
    EXPECT_TRUE(m_kit.Lines("CreateSound(")[0].find("(0x40000000,") != std::string::npos);
    EXPECT_TRUE(Data(id, 0, BUFFER_44K_STEREO) == pcm.substr(0, BUFFER_44K_STEREO));
    EXPECT_TRUE(SndIsPlaying(stream));

    // Free space is the play position less the write cursor (0 now).
    const struct {
        // A refill needs more than one chunk and 32 bytes free: at 4640 nothing is locked, at 4641
        // one chunk is. In the last case the cursor stands at 4608, so (100000 - 4608 - 32) / 4608
        // gives 20 whole chunks, 92160 bytes.
        uint32_t position, offset, locked;
    } refills[] = {
        {CHUNK_44K_STEREO + 32, 0, 0},
        {CHUNK_44K_STEREO + 33, 0, CHUNK_44K_STEREO},
        {100000, CHUNK_44K_STEREO, (100000 - CHUNK_44K_STEREO - 32) / CHUNK_44K_STEREO * CHUNK_44K_STEREO},
    };
    // The first fill used up one whole buffer of the PCM, so the refills go on from there, while
    // their offsets in the buffer start again at 0.
    size_t written = BUFFER_44K_STEREO;
    for (const auto & r : refills) {
        m_kit.lines.clear();
        m_kit.playPosition = r.position;
        SndDevDecodeRunPass();
        const auto locks = m_kit.Lines("LockSound(");
        // Too little free space must give no lock at all, not a lock of zero bytes.
        ASSERT_EQ(locks.size(), r.locked ? 1u : 0u) << r.position;
        if (!r.locked)
            continue;
        const auto args = Arguments(locks[0]);
        EXPECT_EQ(uint32_t(args[1]), r.offset);
        EXPECT_EQ(uint32_t(args[2]), r.locked);
        EXPECT_TRUE(Data(id, r.offset, r.locked) == pcm.substr(written, r.locked)) << r.position;
        written += r.locked;
    }
    HandleClose(stream);
}

TEST_F(SndCacheFiles, LoopingStreamRestartsAtTheDataStart) {
    Start(SND_DEVICE_AUDIO_KIT);
    const std::string pcm = Reference(Bytes("cut40001.mp3"));
    HSound stream = SndPlay(Path("cut40001.mp3").c_str(), SND_FLAG_LOOP);
    SndDevDecodeRunPass();
    Frame();
    const uint32_t id = MadeSound();
    // Every pass finds all but one byte free: the whole data and more goes through the buffer.
    std::string expected = pcm + pcm + pcm;
    size_t written = BUFFER_44K_STEREO;
    uint32_t cursor = 0;
    while (written < pcm.size() + 2 * size_t(BUFFER_44K_STEREO)) {
        m_kit.lines.clear();
        // The play position is set one byte behind the write cursor, going round the end of the
        // buffer; with the cursor at 0 it is 700415.
        m_kit.playPosition = (cursor + BUFFER_44K_STEREO - 1) % BUFFER_44K_STEREO;
        SndDevDecodeRunPass();
        const auto locks = m_kit.Lines("LockSound(");
        ASSERT_EQ(locks.size(), 1u);
        const auto args = Arguments(locks[0]);
        ASSERT_EQ(uint32_t(args[1]), cursor);
        const uint32_t locked = uint32_t(args[2]);
        // Data gives nothing for a range that passes the end of the buffer, so this also requires
        // a lock to stop there. The next pass then goes on at offset 0.
        ASSERT_TRUE(Data(id, cursor, locked) == expected.substr(written, locked)) << written;
        written += locked;
        cursor = (cursor + locked) % BUFFER_44K_STEREO;
    }
    EXPECT_TRUE(m_kit.Lines("StopLooping(").empty());
    HandleClose(stream);
}

TEST_F(SndCacheFiles, StopFadesTheVoiceOnTheDecodeThread) {
    Start(SND_DEVICE_AUDIO_KIT);
    HSound sound = SndPlay(Path("tone1s_stereo.mp3").c_str(), 0);
    Frame();
    const auto plays = m_kit.Lines("PlaySound(");
    ASSERT_EQ(plays.size(), 1u);
    const auto played = Arguments(plays[0]);
    const uint32_t voice = uint32_t(played[0]);
    // The attenuation the voice started at. The fade is added to it, so the levels below are
    // relative to it.
    const long base = played[2];
    SndStop(sound, 1000);
    // The sound counts as stopped at once, though its voice is heard until the fade is over.
    EXPECT_FALSE(SndIsPlaying(sound));
    // The fade is linear in amplitude and written in hundredths of a decibel: half way, 2000 *
    // log10(0.5) = -602; with 5 percent left, -2602; at the end -10000. The pass asks to run again
    // in 50 ms until the fade is done, then waits without limit.
    const struct {
        uint32_t advance;
        long     level;
        uint32_t delay;
    } steps[] = {{500, -602, 50}, {450, -2602, 50}, {50, -10000, OS_WAIT_INFINITE}};
    for (const auto & s : steps) {
        m_kit.lines.clear();
        m_clock.Advance(s.advance);
        EXPECT_EQ(SndDevDecodeRunPass(), s.delay);
        const auto volumes = m_kit.Lines("SetVolume(");
        ASSERT_EQ(volumes.size(), 1u);
        EXPECT_EQ(Arguments(volumes[0])[0], long(voice));
        EXPECT_EQ(Arguments(volumes[0])[1], s.level + base) << s.advance;
    }
    // The finished fade task stays in the list until an update collects it.
    m_clock.Advance(200);
    SndUpdate();
    EXPECT_EQ(SndDevDecodeTaskCount(), 0u);
    HandleClose(sound);
}

class SndMusicFiles : public SndCacheFiles {
protected:
    HMusic Open(const std::wstring & name, uint32_t flags = SND_FLAG_MUSIC_FILE) {
        SndPlayParams params;
        // The file flag is set by default, which keeps the music on its file even where an add-on
        // is ready; tests of the add-on pass 0 for it.
        params.flags = SND_CATEGORY_MUSIC | flags;
        return SndMusicOpen(name.c_str(), params);
    }
    // Frames of 20 ms, each after a decode pass.
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            // This pass comes on top of those in Frame, which stop at the first result other than
            // 1, so a stream gets at least two passes in a frame.
            SndDevDecodeRunPass();
            Frame();
        }
    }
    // The voice and attenuation of the one music that started playing since the lines were cleared.
    std::vector<long> Played() const {
        const auto plays = m_kit.Lines("PlaySound(");
        EXPECT_EQ(plays.size(), 1u);
        // Without a play the check above has failed already; the three zeros only keep the
        // callers' indexing valid.
        return plays.empty() ? std::vector<long>{0, 0, 0} : Arguments(plays[0]);
    }
    std::vector<long> LastVolume(uint32_t voice) const {
        std::vector<long> last;
        // Later lines replace earlier ones, so the result is the level the voice was left at. It
        // is empty when the voice's volume was never set since the lines were cleared.
        for (const auto & line : m_kit.Lines("SetVolume("))
            if (Arguments(line)[0] == long(voice))
                last = Arguments(line);
        return last;
    }
    size_t LoggedCount(const std::string & prefix) const {
        const auto lines = LogLines();
        // The find gives 0 only where the line starts with the prefix, so the negation picks those
        // lines.
        return size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string & line) { return !line.find(prefix); }));
    }
    bool Logged(const std::string & prefix) const { return LoggedCount(prefix) != 0; }
};

TEST_F(SndMusicFiles, ThreeOpensInAFrameFadeTheCurrentAndOnlyTheLastPlays) {
    Start(SND_DEVICE_AUDIO_KIT);
    HMusic first = Open(Path("tone1s_stereo.mp3"));
    Frames(4);
    ASSERT_EQ(SndDevMusicState(), 2);
    const auto played = Played();
    const uint32_t voice = uint32_t(played[0]);
    // Music plays with both bits set, among them the 0x40000000 that a streamed buffer is created
    // with.
    EXPECT_EQ(uint32_t(played[1]) & 0x40040000u, 0x40040000u);
    m_kit.lines.clear();
    // This music is replaced before any pass runs, so its file must never be opened; the log check
    // at the end would show a failed open.
    HMusic second = Open(Path("never.mp3"));
    HMusic third = Open(Path("tone1s_mono.mp3"));
    m_clock.Advance(500);
    SndDevDecodeRunPass();
    // -602 is half amplitude, so 500 ms is half of the fade and the whole takes a second. The 40
    // frames that follow add 800 ms and end it.
    EXPECT_EQ(LastVolume(voice), (std::vector<long>{long(voice), -602 + played[2]}));
    Frames(40);
    EXPECT_EQ(LastVolume(voice), (std::vector<long>{long(voice), -10000 + played[2]}));
    EXPECT_FALSE(SndMusicIsPlaying(first));
    EXPECT_FALSE(SndMusicIsPlaying(second));
    EXPECT_TRUE(SndMusicIsPlaying(third));
    EXPECT_EQ(SndDevMusicAlive(), 1u);
    EXPECT_EQ(SndDevMusicState(), 2);
    // Only the third made its stream: 22,050 Hz mono.
    const auto made = m_kit.Lines("CreateSound(");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_NE(made[0].find("22050 Hz 1 ch"), std::string::npos);
    EXPECT_FALSE(Logged("2 Music '"));
    for (HMusic music : {first, second, third})
        HandleClose(music);
}

TEST_F(SndMusicFiles, FadeOutAllFadesAtMostThreeAndAHalfSeconds) {
    Start(SND_DEVICE_AUDIO_KIT);
    HMusic music = Open(Path("tone1s_stereo.mp3"));
    Frames(4);
    const auto played = Played();
    SndMusicFadeOutAll(10000);
    // 1750 ms is half of 3500, hence -602. Had the 10,000 ms been taken as asked, the level would
    // be only about -167 here.
    m_clock.Advance(1750);
    SndDevDecodeRunPass();
    EXPECT_EQ(LastVolume(uint32_t(played[0])), (std::vector<long>{played[0], -602 + played[2]}));
    HandleClose(music);
}

TEST_F(SndMusicFiles, MusicThatAsksToPlayOnIsFollowedWhenItEnds) {
    Start(SND_DEVICE_AUDIO_KIT);
    m_kit.playMs = 600;
    // The extra flag on the first music makes the second wait for its end; without it the first
    // would be faded out as in the tests above.
    HMusic first = Open(Path("tone1s_stereo.mp3"), SND_FLAG_MUSIC_FILE | SND_FLAG_MUSIC);
    Frames(4);
    const auto played = Played();
    m_kit.lines.clear();
    HMusic second = Open(Path("tone1s_mono.mp3"));
    // 24 frames make 480 ms of the 600 the music lasts, so the second must still wait and the
    // first's volume must not be touched. The 30 frames below take the clock past the end.
    Frames(20);
    EXPECT_TRUE(m_kit.Lines("PlaySound(").empty());
    EXPECT_TRUE(LastVolume(uint32_t(played[0])).empty());
    EXPECT_TRUE(SndMusicIsPlaying(first));
    Frames(30);
    EXPECT_FALSE(SndMusicIsPlaying(first));
    EXPECT_EQ(m_kit.Lines("PlaySound(").size(), 1u);
    HandleClose(first);
    HandleClose(second);
}

TEST_F(SndMusicFiles, AScriptsSecondMusicClosesItsFirst) {
    using namespace SndTestScript;
    Start(SND_DEVICE_AUDIO_KIT);
    // music 0; wait 200; music 1; wait 5000.
    CScriptEntry script(Path("music.snd").c_str(),
                        Program({PUSH, 0, PUSH, 0, PUSH, 0, PUSH, 0, 26, PUSH, 200, 11, PUSH, 0, PUSH, 0, PUSH, 0,
                                 PUSH, 1, 26, PUSH, 5000, 11}),
                        Units({"tone1s_stereo.mp3", "tone1s_mono.mp3"}));
    HSound sound = SndPlay(Path("music.snd").c_str(), 0);
    // 120 ms, before the script's wait of 200 is over, so only the first music has started and
    // Played finds one line.
    Frames(6);
    const auto played = Played();
    // Another 1400 ms leave time for the rest of the wait and the one-second fade of the first
    // music.
    Frames(70);
    const auto made = m_kit.Lines("CreateSound(");
    ASSERT_EQ(made.size(), 2u);
    EXPECT_NE(made[0].find("44100 Hz 2 ch"), std::string::npos);
    EXPECT_NE(made[1].find("22050 Hz 1 ch"), std::string::npos);
    EXPECT_EQ(LastVolume(uint32_t(played[0])), (std::vector<long>{played[0], -10000 + played[2]}));
    EXPECT_EQ(SndDevMusicAlive(), 1u);
    EXPECT_EQ(SndDevMusicState(), 2);
    HandleClose(sound);
}

TEST_F(SndMusicFiles, MissingOrUndecodableFilesEndTheirMusic) {
    Start(SND_DEVICE_AUDIO_KIT);
    const std::wstring path = m_folder.Path(L"absent.mp3");
    wchar_t encoded[FILE_NAME_CHARS];
    FileIdToName(0x12345, encoded);
    // These bytes open as a file but hold nothing to decode, so the failure comes later than with
    // the two missing files. No log line is checked for it.
    m_folder.Put(L"junk.mp3", std::string(5000, 'j'));
    const std::string text(path.begin(), path.end());
    const struct {
        std::wstring name;
        std::string  logged;
    } cases[] = {{path, "2 Music '" + text + "' failed to open ("},
                 {encoded, "2 Music '0x012345' failed to open ("},
                 {m_folder.Path(L"junk.mp3"), ""}};
    for (const auto & c : cases) {
        HMusic music = Open(c.name);
        Frames(6);
        EXPECT_FALSE(SndMusicIsPlaying(music));
        // The music must be gone while its handle is still open, so the end does not depend on the
        // caller closing it.
        EXPECT_EQ(SndDevMusicAlive(), 0u);
        if (!c.logged.empty()) {
            EXPECT_TRUE(Logged(c.logged)) << c.logged;
        }
        HandleClose(music);
    }
    EXPECT_TRUE(m_kit.Lines("PlaySound(").empty());
}

// The test add-on found through the machine's registry value, which each test sets and removes.
class SndMusicAddOnFiles : public SndMusicFiles {
protected:
    static constexpr wchar_t PRODUCT_KEY[] = L"Software\\Tallomer\\Orvalis";
    static constexpr wchar_t KEY[] = L"Software\\Tallomer\\Orvalis\\MusicAddOn";
    // Four seconds of stereo 16-bit frames, four bytes each: 705600 bytes at 44,100 Hz. Unlike a
    // file's stream buffer it is not made of whole MP3 chunks.
    static constexpr uint32_t BUFFER = MUSIC_STUB_RATE * 4 * 4;

    void SetUp() override {
        const char * folder = TestCaseFilePath("OV_MUSIC_ADDON");
        if (!folder)
            GTEST_SKIP() << "runs as Engine_Sound_music_addon";
        m_addOn = std::wstring(folder, folder + std::strlen(folder));
        // The base set-up comes last because it may skip the test itself, when the sound files are
        // not given.
        SndMusicFiles::SetUp();
    }
    void TearDown() override {
        SndMusicFiles::TearDown();
        // The key goes too: a sub-key left under the product's key would keep the installation
        // tests (same prefix) from removing that key.
        if (OsRegKey product = OsRegOpenKey(OsRegLocalMachine(), PRODUCT_KEY, OS_REG_ALL)) {
            OsRegDeleteKey(product, L"MusicAddOn");
            OsRegCloseKey(product);
        }
        uint32_t error = 0;
        // Freed only after the base tear-down, so the test's hold on the module lasts as long as
        // the sound system may use it.
        if (m_stub)
            OsLibraryFree(m_stub, &error);
    }

    void SetFolder(const wchar_t folder[]) {
        OsRegKey key = OsRegCreateKey(OsRegLocalMachine(), KEY, OS_REG_ALL);
        // A null folder removes the value but leaves the key, so a missing value is tested with
        // its key in place.
        if (folder)
            OsRegSetString(key, L"MusicPath", folder);
        else
            OsRegDeleteValue(key, L"MusicPath");
        OsRegCloseKey(key);
    }
    // Installs the add-on in the given mode; the engine's load then finds the module as it is.
    void Install(uint32_t mode) {
        SetFolder(m_addOn.c_str());
        // Loaded once and kept until the tear-down, so the module stays in memory between cases
        // and keeps the mode set below when the engine loads it again.
        if (!m_stub)
            m_stub = OsLibraryLoadInstalled((m_addOn + L"\\OvMusic.dll").c_str());
        // A failed assertion returns from this helper only; the calling test goes on.
        ASSERT_NE(m_stub, nullptr);
        reinterpret_cast<MusicStubSetModeProc>(OsLibraryFind(m_stub, "OvMusicStubSetMode"))(mode);
    }
    std::vector<uint32_t> Starts() const {
        std::vector<uint32_t> words(6 * 8);
        // Room for eight starts of six words each. The count may be larger than that, so the
        // result is cut to the records that fit.
        const uint32_t count = reinterpret_cast<MusicStubStartsProc>(OsLibraryFind(m_stub, "OvMusicStubStarts"))(
            words.data(), 8);
        words.resize(6 * std::min(count, 8u));
        return words;
    }
    // The stub's sine from its first frame, as stereo 16-bit bytes.
    static std::string Sine(size_t bytes) {
        std::string out;
        for (uint64_t frame = 0; out.size() < bytes; ++frame) {
            // Both channels get the same sample, low byte first. The last frame may pass the
            // length asked for, which the resize cuts.
            const auto sample = uint16_t(MusicStubSample(frame));
            for (int channel = 0; channel < 2; ++channel) {
                out += char(sample & 0xFF);
                out += char(sample >> 8);
            }
        }
        out.resize(bytes);
        return out;
    }
    // The attenuation a file music of the music category plays at.
    long FileAttenuation() {
        // Measured by playing a file instead of assuming a number, so the tests compare only what
        // the add-on's volume adds. The lines must hold no play when this starts, and it leaves
        // them clear with its own music closed.
        HMusic music = Open(Path("tone1s_mono.mp3"));
        Frames(4);
        const long attenuation = Played()[2];
        HandleClose(music);
        Frames(20);
        m_kit.lines.clear();
        return attenuation;
    }

    std::wstring m_addOn;
    OsModule     m_stub = nullptr;
};

TEST_F(SndMusicAddOnFiles, StatusFollowsTheRegistryValueAndTheLibrary) {
    const std::wstring empty = m_folder.Path(L"");
    // No value gives none, a folder without the library gives found and the folder with it gives
    // ready. Each case sets the value first and then has a start and a shutdown of its own.
    const struct {
        const wchar_t * folder;
        uint32_t        status;
    } cases[] = {{nullptr, SND_MUSIC_ADDON_NONE}, {empty.c_str(), SND_MUSIC_ADDON_FOUND},
                 {m_addOn.c_str(), SND_MUSIC_ADDON_READY}};
    for (const auto & c : cases) {
        SetFolder(c.folder);
        Start(SND_DEVICE_AUDIO_KIT);
        EXPECT_EQ(SndGetMusicAddOnStatus(), c.status);
        SndShutdown();
    }
}

TEST_F(SndMusicAddOnFiles, MusicStreamsTheAddOnsSineAtItsVolumeWithTheMusicVariables) {
    Install(MUSIC_STUB_NORMAL);
    Start(SND_DEVICE_AUDIO_KIT);
    ASSERT_EQ(SndGetMusicAddOnStatus(), SND_MUSIC_ADDON_READY);
    const long fileAttenuation = FileAttenuation();
    // Set before the open, since a music passes on the values current when it starts; they come
    // back as the second and third word of its record in Starts.
    SndSetMusicState(7, 1);
    SndSetMusicMode(3);
    HMusic music = Open(Path("tone1s_mono.mp3"), 0);
    Frames(4);
    EXPECT_EQ(SndGetMusicAddOnStatus(), SND_MUSIC_ADDON_STREAMING);
    uint32_t bytes = 0;
    const uint32_t id = MadeSound(&bytes);
    EXPECT_NE(m_kit.Lines("CreateSound(")[0].find("44100 Hz 2 ch"), std::string::npos);
    EXPECT_EQ(bytes, BUFFER);
    EXPECT_TRUE(Data(id, 0, BUFFER) == Sine(BUFFER));
    EXPECT_EQ(Played()[2], fileAttenuation + MUSIC_STUB_VOLUME);
    // The next music takes the variables as they are then.
    SndVarSet(SND_VAR_MUSIC_STATE, 9);
    SndVarSet(SND_VAR_MUSIC_MODE, 5);
    HMusic next = Open(Path("tone1s_mono.mp3"), 0);
    // 1.2 seconds, enough for the first music to fade out and the second to take over.
    Frames(60);
    // Two records of six words: the first start saw state 7 and mode 3, the second the 9 and 5 set
    // through the variables.
    EXPECT_EQ(Starts(), (std::vector<uint32_t>{1, 7, 3, 0, 0, 0, 1, 9, 5, 0, 0, 0}));
    EXPECT_TRUE(SndMusicIsPlaying(next));
    EXPECT_EQ(m_kit.Lines("CreateSound(").size(), 2u);
    // The file flag keeps a music away from the add-on.
    HandleClose(next);
    HMusic file = Open(Path("tone1s_mono.mp3"));
    Frames(60);
    EXPECT_EQ(SndGetMusicAddOnStatus(), SND_MUSIC_ADDON_READY);
    // Still two records, so the file music did not start the add-on; the status has also gone back
    // from streaming to ready.
    EXPECT_EQ(Starts().size(), 12u);
    EXPECT_NE(m_kit.Lines("CreateSound(").back().find("22050 Hz 1 ch"), std::string::npos);
    HandleClose(music);
    HandleClose(file);
}

TEST_F(SndMusicAddOnFiles, MisbehavingAddOnsEndInFilePlaybackOrACleanEnd) {
    // What each mode must end in: the file itself, the stub's sine, a buffer of zeros, or no sound
    // made at all.
    enum Outcome { FILE_MUSIC, SINE, SILENCE, NO_MUSIC };
    const struct {
        uint32_t mode;
        Outcome  outcome;
        bool     logged;
    } cases[] = {{MUSIC_STUB_NO_INIT, FILE_MUSIC, false},   {MUSIC_STUB_NO_START, FILE_MUSIC, false},
                 {MUSIC_STUB_SHORT_READS, SINE, false},    {MUSIC_STUB_EMPTY_READS, SILENCE, false},
                 {MUSIC_STUB_BAD_FORMAT, NO_MUSIC, true},  {MUSIC_STUB_NO_FORMAT, NO_MUSIC, false},
                 {MUSIC_STUB_NO_RATE, NO_MUSIC, true},     {MUSIC_STUB_HOSTILE, SINE, false}};
    for (const auto & c : cases) {
        m_kit.lines.clear();
        // The log runs on over the cases, so each compares with the count from before its own
        // start.
        const size_t logged = LoggedCount("2 Music add-on");
        Install(c.mode);
        Start(SND_DEVICE_AUDIO_KIT);
        const long fileAttenuation = FileAttenuation();
        HMusic music = Open(Path("tone1s_mono.mp3"), 0);
        Frames(4);
        const auto made = m_kit.Lines("CreateSound(");
        if (c.outcome == NO_MUSIC) {
            EXPECT_TRUE(made.empty()) << c.mode;
            EXPECT_FALSE(SndMusicIsPlaying(music)) << c.mode;
        } else {
            ASSERT_EQ(made.size(), 1u) << c.mode;
            // The file is 22,050 Hz mono and the stub's stream is not, so the format tells which
            // of the two is playing.
            const bool file = made[0].find("22050 Hz 1 ch") != std::string::npos;
            EXPECT_EQ(file, c.outcome == FILE_MUSIC) << c.mode;
            const uint32_t id = Result(made[0]);
            if (c.outcome == SINE) {
                // With short reads too the buffer must be full and without gaps, as if the add-on
                // had given it all at once.
                EXPECT_TRUE(Data(id, 0, BUFFER) == Sine(BUFFER)) << c.mode;
                // Louder than 0 mB is cut to 0.
                const long volume = c.mode == MUSIC_STUB_HOSTILE ? 0 : MUSIC_STUB_VOLUME;
                EXPECT_EQ(Played()[2], fileAttenuation + volume) << c.mode;
            }
            if (c.outcome == SILENCE) {
                EXPECT_TRUE(Data(id, 0, BUFFER) == std::string(BUFFER, '\0')) << c.mode;
            }
        }
        EXPECT_EQ(LoggedCount("2 Music add-on") - logged, c.logged ? 1u : 0u) << c.mode;
        HandleClose(music);
        Frames(20);
        SndShutdown();
    }
}

TEST_F(SndCacheFiles, OnlyHandleLessOrCallbackTasksAreCollected) {
    Start(SND_DEVICE_AUDIO_KIT);
    const std::string file = Bytes("tone1s_mono.mp3");
    auto data = std::shared_ptr<const uint8_t>(new uint8_t[file.size()], std::default_delete<uint8_t[]>());
    std::memcpy(const_cast<uint8_t *>(data.get()), file.data(), file.size());
    HDecodeTask task = SndDecodeStartFile(data, uint32_t(file.size()), 0, L"test");
    EXPECT_EQ(SndDecodeRunningCount(), 1u);
    EXPECT_EQ(SndGetStatistic(4), 1u);
    // Ends with the first pass that doesn't ask to run again, which means the task is done though
    // not yet collected.
    while (SndDevDecodeRunPass() == 1) {
    }
    m_clock.Advance(200);
    SndDecodeUpdate();
    // A finished task with an open handle and no callback waits for its caller to ask for the
    // result, so updates must leave it.
    EXPECT_EQ(SndDevDecodeTaskCount(), 1u);
    static int s_calls;
    // The static keeps its value when the test repeats in one process, so it is reset here.
    s_calls = 0;
    // With a callback the task reports its end by itself, so the next update calls it once and
    // collects the task although the handle is still open.
    SndDecodeSetCallback(task, [](void * argument) { ++*static_cast<int *>(argument); }, &s_calls);
    m_clock.Advance(200);
    SndDecodeUpdate();
    EXPECT_EQ(SndDevDecodeTaskCount(), 0u);
    EXPECT_EQ(s_calls, 1);
    EXPECT_EQ(SndDecodeRunningCount(), 0u);
    // The handle outlives its task: polling it ends without a sound.
    SndSound * sound = nullptr;
    uint32_t bytes = 0;
    SndWaveFormat format{};
    EXPECT_TRUE(SndDecodeFinish(&task, &sound, &bytes, &format));
    EXPECT_EQ(task, nullptr);
    EXPECT_EQ(sound, nullptr);
}

TEST_F(SndCacheFiles, RefusedVoiceKeepsTheDataForTheNextStart) {
    Start(SND_DEVICE_AUDIO_KIT);
    m_kit.refuseVoices = true;
    HSound refused = SndPlay(Path("tone1s_mono.mp3").c_str(), 0);
    Frame();
    EXPECT_FALSE(SndIsPlaying(refused));
    // The voice was refused but the decoded data stays in the cache, so the second play starts at
    // once, with no frame, no new sound and the same byte count.
    const uint32_t bytes = SndDevCacheCounts().bytes;
    EXPECT_GT(bytes, 0u);
    m_kit.refuseVoices = false;
    m_kit.lines.clear();
    HSound played = SndPlay(Path("tone1s_mono.mp3").c_str(), 0);
    EXPECT_TRUE(SndIsPlaying(played));
    EXPECT_TRUE(m_kit.Lines("CreateSound(").empty());
    EXPECT_EQ(m_kit.Lines("PlaySound(").size(), 1u);
    EXPECT_EQ(SndDevCacheCounts().bytes, bytes);
    HandleClose(refused);
    HandleClose(played);
}

// A start that takes the lowest place in a full voice queue may take a sound of its own entry
// still waiting to start: the entry's start goes on past it.
TEST_F(SndCacheFiles, AStartThatTakesAWaitingSoundOfItsEntryStartsTheRest) {
    Start(SND_DEVICE_AUDIO_KIT);
    HSound loop = SndPlay(Path("tone1s_mono.mp3").c_str(), SND_FLAG_LOOP);
    HSound lowest = SndPlay(Path("tone1s_mono.mp3").c_str(), 0);
    HSound last = SndPlay(Path("tone1s_mono.mp3").c_str(), SND_FLAG_PRIORITY);
    std::vector<HSound> waiting;
    // With the three sounds above these 253 fill the queue to 256, so a start has to take another
    // sound's place. The one without loop or priority is the one that goes.
    for (int i = 0; i < 253; ++i)
        waiting.push_back(SndPlay(Path("tone1s_stereo.mp3").c_str(), SND_FLAG_PRIORITY));
    ASSERT_EQ(SndGetStatistic(0), 256u);
    Frame();
    EXPECT_TRUE(SndIsPlaying(loop));
    EXPECT_FALSE(SndIsPlaying(lowest));
    // The start must go on past the sound it took and still reach the last one of the entry.
    EXPECT_TRUE(SndIsPlaying(last));
    for (HSound sound : waiting)
        HandleClose(sound);
    HandleClose(loop);
    HandleClose(lowest);
    HandleClose(last);
}

// Data long enough to stream that gives no stream ends its sounds, with or without handles.
TEST_F(SndCache, AStreamThatGivesNoSoundEndsItsSounds) {
    Start(SND_DEVICE_AUDIO_KIT);
    SndDevCacheSetCompleteCheck([](HandleRec *) { return true; });
    // One byte more than the minimum makes the cache choose a stream. An MP3 frame begins with
    // eleven set bits, which a run of 0x55 never holds, so no frame is found.
    m_folder.Put(L"noise.mp3", std::string(SND_STREAM_MIN_BYTES + 1, '\x55'));
    const std::wstring path = m_folder.Path(L"noise.mp3");
    HSound sound = SndPlay(path.c_str(), 0);
    SndPlay(path.c_str(), SND_FLAG_NO_HANDLE);
    for (int i = 0; i < 4; ++i) {
        SndDevDecodeRunPass();
        Frame();
    }
    EXPECT_FALSE(SndIsPlaying(sound));
    // Checked while the first handle is still open: the sounds themselves must be gone, the one
    // without a handle too.
    EXPECT_EQ(SndDevSoundCounts().all, 0u);
    EXPECT_EQ(SndDevCacheCounts().pending, 0u);
    EXPECT_TRUE(m_kit.Lines("CreateSound(").empty());
    HandleClose(sound);
}

TEST_F(SndCacheFiles, ALoopingStreamAtAPlaceStartsItsBuffer) {
    Start(SND_DEVICE_AUDIO_KIT);
    HSound sound = SndPlayAt(Path("long22k_mono.mp3").c_str(), SND_FLAG_LOOP, Vec3{1, 0, 0}, 1.0f);
    for (int i = 0; i < 3; ++i) {
        SndDevDecodeRunPass();
        Frame();
    }
    ASSERT_EQ(m_kit.Lines("CreateSound(").size(), 1u);
    EXPECT_EQ(m_kit.Lines("PlaySound(").size(), 1u);
    EXPECT_TRUE(SndIsPlaying(sound));
    HandleClose(sound);
}

TEST_F(SndCacheFiles, QuietAmbientLoopIsNeverDecoded) {
    Start(SND_DEVICE_AUDIO_KIT);
    SndSetCategoryVolume(4, 0.005f);
    // The 4 in the flags puts the sound in the category turned down above. Too quiet to be heard,
    // it must start no decode task at all.
    HSound sound = SndPlay(Path("tone1s_mono.mp3").c_str(), SND_FLAG_LOOP | 4);
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_TRUE(m_kit.Lines("CreateSound(").empty());
    EXPECT_FALSE(SndIsPlaying(sound));
    EXPECT_EQ(SndDecodeRunningCount(), 0u);
    HandleClose(sound);
}

// Kept outside the test so that the completion check, a lambda without captures, can count it
// down.
int s_incompleteFrames;

TEST_F(SndCacheFiles, LateFileStartsItsSoundWhenItArrives) {
    Start(SND_DEVICE_AUDIO_KIT);
    s_incompleteFrames = 3;
    // The check fails on its first three calls, with 3, 2 and 1, and passes from the fourth on,
    // when the count is 0 or less.
    SndDevCacheSetCompleteCheck([](HandleRec *) { return s_incompleteFrames-- <= 0; });
    HSound sound = SndPlay(Path("tone1s_mono.mp3").c_str(), 0);
    for (int i = 0; i < 3; ++i) {
        Frame();
        EXPECT_TRUE(m_kit.Lines("CreateSound(").empty()) << i;
    }
    EXPECT_EQ(SndDevCacheCounts().pending, 1u);
    // Frame runs its decode passes before the update, so a file found complete in an update is
    // decoded in the next frame; two frames leave room for both.
    Frame();
    Frame();
    EXPECT_EQ(m_kit.Lines("PlaySound(").size(), 1u);
    EXPECT_TRUE(SndIsPlaying(sound));
    EXPECT_EQ(SndDevCacheCounts().pending, 0u);
    HandleClose(sound);
}

TEST_F(SndCacheFiles, IdleEntriesStayUntilTheBudgetIsReached) {
    // Set before Start, since the budget must show right after it: 256 MB lies below the step at
    // 272 and gives 16 MiB.
    SndDevCacheSetPhysicalMb(256);
    Start(SND_DEVICE_AUDIO_KIT);
    EXPECT_EQ(SndDevCacheCounts().budget, 16 * MIB);
    const std::string data = Bytes("noise20s.mp3");
    const size_t each = Reference(data).size();
    // Rounded up: the number of files whose data reaches the budget. With 3 MiB each it would be
    // 6, with 4 MiB exactly 4.
    const uint32_t files = uint32_t((16 * MIB + each - 1) / each);
    ASSERT_GT(files, 2u);
    for (uint32_t i = 1; i <= files; ++i) {
        const std::wstring name = L"noise" + std::to_wstring(i) + L".mp3";
        m_folder.Put(name, data);
        HSound sound = SndPlay(m_folder.Path(name).c_str(), 0);
        Frame();
        // Stopped and with its handle closed, the sound is gone by the next frame and its entry
        // idle, which is what lets the cache drop it.
        SndStop(sound, 0);
        HandleClose(sound);
        Frame();
        const SndCacheCounts counts = SndDevCacheCounts();
        // Entries add up until the last file reaches the budget; then one goes, so the count stays
        // at files - 1.
        EXPECT_EQ(counts.entries, std::min(i, files - 1)) << i;
        EXPECT_EQ(counts.idle, counts.entries);
        EXPECT_EQ(counts.bytes, counts.entries * each);
    }
    // The first, oldest entry went: its file decodes again.
    m_kit.lines.clear();
    HSound again = SndPlay(m_folder.Path(L"noise1.mp3").c_str(), 0);
    Frame();
    EXPECT_EQ(m_kit.Lines("CreateSound(").size(), 1u);
    HandleClose(again);
}

TEST_F(SndCacheFiles, FirstSoundPlaysForItsLengthOnTheMuteDevice) {
    // This test uses the real decode thread, so it waits for it below in real time while m_clock
    // stands still and the sound doesn't age.
    SndDevDecodeSetManual(false);
    Start(SND_DEVICE_MUTE);
    Mp3PcmFormat format{};
    const std::string pcm = Reference(Bytes("tone1s_mono.mp3"), &format);
    // 47,232 bytes at 44,100 a second are 1071 ms. The checks below look 20 ms before that and 20
    // ms after it.
    const uint32_t ms = uint32_t(pcm.size() * 1000 / format.avgBytesPerSec);
    HSound sound = SndPlay(Path("tone1s_mono.mp3").c_str(), 0);
    for (int i = 0; i < 5000 && SndDevCacheCounts().pending; ++i) {
        OsSleep(1);
        SndUpdate();
    }
    ASSERT_EQ(SndDevCacheCounts().pending, 0u);
    ASSERT_EQ(SndDevCacheCounts().bytes, pcm.size());
    m_clock.Advance(ms - 20);
    SndUpdate();
    EXPECT_TRUE(SndIsPlaying(sound));
    m_clock.Advance(40);
    SndUpdate();
    SndUpdate();
    EXPECT_FALSE(SndIsPlaying(sound));
    // The entry stays after its sound has ended, idle and ready for another play.
    EXPECT_EQ(SndDevCacheCounts().idle, 1u);
    HandleClose(sound);
}

// The content generator's sounds, played by name: each decodes to as many bytes as mpg123 gives.
class SndContentSounds : public SndCache {
protected:
    void SetUp() override {
        const char * path = TestCaseFilePath("OV_SND_CASES");
        if (!path)
            GTEST_SKIP() << "run by tools/content/sounds.py --run";
        SndCache::SetUp();
        SndDevCacheSetCompleteCheck([](HandleRec *) { return true; });
        // Each case holds the name to play in its second field and the expected byte count, as
        // text, in its third.
        m_cases = TestReadCases(path, {"sound"});
    }
    std::vector<TestCase> m_cases;
};

TEST_F(SndContentSounds, PlayByNameForMpg123sLength) {
    ASSERT_FALSE(m_cases.empty());
    Start(SND_DEVICE_AUDIO_KIT);
    for (const TestCase & c : m_cases) {
        m_kit.lines.clear();
        HSound sound = SndPlay(std::wstring(c[1].begin(), c[1].end()).c_str(), 0);
        Frame();
        const auto made = m_kit.Lines("CreateSound(");
        ASSERT_EQ(made.size(), 1u) << c[1];
        // Cuts out the last argument, the size, between the last comma and the closing
        // parenthesis, and compares it as text, so the case must write the number the same way.
        EXPECT_EQ(made[0].substr(made[0].rfind(", ") + 2, made[0].find(')') - made[0].rfind(", ") - 2), c[2]) << c[1];
        EXPECT_EQ(m_kit.Lines("PlaySound(").size(), 1u) << c[1];
        HandleClose(sound);
    }
}

// A task that queues another the first time it runs.
class CChainTask final : public ISndDecode::CTask {
public:
    explicit CChainTask(std::vector<int> * runs, int id) : m_runs(runs), m_id(id) {}
    bool Run() override {
        m_runs->push_back(m_id);
        // Only the first task queues another, from inside its own run, so the queue has to accept
        // a task while a pass goes through it. The new task belongs to the decode side; the test
        // never deletes it.
        if (m_id == 1)
            SndDecodeQueueTask(new CChainTask(m_runs, 2));
        // False means finished, so the 50 ms from GetDelay must not count and the pass in the test
        // returns the infinite wait.
        return false;
    }
    uint32_t GetDelay() const override { return 50; }

private:
    // Points to a local of the test, so the tasks must not run after the test returns.
    std::vector<int> * m_runs;
    int                m_id;
};

TEST_F(SndCache, TaskQueuedByARunningTaskRunsInTheSamePass) {
    Start(SND_DEVICE_AUDIO_KIT);
    std::vector<int> runs;
    SndDecodeQueueTask(new CChainTask(&runs, 1));
    EXPECT_EQ(SndDevDecodeRunPass(), OS_WAIT_INFINITE);
    EXPECT_EQ(runs, (std::vector<int>{1, 2}));
    m_clock.Advance(200);
    SndUpdate();
    EXPECT_EQ(SndDevDecodeTaskCount(), 0u);
}

// Even with a wake left by the manual passes of the tests before.
TEST_F(SndCache, IdleThreadMakesNoPass) {
    SndDevDecodeSetManual(false);
    // A running total over the whole program, so only the difference across the half second of
    // real time counts.
    const uint32_t passes = SndDevDecodePasses();
    Start(SND_DEVICE_MUTE);
    OsSleep(500);
    EXPECT_EQ(SndDevDecodePasses(), passes);
}

} // namespace
