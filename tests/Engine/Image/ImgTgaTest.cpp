// TGA files: the header's format table and refusals, run-length data that ends early or runs
// past the image, the footer, orientation, and the writer's packets and colour map.
#include "Engine/Image/ImgTga.h"
#include "ImgFileTestUtil.h"

#include <gtest/gtest.h>

namespace {

using namespace ImgFileTest;

// An 18-byte header whose other fields stay 0: no ID text and no colour map. Tests that need a map
// fill bytes 1 and 3 to 7 themselves.
Bytes Header(uint32_t type, uint32_t depth, uint32_t descriptor, uint32_t width, uint32_t height) {
    Bytes b(18);
    b[2] = uint8_t(type);
    Le16(b, 12, width);
    Le16(b, 14, height);
    b[16] = uint8_t(depth);
    b[17] = uint8_t(descriptor);
    return b;
}

Image Read(const Bytes & file) {
    return Decode(file, ImgTgaReadHeader, ImgTgaDecode);
}

TEST(ImgTga, FormatTable) {
    struct Case {
        uint32_t  type, depth, descriptor;
        ImgFormat format;
    } cases[] = {
        {3, 8, 8, IMG_A_8},          {3, 8, 0, IMG_L_8},         {2, 8, 0, IMG_L_8},
        {2, 16, 1, IMG_ARGB_1555},   {2, 16, 0, IMG_RGB_555},    {2, 15, 0, IMG_RGB_555},
        {2, 24, 0, IMG_RGB_888},     {2, 32, 8, IMG_ARGB_8888},  {10, 24, 0, IMG_RGB_888},
    };
    for (const Case & c : cases) {
        Bytes file = Header(c.type, c.depth, c.descriptor, 3, 2);
        // Types with bit 3 set are run-length coded and are accepted here with no data at all. Raw
        // types must bring all 6 pixels, with the depth rounded up to whole bytes: 15 bits take 2
        // bytes, so that file is 18 + 12 = 30 bytes long.
        if (!(c.type & 8))
            file.resize(18 + 6 * ((c.depth + 7) / 8));
        Image r = Read(file);
        EXPECT_TRUE(r.accepted) << c.type << " " << c.depth;
        EXPECT_EQ(r.format, c.format) << c.type << " " << c.depth;
        EXPECT_EQ(r.levels, 1u);
    }
}

TEST(ImgTga, Refusals) {
    // Adds 256 bytes, more than a 2 x 2 image needs at 32 bits, so that a refusal comes from the
    // header and not from missing pixels.
    auto raw = [](Bytes b) {
        b.resize(b.size() + 64 * 4);
        return b;
    };
    // The 241 entries of 3 bytes and the 4 pixels are all present, which leaves the index range as
    // the only reason to refuse.
    Bytes mapped = Header(1, 8, 0, 2, 2);
    mapped[1] = 1;
    Le16(mapped, 3, 16);
    Le16(mapped, 5, 241);  // 16 + 241 > 256
    mapped[7] = 24;
    mapped.resize(18 + 241 * 3 + 4);
    const Bytes refused[] = {
        Bytes(17),
        raw(Header(3, 16, 0, 2, 2)),        // grey must be 8 bits
        raw(Header(1, 8, 0, 2, 2)),         // colour-mapped without a map
        raw(Header(2, 24, 2, 2, 2)),        // 24 bits with 2 alpha bits
        raw(Header(2, 8, 9, 2, 2)),         // 9 alpha bits
        raw(Header(4, 8, 0, 2, 2)),         // unknown type
        raw(Header(2, 32, 8, 0, 2)),        // no width
        Header(2, 32, 8, 8, 8),             // pixels missing
        mapped,
    };
    for (const Bytes & file : refused) {
        ImgFormat f;
        ImgSize s;
        uint32_t l;
        // The pointer difference prints the index of the failing entry in the table.
        EXPECT_FALSE(ImgTgaReadHeader(file.data(), file.size(), &f, &s, &l)) << &file - refused;
    }
    // Uncoded data one byte short.
    Bytes shortFile = Header(2, 24, 0, 4, 4);
    // 4 x 4 pixels of 3 bytes are 48 bytes: 47 are refused, and the one byte pushed below makes
    // the same file acceptable.
    shortFile.resize(18 + 48 - 1);
    EXPECT_FALSE(Read(shortFile).accepted);
    shortFile.push_back(0);
    EXPECT_TRUE(Read(shortFile).accepted);
}

TEST(ImgTga, ColourMapEntries) {
    Bytes file = Header(1, 8, 0, 2, 1);
    file[1] = 1;
    Le16(file, 3, 16);
    // The map starts at index 16 and has 240 entries, so it ends exactly at 255, the last index
    // allowed. Entry 0 in the file lands in palette[16].
    Le16(file, 5, 240);
    file[7] = 16;
    for (uint32_t i = 0; i < 240; ++i)
        Le16(file, 18 + 2 * i, i == 0 ? 0x8000 | 31 << 10 : i == 1 ? 1 << 5 : 0x7FFF);
    Append(file, {16, 17});
    Image r = Read(file);
    ASSERT_TRUE(r.accepted);
    EXPECT_EQ(r.format, IMG_P_8);
    // Indices below the first stored entry read as opaque black.
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(r.palette[i], 0xFF000000u) << i;
    EXPECT_EQ(r.palette[16], 0xFFFF0000u);  // bit 15 set: opaque
    EXPECT_EQ(r.palette[17], 0x00000800u);  // green 1 widened to 8, bit 15 clear: transparent
    EXPECT_EQ(r.palette[18], 0x00FFFFFFu);  // white, bit 15 clear
    EXPECT_EQ(r.pixels[0], (Bytes{16, 17}));
}

TEST(ImgTga, RunsStayInsideTheImageAndData) {
    // 3 x 2 grey, top-down: a run of 128 over the whole image, then more packets that are ignored.
    Bytes file = Header(11, 8, 0x20, 3, 2);
    Append(file, {0xFF, 9, 0x00, 1});
    Image r = Read(file);
    ASSERT_TRUE(r.accepted);
    EXPECT_EQ(r.pixels[0], Bytes(6, 9));
    // Data that ends inside a literal packet: the pixels that arrived, then 0.
    file = Header(11, 8, 0x20, 3, 2);
    // 0x81 is a run of two pixels and 0x05 announces six literal ones, of which only two follow.
    Append(file, {0x81, 4, 0x05, 1, 2});
    r = Read(file);
    EXPECT_EQ(r.pixels[0], (Bytes{4, 4, 1, 2, 0, 0}));
    // A run packet without its pixel.
    file = Header(10, 32, 0x28, 1, 1);
    // One 32-bit pixel needs 4 bytes and only 2 follow. The partial pixel is dropped whole, and
    // the file is still accepted.
    Append(file, {0x80, 1, 2});
    r = Read(file);
    ASSERT_TRUE(r.accepted);
    EXPECT_EQ(r.pixels[0], Bytes(4, 0));
}

TEST(ImgTga, FooterEndsTheData) {
    // 32-bit RLE 2 x 1 bottom-up; the extension offset stops the data before the second packet.
    Bytes file = Header(10, 32, 8, 2, 1);
    Append(file, {0x80, 1, 2, 3, 4});
    size_t extension = file.size();
    Append(file, {0x80, 5, 6, 7, 8});
    // The footer is 26 bytes: the extension offset, 4 bytes left at 0, and the signature, whose 18
    // bytes include the closing zero of the string.
    Bytes footer(26);
    Le32(footer, 0, uint32_t(extension));
    std::memcpy(footer.data() + 8, "TRUEVISION-XFILE.", 18);
    Append(file, footer);
    Image r = Read(file);
    ASSERT_TRUE(r.accepted);
    EXPECT_EQ(r.pixels[0], (Bytes{1, 2, 3, 4, 0, 0, 0, 0}));
    // An offset past the data, or inside the uncoded pixels, is refused.
    Le32(file, file.size() - 26, uint32_t(file.size() + 1));
    EXPECT_FALSE(Read(file).accepted);
    Bytes uncoded = Header(3, 8, 0, 4, 1);
    Append(uncoded, {1, 2, 3, 4});
    Append(uncoded, footer);
    // The pixels take bytes 18 to 21. Offset 20 would cut them short, while 22 is just past the
    // last one and is accepted.
    Le32(uncoded, uncoded.size() - 26, 20);
    EXPECT_FALSE(Read(uncoded).accepted);
    Le32(uncoded, uncoded.size() - 26, 22);
    EXPECT_TRUE(Read(uncoded).accepted);
}

TEST(ImgTga, Orientation) {
    const Bytes stored = {1, 2, 3, 4, 5, 6};  // file rows of 3 grey pixels
    struct Case {
        uint32_t descriptor;
        Bytes    image;
    } cases[] = {
        {0x00, {4, 5, 6, 1, 2, 3}},
        {0x20, {1, 2, 3, 4, 5, 6}},
        {0x10, {6, 5, 4, 3, 2, 1}},
        {0x30, {3, 2, 1, 6, 5, 4}},
    };
    // Bit 0x20 means the top row comes first and bit 0x10 that rows run right to left. With
    // neither, the second file row, 4 5 6, is the top of the image.
    for (const Case & c : cases) {
        Bytes raw = Header(3, 8, c.descriptor, 3, 2);
        Append(raw, stored);
        EXPECT_EQ(Read(raw).pixels[0], c.image) << c.descriptor;
        Bytes coded = Header(11, 8, c.descriptor, 3, 2);
        // One literal packet of six pixels crosses the row end, so the reader must carry a packet
        // over into the next row.
        Append(coded, {5, 1, 2, 3, 4, 5, 6});
        EXPECT_EQ(Read(coded).pixels[0], c.image) << c.descriptor;
    }
}

// Packets end with their row: a flat image takes one run a row, a row of one pixel a
// one-pixel literal.
TEST(ImgTga, WriterRunPacketsEndWithTheRow) {
    Source src(IMG_ARGB_8888, {2, 2}, Bytes(16, 0x5A));
    Bytes file = Written(ImgTgaWrite, src, IMG_ARGB_8888, {2, 2}, 1);
    // 18 header bytes, two rows of one packet byte and one 4-byte pixel, and the 26-byte footer:
    // 18 + 2 * 5 + 26 = 54. The second packet therefore starts at byte 23.
    ASSERT_EQ(file.size(), 54u);
    EXPECT_EQ(file[2], 10);
    EXPECT_EQ(file[17], 8);
    EXPECT_EQ(file[18], 0x81);
    EXPECT_EQ(file[23], 0x81);
    EXPECT_EQ(0, std::memcmp(file.data() + 54 - 18, "TRUEVISION-XFILE.", 18));
    EXPECT_EQ(Read(file).pixels[0], Bytes(16, 0x5A));

    Source column(IMG_L_8, {1, 4}, Bytes(4, 7));
    file = Written(ImgTgaWrite, column, IMG_L_8, {1, 4}, 1);
    // Coded, each one-pixel row would take 2 bytes, 8 in all against 4 raw.
    ASSERT_EQ(file.size(), 18u + 4 + 26);
    EXPECT_EQ(file[2], 3);  // coding saves nothing: stored raw
    EXPECT_EQ(Read(file).pixels[0], Bytes(4, 7));

    Source wide(IMG_L_8, {130, 2}, Bytes(260, 9));
    file = Written(ImgTgaWrite, wide, IMG_L_8, {130, 2}, 1);
    ASSERT_EQ(file.size(), 18u + 2 * (2 + 2) + 26);
    EXPECT_EQ(file[2], 11);
    // A packet holds at most 128 pixels, so each row of 130 splits into runs of 128 and 2.
    const uint8_t packets[] = {0xFF, 9, 0x81, 9, 0xFF, 9, 0x81, 9};
    EXPECT_EQ(0, std::memcmp(file.data() + 18, packets, sizeof packets));
    EXPECT_EQ(Read(file).pixels[0], Bytes(260, 9));
}

TEST(ImgTga, WriterColourMap) {
    Source src(IMG_P_8, {4, 2}, Bytes{0, 1, 2, 3, 4, 5, 6, 7});
    std::vector<uint32_t> palette(256);
    // For high indices the product carries past 24 bits, but the OR keeps alpha at 255: entry 255
    // is 0xFF0100FD. The whole palette is thus opaque, and 3 bytes an entry are enough.
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = 0xFF000000 | i * 0x010203;
    Bytes file = Written(ImgTgaWrite, src, IMG_P_8, {4, 2}, 1, palette.data());
    EXPECT_EQ(file[1], 1);
    EXPECT_EQ(file[7], 24);
    EXPECT_EQ(file.size(), 18 + 768 + 8 + 26u);
    Image r = Read(file);
    EXPECT_EQ(r.palette, palette);
    EXPECT_EQ(r.pixels[0], (Bytes{0, 1, 2, 3, 4, 5, 6, 7}));
    // One entry that is not opaque moves the whole map to 32 bits, so that its alpha survives the
    // round trip.
    palette[9] = 0x80123456;
    file = Written(ImgTgaWrite, src, IMG_P_8, {4, 2}, 1, palette.data());
    EXPECT_EQ(file[7], 32);
    EXPECT_EQ(Read(file).palette, palette);
}

TEST(ImgTga, WriterRoundTripAndRefusals) {
    const ImgFormat formats[] = {IMG_ARGB_8888, IMG_ARGB_1555, IMG_RGB_888, IMG_RGB_555, IMG_L_8, IMG_A_8};
    for (ImgFormat format : formats) {
        for (uint32_t pattern = 0; pattern < 2; ++pattern) {
            ImgSize size{37, 5};
            size_t bytes = size_t(ImgCalcLevelSize(format, size, 0));
            // The flat image with one block of 200s must come out coded, and the Pattern bytes
            // must be stored raw. Bit 3 of the type byte tells which form the writer chose.
            Bytes pixels = pattern ? Pattern(bytes) : Bytes(bytes, 3);
            if (pattern == 0)
                std::fill(pixels.begin() + 40, pixels.begin() + 60, uint8_t(200));
            Source src(format, size, pixels);
            Bytes file = Written(ImgTgaWrite, src, format, size, 1);
            EXPECT_EQ(bool(file[2] & 8), pattern == 0) << format;
            Image r = Read(file);
            ASSERT_TRUE(r.accepted) << format;
            EXPECT_EQ(r.format, format);
            EXPECT_EQ(r.pixels[0], pixels) << format << " " << pattern;
        }
    }
    Source src(IMG_XRGB_8888, {2, 2}, Bytes(16));
    // Starts as true so that the false expected below has to come from the call.
    bool ok = true;
    Written(ImgTgaWrite, src, IMG_XRGB_8888, {2, 2}, 1, nullptr, &ok);
    EXPECT_FALSE(ok);
    Source two(IMG_ARGB_8888, {2, 2}, Bytes(16), 2);
    Written(ImgTgaWrite, two, IMG_ARGB_8888, {2, 2}, 2, nullptr, &ok);
    EXPECT_FALSE(ok);
}

} // namespace
