// The user interface's model pictures: archive models unpacked into streams 1 and 12, loose files
// read for their first picture, bad heads and undecodable images; and, with files ImageMagick
// made (tools/model_pictures.py), the pictures' pixels and mip levels tinted level by level.
#include "Base/rtl/Riff.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Model/MdlDebug.h"
#include "Engine/Model/MdlFormat.h"
#include "Engine/Model/MdlLoadFixture.h"
#include "Engine/Model/MdlUiTex.h"
#include "Engine/Model/MdlUiTexFixture.h"

#include "Support/TestCaseFile.h"
#include "Support/TestFolder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Loads user interface pictures out of type-5 models and checks the textures that come back. The
// tests built in memory wrap small pictures in a model with Chunk and Pictured, store it under an
// archive id or as a loose file, call ModelLoadUiTexture and read the result through Size and
// Rgba. Handles given to Keep collect in m_textures, and TearDown closes them even after a fatal
// assertion has left the test early. The derived fixture at the end does the same with pictures
// read from a script's folder and also tints a mip chain.
class MdlUiTex : public CMdlUiTexFixture {
protected:
    // Null entries are skipped because Keep also records the empty results of models without a
    // picture. The handles go before the base fixture's own teardown.
    void TearDown() override {
        for (HGrTexture texture : m_textures)
            if (texture)
                HandleClose(texture);
        CMdlUiTexFixture::TearDown();
    }
    // Returns its argument so that a load can be recorded and asserted in one expression. Pass a
    // handle once only, since each entry gets its own HandleClose.
    HGrTexture Keep(HGrTexture texture) {
        m_textures.push_back(texture);
        return texture;
    }
    static DdiSize Size(HGrTexture texture, uint32_t * levels, uint32_t * flags) {
        DdiSize size{};
        DdiTextureGetData(GrTextureGetId(GrTextureRefFromHandle(texture)), &size, levels, flags);
        return size;
    }
    // Level 0 as RGBA bytes, top row first.
    static std::string Rgba(HGrTexture texture) {
        CIGrTextureRef * ref = GrTextureRefFromHandle(texture);
        GrTextureComplete(ref);
        uint32_t levels = 0, flags = 0;
        const DdiSize size = Size(texture, &levels, &flags);
        // Four bytes a texel: a 4 x 4 texture fills 64 bytes at a pitch of 16.
        std::string texels(size_t(size.width) * size.height * 4, '\0');
        DdiTextureBltAll(GrTextureGetId(ref), texels.data(), IMG_ARGB_8888, size.width * 4, 0);
        // IMG_ARGB_8888 lies in memory as blue, green, red, alpha, so exchanging bytes 0 and 2
        // gives RGBA: 0F 0F 10 FF becomes 10 0F 0F FF.
        for (size_t i = 0; i < texels.size(); i += 4)
            std::swap(texels[i], texels[i + 2]);
        return texels;
    }

    std::vector<HGrTexture> m_textures;
    CTestFolder             m_files{"mdluitex"};
};

TEST_F(MdlUiTex, ArchiveModelsUnpackTheirPicturesOnDemand) {
    // Stored, not bloated: the first request unpacks the pictures; only stream 1 comes of it.
    PutStream(0x5c01, MDL_STREAM_ARCHIVE, Pictured(Chunk(Picture(L"p.tga"))));
    ASSERT_TRUE(Store(0x5c02, Pictured({})));
    EXPECT_FALSE(FileArchiveExists(nullptr, 0x5c01, MDL_STREAM_UI_IMAGE));
    // The dummy non-null value proves that the loader itself writes null when the model has no
    // second picture.
    HGrTexture first = nullptr, second = reinterpret_cast<HGrTexture>(1);
    EXPECT_EQ(ModelLoadUiTexture(Name(0x5c01).c_str(), &first, 0x70, &second, 0x2), 1u);
    ASSERT_TRUE(Keep(first));
    EXPECT_FALSE(second);
    EXPECT_TRUE(FileArchiveExists(nullptr, 0x5c01, MDL_STREAM_UI_IMAGE));
    std::string expected;
    // The same colours as Picture wrote, by channel: texel 1 is 10 0F 0F FF and texel 15 is F0 E1
    // E1 FF. No product exceeds a byte, so channels never carry into each other.
    for (uint32_t i = 0; i < 16; ++i)
        expected += {char(i * 0x10), char(i * 0x0F), char(i * 0x0F), '\xff'};
    EXPECT_TRUE(Rgba(first) == expected);
    // No pictures: 0, both none, and the unpacking is tried again next time.
    for (int i = 0; i < 2; ++i) {
        second = reinterpret_cast<HGrTexture>(1);
        // On the first pass `first` still holds the previous model's handle, which shows that a
        // failed load overwrites it. Keep has already recorded that handle, so it is still closed.
        EXPECT_EQ(ModelLoadUiTexture(Name(0x5c02).c_str(), &first, 0x70, &second, 0x2), 0u);
        EXPECT_FALSE(first);
        EXPECT_FALSE(second);
    }
}

