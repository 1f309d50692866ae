#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Str.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/Support/GrTexFixture.h"
#include "Engine/Image/ImgCalc.h"
#include "Engine/Image/ImgTga.h"
#include "Os/OsThread.h"
#include "Support/TestAssert.h"
#include "Support/TestFolder.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Writes an image with the program's own TGA writer; the loader reads it back.
std::string TgaBytes(ImgFormat format, ImgSize size, uint32_t seed, const uint32_t * palette = nullptr) {
    ImgBuffer * image = GrTestPattern(format, size, seed);
    TArray<uint8_t> bytes;
    EXPECT_TRUE(GrImageEncode(&bytes, L"x.tga", image, palette, format, size, 1));
    ImgMemFree(image);
    return std::string(reinterpret_cast<const char *>(bytes.Data()), bytes.Count());
}

class GrTexLoad : public GrTextureFixture {
protected:
    HGrTexture Load(const std::wstring & name, uint32_t flags = 0) { return Keep(GrTextureLoad(m_folder.Path(name).c_str(), flags)); }
    std::string Name(const std::wstring & name) const {
        char text[512];
        StrWideToUtf8(text, m_folder.Path(name).c_str(), sizeof(text));
        return text;
    }
    struct Info {
        uint32_t width, height, levels, format;
    };
    Info Read(HGrTexture texture) {
        DdiSize size;
        uint32_t levels, flags, format, bits;
        m_recorder.Table().textureGetData(Id(texture), &size, &levels, &flags);
        m_recorder.Table().textureGetFormat(Id(texture), 0, &format, &bits);
        return {size.width, size.height, levels, format};
    }
    void Present(uint32_t frames) {
        for (uint32_t n = 0; n < frames; ++n)
            GrDevicePresent(m_device);
    }

    CTestFolder m_folder{"GrTexLoad"};
};

bool IsPlaceholder(uint32_t width, uint32_t height, uint32_t levels, uint32_t format) {
    return width == 4 && height == 4 && levels == 1 && format == IMG_DXT1;
}

} // namespace

TEST_F(GrTexLoad, TexturesAreSharedByNameAndMipSetting) {
    m_folder.Put(L"a.tga", TgaBytes(IMG_ARGB_8888, {32, 16}, 1));
    HGrTexture first = Load(L"a.tga");
    HGrTexture second = Load(L"a.tga");
    HGrTexture third = Load(L"a.tga");
    EXPECT_EQ(GrTextureRefFromHandle(first), GrTextureRefFromHandle(third));
    EXPECT_EQ(Id(first), Id(second));
    HGrTexture flat = Load(L"a.tga", GR_TEXTURE_NO_MIPS);
    EXPECT_NE(Id(flat), Id(first));
    Info info = Read(first);
    EXPECT_EQ(info.width, 32u);
    EXPECT_EQ(info.levels, 6u);
    EXPECT_EQ(Read(flat).levels, 1u);
    // Closing two handles keeps the texture.
    uint32_t id = Id(first);
    HandleClose(first);
    HandleClose(second);
    m_textures.erase(m_textures.begin(), m_textures.begin() + 2);
    EXPECT_EQ(Id(Load(L"a.tga")), id);
    EXPECT_EQ(Logged(), std::vector<std::string>{});

    // Another case is normally another hash, so another texture.
    std::wstring upper = m_folder.Path(L"A.TGA");
    ASSERT_NE(StrHashW(upper.c_str()), StrHashW(m_folder.Path(L"a.tga").c_str()));
    EXPECT_NE(Id(Keep(GrTextureLoad(upper.c_str(), 0))), id);
}

TEST_F(GrTexLoad, AWriteThroughTheOnlyRecordTakesTheTextureOutOfTheCache) {
    m_folder.Put(L"w.tga", TgaBytes(IMG_ARGB_8888, {16, 16}, 2));
    m_folder.Put(L"s.tga", TgaBytes(IMG_ARGB_8888, {16, 16}, 3));
    HGrTexture source = Load(L"s.tga");
    HGrTexture one = Load(L"w.tga", GR_TEXTURE_WRITABLE);
    HGrTexture two = Load(L"w.tga", GR_TEXTURE_WRITABLE);
    EXPECT_EQ(Id(one), Id(two));
    uint32_t generation = GrTextureGeneration();
    GrTextureBlt(two, 0, 0, source, 0);
    EXPECT_EQ(GrTextureGeneration(), generation + 1);
    // The name still gives the old texture, which `one` holds alone.
    EXPECT_EQ(Id(Load(L"w.tga", GR_TEXTURE_WRITABLE)), Id(one));
    HandleClose(m_textures.back());
    m_textures.pop_back();
    // `one` is now the only record: writing leaves the cache, and the name loads afresh.
    GrTextureBlt(one, 0, 0, source, 0);
    EXPECT_EQ(GrTextureGeneration(), generation + 1);
    EXPECT_NE(Id(Load(L"w.tga", GR_TEXTURE_WRITABLE)), Id(one));
}

