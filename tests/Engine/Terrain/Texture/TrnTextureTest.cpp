// The bloated layout, the loads of bloated and unbloated files and their failures.
#include "Engine/Terrain/Texture/TrnTexTestImages.h"

#include "Base/rtl/Riff.h"
#include "Support/TestFolder.h"
#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace {

const char FAILED[] = "failed to load.Solid texture substituted.";
const char BLOATING[] = "Bloating terrain texture: ";

size_t CountLines(const CTestLogLines & log, const std::string & part) {
    const auto & lines = log.Lines();
    return size_t(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string & l) { return l.find(part) != std::string::npos; }));
}

// Copies the last sizeof(TrnTexTrailer) bytes; memcpy is used because they may lie at any
// alignment. The file must be at least that long.
TrnTexTrailer TrailerOf(const std::string & bloated) {
    TrnTexTrailer t{};
    std::memcpy(&t, bloated.data() + bloated.size() - sizeof(t), sizeof(t));
    return t;
}

// Returns a copy of one container chunk. The file must be well formed and hold the chunk, since
// neither the handle nor the chunk pointer is checked.
std::string ChunkOf(const std::string & bloated, uint32_t id) {
    const size_t offset = TrailerOf(bloated).offset;
    // The container fills the space between the trailer's offset and the 12-byte trailer: a
    // 1000-byte file with offset 700 has a container of 288 bytes.
    HRiff riff = RiffOpen(RIFF_OPEN_BORROW, bloated.size() - 12 - offset, bloated.data() + offset);
    size_t size = 0;
    const auto * chunk = static_cast<const char *>(RiffFindChunk(riff, id, &size));
    // Copied before the chunk is released and the container closed.
    std::string bytes(chunk, size);
    RiffReleaseChunk(riff, id);
    HandleClose(riff);
    return bytes;
}

// A bloated file of the parts given.
std::string Assemble(const std::string & part1, const std::string & atlas, const std::string & colour) {
    // None of the parts is checked, which lets LoadCases build files with one wrong part inside an
    // otherwise correct layout. Each chunk is ended before the next one begins.
    HRiff riff = RiffCreate(TRN_TEX_CONTAINER_TYPE);
    RiffBeginChunk(riff, TRN_TEX_CHUNK_ATLAS)->Append(reinterpret_cast<const uint8_t *>(atlas.data()), atlas.size());
    RiffEndChunk(riff, TRN_TEX_CHUNK_ATLAS);
    RiffBeginChunk(riff, TRN_TEX_CHUNK_COLOUR)->Append(reinterpret_cast<const uint8_t *>(colour.data()), colour.size());
    RiffEndChunk(riff, TRN_TEX_CHUNK_COLOUR);
    TArray<uint8_t> bytes;
    bytes.Append(reinterpret_cast<const uint8_t *>(part1.data()), part1.size());
    RiffSerialize(riff, &bytes);
    HandleClose(riff);
    // The container was appended directly after part 1, so the size of part 1 is the container's
    // offset.
    const TrnTexTrailer trailer{uint32_t(part1.size()), 0, TRN_TEX_MAGIC};
    bytes.Append(reinterpret_cast<const uint8_t *>(&trailer), sizeof(trailer));
    return std::string(bytes.begin(), bytes.end());
}

// Samples a few blocks instead of comparing whole images: one in a small level of each image and
// one inside the full-size level. The level counts show that the substitute has the same mip
// chains as a loaded texture.
bool IsSolidWhite(const TrnTexture & t) {
    if (t.colour != 0xFFFF || !t.low || !t.high)
        return false;
    // A DXT3 block: eight bytes of opaque alpha, both end points 0xFFFF, and all indices 0.
    const uint8_t white[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0};
    return !std::memcmp(t.low[3], white, 16) && !std::memcmp(t.high[8], white, 16) &&
           !std::memcmp(t.high[0] + 16 * 100, white, 16) && ImgMemLevelCount(t.high) == TRN_TEX_LEVELS &&
           ImgMemLevelCount(t.low) == TRN_TEX_ATLAS_LEVELS;
}

