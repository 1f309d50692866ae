/*
 * Checks image encoding, decoding, scaling, mip generation, rectangle copies and file access by
 * sending small generated images through them. Encoders are chosen by file name and decoders by
 * the data itself, so many tests encode in memory and decode the result, sometimes after patching
 * header bytes. Outputs a caller doesn't want are passed as null, and that choice can change the
 * format reported. Images are arrays of level pointers which the tests release with ImgMemFree.
 */
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/Support/GrTexFixture.h"
#include "Engine/Image/ImgCalc.h"
#include "Engine/Image/ImgPcx.h"
#include "Engine/Image/ImgTga.h"
#include "Support/TestAssert.h"
#include "Support/TestFolder.h"

#include <cstring>
#include <filesystem>

namespace {

// Encodes a one-level test pattern with the writer that the name selects and returns the bytes.
// Whether it succeeded is reported only through ok, so a caller that leaves it null must judge the
// bytes itself.
std::vector<uint8_t> Encode(const wchar_t name[], ImgFormat format, ImgSize size, const uint32_t * palette = nullptr,
                            bool * ok = nullptr) {
    ImgBuffer * image = GrTestPattern(format, size, 1);
    TArray<uint8_t> bytes;
    bool done = GrImageEncode(&bytes, name, image, palette, format, size, 1);
    if (ok)
        *ok = done;
    ImgMemFree(image);
    return std::vector<uint8_t>(bytes.Data(), bytes.Data() + bytes.Count());
}

// Stores the low byte first, as PCX, TGA and DDS headers do: 0x1803 becomes 03 18. The vector must
// already reach past at + 1.
void Put16(std::vector<uint8_t> & bytes, size_t at, uint32_t value) {
    bytes[at] = uint8_t(value);
    bytes[at + 1] = uint8_t(value >> 8);
}

} // namespace

// A PCX header whose unused fields also make a valid TGA header: the PCX reader comes first.
TEST(GrImage, DataTwoReadersAcceptIsReadByTheEarlierOne) {
    std::vector<uint8_t> pcx = Encode(L"a.pcx", IMG_RGB_888, {4, 4});
    ASSERT_GE(pcx.size(), 128u);
    // Low byte first, this puts 0 in byte 4 and 0x10 in byte 5, where TGA keeps the map's first
    // entry and length. The PCX width remains 0x1003 - 0x1000 + 1 = 4.
    Put16(pcx, 4, 0x1000);   // x from 0x1000: as TGA, a map of 16 entries from entry 8
    Put16(pcx, 8, 0x1003);
    // Byte 7, the TGA map entry size, becomes 0x18 = 24; byte 6 stays 0, so the map length is
    // still 16.
    Put16(pcx, 6, 0x1800);   // y from 0x1800: 24-bit map entries
    Put16(pcx, 10, 0x1803);
    Put16(pcx, 12, 8);       // resolution: as TGA, 8 x 8 pixels inside the header
    Put16(pcx, 14, 8);
    pcx[16] = 8;             // 8 bits per TGA pixel
    pcx[17] = 0;
    ImgFormat format;
    ImgSize size;
    uint32_t levels;
    // Each reader must accept the header by itself, or the decode below would prove nothing about
    // their order. The widths, 8 for TGA and 4 for PCX, show which one was used.
    ASSERT_TRUE(ImgTgaReadHeader(pcx.data(), pcx.size(), &format, &size, &levels));
    EXPECT_EQ(size.width, 8u);
    ASSERT_TRUE(ImgPcxReadHeader(pcx.data(), pcx.size(), &format, &size, &levels));
    EXPECT_EQ(size.width, 4u);
    ASSERT_TRUE(GrImageDecode(uint32_t(pcx.size()), pcx.data(), nullptr, nullptr, &format, &size, &levels));
    EXPECT_EQ(format, uint32_t(IMG_RGB_888));
    EXPECT_EQ(size.width, 4u);
}

