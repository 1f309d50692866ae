// Cube textures: faces created or loaded by name, the missing levels made per face, the shared
// cube cache, the placeholder cube, and what the device fetches of them through the table.
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Str.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/Support/GrTexFixture.h"
#include "Engine/Image/ImgCalc.h"
#include "Os/OsMemGuard.h"
#include "Support/TestAssert.h"
#include "Support/TestCaseFile.h"
#include "Support/TestFolder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

const std::vector<uint8_t> PLACEHOLDER_BLOCK(8, 0xff);

// Opaque "ARGB 8888" faces, so that a made level is the plain average of the one above it.
ImgBuffer * OpaqueFace(ImgSize size, uint32_t seed) {
    ImgBuffer * face = GrTestPattern(IMG_ARGB_8888, size, seed);
    for (uint32_t level = 0; level < ImgCalcMaxLevels(size); ++level)
        for (uint64_t i = 3; i < ImgCalcLevelSize(IMG_ARGB_8888, size, level); i += 4)
            face[level][i] = 0xff;
    return face;
}

// Each texel of `level` (width w) within 1 of the 2 x 2 average of `above` (width 2w).
void ExpectReduced(const std::vector<uint8_t> & level, const std::vector<uint8_t> & above, uint32_t width) {
    uint32_t bad = 0;
    for (uint32_t y = 0; y < width; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            for (uint32_t c = 0; c < 4; ++c) {
                auto at = [&](uint32_t dx, uint32_t dy) { return above[((2 * y + dy) * 2 * width + 2 * x + dx) * 4 + c]; };
                int mean = (at(0, 0) + at(1, 0) + at(0, 1) + at(1, 1) + 2) / 4;
                bad += std::abs(level[(y * width + x) * 4 + c] - mean) > 1;
            }
        }
    }
    EXPECT_EQ(bad, 0u) << "made level of width " << width;
}

// One of the lines of a cube file that was read but not loaded.
bool IsLoadLine(const std::string & line, const std::string & file) {
    if (line.rfind("Cube texture '", 0) != 0)
        return false;
    for (const char * end : {"' format unrecognized", "' dimensions too small", "' dimensions not a power of two"}) {
        std::string tail = file + end;
        if (line.size() > tail.size() && line.compare(line.size() - tail.size(), std::string::npos, tail) == 0)
            return true;
    }
    return false;
}

// A cube map file from the program's own DDS writer: six faces of the pattern seeds
// seed .. seed + 5, each with `levels` levels.
std::string CubeFile(ImgFormat format, ImgSize size, uint32_t levels, uint32_t seed) {
    std::string file;
    for (uint32_t face = 0; face < 6; ++face) {
        ImgBuffer * image = GrTestPattern(format, size, seed + face);
        TArray<uint8_t> bytes;
        EXPECT_TRUE(GrImageEncode(&bytes, L"x.dds", image, nullptr, format, size, levels));
        ImgMemFree(image);
        const char * at = reinterpret_cast<const char *>(bytes.Data());
        file += face ? std::string(at + 128, bytes.Count() - 128) : std::string(at, bytes.Count());
    }
    const uint32_t cubeCaps = 0xFE00;  // the cube bit and all six faces
    std::memcpy(file.data() + 112, &cubeCaps, 4);
    return file;
}

class GrTexCube : public GrTextureFixture {
protected:
    HGrTextureCube Load(const std::wstring & name, uint32_t flags = 0) {
        return Keep(GrTextureCubeLoad(m_folder.Path(name).c_str(), flags));
    }
    std::string Name(const std::wstring & name) const {
        char text[512];
        StrWideToUtf8(text, m_folder.Path(name).c_str(), sizeof(text));
        return text;
    }
    // What the back end is told before it creates the texture.
    std::vector<uint32_t> Info(HGrTextureCube cube) {
        DdiSize size;
        uint32_t levels, flags, format, bits;
        m_recorder.Table().textureGetData(Id(cube), &size, &levels, &flags);
        m_recorder.Table().textureGetFormat(Id(cube), 0, &format, &bits);
        return {size.width, size.height, levels, format};
    }
    // The device fetches the placeholder: six faces of one transparent "DXT1" block.
    void ExpectPlaceholder(HGrTextureCube cube) {
        EXPECT_EQ(Info(cube), (std::vector<uint32_t>{4, 4, 1, IMG_DXT1}));
        GrIdRelease(GR_KIND_TEXTURE, Id(cube));
        Touch(cube);
        const CGrRecorder::DeviceTexture * stored = m_recorder.Texture(Id(cube));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->levels, std::vector<std::vector<uint8_t>>(6, PLACEHOLDER_BLOCK));
    }

    CTestFolder m_folder{"GrTexCube"};
};

} // namespace