// Reads the layout from the back, as a loader has to: the trailer gives the offset, and the offset
// gives the container with its two chunks. For either input extension the first part must be a
// QTTX image.
TEST(TrnTexture, BloatedLayout) {
    for (const wchar_t * extension : {L"qttx", L"dds"}) {
        SCOPED_TRACE(testing::Message() << (extension[0] == L'q' ? "qttx" : "dds"));
        const std::string input = TrnTestSeededFile(IMG_DXT3, 256, 7, extension);
        const std::string bloated = TrnTestBloat(input);
        ASSERT_FALSE(bloated.empty());
        EXPECT_TRUE(TrnTexIsBloated(uint32_t(bloated.size()), bloated.data()));
        const TrnTexTrailer trailer = TrailerOf(bloated);
        EXPECT_EQ(trailer.zero, 0u);
        EXPECT_EQ(std::memcmp(bloated.data() + bloated.size() - 4, "XTTQ", 4), 0);
        ASSERT_LT(trailer.offset, bloated.size());
        EXPECT_EQ(bloated.compare(0, 4, "QTTX"), 0);
        const size_t container = bloated.size() - 12 - trailer.offset;
        EXPECT_EQ(RiffGetType(container, bloated.data() + trailer.offset), TRN_TEX_CONTAINER_TYPE);
        // The container is opened over the string's own bytes, so the string has to outlive the
        // handle.
        HRiff riff = RiffOpen(RIFF_OPEN_BORROW, container, bloated.data() + trailer.offset);
        ASSERT_TRUE(riff);
        size_t atlas = 0, colour = 0;
        EXPECT_TRUE(RiffFindChunk(riff, 1, &atlas));
        EXPECT_TRUE(RiffFindChunk(riff, 2, &colour));
        // Two bytes hold the one 565 colour.
        EXPECT_EQ(colour, 2u);
        RiffReleaseChunk(riff, 1);
        RiffReleaseChunk(riff, 2);
        HandleClose(riff);
        // A container of level 0 comes back first: the downloader keeps outputs that begin with the input.
        if (extension[0] == L'q') {
            EXPECT_EQ(bloated.compare(0, input.size(), input), 0);
        }
    }
}

// Index 0 and 1 are the end points; 2 and 3 the interpolated entries rounded back to 565.
TEST(TrnTexture, BlockColourPicksThePaletteEntry) {
    // Index 2 is two thirds of c0 plus one third of c1, and index 3 the reverse. For red 0xF800
    // and blue 0x001F, index 2 has red 20.67, rounded to 21, and blue 10.33, rounded to 10: 21 <<
    // 11 | 10 is 0xA80A.
    const struct {
        uint16_t c0, c1;
        uint8_t  index;
        uint16_t colour;
    } cases[] = {
        {0xF800, 0x001F, 0, 0xF800}, {0xF800, 0x001F, 1, 0x001F}, {0xF800, 0x001F, 2, 0xA80A},
        {0xF800, 0x001F, 3, 0x5015}, {0x07E0, 0x0000, 2, 0x0540}, {0x07E0, 0x0000, 3, 0x02A0},
    };
    for (const auto & c : cases) {
        // The first eight bytes of a DXT3 block are alpha and stay zero here. The end points
        // follow in little-endian order, then the indices at two bits a pixel, with pixel 0 in the
        // lowest bits of byte 12.
        uint8_t block[16] = {};
        block[8] = uint8_t(c.c0);
        block[9] = uint8_t(c.c0 >> 8);
        block[10] = uint8_t(c.c1);
        block[11] = uint8_t(c.c1 >> 8);
        // 0xFC gives the other three pixels of the row index 3, so reading the wrong pixel would
        // show in the cases with index 0, 1 or 2.
        block[12] = uint8_t(0xFC | c.index);  // only pixel 0 counts
        EXPECT_EQ(TrnTexBlockColour(block), c.colour) << c.c0 << " " << c.c1 << " " << int(c.index);
    }
}

// Colours between the 565 steps: the 1 x 1 level uses an interpolated entry, and the colour is it.
TEST(TrnTexture, OneColourTextureTakesTheInterpolatedEntry) {
    CTestFolder folder("trntex");
    // 0x64 is 100, which lies between 99 and 107, the neighbouring values a 5-bit channel expands
    // to.
    for (uint32_t rgb : {0x646464u, 0x3A7B15u}) {
        // A file of its own: the last one's write-back may still be on its way.
        const std::wstring path = folder.Path(std::to_wstring(rgb) + L".qttx");
        folder.Put(path, TrnTestColourFile(rgb, L"qttx"));
        HFile file = TrnTestOpen(path, true);
        TrnTexture texture(L"grey", file);
        HandleClose(file);
        // Level 8 of a 256 texture is 1 x 1, stored as a single block.
        const uint8_t * block = texture.high[8];
        // The low two bits are pixel 0's index; 2 and 3 are the interpolated entries.
        EXPECT_GE(block[12] & 3, 2) << std::hex << rgb;
        EXPECT_EQ(texture.colour, TrnTexBlockColour(block));
    }
}

TEST(TrnTexture, DefaultIsSolidWhite) {
    TrnTexture texture;
    EXPECT_EQ(texture.name, L"SolidWhite");
    EXPECT_TRUE(IsSolidWhite(texture));
}