TEST(GrImage, APalettisedFileDecodedWithoutItsPaletteComesAsColours) {
    struct Case {
        uint32_t  lastAlpha;
        ImgFormat expected;
    };
    // Entries 0 to 254 are opaque, so the alpha of entry 255 alone decides: 255 gives a format
    // without alpha, 128 one with it.
    for (const Case & c : {Case{255, IMG_RGB_888}, Case{128, IMG_ARGB_8888}}) {
        SCOPED_TRACE(c.lastAlpha);
        uint32_t palette[256];
        for (uint32_t n = 0; n < 256; ++n)
            palette[n] = 0xff000000 | n * 0x010203;
        palette[255] = c.lastAlpha << 24 | 0x123456;
        std::vector<uint8_t> tga = Encode(L"p.tga", IMG_P_8, {8, 8}, palette);
        ImgFormat format;
        // No image is asked for, yet the format must already be the one a decode without a palette
        // would give.
        ASSERT_TRUE(GrImageDecode(uint32_t(tga.size()), tga.data(), nullptr, nullptr, &format, nullptr, nullptr));
        EXPECT_EQ(format, c.expected);
        ImgBuffer * image;
        uint32_t * colours;
        // Asking for the palette keeps the pixels as indices. The first index is remembered, to
        // look up the colour expected from the next decode.
        ASSERT_TRUE(GrImageDecode(uint32_t(tga.size()), tga.data(), &image, &colours, &format, nullptr, nullptr));
        EXPECT_EQ(format, uint32_t(IMG_P_8));
        EXPECT_EQ(colours[255], palette[255]);
        uint8_t index = image[0][0];
        ImgMemFree(image);
        ASSERT_TRUE(GrImageDecode(uint32_t(tga.size()), tga.data(), &image, nullptr, &format, nullptr, nullptr));
        EXPECT_EQ(format, c.expected);
        // Starts at zero because RGB 888 fills only three of the four bytes; the palette entry is
        // masked to match.
        uint32_t pixel = 0;
        std::memcpy(&pixel, image[0], ImgFmtBitsPerPixel(format) / 8);
        EXPECT_EQ(pixel, c.expected == IMG_RGB_888 ? palette[index] & 0xffffff : palette[index]);
        ImgMemFree(image);
    }
    // A palette may not be asked for without an image. The pointer only has to be non-null.
    EXPECT_ASSERTS(GrImageDecode(4, "abcd", nullptr, reinterpret_cast<uint32_t **>(8), nullptr, nullptr, nullptr));
    // Set to something valid first, so that the clearing on failure shows.
    ImgFormat format = IMG_DXT1;
    ImgSize size = {1, 1};
    EXPECT_FALSE(GrImageDecode(0, "x", nullptr, nullptr, &format, &size, nullptr));
    EXPECT_EQ(format, uint32_t(IMG_FORMAT_COUNT));
    EXPECT_EQ(size.width, 0u);
}

TEST(GrImage, TheWriterFollowsTheExtension) {
    struct Case {
        const wchar_t * name;
        ImgFormat       format;
        bool            written;
        bool            readable;
    };
    // The case of the extension doesn't matter, and a bare "tga" counts as one. A dot in a folder
    // name does not: "dir.tga\\shot" has no writer.
    const Case cases[] = {
        {L"shot.TGA", IMG_RGB_888, true, true},
        {L"tga", IMG_RGB_888, true, true},
        {L".tga", IMG_RGB_888, true, true},
        {L"dir.tga\\shot", IMG_RGB_888, false, false},
        {L"shot", IMG_RGB_888, false, false},
        {L"shot.bmp", IMG_RGB_888, true, true},
        {L"shot.JPG", IMG_XRGB_8888, true, false},
        {L"shot.raw", IMG_RGB_888, true, false},
        {L"shot.qtex", IMG_RGB_888, false, false},  // containers hold block formats only
        {L"shot.qtex", IMG_DXT1, true, true},
        {L"shot.QTTX", IMG_DXT3, true, true},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
        bool ok;
        std::vector<uint8_t> bytes = Encode(c.name, c.format, {8, 8}, nullptr, &ok);
        EXPECT_EQ(ok, c.written);
        // Asked for unwritten names too, where the decode has to fail.
        EXPECT_EQ(GrImageDecode(uint32_t(bytes.size()), bytes.data(), nullptr, nullptr, nullptr, nullptr, nullptr),
                  c.readable);
        // This JPEG isn't decoded here, so its first two bytes are checked instead.
        if (c.format == IMG_XRGB_8888) {
            ASSERT_GE(bytes.size(), 2u);
            EXPECT_EQ(bytes[0] << 8 | bytes[1], 0xffd8);  // a JPEG start-of-image marker
        }
    }
}

