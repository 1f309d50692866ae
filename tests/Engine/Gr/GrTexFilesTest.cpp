// Files made by ImageMagick (tools/gr_texture_files.py, a setup step of CTest): loaded by name,
// fetched by the device and compared with ImageMagick's decodes; then damaged copies of them.
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/Support/GrTexFixture.h"
#include "Os/OsMemGuard.h"
#include "Support/TestCaseFile.h"
#include "Support/TestFolder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

namespace {

// Works from the list cases.txt in the folder that OV_GR_TEXTURE_FILES leads to; without that
// folder each test is skipped. The tests read these columns of a case: 1 file name, 2 width, 3
// height, 4 level count, 5 tolerance per channel.
class GrTextureFiles : public GrTextureFixture {
protected:
    void SetUp() override {
        m_folder = TestCaseFilePath("OV_GR_TEXTURE_FILES");
        if (!m_folder)
            GTEST_SKIP() << "runs as Engine_Gr_files";
        m_cases = TestReadCases((std::string(m_folder) + "\\cases.txt").c_str(), {"file"});
        // An empty list must stop here: the loops would pass without checking anything, and the
        // damage test takes a remainder by the number of files.
        ASSERT_FALSE(m_cases.empty());
    }
    std::string Path(const std::string & name) const { return std::string(m_folder) + "\\" + name; }
    static std::wstring Wide(const std::string & text) { return std::wstring(text.begin(), text.end()); }
    static std::string Bytes(const std::string & path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    const char *          m_folder = nullptr;
    std::vector<TestCase> m_cases;
};

// Accepts the lines for a file that was found but refused; "file not found" does not count, since
// the damaged copy is on disk at each load. The size test comes before the subtraction, which
// would wrap for a line shorter than the ending.
bool IsLoadLine(const std::string & line) {
    for (const char * end : {"' format unrecognized", "' dimensions too small", "' dimensions not a power of two"})
        if (line.rfind("Texture '", 0) == 0 && line.size() > std::strlen(end) &&
            line.compare(line.size() - std::strlen(end), std::string::npos, end) == 0)
            return true;
    return false;
}

} // namespace

TEST_F(GrTextureFiles, LevelZeroAsTheDeviceFetchesItMatchesImageMagick) {
    m_recorder.ScriptTextures({IMG_ARGB_8888});
    for (const TestCase & c : m_cases) {
        SCOPED_TRACE(c[1]);
        uint32_t width = std::stoul(c[2]), height = std::stoul(c[3]), levels = std::stoul(c[4]);
        int tolerance = std::stoi(c[5]);
        HGrTexture texture = Keep(GrTextureLoad(Wide(Path(c[1])).c_str(), GR_TEXTURE_LEVEL_COUNT));
        // The device's fetch gives the recorder its copy of the levels, so it must come before
        // Texture().
        Touch(texture);
        const CGrRecorder::DeviceTexture * stored = m_recorder.Texture(Id(texture));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->format, uint32_t(IMG_ARGB_8888));
        EXPECT_EQ(stored->width, width);
        EXPECT_EQ(stored->height, height);
        EXPECT_EQ(stored->levels.size(), levels);
        std::string theirs = Bytes(Path(c[1] + ".rgba"));
        const std::vector<uint8_t> & ours = stored->levels[0];
        ASSERT_EQ(theirs.size(), ours.size());
        uint32_t bad = 0;
        for (size_t i = 0; i < ours.size(); i += 4) {
            // Through uint8_t, because a plain char may be signed and 0xff would become -1.
            auto at = [&](size_t k) { return int(uint8_t(theirs[i + k])); };
            bool alphaOk = std::abs(ours[i + 3] - at(3)) <= tolerance;
            // The device's bytes run blue, green, red, alpha and ImageMagick's red, green, blue,
            // alpha, hence 2 against 0. Where ImageMagick has alpha 0 the colour is not compared.
            bool colourOk = !at(3) || (std::abs(ours[i + 2] - at(0)) <= tolerance &&
                                       std::abs(ours[i + 1] - at(1)) <= tolerance && std::abs(ours[i] - at(2)) <= tolerance);
            // bad++ runs for each wrong pixel, but only the first is reported: three wrong pixels
            // give one message and bad = 3.
            if (!(alphaOk && colourOk) && !bad++)
                ADD_FAILURE() << "first difference at pixel " << i / 4;
        }
        EXPECT_EQ(bad, 0u);
    }
    EXPECT_EQ(Logged(), std::vector<std::string>{});
}

// Damaged copies: each decodes or is refused with the data ending at a guard page, and each
// loads by name or fails with its one line.
TEST_F(GrTextureFiles, DamagedCopiesLoadOrFailCleanly) {
    // A fixed seed gives the same sequence on each run, so with the same files a failing n can be
    // repeated.
    constexpr uint32_t SEED = 44;
    constexpr uint32_t COPIES = 2000;
    std::printf("mutation seed %u, %u copies\n", SEED, COPIES);
    std::vector<std::string> files;
    for (const TestCase & c : m_cases)
        files.push_back(Bytes(Path(c[1])));
    CTestFolder folder("GrTexMut");
    std::wstring name = folder.Path(L"damaged");
    std::mt19937 random(SEED);
    uint32_t decoded = 0, loaded = 0;
    for (uint32_t n = 0; n < COPIES; ++n) {
        std::string bytes = files[random() % files.size()];
        // 0 cuts the copy short, 1 changes bytes, 2 does both.
        uint32_t kind = random() % 3;
        if (kind != 1)
            bytes.resize(random() % (bytes.size() + 1));
        // An empty copy has no byte to change, and the remainder by its size would divide by zero.
        if (kind != 0 && !bytes.empty()) {
            // Most damage in the header, where the sizes and offsets are.
            for (uint32_t flips = 1 + random() % 8; flips--;) {
                size_t at = random() % 2 ? random() % std::min<size_t>(bytes.size(), 160) : random() % bytes.size();
                bytes[at] = char(random());
            }
        }
        SCOPED_TRACE(n);
        // A read past the last byte faults here, where in the string it could go unnoticed.
        void * guarded = OsGuardedAlloc(bytes.size());
        std::memcpy(guarded, bytes.data(), bytes.size());
        ImgBuffer * image = nullptr;
        if (GrImageDecode(uint32_t(bytes.size()), guarded, &image, nullptr, nullptr, nullptr, nullptr)) {
            ++decoded;
            ImgMemFree(image);
        }
        OsGuardedFree(guarded);

        folder.Put(L"damaged", bytes);
        HGrTexture texture = GrTextureLoad(name.c_str(), 0);
        DdiSize size;
        uint32_t levels, flags;
        // Asking for the data finishes the background load; only then is its line, if there is
        // one, in the log.
        m_recorder.Table().textureGetData(Id(texture), &size, &levels, &flags);
        std::vector<std::string> lines = Logged();
        if (lines.empty())
            ++loaded;
        else
            EXPECT_TRUE(lines.size() == 1 && IsLoadLine(lines[0])) << lines[0];
        // Textures are shared by name: while this one is open, the next round's load could return
        // it instead of reading the new copy.
        HandleClose(texture);
    }
    std::printf("%u copies decoded, %u loaded\n", decoded, loaded);
    // Without this, damage so heavy that nothing decodes would pass as well.
    EXPECT_GT(decoded, 0u);
}
