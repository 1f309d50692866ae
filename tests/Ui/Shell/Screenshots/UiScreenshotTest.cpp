// Tests of the Screenshots folder: screenshots.
// Screenshots: the next number in a folder of files, and shots written into the test prefix's
// documents folder as the root writes them after a frame: the chat texts, hiding and showing
// the UI and the markers, the raised settings put back, and no file when every number is taken.
#include "Ui/Shell/UiShellSupport.h"
#include "AgentView/AvManager.h"
#include "App/Inst.h"
#include "App/Param.h"
#include "Engine/Gr/GrDdi.h"
#include "Exe/ExeFile.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrImage.h"
#include "Os/OsStrFile.h"
#include "Support/TestAssert.h"
#include "Support/TestLog.h"
#include "Text/Text.h"
#include "Ui/Shell/Screenshots/UiScreenshot.h"

#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t CHAT_CHANNEL = 10;

void Touch(const fs::path & path) {
    std::ofstream(path, std::ios::binary) << "x";
}

std::wstring Name(uint32_t number, const wchar_t extension[] = L"jpg") {
    wchar_t name[32];
    std::swprintf(name, 32, L"ov%03u.%ls", number, extension);
    return name;
}

class UiScreenshotTest : public CUiShellTest {
protected:
    void SetUp() override {
        CUiShellTest::SetUp();
        if (!InIsInitialized())
            MainInitInstaller();
        wchar_t documents[OS_PATH_CHARS];
        InGetDocumentsPath(documents, OS_PATH_CHARS);
        m_screens = fs::path(documents) / L"Screens";
        fs::remove_all(m_screens);
        // The back buffer hands a pattern of known pixels.
        GrDeviceSetModeOption(m_device.Get(), GR_DISPLAY_WINDOWED, GR_OPT_WIDTH, 96);
        GrDeviceSetModeOption(m_device.Get(), GR_DISPLAY_WINDOWED, GR_OPT_HEIGHT, 40);
        GrDeviceSetDisplayMode(m_device.Get(), GR_DISPLAY_WINDOWED);
        ASSERT_TRUE(GrDeviceValidate(m_device.Get()));
        m_width = GrDeviceGetOption(nullptr, GR_OPT_WIDTH);
        m_height = GrDeviceGetOption(nullptr, GR_OPT_HEIGHT);
        ASSERT_GT(m_width * m_height, 0u);
        m_pixels.resize(size_t(m_width) * m_height);
        for (size_t i = 0; i < m_pixels.size(); ++i)
            m_pixels[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
        m_device.Recorder().OnRecord(DDI_CMD_READ_BACK_BUFFER, [this](uint32_t, const DdiCommand & command) {
            const auto & read = reinterpret_cast<const DdiCmdReadBackBuffer &>(command);
            read.convert(read.pixels, read.format, read.width, read.height, m_pixels.data(), IMG_ARGB_8888, m_width,
                         m_height, m_width * 4);
        });
    }
    void TearDown() override {
        fs::remove_all(m_screens);
        CUiShellTest::TearDown();
    }
    static std::set<std::wstring> Files(const fs::path & folder) {
        std::set<std::wstring> names;
        for (const fs::directory_entry & entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().wstring());
        return names;
    }
    static std::wstring Posted(TextId id, const std::wstring & path = {}) {
        const uint16_t * text = path.empty() ? TextEncodeId(id)
                                             : TextEncodeIdParams(id, TEXT_PARAM_STR1, path.c_str(), TEXT_PARAM_END);
        return reinterpret_cast<const wchar_t *>(text);
    }

    // The pixels of a written file as "ARGB 8888" with alpha set, empty when it does not load.
    static std::vector<uint32_t> Load(const fs::path & path) {
        ImgBuffer * image = nullptr;
        ImgFormat format{};
        ImgSize size{};
        uint32_t levels = 0;
        if (!GrImageLoadFile(path.wstring().c_str(), &image, nullptr, &format, &size, &levels))
            return {};
        std::vector<uint32_t> pixels(size_t(size.width) * size.height);
        ImgBuffer target[2] = {reinterpret_cast<uint8_t *>(pixels.data()), nullptr};
        GrImageBlt(target, nullptr, IMG_ARGB_8888, image, nullptr, format, size, 1, 0);
        GrImageFree(image);
        for (uint32_t & p : pixels)
            p |= 0xFF000000u;
        return pixels;
    }

    fs::path              m_screens;
    uint32_t              m_width = 0, m_height = 0;
    std::vector<uint32_t> m_pixels;
};

} // namespace