TEST_F(GrTexLoad, FilesThatDoNotLoadLeaveThePlaceholderAndOneLine) {
    m_folder.Put(L"junk.tga", std::string(100, '\x7f'));
    m_folder.Put(L"small.tga", TgaBytes(IMG_ARGB_8888, {2, 2}, 4));
    m_folder.Put(L"odd.tga", TgaBytes(IMG_ARGB_8888, {12, 16}, 5));
    struct Case {
        const wchar_t * name;
        const char *    message;
        bool            sharedLater;  // a later load of the name shares the invalid texture
    };
    const Case cases[] = {
        {L"missing.tga", "Texture '%s' file not found", false},
        {L"junk.tga", "Texture '%s' format unrecognized", true},
        {L"small.tga", "Texture '%s' dimensions too small", true},
        {L"odd.tga", "Texture '%s' dimensions not a power of two", true},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(Name(c.name));
        std::string line = c.message;
        line.replace(line.find("%s"), 2, Name(c.name));
        // Disk files arrive in the background: the device's demand finishes the load.
        HGrTexture texture = Load(c.name);
        Info info = Read(texture);
        EXPECT_TRUE(IsPlaceholder(info.width, info.height, info.levels, info.format));
        EXPECT_EQ(Logged(), std::vector<std::string>{line});
        HGrTexture again = Load(c.name);
        Read(again);
        EXPECT_EQ(Id(again) == Id(texture), c.sharedLater);
        EXPECT_EQ(Logged(), c.sharedLater ? std::vector<std::string>{} : std::vector<std::string>{line});
        // A write to an invalid texture does nothing.
        HGrTexture copy = Load(c.name, GR_TEXTURE_WRITABLE);
        Logged();
        GrTextureRemoveLevel(copy, true);
        EXPECT_EQ(Logged(), std::vector<std::string>{});
    }
    // A missing file is tried again by the next load.
    m_folder.Put(L"missing.tga", TgaBytes(IMG_ARGB_8888, {8, 8}, 6));
    EXPECT_EQ(Read(Load(L"missing.tga")).width, 8u);
}

// A file of a format that has no mip-level kernel keeps the levels it holds.
TEST_F(GrTexLoad, AFormatWithoutMipKernelKeepsTheLevelsOfItsFile) {
    ImgBuffer * image = GrTestPattern(IMG_VU_88, {16, 16}, 30);
    TArray<uint8_t> bytes;
    ASSERT_TRUE(GrImageEncode(&bytes, L"x.dds", image, nullptr, IMG_VU_88, {16, 16}, 1));
    m_folder.Put(L"vu.dds", std::string(reinterpret_cast<const char *>(bytes.Data()), bytes.Count()));
    HGrTexture texture = Load(L"vu.dds");
    Info info = Read(texture);
    EXPECT_EQ(info.width, 16u);
    EXPECT_EQ(info.levels, 1u);
    EXPECT_EQ(info.format, uint32_t(IMG_VU_88));
    Touch(texture);
    EXPECT_EQ(m_recorder.Texture(Id(texture))->levels[0], GrTestLevel(image, IMG_VU_88, {16, 16}, 0));
    ImgMemFree(image);
}

// An archive file that cannot be opened yet stays pending: the device gets the placeholder,
// and nothing is logged while the loader pass keeps trying; once the file is there the pass
// loads it and the device creates the texture anew.
TEST_F(GrTexLoad, ArchiveNamesWaitUntilTheyOpen) {
    UseArchive(m_folder.Path(L"textures.dat"));
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(0x123456, name);
    HGrTexture texture = Keep(GrTextureLoad(name, 0));
    Present(25);
    Info info = Read(texture);
    EXPECT_TRUE(IsPlaceholder(info.width, info.height, info.levels, info.format));
    EXPECT_EQ(Logged(), std::vector<std::string>{});
    EXPECT_EQ(GrTextureSampleAlpha(texture, 0, 0, 0), 0u);
    Touch(texture);

    PutArchiveFile(name, TgaBytes(IMG_ARGB_8888, {16, 8}, 20));
    m_recorder.Clear();
    // The archive completes the file in the background meanwhile.
    EXPECT_TRUE(PresentUntil("b0 RELEASE_RESOURCE kind=10 id=" + std::to_string(Id(texture)), 100));
    info = Read(texture);
    EXPECT_EQ(info.width, 16u);
    EXPECT_EQ(info.height, 8u);
    EXPECT_EQ(Logged(), std::vector<std::string>{});
}

