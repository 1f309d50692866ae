// DDS files: formats by FourCC and by masks, levels dropped to what the data holds, cube maps,
// refusals, and the writer's header flags.
#include "Engine/Image/ImgDds.h"
#include "ImgFileTestUtil.h"

#include <gtest/gtest.h>

namespace {

using namespace ImgFileTest;

// The members follow the order of the fields in the file from byte 80 on. fourCc has a fifth char
// for the terminator of the literal, and only four are written to the file.
struct PixelFormat {
    uint32_t flags;
    char     fourCc[5];
    uint32_t bits, red, green, blue, alpha;
};

// Builds a whole file: the 4-byte magic, the header and `dataBytes` of pattern data. `headerSize`
// does not count the magic, so the data starts at headerSize + 4. Nothing ties dataBytes to the
// size or mip count, which lets tests store too little or too much.
Bytes Dds(ImgSize size, uint32_t mipCount, const PixelFormat & pf, size_t dataBytes, uint32_t caps2 = 0,
          uint32_t headerSize = 124) {
    Bytes b(128);
    std::memcpy(b.data(), "DDS ", 4);
    Le32(b, 4, headerSize);
    // The mip-count flag is set only for a count other than 0, since the flag together with a
    // count of 0 is refused.
    Le32(b, 8, 0x1007 | (mipCount ? 0x20000 : 0));
    Le32(b, 12, size.height);
    Le32(b, 16, size.width);
    Le32(b, 28, mipCount);
    Le32(b, 76, 32);
    Le32(b, 80, pf.flags);
    std::memcpy(b.data() + 84, pf.fourCc, 4);
    Le32(b, 88, pf.bits);
    Le32(b, 92, pf.red);
    Le32(b, 96, pf.green);
    Le32(b, 100, pf.blue);
    Le32(b, 104, pf.alpha);
    Le32(b, 112, caps2);
    // Cuts or zero-pads the header to the size it states. The last field written ends at byte 116,
    // so even a header of 120 bytes, cut at 124, loses no value.
    b.resize(headerSize + 4);
    Bytes data = Pattern(dataBytes);
    Append(b, data);
    return b;
}

constexpr PixelFormat kDxt1 = {4, "DXT1", 0, 0, 0, 0, 0};
constexpr PixelFormat kArgb = {0x41, "", 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000};

// Bytes of the first `levels` levels of one image, with no gaps between them. It may be asked for
// more levels than the full chain has.
uint64_t ChainBytes(ImgFormat format, ImgSize size, uint32_t levels) {
    uint64_t total = 0;
    for (uint32_t n = 0; n < levels; ++n)
        total += ImgCalcLevelSize(format, size, n);
    return total;
}

struct Header {
    bool       accepted;
    ImgFormat  format;
    ImgSize    size;
    uint32_t   levels;
    ImgDdsKind kind;
};

// Starts from a zeroed Header. After a refusal only `accepted` has a meaning to the tests.
Header Check(const Bytes & file) {
    Header h{};
    h.accepted = ImgDdsReadHeader(file.data(), file.size(), &h.format, &h.size, &h.levels, &h.kind);
    return h;
}

// Drops the kind, so that the header reader has the signature Decode takes.
bool ReadHeader(const uint8_t * data, size_t bytes, ImgFormat * format, ImgSize * size, uint32_t * levels) {
    ImgDdsKind kind;
    return ImgDdsReadHeader(data, bytes, format, size, levels, &kind);
}

TEST(ImgDds, LevelsDroppedToTheData) {
    // The header promises 9 levels, but the data is one byte short of a sixth: level 5 is 8 x 8,
    // four DXT1 blocks or 32 bytes, and only 31 follow the first five.
    Bytes nine = Dds({256, 256}, 9, kDxt1, size_t(ChainBytes(IMG_DXT1, {256, 256}, 5)) + 31);
    Header h = Check(nine);
    ASSERT_TRUE(h.accepted);
    EXPECT_EQ(h.format, IMG_DXT1);
    EXPECT_EQ(h.levels, 5u);
    // The data really holds 12 levels, but 64 x 64 is down to 1 x 1 after 7, so the count is
    // limited by the size and not only by the data.
    Bytes twelve = Dds({64, 64}, 12, kArgb, size_t(ChainBytes(IMG_ARGB_8888, {64, 64}, 12)));
    h = Check(twelve);
    EXPECT_EQ(h.format, IMG_ARGB_8888);
    EXPECT_EQ(h.levels, 7u);
    Bytes thousand = Dds({64, 64}, 1000, kArgb, size_t(ChainBytes(IMG_ARGB_8888, {64, 64}, 3)));
    EXPECT_EQ(Check(thousand).levels, 3u);
    // Less than level 0: refused.
    EXPECT_FALSE(Check(Dds({8, 8}, 0, kDxt1, 31)).accepted);
    // A mip count of 0 means a single level. 8 x 8 pixels need exactly 32 bytes in DXT1, so this
    // file just fits and the one above is a byte short.
    EXPECT_EQ(Check(Dds({8, 8}, 0, kDxt1, 32)).levels, 1u);
}

TEST(ImgDds, LevelDataFollowsTheHeaderSize) {
    // A shorter and a longer header than the usual 124 bytes. A decoder that took the data from a
    // fixed byte 128 would be right only for 124.
    for (uint32_t headerSize : {120u, 124u, 200u}) {
        Bytes file = Dds({4, 4}, 3, kArgb, size_t(ChainBytes(IMG_ARGB_8888, {4, 4}, 3)), 0, headerSize);
        Image r = Decode(file, ReadHeader, ImgDdsDecode);
        ASSERT_TRUE(r.accepted) << headerSize;
        ASSERT_EQ(r.levels, 3u);
        // The levels of 4 x 4, 2 x 2 and 1 x 1 take 64, 16 and 4 bytes, so the last one starts at
        // byte 80 of the data.
        Bytes data = Pattern(64 + 16 + 4);
        EXPECT_EQ(r.pixels[0], Bytes(data.begin(), data.begin() + 64));
        EXPECT_EQ(r.pixels[2], Bytes(data.begin() + 80, data.end()));
    }
}

TEST(ImgDds, MaskFormats) {
    struct Case {
        PixelFormat pf;
        ImgFormat   format;
    } cases[] = {
        {{0x41, "", 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000}, IMG_ARGB_8888},
        {{0x40, "", 32, 0xFF0000, 0xFF00, 0xFF, 0}, IMG_XRGB_8888},
        {{0x40, "", 24, 0xFF0000, 0xFF00, 0xFF, 0}, IMG_RGB_888},
        {{0x40, "", 16, 0xF800, 0x7E0, 0x1F, 0}, IMG_RGB_565},
        {{0x41, "", 16, 0x7C00, 0x3E0, 0x1F, 0x8000}, IMG_ARGB_1555},
        {{0x20000, "", 8, 0xFF, 0, 0, 0}, IMG_L_8},
        {{0x2, "", 8, 0, 0, 0, 0xFF}, IMG_A_8},
        {{0x80000, "", 16, 0xFF, 0xFF00, 0, 0}, IMG_VU_88},
    };
    for (const Case & c : cases) {
        // 64 bytes hold 4 x 4 pixels at 32 bits, the largest format here, so a refusal can only
        // come from the pixel format.
        Header h = Check(Dds({4, 4}, 0, c.pf, 64));
        EXPECT_TRUE(h.accepted) << c.format;
        EXPECT_EQ(h.format, c.format);
    }
    const PixelFormat refused[] = {
        {0x41, "", 16, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},  // masks of a 32-bit format, 16 bits
        {0x40, "", 32, 0xF00, 0xF0, 0xF, 0},                 // no such masks
        {0x80000, "", 16, 0xFF, 0xFF0000, 0, 0},
        {0x4, "DXT9", 0, 0, 0, 0, 0},
        {0x4, "\0\0\0\0", 0, 0, 0, 0, 0},                    // FourCC flag without a code
        {0x40, "DXT1", 32, 0xFF0000, 0xFF00, 0xFF, 0},       // a code without the flag
    };
    for (const PixelFormat & pf : refused)
        EXPECT_FALSE(Check(Dds({4, 4}, 0, pf, 64)).accepted) << &pf - refused;
}

TEST(ImgDds, HeaderRefusals) {
    Bytes good = Dds({4, 4}, 0, kArgb, 64);
    ASSERT_TRUE(Check(good).accepted);
    // Copies the accepted file and overwrites one 32-bit field, so each of these refusals has a
    // single cause.
    auto with = [&](size_t at, uint32_t value) {
        Bytes b = good;
        Le32(b, at, value);
        return b;
    };
    // The header size of 123 would still leave 192 - 127 = 65 bytes for the 64 needed, so it is
    // the size itself that is refused. The changed magic differs from the right one in a single
    // bit.
    const Bytes refused[] = {
        Bytes(good.begin(), good.begin() + 127),
        with(0, 0x20534444 ^ 1),
        with(4, 0xFFFFFFF0),   // header size past the data
        with(4, 123),
        with(8, 0x1005),       // no height flag
        with(8, 0x21007),      // mip-count flag with a count of 0
        with(76, 31),
        with(12, 0),
        with(16, 0x10000),     // wider than any image
        with(112, 0x200 | (0xFC00 ^ 0x800)),  // cube without -Y
    };
    for (const Bytes & file : refused)
        EXPECT_FALSE(Check(file).accepted) << &file - refused;
    // A volume is accepted here and only reported through the kind, so the caller has to look at
    // it.
    Header volume = Check(with(112, 0x200000));
    EXPECT_TRUE(volume.accepted);
    EXPECT_EQ(volume.kind, IMG_DDS_VOLUME);
}

TEST(ImgDds, CubeMap) {
    ImgSize size{8, 8};
    // Four levels make the full chain; a file may store more, each face with all of them.
    for (uint32_t stored : {4u, 6u}) {
        SCOPED_TRACE(stored);
        // The distance from one face to the next counts the stored levels, not the reported ones.
        // At 8 x 8 four levels take 340 bytes; with six stored, two more of 4 bytes make it 348.
        uint64_t face = ChainBytes(IMG_ARGB_8888, size, stored);
        Bytes file = Dds(size, stored, kArgb, size_t(6 * face), 0xFE00);
        Header h = Check(file);
        ASSERT_TRUE(h.accepted);
        EXPECT_EQ(h.kind, IMG_DDS_CUBE);
        EXPECT_EQ(h.levels, 4u);
        ImgBuffer ** faces = ImgMemAllocLevelTable(h.format, size, h.levels);
        ImgDdsDecodeCube(file.data(), file.size(), h.format, size, h.levels, faces);
        Bytes data = Pattern(size_t(6 * face));
        for (size_t f = 0; f < 6; ++f) {
            // Starts again from the face's own offset. With six levels stored, running on from the
            // previous face would be 8 bytes too early.
            const uint8_t * at = data.data() + f * face;
            for (uint32_t n = 0; n < 4; ++n) {
                size_t bytes = size_t(ImgCalcLevelSize(h.format, size, n));
                EXPECT_EQ(0, std::memcmp(faces[f][n], at, bytes)) << f << " " << n;
                at += bytes;
            }
        }
        ImgMemFree(faces);
        // The plain decoder gives the first face.
        Image plain = Decode(file, ReadHeader, ImgDdsDecode);
        EXPECT_EQ(plain.pixels[0], Bytes(data.begin(), data.begin() + 256));
        // Six faces of one level fewer fit, not of all: the faces after the first would be misplaced.
        file.resize(file.size() - 6 * 4);
        // A plain image would just lose its last level here. A cube map must be refused, because
        // its later faces are found by the full stored chain.
        EXPECT_FALSE(Check(file).accepted);
        // One byte less than six faces of level 0 alone, which take 256 bytes each.
        file.resize(128 + 6 * 256 - 1);
        EXPECT_FALSE(Check(file).accepted);
    }
}

TEST(ImgDds, WriterFlags) {
    struct Case {
        ImgFormat format;
        uint32_t  levels, flags, pfFlags, caps;
    } cases[] = {
        {IMG_A_8, 1, 0x100F, 0x2, 0x1000},
        {IMG_L_8, 1, 0x100F, 0x20000, 0x1000},
        {IMG_ARGB_8888, 1, 0x100F, 0x41, 0x1000},
        {IMG_RGB_565, 3, 0x2100F, 0x40, 0x401008},
        {IMG_VU_88, 1, 0x100F, 0x80000, 0x1000},
        {IMG_DXT1, 4, 0xA1007, 0x4, 0x401008},
        {IMG_DXT5, 1, 0x81007, 0x4, 0x1000},
    };
    // Uncompressed formats set the pitch flag 0x8 and block formats the linear-size flag 0x80000.
    // More than one level adds 0x20000 to the flags and 0x400008 to the caps: 0x100F becomes
    // 0x2100F, and 0x1000 becomes 0x401008.
    for (const Case & c : cases) {
        ImgSize size{8, 8};
        Source src(c.format, size, Pattern(size_t(ImgCalcLevelSize(c.format, size, 0))), c.levels);
        Bytes file = Written(ImgDdsWrite, src, c.format, size, c.levels);
        ASSERT_EQ(file.size(), 128 + ChainBytes(c.format, size, c.levels)) << c.format;
        EXPECT_EQ(ImgFileLe32(file.data() + 8), c.flags) << c.format;
        EXPECT_EQ(ImgFileLe32(file.data() + 80), c.pfFlags) << c.format;
        EXPECT_EQ(ImgFileLe32(file.data() + 108), c.caps) << c.format;
        EXPECT_EQ(ImgFileLe32(file.data() + 28), c.levels > 1 ? c.levels : 0);
        // The field at byte 20 has two meanings: the size of all of level 0 for block formats, 32
        // bytes for DXT1 here, and the bytes of one row for the others, 16 for RGB 565.
        uint32_t pitch = ImgFmtGetFlags(c.format) & IMG_FMT_COMPRESSED ? uint32_t(ImgCalcLevelSize(c.format, size, 0))
                                                                      : 8 * ImgFmtBitsPerPixel(c.format) / 8;
        EXPECT_EQ(ImgFileLe32(file.data() + 20), pitch);
        Image r = Decode(file, ReadHeader, ImgDdsDecode);
        ASSERT_TRUE(r.accepted) << c.format;
        EXPECT_EQ(r.format, c.format);
        EXPECT_EQ(r.levels, c.levels);
        for (uint32_t n = 0; n < c.levels; ++n)
            EXPECT_EQ(0, std::memcmp(r.pixels[n].data(), src.image[n], r.pixels[n].size())) << c.format;
    }
    Source p(IMG_P_8, {2, 2}, Bytes(4));
    std::vector<uint32_t> palette(256);
    // Starts as true, so the check below passes only if the refused write sets it to false.
    bool ok = true;
    Written(ImgDdsWrite, p, IMG_P_8, {2, 2}, 1, palette.data(), &ok);
    EXPECT_FALSE(ok);
}

} // namespace
