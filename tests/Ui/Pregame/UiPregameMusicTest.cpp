// The login music: the screen's sound plays at once, the music once its file is in the archive;
// with the downloader scripted, and against the real downloader and tools/file_server.py, which
// delivers the music late (run by tools/ui_download_check.py).
#include "UiPregameFrameSupport.h"

#include "Base/rtl/File.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/Support/SndRecDevice.h"
#include "Net/Game/Download/Dn.h"
#include "Net/Game/Download/DnArchive.h"
#include "Net/Game/Files/Fc.h"
#include "Os/OsThread.h"
#include "Support/TestFolder.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The downloader's requests recorded, the music put into the archive by the test.
class UiPregameMusicTest : public UiPregameFrameTest {
protected:
    void SetUp() override {
        UiPregameFrameTest::SetUp();
        SndDevSetKindDevice(SND_DEVICE_DSOUND, &m_device);
        SndSetDeviceKind(SND_DEVICE_DSOUND);
        SndInitialize(1);
        s_started.clear();
        s_requests.clear();
        SndDevSetStartHook([](SndDevStart what, const wchar_t name[]) {
            if (what == SND_DEV_START_REQUEST)
                s_started.emplace_back(name, name + wcslen(name));
        });
        DnTestSetHooks(&HOOKS);
    }
    void TearDown() override {
        DnTestSetHooks(nullptr);
        SndDevSetStartHook(nullptr);
        UiPregameFrameTest::TearDown();
        SndShutdown();
        SndSetDeviceKind(SND_DEVICE_DEFAULT);
        SndDevSetKindDevice(SND_DEVICE_DSOUND, nullptr);
    }
    static std::string Name(uint32_t id) {
        wchar_t name[FILE_NAME_CHARS];
        FileIdToName(id, name);
        return {name, name + wcslen(name)};
    }

    static inline std::vector<std::string> s_started;
    static inline std::vector<std::string> s_requests;
    static constexpr DnTestHooks HOOKS{
        [](uint32_t count, const uint32_t ids[], uint32_t flags) {
            for (uint32_t i = 0; i < count; ++i)
                s_requests.push_back(std::to_string(ids[i]) + " " + std::to_string(flags));
        },
        [](DnCallback, uint32_t) {}, [](DnCallback) {}};

    CSndTestClock m_clock;
    CSndRecDevice m_device;
};

TEST_F(UiPregameMusicTest, MusicStartsOnceItsFileArrives) {
    Open(true);
    EXPECT_EQ(s_requests, std::vector<std::string>{"134812 17"});
    EXPECT_EQ(s_started, std::vector<std::string>{Name(UI_PREGAME_SOUND_FILE)});
    Frames(2);
    EXPECT_EQ(s_started.size(), 1u);
    m_archive.Put(UI_PREGAME_MUSIC_FILE, "music");
    Frames(1);
    EXPECT_EQ(s_started, (std::vector<std::string>{Name(UI_PREGAME_SOUND_FILE), Name(UI_PREGAME_MUSIC_FILE)}));
    // Once only.
    Frames(3);
    EXPECT_EQ(s_started.size(), 2u);
}

// The music from the file server, which greets each connection only after 2 s.
class UiPregameMusicLoop : public UiPregameMusicTest {
protected:
    void SetUp() override {
        const char * port = std::getenv("OV_PREGAME_MUSIC_PORT");
        if (!port)
            GTEST_SKIP() << "runs under tools/ui_download_check.py (CTest entry Ui_Pregame_music_download)";
        // The downloader's archive is the default one, opened before any context exists.
        ASSERT_TRUE(DnArchiveTestOpen(m_folder.Path(L"Music.dat").c_str(), uint32_t(std::strtoul(port, nullptr, 10))));
        UiPregameMusicTest::SetUp();
        DnTestSetHooks(nullptr);
        FcStart(DnArchiveGet(), 0);
        m_started = true;
    }
    void TearDown() override {
        if (!m_started)
            return;
        DnCancelAll();
        FcStop();
        UiPregameMusicTest::TearDown();
        DnArchiveTestClose();
    }

    CTestFolder m_folder{"PregameMusic"};
    bool        m_started = false;
};

TEST_F(UiPregameMusicLoop, MusicPlaysOnceTheServerDeliversIt) {
    Open(true);
    EXPECT_EQ(s_started, std::vector<std::string>{Name(UI_PREGAME_SOUND_FILE)});
    wchar_t music[FILE_NAME_CHARS];
    FileIdToName(UI_PREGAME_MUSIC_FILE, music);
    // UI frames of 50 ms in real time; the root's upkeep runs the downloader and the sounds.
    constexpr float FRAME = 0.05f;
    float now = 0, arrived = -1, played = -1;
    for (int frame = 0; frame < 1200 && played < 0; ++frame) {
        DnTick();
        SndUpdate();
        Frames(FRAME, 50);
        now += FRAME;
        if (arrived < 0 && FileArchiveExistsName(nullptr, music))
            arrived = now;
        if (s_started.size() > 1)
            played = now;
        OsSleep(50);
    }
    ASSERT_GE(arrived, 0.0f) << "the music never came";
    ASSERT_GE(played, 0.0f) << "the music came but never played";
    EXPECT_EQ(s_started, (std::vector<std::string>{Name(UI_PREGAME_SOUND_FILE), Name(UI_PREGAME_MUSIC_FILE)}));
    // Timer 2 looks for the file once a second.
    EXPECT_LE(played - arrived, 1.0f + FRAME);
    // The sound engine decodes the music and plays it looping as music (flags 0x43).
    bool looping = false;
    for (int frame = 0; frame < 200 && !looping; ++frame) {
        SndUpdate();
        m_clock.Advance(50);
        for (const std::string & line : m_device.Lines("PlaySound("))
            looping |= (std::stoul(line.substr(line.find(", ") + 2), nullptr, 16) & 0x43) == 0x43;
        OsSleep(20);
    }
    EXPECT_TRUE(looping) << ::testing::PrintToString(m_device.lines);
}

} // namespace