TEST_F(MdlUiTex, LooseFilesGiveTheFirstPictureThePlaceholderOrNothing) {
    const std::string tga = Picture(L"p.tga");
    const struct {
        const wchar_t * name;
        MdlBytes        file;
        // A bad head or a wrong container type gives no texture at all, whereas a good head with
        // an undecodable image gives the white placeholder.
        bool            texture;
        uint32_t        flags;  // the back end's flags of the texture made
    } cases[] = {
        // Textures made from pixels reach the back end with "keep data" (0x2), without "transfer" (0x1).
        {L"good.mdl", Pictured(Chunk(tga), Chunk(tga)), true, 0x70 | 0x2},
        {L"version2.mdl", Pictured(Chunk(tga, 2)), false, 0},
        {L"offset.mdl", Pictured(Chunk(tga, 1, 8)), false, 0},
        {L"garbage.mdl", Pictured(Chunk(std::string(40, '\x5a'))), true, 0x40 | 0x2},
        {L"nopicture.mdl", Pictured({}), false, 0},
        {L"other.mdl", MdlPackContainer(3, {{MDL_CHUNK_UI_IMAGE, Chunk(tga)}}), false, 0},
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(testing::Message() << c.name);
        m_files.Put(c.name, std::string(c.file.begin(), c.file.end()));
        HGrTexture first = nullptr, second = reinterpret_cast<HGrTexture>(1);
        ModelLoadUiTexture(m_files.Path(c.name).c_str(), &first, 0x70, &second, 0x2);
        // Recorded before the assertions below, because a failing ASSERT_EQ returns at once and
        // the texture would otherwise stay open.
        Keep(first);
        // Holds for good.mdl too, although that file carries a second picture.
        EXPECT_FALSE(second);
        ASSERT_EQ(first != nullptr, c.texture);
        if (!first)
            continue;
        uint32_t levels = 0, flags = 0;
        const DdiSize size = Size(first, &levels, &flags);
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(size.width, 4u);
        EXPECT_EQ(size.height, 4u);
        // Only the garbage row has these flags, so this picks out the placeholder: 4 x 4 with
        // levels of 4, 2 and 1 texels a side.
        if (c.flags == (0x40 | 0x2)) {
            EXPECT_EQ(levels, 3u);
            const std::string white = Rgba(first);
            EXPECT_EQ(white, std::string(white.size(), '\xff')) << "opaque white";
        }
    }
    HGrTexture first = nullptr;
    // A caller that wants one picture may pass null for the second output.
    ModelLoadUiTexture(m_files.Path(L"absent.mdl").c_str(), &first, 0x70, nullptr, 0);
    EXPECT_FALSE(first);
}