// Reloadable textures drop their pixels once the device holds them and read the file again.
TEST_F(GrTexLoad, AReleasedTextureIsReadAgainWhenNeeded) {
    m_folder.Put(L"r.tga", TgaBytes(IMG_ARGB_8888, {16, 16}, 7));
    HGrTexture texture = Load(L"r.tga", GR_TEXTURE_RELOADABLE);
    Touch(texture);
    std::vector<uint8_t> first = m_recorder.Texture(Id(texture))->levels[0];
    // The file changes: what is read next shows it.
    std::string bytes = TgaBytes(IMG_ARGB_8888, {16, 16}, 8);
    m_folder.Put(L"r.tga", bytes);
    ImgBuffer * image;
    ASSERT_TRUE(GrImageDecode(uint32_t(bytes.size()), bytes.data(), &image, nullptr, nullptr, nullptr, nullptr));
    uint32_t alpha = image[0][3];
    ImgMemFree(image);
    EXPECT_EQ(GrTextureSampleAlpha(texture, 0, 0, 0), alpha);
    m_recorder.Clear();
    Flush();
    EXPECT_EQ(m_recorder.Lines().front(), "b0 RELEASE_RESOURCE kind=10 id=" + std::to_string(Id(texture)));
    Touch(texture);
    EXPECT_NE(m_recorder.Texture(Id(texture))->levels[0], first);
    // Gone by the next fetch: the placeholder and the line, not a stop.
    m_recorder.Clear();
    GrIdRelease(GR_KIND_TEXTURE, Id(texture));
    std::filesystem::remove(m_folder.Folder() / "r.tga");
    Touch(texture);
    EXPECT_EQ(Logged(), std::vector<std::string>{"Texture '" + Name(L"r.tga") + "' file not found"});
    EXPECT_EQ(m_recorder.Texture(Id(texture))->levels[0], std::vector<uint8_t>(8, 0xff));
    // A reloadable texture whose file was missing from the start is unloaded like any other.
    HGrTexture missing = Load(L"none.tga", GR_TEXTURE_RELOADABLE);
    Touch(missing);
    EXPECT_EQ(Logged(), std::vector<std::string>{"Texture '" + Name(L"none.tga") + "' file not found"});
    EXPECT_EQ(m_recorder.Texture(Id(missing))->levels[0], std::vector<uint8_t>(8, 0xff));
    EXPECT_EQ(GrTextureSampleAlpha(missing, 1, 1, 0), 0u);
}

// Pending files are looked at once in ten frames, and a frame reads about 64 KiB of them. When a
// file opened by a visit is complete depends on the disk; whatever it is, no frame reads all three.
TEST_F(GrTexLoad, TheLoaderPassSpreadsReadsOverFrames) {
    for (int n = 0; n < 3; ++n) {
        std::wstring name = L"p" + std::to_wstring(n) + L".tga";
        m_folder.Put(name, TgaBytes(IMG_ARGB_8888, {128, 64}, 10 + n));
        Touch(Load(name, GR_TEXTURE_RELOADABLE));
    }
    // Asked to keep their pixels, the released textures are read again in the background.
    for (int n = 0; n < 3; ++n)
        Load(L"p" + std::to_wstring(n) + L".tga", GR_TEXTURE_KEEP_DATA);
    auto releases = [&] {
        Flush();
        uint32_t count = 0;
        for (const std::string & line : m_recorder.Lines())
            count += line.rfind("b0 RELEASE_RESOURCE", 0) == 0;
        m_recorder.Clear();
        return count;
    };
    releases();
    for (int frame = 1; frame < 10; ++frame) {
        Present(1);
        EXPECT_EQ(releases(), 0u) << frame;
    }
    uint32_t total = 0, most = 0;
    for (int frame = 10; frame < 60 && total < 3; ++frame) {
        OsSleep(20);
        Present(1);
        uint32_t count = releases();
        total += count;
        most = std::max(most, count);
    }
    EXPECT_EQ(total, 3u);
    EXPECT_EQ(most, 2u);
    EXPECT_EQ(Logged(), std::vector<std::string>{});
}
