// Ranges of DejaVu glyphs written by the content generator's font module: every glyph decodes to
// the pixels the generator rendered, ends where the next begins, draws into a cell at its top
// offset, and the range's histogram matches the generator's counts.
#include "Engine/Image/FntGlyph.h"
#include "Engine/Image/FntHist.h"
#include "Engine/Image/FntRle.h"
#include "Support/TestCaseFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> ReadFile(const std::string & path) {
    std::ifstream file(path, std::ios::binary);
    // A file that does not open only records a failure here; the caller still gets a vector, an
    // empty one.
    EXPECT_TRUE(file) << path;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> Hex(const std::string & text) {
    std::vector<uint8_t> bytes;
    // Two digits make a byte, so "00ff" gives 0 and 255; a last digit without a partner is
    // dropped.
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(uint8_t(std::stoul(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The sidecar lists the glyphs in the order of the data, and each offset is the sum of the lengths
// measured so far, so one wrong length misplaces the glyphs after it. A failed ASSERT leaves this
// function only: the caller goes on with the next range.
void CheckRange(const std::string & folder, const TestCase & range) {
    const std::string name = range[1];
    SCOPED_TRACE(name);
    const uint32_t first = uint32_t(std::stoul(range[2])), last = uint32_t(std::stoul(range[3]));
    const uint32_t lineHeight = uint32_t(std::stoul(range[4]));
    const std::vector<uint8_t> data = ReadFile(folder + "/" + name + ".bin");
    const std::string sidecar = folder + "/" + name + ".txt";
    const std::vector<TestCase> glyphs = TestReadCases(sidecar.c_str(), {"glyph"});
    // Both ends of the range count: codes 32 to 34 need three glyph lines.
    ASSERT_EQ(glyphs.size(), last - first + 1);

    uint32_t offset = 0;
    for (const TestCase & expected : glyphs) {
        const uint32_t code = uint32_t(std::stoul(expected[1]));
        const uint32_t top = uint32_t(std::stoul(expected[2]));
        const ImgSize size{uint32_t(std::stoul(expected[3])), uint32_t(std::stoul(expected[4]))};
        const std::vector<uint8_t> pixels = Hex(expected[5]);
        SCOPED_TRACE(code);
        FntGlyph glyph{};
        // The glyph starts zeroed, so the 7 can reach its range field only through this call.
        const uint32_t length = FntGlyphMeasure(data, offset, 7, &glyph);
        ASSERT_GT(length, 0u);
        EXPECT_EQ(glyph.offset, offset);
        EXPECT_EQ(glyph.range, 7u);
        const ImgSize stored = FntGlyphGetSize(glyph, data);
        EXPECT_EQ(stored.width, size.width);
        EXPECT_EQ(stored.height, size.height);

        FntRle rle;
        // The decoder is given the end of the whole data, not of this glyph, so it has to find the
        // glyph's end from the stream; below, that end must agree with the measured length.
        ASSERT_TRUE(FntRleBegin(&rle, data.data() + offset, data.data() + data.size()));
        EXPECT_EQ(rle.top, top);
        std::vector<uint8_t> decoded;
        for (uint8_t value; FntRleNextPixel(&rle, &value);)
            decoded.push_back(value);
        EXPECT_EQ(decoded, pixels);
        EXPECT_EQ(FntRleGetEnd(&rle), data.data() + offset + length);

        // Drawn into a cell of the line's height: the glyph at its top offset, nothing else.
        std::vector<uint8_t> cell(size_t(size.width) * lineHeight, 0);
        // The cell is exactly as wide as the glyph, so its width is also the pitch. With top 3,
        // row 5 of the cell must show row 2 of the bitmap.
        FntGlyphRender(glyph, data, cell.data(), ptrdiff_t(size.width), {0, 0, size.width, lineHeight});
        for (uint32_t y = 0; y < lineHeight; ++y) {
            for (uint32_t x = 0; x < size.width; ++x) {
                const bool inside = y >= top && y < top + size.height;
                const uint8_t want = inside ? pixels[size_t(y - top) * size.width + x] : 0;
                ASSERT_EQ(cell[size_t(y) * size.width + x], want) << x << "," << y;
            }
        }
        offset += length;
    }
    EXPECT_EQ(offset, data.size());

    const std::vector<TestCase> hist = TestReadCases(sidecar.c_str(), {"hist"});
    ASSERT_EQ(hist.size(), 1u);
    FntHist counts;
    ASSERT_TRUE(FntHistBuild(&counts, data.data(), data.data() + data.size()));
    // The counts start at field 1 of the line, hence the shift by one.
    for (uint32_t v = 0; v < 256; ++v)
        EXPECT_EQ(counts.count[v], std::stoul(hist[0][v + 1])) << v;
}

TEST(FntDejaVu, GeneratedRangesDecodeDrawAndCount) {
    const char * folder = TestCaseFilePath("OV_FONT_DIR");
    if (!folder)
        GTEST_SKIP() << "runs from tools/content/fonts.py --run";
    const std::vector<TestCase> ranges = TestReadCases((std::string(folder) + "/ranges.txt").c_str(), {"range"});
    // A fixed count makes a shortened list fail instead of passing with fewer ranges.
    ASSERT_EQ(ranges.size(), 16u);
    for (const TestCase & range : ranges)
        CheckRange(folder, range);
}

} // namespace