// Three levels given and a full chain wanted: every face keeps its own given levels and gets the
// rest made from them, whether its buffers were copied or handed over.
TEST_F(GrTexCube, CreatedCubesKeepTheirFacesAndMakeTheMissingLevels) {
    constexpr ImgSize SIZE = {32, 32};
    ImgBuffer * faces[6];
    for (uint32_t face = 0; face < 6; ++face)
        faces[face] = OpaqueFace(SIZE, 30 + face);
    ImgBuffer ** handed = ImgMemAllocLevelTable(IMG_ARGB_8888, SIZE, 3);
    ImgBuffer ** exact = ImgMemAllocLevelTable(IMG_ARGB_8888, SIZE, 6);
    for (uint32_t face = 0; face < 6; ++face) {
        for (uint32_t level = 0; level < 6; ++level) {
            size_t bytes = size_t(ImgCalcLevelSize(IMG_ARGB_8888, SIZE, level));
            if (level < 3)
                std::memcpy(handed[face][level], faces[face][level], bytes);
            std::memcpy(exact[face][level], faces[face][level], bytes);
        }
    }
    struct Case {
        const char *  what;
        ImgBuffer **  data;
        uint32_t      given;
        uint32_t      flags;
    } cases[] = {
        {"copied", faces, 3, 0},
        {"handed over, too few levels", handed, 3, GR_TEXTURE_TRANSFER},
        {"handed over, whole", exact, 6, GR_TEXTURE_TRANSFER},
    };
    m_recorder.ScriptTextures({IMG_ARGB_8888});
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        HGrTextureCube cube = Keep(GrTextureCubeCreate(c.data, IMG_ARGB_8888, SIZE, c.given, c.flags));
        EXPECT_EQ(GrTextureGetKind(GrTextureRefFromHandle(cube)), 2u);
        EXPECT_TRUE(GrTextureIsReady(GrTextureRefFromHandle(cube)));
        Touch(cube);
        const CGrRecorder::DeviceTexture * stored = m_recorder.Texture(Id(cube));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->format, uint32_t(IMG_ARGB_8888));
        ASSERT_EQ(stored->levels.size(), 6u * 6u);
        for (uint32_t face = 0; face < 6; ++face) {
            for (uint32_t level = 0; level < 6; ++level) {
                const std::vector<uint8_t> & got = stored->levels[face * 6 + level];
                if (level < c.given)
                    EXPECT_EQ(got, GrTestLevel(faces[face], IMG_ARGB_8888, SIZE, level)) << face << " " << level;
                else
                    ExpectReduced(got, stored->levels[face * 6 + level - 1], SIZE.width >> level);
            }
        }
    }
    for (ImgBuffer * face : faces)
        ImgMemFree(face);
    EXPECT_EQ(Logged(), std::vector<std::string>{});
}