// Driven by tools/model_pictures.py: its folder holds ImageMagick's files and their decodes.
class MdlUiTexForPython : public MdlUiTex {
protected:
    // Skipping in SetUp keeps the test body from running, so Path and Read can use m_folder
    // without a null check.
    void SetUp() override {
        MdlUiTex::SetUp();
        m_folder = TestCaseFilePath("OV_MODEL_DIR");
        if (!m_folder)
            GTEST_SKIP() << "runs as Engine_Model_pictures";
    }
    // Widens byte by byte, so the folder and the name must be plain ASCII.
    std::wstring Path(const char * name) const {
        const std::string path = std::string(m_folder) + "\\" + name;
        return std::wstring(path.begin(), path.end());
    }
    std::string Read(const char * name) const { return TestReadFile(Path(name)); }

    const char * m_folder = nullptr;
};

TEST_F(MdlUiTexForPython, DISABLED_PicturesMatchImageMagick) {
    const std::string tga = Read("picture.tga"), dds = Read("picture.dds");
    ASSERT_FALSE(tga.empty());
    ASSERT_FALSE(dds.empty());
    PutStream(0x5c03, MDL_STREAM_ARCHIVE, Pictured(Chunk(tga), Chunk(dds)));
    HGrTexture first = nullptr, second = nullptr;
    // The result is 1 here with two pictures as well, so it is no count of them.
    EXPECT_EQ(ModelLoadUiTexture(Name(0x5c03).c_str(), &first, 0x70, &second, 0x2), 1u);
    ASSERT_TRUE(Keep(first));
    ASSERT_TRUE(Keep(second));
    EXPECT_TRUE(Rgba(first) == Read("picture.tga.rgba")) << "archive, stream 1";
    const std::string expected = Read("picture.dds.rgba"), decoded = Rgba(second);
    // Sizes must agree before the loop indexes both strings. Its uint8_t casts matter where char
    // is signed: 127 and 128 would otherwise lie 255 apart.
    ASSERT_EQ(decoded.size(), expected.size());
    // DXT1 decoders may round the interpolated colours differently.
    for (size_t i = 0; i < decoded.size(); ++i)
        ASSERT_NEAR(uint8_t(decoded[i]), uint8_t(expected[i]), 2) << "archive, stream 12, byte " << i;

    const MdlBytes loose = Pictured(Chunk(tga), Chunk(dds));
    m_files.Put(L"loose.mdl", std::string(loose.begin(), loose.end()));
    HGrTexture looseFirst = nullptr;
    ModelLoadUiTexture(m_files.Path(L"loose.mdl").c_str(), &looseFirst, 0x70, nullptr, 0);
    ASSERT_TRUE(Keep(looseFirst));
    EXPECT_TRUE(Rgba(looseFirst) == Read("picture.tga.rgba")) << "loose file";
}

// Each level of the tinted texture as a DDS file of its own, for ImageMagick to decode.
TEST_F(MdlUiTexForPython, DISABLED_MipTintLevels) {
    const std::wstring model = Path("thing.mdl");
    ImgSize size{};
    ImgFormat format = 0;
    uint32_t levels = 0;
    ImgBuffer * image = ModelLoadTextureImage(model.c_str(), L"tint.dds", &size, &format, &levels);
    ASSERT_TRUE(image);
    ASSERT_EQ(format, uint32_t(IMG_DXT1));
    ASSERT_EQ(levels, 7u);
    // Tints the levels in place; the loop below saves from the same buffers.
    ASSERT_TRUE(ModelTintMipLevels(image, format, size, levels));
    for (uint32_t n = 0; n < levels; ++n) {
        const std::string name = "tint-" + std::to_string(n) + ".dds";
        // `image` holds one pointer per level, so image + n with a count of 1 passes level n as a
        // complete picture. Width 64 shifts down to 1 at n = 6, the seventh level.
        EXPECT_TRUE(GrImageSaveFile(Path(name.c_str()).c_str(), image + n, nullptr, format,
                                    {size.width >> n, size.height >> n}, 1));
    }
    GrImageFree(image);
    HGrTexture tinted = Keep(ModelLoadTintedTexture(model.c_str(), L"tint.dds"));
    uint32_t count = 0, flags = 0;
    EXPECT_EQ(Size(tinted, &count, &flags).width, 64u);
    EXPECT_EQ(count, 7u);
}

}  // namespace
