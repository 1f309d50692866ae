// The downloader's windows on the virtual display: controls painted into the window's bitmap,
// keys and mouse fed as the window would get them, the progress text rule, the disc install.
#include "Net/Game/Download/Dn.h"
#include "Net/Game/Download/DnArchive.h"
#include "Net/Game/Download/DnDlg.h"
#include "Net/Game/Download/DnPicture.h"
#include "Net/Game/Download/DnSplash.h"
#include "App/Inst.h"
#include "Base/rtl/LogAlertAnswer.h"
#include "Exe/ExeFile.h"
#include "Os/OsInputKeys.h"
#include "Os/OsPath.h"
#include "Os/OsThread.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

bool HaveDisplay() {
    return std::getenv("DISPLAY") != nullptr;
}

// A downloader window that keeps a copy of its last paint.
class CTestDialog : public CDnDialog {
public:
    std::vector<uint8_t> bitmap;
    unsigned row = 0;
    void Paint(uint8_t pixels[], unsigned rowPixels) override {
        CDnDialog::Paint(pixels, rowPixels);
        row = rowPixels;
        bitmap.assign(pixels, pixels + size_t(rowPixels) * DN_DIALOG_HEIGHT * 3);
    }
    std::vector<uint8_t> Shot() {
        OsWindowRedraw(this);
        return bitmap;
    }
    uint32_t Rgb(int x, int y) const {
        const uint8_t * p = &bitmap[(size_t(y) * row + size_t(x)) * 3];
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    void Key(uint32_t key) {
        Input({OS_INPUT_KEY_DOWN, 0, 0, key, 0, nullptr});
        Input({OS_INPUT_KEY_UP, 0, 0, key, 0, nullptr});
    }
    void Click(int x, int y) {
        Input({OS_INPUT_MOUSE_DOWN, x, y, 0, 0, nullptr});
        Input({OS_INPUT_MOUSE_UP, x, y, 0, 0, nullptr});
    }
};

TEST(DnText, KilobytesBelowAThousandKilobytesThenMegabytes) {
    struct Case {
        uint32_t phase, bytes, rate;
        const char * text;
    } cases[] = {
        {DN_PHASE_DOWNLOADING, 1023999, 511, "Downloading 999KB (0KB/sec)"},
        {DN_PHASE_DOWNLOADING, 1024000, 512, "Downloading 1.0MB (1KB/sec)"},
        {DN_PHASE_DOWNLOADING, 5 * 1024000 + 3 * 102400 + 5, 2048, "Downloading 5.3MB (2KB/sec)"},
        {DN_PHASE_DECOMPRESSING, 0, 0, "Decompressing"},
        {DN_PHASE_LOADING, 0, 0, "Loading"},
        {DN_PHASE_FAILED, 0, 0, "Download failed!"},
        {DN_PHASE_CONNECTING, 0, 0, "Connecting to Tallomer"},
    };
    for (const Case & c : cases) {
        char text[128];
        DnFormatPhase(c.phase, c.bytes, c.rate, text, sizeof(text));
        EXPECT_STREQ(text, c.text) << c.bytes;
    }
}

TEST(DnPicture, BlockColoursMeanAndTransparency) {
    struct Case {
        uint8_t block[8];
        uint32_t rgb[4];  // indices 0..3; ~0u: transparent
    } cases[] = {
        // First colour not above the second: index 2 the mean, index 3 transparent.
        {{0x00, 0x00, 0xFF, 0xFF, 0xE4, 0xE4, 0xE4, 0xE4}, {0x000000, 0xFFFFFF, 0x7F7F7F, ~0u}},
        // Red above blue: two thirds of the way from either end.
        {{0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4}, {0xFF0000, 0x0000FF, 0xAA0055, 0x5500AA}},
    };
    for (const Case & c : cases) {
        AlertColour texels[16];
        DnDecodeBlock(c.block, texels);
        // 0xE4 = indices 0, 1, 2, 3 from the low bits: texel i of every row has index i.
        for (int i = 0; i < 16; ++i) {
            const AlertColour & t = texels[i];
            const uint32_t want = c.rgb[i % 4];
            if (want == ~0u) {
                EXPECT_EQ(t.alpha, 0) << i;
            } else {
                EXPECT_EQ(t.alpha, 255) << i;
                EXPECT_EQ(uint32_t(t.red) << 16 | uint32_t(t.green) << 8 | t.blue, want) << i;
            }
        }
    }
}

TEST(DnPicture, EveryBuiltInPictureExpandsToItsSize) {
    for (uint32_t p = 0; p < DN_PICTURE_COUNT; ++p) {
        DnPixels pixels;
        ASSERT_TRUE(DnPictureExpand(DnPicture(p), &pixels)) << p;
        EXPECT_EQ(pixels.texels.size(), size_t(DN_PICTURE_DATA[p].width) * DN_PICTURE_DATA[p].height) << p;
    }
}

TEST(DnWindow, PercentageClampedAndFilledToTheRoundedWidth) {
    if (!HaveDisplay())
        GTEST_SKIP() << "needs a display";
    CTestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    const AlertColour frame = DnRgb(70, 70, 70);
    dialog.Add({DnFill({0, 0, 512, 360}, DnRgb(0, 0, 0)), DnPercentBar(2, {28, 254, 484, 278}, frame, frame)});
    dialog.SetValue(2, 150);
    const std::vector<uint8_t> over = dialog.Shot();
    dialog.SetValue(2, 100);
    EXPECT_EQ(dialog.Shot(), over) << "150 % is drawn as 100 %";
    dialog.SetValue(2, 50);
    dialog.Shot();
    // (452 * 50 + 50) / 100 = 226 pixels from x 30: the fill ends before x 256.
    EXPECT_EQ(dialog.Rgb(255, 275), 0x464646u);
    EXPECT_EQ(dialog.Rgb(256, 275), 0u);
    EXPECT_EQ(dialog.Rgb(28, 254), 0x464646u) << "outline";
    dialog.Destroy();
}

// A run limited to a number of frames ends on a splash's error page as on an alert: the page
// shows, logs its text and takes its OK, where it would otherwise wait for a click.
TEST(DnSplash, ErrorPagesTakeTheirOkInARunLimitedToFrames) {
    if (!HaveDisplay())
        GTEST_SKIP() << "needs a display";
    wchar_t folder[OS_PATH_CHARS] = L"C:\\";
    LogAlertSetAnswered(true);
    std::unique_ptr<CDnSplash> splashes[] = {DnCreateSimpleSplash(), DnCreateInstallSplash(folder)};
    for (std::unique_ptr<CDnSplash> & splash : splashes) {
        bool open = true;
        for (int call = 0; call < 5 && open; ++call)
            open = splash->Update(FC_STATE_NO_SERVER, FcStats{});
        EXPECT_FALSE(open) << "still waiting on its error page";
        EXPECT_TRUE(splash->Opened());
        splash.reset();
    }
    LogAlertSetAnswered(false);
}

TEST(DnWindow, KeysAndMouseActivateButtonsAndHoverFocusesLinks) {
    if (!HaveDisplay())
        GTEST_SKIP() << "needs a display";
    CTestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    const AlertColour face = DnRgb(200, 208, 212), black = DnRgb(0, 0, 0);
    dialog.AddPageBase();
    dialog.Add({DnButton(1, {100, 100, 180, 124}, face, black, false, "One"),
                DnButton(2, {200, 100, 280, 124}, face, black, true, "Two"),
                DnLink(3, {100, 200, 400, 224}, black, face, 0, "Link")});
    EXPECT_EQ(dialog.Focused()->Id(), 1u) << "the first tab stop";
    dialog.Key(OS_KEY_ENTER);
    EXPECT_EQ(dialog.TakeCommand(), 1u);
    dialog.Key(OS_KEY_TAB);
    dialog.Key(OS_KEY_ENTER);
    EXPECT_EQ(dialog.TakeCommand(), 2u);
    dialog.Key(OS_KEY_LEFT);
    EXPECT_EQ(dialog.Focused()->Id(), 1u) << "Left moves back";
    dialog.Click(250, 110);
    EXPECT_EQ(dialog.TakeCommand(), 2u);
    // Pressed on one button, released on another: nothing.
    dialog.Input({OS_INPUT_MOUSE_DOWN, 110, 110, 0, 0, nullptr});
    dialog.Input({OS_INPUT_MOUSE_UP, 250, 110, 0, 0, nullptr});
    EXPECT_EQ(dialog.TakeCommand(), 0u);
    // Hovering a link, then the timer: it takes the focus; a move off it clears the hover.
    dialog.Input({OS_INPUT_MOUSE_MOVE, 150, 210, 0, 0, nullptr});
    dialog.Input({OS_INPUT_TIMER, 0, 0, 0, 0, nullptr});
    EXPECT_EQ(dialog.Focused()->Id(), 3u);
    dialog.Input({OS_INPUT_MOUSE_MOVE, 10, 10, 0, 0, nullptr});
    EXPECT_FALSE(dialog.Controls().back()->Has(ALERT_CTL_HOVERED));
    dialog.Destroy();
}

// An archive whose header was wiped is repaired while it opens, with the repair window shown
// from the first step to the last and its bar filling; a sound archive opens without it.
TEST(DnArchiveRepair, DamagedArchiveShowsTheWindowUntilRepaired) {
    if (!HaveDisplay())
        GTEST_SKIP() << "needs a display";
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("dn-repair-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".dat"))
                                 .string();
    const std::wstring wide(path.begin(), path.end());
    const std::string kept = "a stream the repair keeps";
    uint32_t error = 0;
    HArchive archive = FileOpenArchive(wide.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    ASSERT_NE(archive, nullptr);
    HFile file = FileOpenStream(archive, 1000, 0, FILE_OPEN_WRITE, &error);
    ASSERT_NE(file, nullptr);
    FileWrite(file, kept.data(), uint32_t(kept.size()));
    HandleClose(file);
    HandleClose(archive);
    ExeFileWaitIdle();
    {
        std::fstream damage(path, std::ios::binary | std::ios::in | std::ios::out);
        const char zeros[32] = {};
        ASSERT_TRUE(damage.write(zeros, sizeof zeros)) << "the header wiped";
    }

    // Per step shown: the step, the total and whether the bar's last pixel is filled.
    struct Shown {
        uint32_t step, total;
        bool full;
    };
    static std::vector<Shown> shown;
    shown.clear();
    DnArchiveTestSetRepairHook([](CDnDialog & window, uint32_t step, uint32_t total) {
        std::vector<uint8_t> pixels(size_t(DN_DIALOG_WIDTH) * DN_DIALOG_HEIGHT * 3);
        window.Paint(pixels.data(), DN_DIALOG_WIDTH);
        const uint8_t * p = &pixels[(size_t(332) * DN_DIALOG_WIDTH + 403) * 3];
        shown.push_back({step, total, p[0] == 70 && p[1] == 70 && p[2] == 70});
    });
    DnArchiveTestSetPath(wide.c_str());
    ASSERT_TRUE(DnArchiveOpen(true));
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown.front().step, 0u);
    EXPECT_FALSE(shown.front().full);
    EXPECT_EQ(shown.back().step, shown.back().total);
    EXPECT_TRUE(shown.back().full);
    for (size_t i = 1; i < shown.size(); ++i)
        EXPECT_GT(shown[i].step, shown[i - 1].step);
    file = FileOpenStream(DnArchiveGet(), 1000, 0, FILE_OPEN_READ, &error);
    ASSERT_NE(file, nullptr);
    uint32_t size = 0;
    const uint8_t * bytes = FileRead(file, &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(bytes, bytes + size), kept);
    FileFreeData(file, bytes);
    HandleClose(file);
    DnArchiveClose();

    shown.clear();
    ASSERT_TRUE(DnArchiveOpen(true));
    EXPECT_TRUE(shown.empty()) << "a sound archive needs no repair";
    DnArchiveClose();
    DnArchiveTestSetRepairHook(nullptr);
    DnArchiveTestSetPath(nullptr);
    // The archive's file closes on the I/O threads after the handle goes.
    ExeFileWaitIdle();
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// A disc folder: <root>\disc\ with <root>\CDROM.ini, and the disc archives in it.
class DnDisc : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveDisplay())
            GTEST_SKIP() << "needs a display";
        m_root = (std::filesystem::temp_directory_path() /
                  ("dn-disc-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name())).string();
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root + "/disc");
        s_root = m_root;
        s_asked.clear();
        // Marking the chapter installed reads the installer's fixed data.
        if (!InIsInitialized())
            MainInitInstaller();
        MakeDiscArchive(1, 1000);
        MakeDiscArchive(2, 2000);
        const std::wstring target = Wide(m_root + "/Ov.dat");
        DnArchiveTestSetPath(target.c_str());
        ASSERT_TRUE(DnArchiveOpen(true));
        DnDiscTestSetFolder(Wide(m_root + "/disc").c_str());
        DnDiscTestSetPrompt(Prompt);
    }
    void TearDown() override {
        if (m_root.empty())
            return;
        DnDiscTestSetPrompt(nullptr);
        DnDiscTestSetFolder(nullptr);
        DnArchiveClose();
        DnArchiveTestSetPath(nullptr);
        ExeFileWaitIdle();
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    static std::wstring Wide(const std::string & text) { return std::wstring(text.begin(), text.end()); }

    // A profile: UTF-16 with its byte-order mark.
    static void WriteIni(unsigned disc, unsigned discs, unsigned chapter, const std::string & bytes = "100,300") {
        const std::string text = "\xff\xfe[CDROM]\r\nBytes=" + bytes + "\r\nDisc=" + std::to_string(disc) + "," +
                                 std::to_string(discs) + "\r\nChapter=" + std::to_string(chapter) + "\r\n";
        std::ofstream ini(s_root + "/CDROM.ini", std::ios::binary);
        ini.write(text.data(), 2);
        for (size_t i = 2; i < text.size(); ++i)
            ini.put(text[i]).put('\0');
    }

    // Disc n's archive holds ids n * first .. with a few bytes each.
    void MakeDiscArchive(unsigned n, uint32_t first) {
        const std::string name = m_root + "/disc/Ov" + (n > 1 ? std::to_string(n) : std::string()) + ".dat";
        uint32_t error = 0;
        HArchive archive = FileOpenArchive(Wide(name).c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
        ASSERT_NE(archive, nullptr);
        for (uint32_t id = first; id < first + 3; ++id) {
            HFile file = FileOpenStream(archive, id, 0, FILE_OPEN_WRITE, &error);
            ASSERT_NE(file, nullptr);
            const std::string bytes = "disc " + std::to_string(n) + " file " + std::to_string(id);
            FileWrite(file, bytes.data(), uint32_t(bytes.size()));
            HandleClose(file);
        }
        HandleClose(archive);
    }

    // The user "inserts" the disc asked for.
    static bool Prompt(uint32_t disc) {
        s_asked.push_back(disc);
        WriteIni(disc, 2, 3);
        return s_asked.size() < 5;
    }

    std::string m_root;
    static std::string s_root;
    static std::vector<uint32_t> s_asked;
};
std::string DnDisc::s_root;
std::vector<uint32_t> DnDisc::s_asked;

TEST_F(DnDisc, TwoDiscsAskForTheSecondAndCopyBoth) {
    WriteIni(1, 2, 3);
    EXPECT_TRUE(DnDiscInstall());
    EXPECT_EQ(s_asked, (std::vector<uint32_t>{2}));
    for (uint32_t id : {1000u, 1002u, 2000u, 2002u})
        EXPECT_TRUE(FileArchiveExists(DnArchiveGet(), id, 0)) << id;
}

TEST_F(DnDisc, WrongDiscIsAskedForAgainAndMissingDescriptionCancels) {
    WriteIni(2, 2, 3);
    EXPECT_TRUE(DnDiscInstall()) << "disc 2 in the drive: disc 1 asked for first";
    EXPECT_EQ(s_asked, (std::vector<uint32_t>{1, 2}));
    s_asked.clear();
    std::remove((s_root + "/CDROM.ini").c_str());
    DnDiscTestSetPrompt([](uint32_t disc) {
        s_asked.push_back(disc);
        return false;
    });
    EXPECT_FALSE(DnDiscInstall()) << "no description and the prompt closed";
    EXPECT_EQ(s_asked, (std::vector<uint32_t>{1}));
}

// A description whose numbers cannot be right ends the install with the error box naming the
// fault, before anything is copied and without asking for a disc.
TEST_F(DnDisc, ImpossibleDescriptionsStopWithAMessage) {
    static std::string s_error;
    DnErrorTestSetHook([](const char text[]) { s_error = text; });
    const struct {
        const char * name;
        unsigned disc, discs;
        const char * bytes;
        const char * fault;
    } cases[] = {
        {"disc past the total", 3, 2, "100,300", "disc number out of range"},
        {"disc 0", 0, 2, "100,300", "disc number out of range"},
        {"no discs", 1, 0, "100,300", "disc number out of range"},
        {"more bytes than in all", 1, 2, "400,300", "byte counts out of range"},
        {"no bytes in all", 1, 2, "100,0", "byte counts out of range"},
        {"the first disc holds all bytes but a second follows", 1, 2, "300,300", "byte counts out of range"},
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.name);
        s_error.clear();
        s_asked.clear();
        WriteIni(c.disc, c.discs, 3, c.bytes);
        EXPECT_FALSE(DnDiscInstall());
        EXPECT_NE(s_error.find(c.fault), std::string::npos) << s_error;
        EXPECT_TRUE(s_asked.empty());
    }
    EXPECT_FALSE(FileArchiveExists(DnArchiveGet(), 2000, 0)) << "nothing of disc 2 copied";
    DnErrorTestSetHook(nullptr);
}

TEST(DnDiscNone, NoRegisteredFolderSucceedsAtOnce) {
    DnDiscTestSetFolder(L"");
    EXPECT_TRUE(DnDiscInstall());
    DnDiscTestSetFolder(nullptr);
}

} // namespace