// A container with level 0 only comes back with its whole chain, the same in one call as step by step.
TEST(GrImage, ATextureContainerIsCompletedWithItsMipLevels) {
    std::vector<uint8_t> qtex = Encode(L"a.qtex", IMG_DXT1, {16, 8});
    uint32_t levels = 0;
    ASSERT_TRUE(GrImageDecode(uint32_t(qtex.size()), qtex.data(), nullptr, nullptr, nullptr, nullptr, &levels));
    EXPECT_EQ(levels, 1u);
    TArray<uint8_t> whole;
    ASSERT_TRUE(GrImageDecodeTextureContainer(uint32_t(qtex.size()), qtex.data(), &whole, nullptr));
    ImgFormat format;
    ImgSize size;
    ASSERT_TRUE(GrImageDecode(uint32_t(whole.Count()), whole.Data(), nullptr, nullptr, &format, &size, &levels));
    EXPECT_EQ(format, uint32_t(IMG_DXT1));
    EXPECT_EQ(size.width, 16u);
    // 16x8, 8x4, 4x2, 2x1 and 1x1.
    EXPECT_EQ(levels, 5u);
    TArray<uint8_t> stepped;
    // Null starts the work. The call keeps its state here between steps and sets it back to null
    // when finished, which ends the loop; the limit of 100 stops a run that never finishes.
    void * step = nullptr;
    uint32_t calls = 0;
    bool ok;
    do {
        ok = GrImageDecodeTextureContainer(uint32_t(qtex.size()), qtex.data(), &stepped, &step);
        ++calls;
    } while (step && calls < 100);
    EXPECT_TRUE(ok);
    EXPECT_GT(calls, 1u);
    ASSERT_EQ(stepped.Count(), whole.Count());
    EXPECT_EQ(std::memcmp(stepped.Data(), whole.Data(), whole.Count()), 0);
    // Any non-null value will do: the failing call must clear it, so that a loop like the one
    // above would end.
    step = &calls;
    EXPECT_FALSE(GrImageDecodeTextureContainer(4, "QTTX", &whole, &step));
    EXPECT_EQ(step, nullptr);
    EXPECT_FALSE(GrImageDecodeTextureContainer(4, "QTEX", &whole, nullptr));
}

TEST(GrImage, MipsOfA64By16ImageFillLevelsOneToSix) {
    // Zero levels asks for the whole chain, here seven, 64x16 down to 1x1; the loop below writes
    // to all of them.
    ImgBuffer * image = ImgMemAlloc(IMG_RGB_565, {64, 16}, 0, nullptr);
    // The smaller levels start at zero, so a pixel the generator misses can't pass for the 0x5a5a
    // expected.
    for (uint32_t level = 0; level < 7; ++level)
        std::memset(image[level], level ? 0 : 0x5a, size_t(ImgCalcLevelSize(IMG_RGB_565, {64, 16}, level)));
    GrImageGenerateMips(image, nullptr, IMG_RGB_565, {64, 16}, 1, 0, 0.0f);
    for (uint32_t level = 1; level < 7; ++level) {
        // The height reaches 1 before the width: levels 4 to 6 are 4x1, 2x1 and 1x1.
        ImgSize size = ImgCalcLevelDims({64, 16}, level);
        for (uint32_t i = 0; i < size.width * size.height; ++i)
            ASSERT_EQ(image[level][2 * i] | image[level][2 * i + 1] << 8, 0x5a5a) << level << " " << i;
    }
    // Level 0 is the source and can't be generated itself.
    EXPECT_ASSERTS(GrImageGenerateMips(image, nullptr, IMG_RGB_565, {64, 16}, 0, 0, 0.0f));
    ImgMemFree(image);
}