TEST_F(UiScreenshotTest, NextNumberInAFolder) {
    struct Case {
        const char *              name;
        std::vector<std::wstring> present;
        std::wstring              next;  // empty: none free
    };
    std::vector<std::wstring> all;
    for (uint32_t n = 1; n <= 999; ++n)
        all.push_back(Name(n, n % 2 ? L"jpg" : L"bmp"));
    std::vector<std::wstring> allButOne(all);
    allButOne.erase(allButOne.begin() + 499);
    const Case cases[] = {
        {"empty", {}, Name(1)},
        {"1 and 7", {Name(1), Name(7)}, Name(8)},
        {"a BMP counts", {Name(1), Name(12, L"bmp")}, Name(13)},
        {"999: the first gap", {Name(1), Name(2), Name(4), Name(999)}, Name(3)},
        {"000 and 998", {Name(0), Name(998)}, Name(999)},
        {"not three digits before the extension", {Name(3), L"ov12x.jpg", L"ovabc.jpg", L"ov9.jpg"}, Name(4)},
        {"every number but 500", allButOne, Name(500)},
        {"every number", all, L""},
    };
    const fs::path root = fs::temp_directory_path() / L"ov-screens-test";
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root);
        fs::create_directories(root);
        for (const std::wstring & name : c.present)
            Touch(root / name);
        // A folder with a shot's name is not a shot.
        fs::create_directories(root / Name(700));
        wchar_t path[OS_PATH_CHARS] = L"unchanged";
        const bool found = UiScreenshotNextName(root.wstring().c_str(), OS_PATH_CHARS, path);
        EXPECT_EQ(found, !c.next.empty());
        if (found) {
            EXPECT_EQ(fs::path(path), root / c.next);
        }
    }
    fs::remove_all(root);
}

TEST_F(UiScreenshotTest, ShotsIntoTheDocumentsFolder) {
    struct Case {
        const char * name;
        bool         keepUi, bmp;
        std::wstring file;
    };
    const Case cases[] = {
        {"JPEG with the UI", true, false, Name(1)},
        {"Shift: the UI hidden", false, false, Name(2)},
        {"-bmp", true, true, Name(3, L"bmp")},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        ParamSetFlag(PARAM_BMP, c.bmp ? 1 : 0);
        Heard().chat.clear();
        CTestLogLines log(true);
        UiScreenshotBegin(c.keepUi);
        UiScreenshotBegin(true);  // pending: ignored
        EXPECT_TRUE(UiScreenshotPending());
        EXPECT_EQ(FrIsUiShown() != 0, c.keepUi);
        // Without the UI the shot shows no name tags or rings either.
        EXPECT_EQ(AvManagerViewsActive(), c.keepUi);
        EXPECT_TRUE(log.Has("MapSetGraphicsPref(2, 3)") && log.Has("MapSetGraphicsPref(1, 3)"));
        UiScreenshotWrite();
        // Disk writes are queued: on the disk once the queue is idle.
        ExeFileWaitIdle();
        EXPECT_FALSE(UiScreenshotPending());
        EXPECT_TRUE(FrIsUiShown());
        EXPECT_TRUE(AvManagerViewsActive());
        const fs::path written = m_screens / c.file;
        EXPECT_EQ(Files(m_screens).count(c.file), 1u);
        // The BMP holds the back buffer's pixels; the JPEG is a JPEG of them (djpeg reads them
        // on the screen check).
        if (c.bmp) {
            EXPECT_TRUE(Load(written) == m_pixels);
        } else {
            std::ifstream in(written, std::ios::binary);
            char magic[3] = {};
            in.read(magic, 3);
            EXPECT_EQ(std::string(magic, 3), "\xFF\xD8\xFF");
        }
        ASSERT_EQ(Heard().chat.size(), 1u);
        EXPECT_EQ(Heard().chat[0].first, CHAT_CHANNEL);
        EXPECT_EQ(Heard().chat[0].second, Posted(1862, written.wstring()));
        // Each setting is put back as it was before the shot.
        EXPECT_EQ(log.Lines().back().find("MapApplyTerrainPrefs()") != std::string::npos, true);
    }
    EXPECT_ASSERTS(UiScreenshotWrite());
}

TEST_F(UiScreenshotTest, EveryNumberTakenWritesNothing) {
    fs::create_directories(m_screens);
    for (uint32_t n = 1; n <= 999; ++n)
        Touch(m_screens / Name(n));
    const std::set<std::wstring> before = Files(m_screens);
    UiScreenshotBegin(false);
    UiScreenshotWrite();
    EXPECT_EQ(Files(m_screens), before);
    ASSERT_EQ(Heard().chat.size(), 1u);
    EXPECT_EQ(Heard().chat[0], std::make_pair(CHAT_CHANNEL, Posted(1863)));
    EXPECT_TRUE(FrIsUiShown());
}