// One name and mip setting: one cube object and one record, later flags added to it; the other
// mip setting loads another cube.
TEST_F(GrTexCube, TheSameNameGivesOneCubeAndOneRecord) {
    m_folder.Put(L"c.dds", CubeFile(IMG_RGB_565, {16, 16}, 5, 1));
    HGrTextureCube first = Load(L"c.dds");
    HGrTextureCube second = Load(L"c.dds", GR_TEXTURE_PRELOAD);
    HGrTextureCube single = Load(L"c.dds", GR_TEXTURE_NO_MIPS);
    EXPECT_EQ(GrTextureRefFromHandle(first), GrTextureRefFromHandle(second));
    EXPECT_EQ(Id(first), Id(second));
    EXPECT_NE(Id(first), Id(single));
    DdiSize size;
    uint32_t levels, flags;
    m_recorder.Table().textureGetData(Id(first), &size, &levels, &flags);
    EXPECT_EQ(flags, uint32_t(GR_TEXTURE_PRELOAD));
    EXPECT_EQ(levels, 5u);
    m_recorder.Table().textureGetData(Id(single), &size, &levels, &flags);
    EXPECT_EQ(levels, 1u);
    EXPECT_EQ(m_recorder.Table().textureGetKind(Id(single)), 2u);
    // Closing one handle keeps the cube for the other.
    uint32_t id = Id(first);
    HandleClose(first);
    m_textures.erase(m_textures.begin());
    EXPECT_EQ(Id(second), id);
    EXPECT_TRUE(m_recorder.Table().textureExists(id));
    EXPECT_EQ(Logged(), std::vector<std::string>{});
}

// Each failure logs one line and leaves the transparent cube. A missing file is tried again by
// the next load; a file that was read shares its placeholder with later loads.
TEST_F(GrTexCube, FilesThatDoNotLoadLeaveThePlaceholderCube) {
    m_folder.Put(L"junk.dds", std::string(300, 'x'));
    ImgBuffer * image = GrTestPattern(IMG_ARGB_8888, {8, 8}, 3);
    TArray<uint8_t> plain;
    ASSERT_TRUE(GrImageEncode(&plain, L"x.dds", image, nullptr, IMG_ARGB_8888, {8, 8}, 2));
    ImgMemFree(image);
    m_folder.Put(L"plain.dds", std::string(reinterpret_cast<const char *>(plain.Data()), plain.Count()));
    std::string whole = CubeFile(IMG_ARGB_8888, {8, 8}, 2, 5);
    m_folder.Put(L"cut.dds", whole.substr(0, whole.size() - 1));
    m_folder.Put(L"small.dds", CubeFile(IMG_ARGB_8888, {2, 2}, 1, 5));
    m_folder.Put(L"odd.dds", CubeFile(IMG_ARGB_8888, {12, 12}, 1, 5));
    struct Case {
        const wchar_t * name;
        const char *    ending;
        bool            triedAgain;
    } cases[] = {
        {L"junk.dds", "' format unrecognized", false},
        {L"plain.dds", "' format unrecognized", false},
        {L"cut.dds", "' format unrecognized", false},
        {L"small.dds", "' dimensions too small", false},
        {L"odd.dds", "' dimensions not a power of two", false},
        {L"none.dds", "' file not found", true},
    };
    for (const Case & c : cases) {
        std::string line = "Cube texture '" + Name(c.name) + c.ending;
        SCOPED_TRACE(line);
        // Disk files arrive in the background: the device's demand finishes the load.
        HGrTextureCube cube = Load(c.name);
        ExpectPlaceholder(cube);
        EXPECT_EQ(Logged(), std::vector<std::string>{line});
        HGrTextureCube again = Load(c.name);
        Info(again);
        EXPECT_EQ(Logged(), c.triedAgain ? std::vector<std::string>{line} : std::vector<std::string>{});
        EXPECT_EQ(Id(again) == Id(cube), !c.triedAgain);
    }
}

// An archive file that cannot be opened yet leaves the cube pending: the device fetches the
// placeholder meanwhile; once the file is there the loader pass of the present upkeep loads it
// and every device drops the cube to create it anew.
TEST_F(GrTexCube, ArchiveNamesWaitForTheLoaderPass) {
    UseArchive(m_folder.Path(L"cubes.dat"));
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(0x654321, name);
    HGrTextureCube cube = Keep(GrTextureCubeLoad(name, 0));
    EXPECT_FALSE(GrTextureIsReady(GrTextureRefFromHandle(cube)));
    for (int frame = 0; frame < 25; ++frame)
        GrDevicePresent(m_device);
    ExpectPlaceholder(cube);
    EXPECT_EQ(Logged(), std::vector<std::string>{});

    PutArchiveFile(name, CubeFile(IMG_ARGB_8888, {16, 16}, 5, 9));
    m_recorder.Clear();
    EXPECT_TRUE(PresentUntil("b0 RELEASE_RESOURCE kind=10 id=" + std::to_string(Id(cube)), 100));
    EXPECT_EQ(Info(cube), (std::vector<uint32_t>{16, 16, 5, IMG_ARGB_8888}));
    EXPECT_EQ(Logged(), std::vector<std::string>{});
}