TEST(GrImage, ACubeMapDecodesAsItsFirstFace) {
    // One face written by the DDS writer, made a cube of six by its flags and five more faces.
    ImgBuffer * face = ImgMemAlloc(IMG_ARGB_8888, {8, 8}, 1, nullptr);
    std::memset(face[0], 0x10, 8 * 8 * 4);
    TArray<uint8_t> written;
    ASSERT_TRUE(GrImageEncode(&written, L"cube.dds", face, nullptr, IMG_ARGB_8888, {8, 8}, 1));
    ImgMemFree(face);
    std::vector<uint8_t> bytes(written.Data(), written.Data() + written.Count());
    // A 128-byte DDS header and 8 x 8 pixels of 4 bytes.
    ASSERT_EQ(bytes.size(), 128u + 256u);
    // The second caps word: 0x200 marks a cube map and 0x400 to 0x8000 its six faces, which add up
    // to 0xfe00.
    Put16(bytes, 112, 0xfe00);
    // Faces two to six are filled with 0x20 to 0x60, so a byte tells which face it came from; the
    // last, decoded[5], holds 0x60.
    for (int n = 2; n <= 6; ++n)
        bytes.insert(bytes.end(), 256, uint8_t(0x10 * n));
    ImgBuffer * image;
    ImgBuffer ** decoded;
    ASSERT_TRUE(GrImageDecode(uint32_t(bytes.size()), bytes.data(), &image, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(image[0][0], 0x10);
    ImgMemFree(image);
    ASSERT_TRUE(GrImageDecodeCube(uint32_t(bytes.size()), bytes.data(), &decoded, nullptr, nullptr, nullptr));
    EXPECT_EQ(decoded[5][0][0], 0x60);
    ImgMemFree(decoded);
}

namespace {

// Fills every pixel of each level with one value. Only for formats of two bytes a pixel; the
// caller frees the image.
ImgBuffer * Solid16(ImgFormat format, ImgSize size, uint16_t value, uint32_t levels = 1) {
    ImgBuffer * image = ImgMemAlloc(format, size, levels, nullptr);
    for (uint32_t n = 0; n < levels; ++n) {
        const ImgSize dims = ImgCalcLevelDims(size, n);
        for (uint32_t i = 0; i < dims.width * dims.height; ++i)
            std::memcpy(image[n] + 2 * i, &value, 2);
    }
    return image;
}

// The index counts pixels from the start of the level, so one below the width lies in the first
// row. Copying the bytes avoids reading through a misaligned pointer.
uint16_t Pixel16(const ImgBuffer * image, uint32_t level, uint32_t index) {
    uint16_t value;
    std::memcpy(&value, image[level] + 2 * index, 2);
    return value;
}

} // namespace

// Neither side "ARGB 8888": both go through work images. A solid colour stays itself at any
// size (the filter's weights add up to 1), through the half and the general scaler alike.
TEST(GrImage, ScalingConvertsBothSidesAndKeepsASolidColour) {
    ImgBuffer * source = Solid16(IMG_RGB_565, {8, 8}, 0xF800);  // red
    // 4x4 is exactly half the source, 5x3 is not a whole fraction, and 16x2 grows in one direction
    // while shrinking in the other.
    for (ImgSize size : {ImgSize{4, 4}, ImgSize{5, 3}, ImgSize{16, 2}}) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        ImgBuffer * target = Solid16(IMG_ARGB_4444, size, 0);
        GrImageScale(target, nullptr, IMG_ARGB_4444, size, source, nullptr, IMG_RGB_565, {8, 8}, 1.0f);
        // Full alpha and full red in 4 bits each; the source has no alpha, so it has to come out
        // opaque.
        for (uint32_t i = 0; i < size.width * size.height; ++i)
            ASSERT_EQ(Pixel16(target, 0, i), 0xFF00) << i;
        ImgMemFree(target);
    }
    ImgBuffer * target = Solid16(IMG_ARGB_4444, {4, 4}, 0);
    // An empty target size and a format that doesn't exist are both refused.
    EXPECT_ASSERTS(GrImageScale(target, nullptr, IMG_ARGB_4444, {0, 4}, source, nullptr, IMG_RGB_565, {8, 8}, 1));
    EXPECT_ASSERTS(GrImageScale(target, nullptr, IMG_FORMAT_COUNT, {4, 4}, source, nullptr, IMG_RGB_565, {8, 8}, 1));
    ImgMemFree(target);
    ImgMemFree(source);
}

// The rectangle goes down as many levels as both chains have, fewer when asked.
TEST(GrImage, RectangleBlitsCoverTheLevelsBothImagesHave) {
    // Zero sets no limit: the target has 5 levels and the source 4, so 4 are written. With 2, only
    // the first two are.
    for (uint32_t maxLevels : {0u, 2u}) {
        SCOPED_TRACE(maxLevels);
        ImgBuffer * target = Solid16(IMG_RGB_565, {16, 16}, 0, 5);
        ImgBuffer * source = Solid16(IMG_RGB_565, {8, 8}, 0x07E0, 4);  // green, levels 8x8 .. 1x1
        // Placed at x = 8, the 8x8 source covers the top right quarter. The position halves with
        // each level, so the left edge stays at half the width: 8, 4, 2, 1.
        GrImageBltRect(target, nullptr, IMG_RGB_565, 8, 0, {16, 16}, source, nullptr, IMG_RGB_565, {0, 0, 8, 8},
                       {8, 8}, maxLevels, 0);
        const uint32_t written = maxLevels ? maxLevels : 4;
        // Level 4 is a single pixel and has no source level to match, so it has to keep its zero.
        for (uint32_t n = 0; n < 5; ++n) {
            const uint32_t width = 16 >> n;
            EXPECT_EQ(Pixel16(target, n, width / 2), n < written ? 0x07E0 : 0) << n;  // the rectangle's corner
            if (width > 1) {
                EXPECT_EQ(Pixel16(target, n, width / 2 - 1), 0) << n;  // left of it
            }
        }
        ImgMemFree(source);
        ImgMemFree(target);
    }
    // Block targets take rectangles of whole blocks only; sizes are powers of two.
    ImgBuffer * blocks = ImgMemAlloc(IMG_DXT1, {16, 16}, 1, nullptr);
    ImgBuffer * source = Solid16(IMG_RGB_565, {8, 8}, 0x07E0, 1);
    // Each call breaks one rule: a target x of 2 inside a 4x4 block, then a source rectangle 6
    // wide, then a target height of 12.
    EXPECT_ASSERTS(GrImageBltRect(blocks, nullptr, IMG_DXT1, 2, 0, {16, 16}, source, nullptr, IMG_RGB_565,
                                  {0, 0, 8, 8}, {8, 8}, 1, 0));
    EXPECT_ASSERTS(GrImageBltRect(blocks, nullptr, IMG_DXT1, 0, 0, {16, 16}, source, nullptr, IMG_RGB_565,
                                  {0, 0, 6, 8}, {8, 8}, 1, 0));
    EXPECT_ASSERTS(GrImageBltRect(blocks, nullptr, IMG_DXT1, 0, 0, {16, 12}, source, nullptr, IMG_RGB_565,
                                  {0, 0, 8, 8}, {8, 8}, 1, 0));
    ImgMemFree(source);
    ImgMemFree(blocks);
}

// A saved file loads back as it was; a name without a writer writes no file; a file that is not
// there loads as no data, with every output cleared.
TEST(GrImage, FilesSaveAndLoadBack) {
    CTestFolder folder("grimage");
    ImgBuffer * image = GrTestPattern(IMG_ARGB_8888, {8, 4}, 5);
    ASSERT_TRUE(GrImageSaveFile(folder.Path(L"shot.tga").c_str(), image, nullptr, IMG_ARGB_8888, {8, 4}, 1));
    ImgBuffer * loaded = nullptr;
    uint32_t * palette = nullptr;
    ImgFormat format = 0;
    ImgSize size{};
    uint32_t levels = 0;
    ASSERT_TRUE(GrImageLoadFile(folder.Path(L"shot.tga").c_str(), &loaded, &palette, &format, &size, &levels));
    EXPECT_EQ(format, IMG_ARGB_8888);
    EXPECT_EQ(size.width, 8u);
    EXPECT_EQ(size.height, 4u);
    EXPECT_EQ(levels, 1u);
    EXPECT_EQ(GrTestLevel(loaded, IMG_ARGB_8888, {8, 4}, 0), GrTestLevel(image, IMG_ARGB_8888, {8, 4}, 0));
    ImgMemFree(loaded);

    // The refusal has to come before the file is opened, or an empty one would be left behind.
    EXPECT_FALSE(GrImageSaveFile(folder.Path(L"shot.xyz").c_str(), image, nullptr, IMG_ARGB_8888, {8, 4}, 1));
    EXPECT_FALSE(std::filesystem::exists(folder.Folder() / "shot.xyz"));
    // Points at a live image so that the clearing shows. The load must overwrite the pointer
    // without freeing it, because the image is freed at the end of the test.
    loaded = image;
    EXPECT_FALSE(GrImageLoadFile(folder.Path(L"missing.tga").c_str(), &loaded, &palette, &format, &size, &levels));
    EXPECT_EQ(loaded, nullptr);
    EXPECT_EQ(palette, nullptr);
    EXPECT_EQ(format, IMG_FORMAT_COUNT);
    EXPECT_EQ(size.width, 0u);
    EXPECT_EQ(levels, 0u);
    ImgBuffer * p8 = ImgMemAlloc(IMG_P_8, {4, 4}, 1, nullptr);
    // Palettised pixels can't be saved without their palette.
    EXPECT_ASSERTS(GrImageSaveFile(folder.Path(L"p.bmp").c_str(), p8, nullptr, IMG_P_8, {4, 4}, 1));
    ImgMemFree(p8);
    ImgMemFree(image);
}