// Each file on disk loaded twice through a handle as the texture list opens it.
TEST(TrnTexture, LoadCases) {
    // A good bloated file is taken apart into its image, atlas and colour, so that the cases can
    // put it together again with one part replaced.
    const std::string unbloated = TrnTestSeededFile(IMG_DXT3, 256, 11, L"qttx");
    const std::string bloated = TrnTestBloat(unbloated);
    const size_t offset = TrailerOf(bloated).offset;
    const std::string part1 = bloated.substr(0, offset);
    const std::string atlas = ChunkOf(bloated, TRN_TEX_CHUNK_ATLAS), colour = ChunkOf(bloated, TRN_TEX_CHUNK_COLOUR);
    // The trailer's offset is its first field, 12 bytes from the end. Setting it to the file size
    // points just past the last byte, while the magic still marks the file as bloated.
    std::string pastTheEnd = bloated;
    const uint32_t end = uint32_t(bloated.size());
    std::memcpy(&pastTheEnd[bloated.size() - 12], &end, 4);
    // The "reassembled" case is the control: it loads, so the failures of the other assembled
    // files come from the replaced part and not from Assemble. The 11-byte case is one byte short
    // of a trailer.
    const struct {
        const char * name;
        std::string  bytes;
        bool         write;
        bool         loads;
        bool         rewritten;  // by the first load, to the bloat of the input
        // Counted over both loads: 0 when the trailer marks the file as bloated, even if its
        // contents are bad; 1 when the first load writes the bloated form back; 2 when the file
        // stays unbloated, because it is read-only or can't be bloated, and the second load tries
        // again.
        size_t       bloatLines;
    } cases[] = {
        {"bloated", bloated, true, true, false, 0},
        {"unbloated", unbloated, true, true, true, 1},
        {"unbloated, read-only", unbloated, false, true, false, 2},
        {"dds", TrnTestSeededFile(IMG_DXT3, 256, 12, L"dds"), true, true, true, 1},
        {"128 x 128", TrnTestSeededFile(IMG_DXT3, 128, 13, L"qttx"), true, false, false, 2},
        {"DXT1", TrnTestSeededFile(IMG_DXT1, 256, 14, L"dds"), true, false, false, 2},
        {"shorter than a trailer", std::string("XTTQ\0\0\0\0XTTQ", 11), true, false, false, 2},
        {"chunk 2 of 3 bytes", Assemble(part1, atlas, colour + "x"), true, false, false, 0},
        {"chunk 1 of 64 x 64", Assemble(part1, TrnTestSeededFile(IMG_DXT3, 64, 15, L"dds"), colour), true, false, false,
         0},
        {"chunk 1 of DXT1", Assemble(part1, TrnTestSeededFile(IMG_DXT1, 128, 16, L"dds"), colour), true, false, false,
         0},
        {"part 1 of 128 x 128", Assemble(TrnTestSeededFile(IMG_DXT3, 128, 17, L"qttx"), atlas, colour), true, false,
         false, 0},
        {"trailer offset past the end", pastTheEnd, true, false, false, 0},
        {"reassembled", Assemble(part1, atlas, colour), true, true, false, 0},
    };
    CTestFolder folder("trntex");
    for (const auto & c : cases) {
        SCOPED_TRACE(c.name);
        // The same name in a folder of its own: the name is in the messages, and the last case's
        // write-back may still be on its way.
        const std::wstring path = folder.Path(std::to_wstring(&c - cases) + L"\\t.qttx");
        std::filesystem::create_directory(std::filesystem::path(path).parent_path());
        folder.Put(path, c.bytes);
        // A new log for each case, so the counts below cover just its two loads.
        CTestLogLines log(true);
        // The second load shows that the first left the file in a stable state: a rewritten file
        // isn't bloated again, and a bad one fails the same way.
        for (int load = 0; load < 2; ++load) {
            HFile file = TrnTestOpen(path, c.write);
            ASSERT_TRUE(file);
            TrnTexture texture(L"t.qttx", file);
            HandleClose(file);
            // A failed load must give the complete substitute, and a good one must not look like
            // it.
            EXPECT_EQ(IsSolidWhite(texture), !c.loads);
            if (c.loads) {
                EXPECT_EQ(ImgMemLevelCount(texture.high), TRN_TEX_LEVELS);
                EXPECT_EQ(ImgMemLevelCount(texture.low), TRN_TEX_ATLAS_LEVELS);
            }
            // Checked after each load. A file that fails to load must keep its bytes even though
            // its handle was writable.
            EXPECT_EQ(TrnTestRead(path), c.rewritten ? TrnTestBloat(c.bytes) : c.bytes);
        }
        EXPECT_EQ(CountLines(log, BLOATING), c.bloatLines);
        // The failure message comes once for each failed load, hence two.
        EXPECT_EQ(CountLines(log, "2 Terrain texture 't.qttx' " + std::string(FAILED)), c.loads ? 0u : 2u);
    }
}

TEST(TrnTexture, NoFileIsSolidWhiteWithTheMessage) {
    CTestLogLines log(true);
    wchar_t name[FILE_NAME_CHARS];
    // The message prints the id padded to eight characters with its prefix, so 0x27322 appears as
    // 0x027322.
    FileIdToName(0x27322, name);
    // With a null handle there is nothing to read, and the constructor must still produce a usable
    // texture.
    TrnTexture texture(name, nullptr);
    EXPECT_TRUE(IsSolidWhite(texture));
    EXPECT_TRUE(log.Has(std::string("2 Terrain texture '0x027322' ") + FAILED));
}

} // namespace