TEST_F(GrTexCube, ProgrammingErrorsAssert) {
    ImgBuffer * faces[6];
    for (uint32_t face = 0; face < 6; ++face)
        faces[face] = GrTestPattern(IMG_ARGB_8888, {8, 8}, face);
    ImgBuffer * plainFace = GrTestPattern(IMG_ARGB_8888, {8, 8}, 9);
    HGrTexture plain = Keep(GrTextureCreate(plainFace, IMG_ARGB_8888, {8, 8}, 4, GR_TEXTURE_WRITABLE));
    HGrTextureCube cube = Keep(GrTextureCubeCreate(faces, IMG_ARGB_8888, {8, 8}, 4, 0));
    uint32_t texel[64];
    const DdiCallbacks & table = m_recorder.Table();
    // The face callback on a 2-D id, a face or level beyond the cube's, or an id that holds nothing.
    EXPECT_ASSERTS(table.textureCubeBlt(Id(plain), 0, texel, IMG_ARGB_8888, 32, 0));
    EXPECT_ASSERTS(table.textureCubeBlt(Id(cube), 6, texel, IMG_ARGB_8888, 32, 0));
    EXPECT_ASSERTS(table.textureCubeBlt(Id(cube), 0, texel, IMG_ARGB_8888, 32, 4));
    EXPECT_ASSERTS(table.textureCubeBlt(Id(cube) + 1000, 0, texel, IMG_ARGB_8888, 32, 0));
    // The 2-D callback and writes on a cube.
    EXPECT_ASSERTS(table.textureBltAll(Id(cube), texel, IMG_ARGB_8888, 32, 0));
    EXPECT_ASSERTS(GrTextureBlt(plain, 0, 0, cube, 0));
    EXPECT_ASSERTS(GrTextureRemoveLevel(cube, true));
    // Creation and loading with what cubes do not take.
    EXPECT_ASSERTS(GrTextureCubeCreate(nullptr, IMG_ARGB_8888, {8, 8}, 1, 0));
    EXPECT_ASSERTS(GrTextureCubeCreate(faces, IMG_P_8, {8, 8}, 1, 0));
    EXPECT_ASSERTS(GrTextureCubeCreate(faces, IMG_FORMAT_COUNT, {8, 8}, 1, 0));
    EXPECT_ASSERTS(GrTextureCubeCreate(faces, IMG_ARGB_8888, {2, 2}, 1, 0));
    EXPECT_ASSERTS(GrTextureCubeCreate(faces, IMG_ARGB_8888, {8, 12}, 1, 0));
    EXPECT_ASSERTS(GrTextureCubeCreate(faces, IMG_ARGB_8888, {8, 8}, 0, 0));
    EXPECT_ASSERTS(GrTextureCubeCreate(faces, IMG_ARGB_8888, {8, 8}, 1, GR_TEXTURE_WRITABLE));
    EXPECT_ASSERTS(GrTextureCubeLoad(nullptr, 0));
    for (uint32_t flag : {GR_TEXTURE_CURSOR, GR_TEXTURE_TRANSFER, GR_TEXTURE_WRITABLE})
        EXPECT_ASSERTS(GrTextureCubeLoad(L"c.dds", flag));
    for (ImgBuffer * face : faces)
        ImgMemFree(face);
}

namespace {

// A cube map written by tools/ddscube.py (a setup step of CTest) from ImageMagick's images.
class GrCubeFiles : public GrTexCube {
protected:
    void SetUp() override {
        m_files = TestCaseFilePath("OV_GR_CUBE_FILES");
        if (!m_files)
            GTEST_SKIP() << "runs as Engine_Gr_cube";
    }
    std::string Path(const std::string & name) const { return std::string(m_files) + "\\" + name; }

    const char * m_files = nullptr;
};

} // namespace

// Three levels in the file, a full chain wanted: the device fetches seven levels of each face, the
// three of the file exactly as convert made them, the others made from them.
TEST_F(GrCubeFiles, TheDeviceFetchesEveryLevelOfEveryFace) {
    std::string path = Path("cube.dds");
    HGrTextureCube cube = Keep(GrTextureCubeLoad(std::wstring(path.begin(), path.end()).c_str(), 0));
    m_recorder.ScriptTextures({IMG_ARGB_8888});
    Touch(cube);
    const CGrRecorder::DeviceTexture * stored = m_recorder.Texture(Id(cube));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->format, uint32_t(IMG_ARGB_8888));
    EXPECT_EQ(stored->width, 64u);
    EXPECT_EQ(stored->height, 64u);
    ASSERT_EQ(stored->levels.size(), 6u * 7u);
    for (uint32_t face = 0; face < 6; ++face) {
        for (uint32_t level = 0; level < 7; ++level) {
            SCOPED_TRACE(testing::Message() << "face " << face << " level " << level);
            const std::vector<uint8_t> & got = stored->levels[face * 7 + level];
            if (level < 3) {
                std::string theirs = TestReadFile(Path("face-" + std::to_string(face) + "-" + std::to_string(level) + ".bgra"));
                EXPECT_EQ(got, std::vector<uint8_t>(theirs.begin(), theirs.end()));
            } else {
                ExpectReduced(got, stored->levels[face * 7 + level - 1], 64u >> level);
            }
        }
    }
    EXPECT_EQ(Logged(), std::vector<std::string>{});
}

// Damaged copies of the cube: each is decoded or refused with its data ending at a guard page,
// and each loads by name or fails with its one line; the device can fetch every face either way.
TEST_F(GrCubeFiles, DamagedCopiesLoadOrFailCleanly) {
    constexpr uint32_t SEED = 46;
    constexpr uint32_t COPIES = 300;
    std::printf("mutation seed %u, %u copies\n", SEED, COPIES);
    std::string original = TestReadFile(Path("cube.dds"));
    ASSERT_FALSE(original.empty());
    std::wstring name = m_folder.Path(L"damaged.dds");
    std::mt19937 random(SEED);
    uint32_t loaded = 0;
    for (uint32_t n = 0; n < COPIES; ++n) {
        std::string bytes = original;
        uint32_t kind = random() % 3;
        if (kind != 1)
            bytes.resize(random() % (bytes.size() + 1));
        if (kind != 0 && !bytes.empty()) {
            // Most damage in the header, where the sizes and flags are.
            for (uint32_t flips = 1 + random() % 8; flips--;) {
                size_t at = random() % 2 ? random() % std::min<size_t>(bytes.size(), 128) : random() % bytes.size();
                bytes[at] = char(random());
            }
        }
        SCOPED_TRACE(n);
        void * guarded = OsGuardedAlloc(bytes.size());
        std::memcpy(guarded, bytes.data(), bytes.size());
        ImgBuffer ** faces = nullptr;
        if (GrImageDecodeCube(uint32_t(bytes.size()), guarded, &faces, nullptr, nullptr, nullptr))
            ImgMemFree(faces);
        OsGuardedFree(guarded);

        m_folder.Put(L"damaged.dds", bytes);
        HGrTextureCube cube = GrTextureCubeLoad(name.c_str(), 0);
        Touch(cube);
        std::vector<std::string> lines = Logged();
        if (lines.empty()) {
            ++loaded;
        } else {
            EXPECT_TRUE(lines.size() == 1 && IsLoadLine(lines[0], "damaged.dds")) << lines[0];
        }
        HandleClose(cube);
    }
    std::printf("%u copies loaded\n", loaded);
    EXPECT_GT(loaded, 0u);
}
