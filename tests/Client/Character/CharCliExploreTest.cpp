// Map knowledge: the explored grid from its coded blocks (cases from tools/explore_grid.py and
// the hand-made edge cases), marking, markers, the map point, location bits, tags and flag bits.
#include "CharCliTestSupport.h"
#include "Client/Character/CharCli.h"
#include "Support/TestCaseFile.h"

#include <cmath>
#include <cstring>
#include <sstream>

namespace {

using CharCliExplore = CharCliTest;
using CharCliExploreCases = CharCliTest;

std::vector<uint32_t> HexWords(const std::string & field) {
    std::vector<uint32_t> words;
    // A dash stands for an empty list, which a field of comma-separated words could not show
    // otherwise.
    if (field == "-")
        return words;
    std::stringstream in(field);
    for (std::string word; std::getline(in, word, ',');)
        words.push_back(uint32_t(std::stoul(word, nullptr, 16)));
    return words;
}

void Begin(uint32_t width, uint32_t height, uint32_t bytes) {
    // The byte count announces how much data will follow. With zero the grid is complete at once,
    // and the tests use that to get a cleared grid.
    const uint32_t size[2] = {width, height};
    CharCliOnExploreGridBegin(size, bytes);
}

// The bytes in 138 messages of whole words.
void Send(std::vector<uint8_t> bytes) {
    // The length is rounded up to whole words and filled with zero bytes: 6 bytes become (6 + 3) /
    // 4 * 4 = 8. The vector is a copy, so the caller's bytes stay as they were, and the padding
    // lies beyond the count given to Begin.
    bytes.resize((bytes.size() + 3) / 4 * 4);
    std::vector<uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), bytes.size());
    CharCliOnExploreGridData(uint32_t(words.size()), words.data());
}

TEST_F(CharCliExploreCases, GridsEqualTheirSourceBitForBit) {
    const char * path = TestCaseFilePath("OV_EXPLORE_CASES");
    if (!path)
        GTEST_SKIP() << "run through tools/explore_grid.py";
    const std::vector<TestCase> cases = TestReadCases(path, {"grid"});
    // An empty case file must fail here, since the loop below would pass without checking
    // anything.
    ASSERT_FALSE(cases.empty());
    for (const TestCase & c : cases) {
        // A case holds width, height and byte count, then one field for each data message, then
        // "=" and the expected grid. The loop over the messages relies on that "=" being there.
        const uint32_t width = uint32_t(std::stoul(c[1])), height = uint32_t(std::stoul(c[2]));
        Begin(width, height, uint32_t(std::stoul(c[3])));
        size_t i = 4;
        for (; c[i] != "="; ++i) {
            const std::vector<uint32_t> words = HexWords(c[i]);
            CharCliOnExploreGridData(uint32_t(words.size()), words.data());
        }
        uint32_t w = 0, h = 0;
        CharCliGetExploreGridSize(&w, &h);
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
        EXPECT_EQ(CharCliGetExploreGrid(), HexWords(c[i + 1])) << width << " x " << height;
        // All announced bytes have arrived, so no transfer may be left open.
        EXPECT_FALSE(CharCliGetContext()->exploreReception.awaiting);
    }
}

// After a block's two leading bytes come runs of clear and set cells in turn. The first run is as
// long as its byte says, a later one is one cell longer: 3 and 4 give 3 + 5 = 8 cells, 0 and 31
// give 32 set cells. A grid word is written when all its 32 cells are known, and rows are handled
// in groups of 16.
TEST_F(CharCliExplore, OnlyCompleteWordsOfWholeGroupsAreWritten) {
    struct Case {
        uint32_t              height;
        std::vector<uint8_t>  bytes;
        std::vector<uint32_t> words;
    };
    // A grid 32 cells wide has one word in each row, so 16 rows take 16 words and 20 rows take 20.
    std::vector<uint32_t> firstRow(16), firstRow20(20);
    firstRow[0] = firstRow20[0] = 0xFFFFFFFF;
    const Case cases[] = {
        {16, {2, 0, 3, 4}, std::vector<uint32_t>(16)},  // 8 bits: no word completes
        {16, {2, 0, 0, 31}, firstRow},                  // an empty first run, then 32 set cells
        {20, {2, 0, 0, 31, 2, 0, 0, 31}, firstRow20},   // rows 16-19 form no group
        {16, {0, 0}, std::vector<uint32_t>(16)},        // an empty block
        // A block cut short ends with the buffer; 255 255 2 is one run of 512 (and 1).
        {16, {9, 0, 0, 255, 255, 2}, std::vector<uint32_t>(16, 0xFFFFFFFF)},
    };
    for (const Case & c : cases) {
        // Each case starts its own transfer, which clears the grid; otherwise the set cells of one
        // case would show up in the next.
        Begin(32, c.height, uint32_t(c.bytes.size()));
        Send(c.bytes);
        EXPECT_EQ(CharCliGetExploreGrid(), c.words) << c.height << " rows, " << c.bytes.size() << " bytes";
    }
}

TEST_F(CharCliExplore, TransfersStartEndAndAreRefused) {
    // 64 cells are two words in a row, so three rows give six words. That size is used below to
    // show that refused transfers leave the old grid in place.
    Begin(64, 3, 0);  // no bytes: a cleared grid at once
    EXPECT_EQ(CharCliGetExploreGrid(), std::vector<uint32_t>(6));
    Send({1, 2, 3, 4});  // nothing awaited: ignored
    // Refused are an empty width, a width that is not a multiple of 32, and a height one row above
    // 4096 x 4096. The last pair is a multiple of 32 in width, but its product wraps to 32 in 32
    // bits, so a check on the wrapped product would let it through.
    for (const auto & size : {std::pair<uint32_t, uint32_t>{0, 16}, {33, 16}, {4096, 4097}, {0xFFFFFFE0, 0xFFFFFFFF}})
        Begin(size.first, size.second, 4);
    Begin(32, 16, CHARCLI_EXPLORE_BYTE_LIMIT + 1);
    EXPECT_FALSE(CharCliGetContext()->exploreReception.awaiting);
    EXPECT_EQ(CharCliGetExploreGrid().size(), 6u);
    // A new transfer replaces an unfinished one.
    Begin(32, 16, 8);
    // Four of the eight announced bytes are sent, so this transfer is still open when the next one
    // begins.
    Send({2, 0, 0, 31});
    Begin(32, 16, 4);
    Send({2, 0, 4, 27, 9, 9, 9, 9});  // the bytes past N are not read
    // The data gives 4 clear cells and then 28 set ones. The clear cells are the low bits, so the
    // first cell of a row is bit 0 of its word.
    EXPECT_EQ(CharCliGetExploreGrid()[0], 0xFFFFFFF0u);
}

// A mark sets the point's cell and its direct neighbours as far as the grid reaches. At (0, 0)
// that is columns 0 and 1 in rows 0 and 1, which is 0x3 in both words; at (31, 15) it is columns
// 30 and 31 in rows 14 and 15.
TEST_F(CharCliExplore, MarkingSetsTheCellsAroundThePoint) {
    const uint32_t origin[2] = {0, 0};
    CharCliOnExploreMark(origin);  // no grid: nothing
    Begin(32, 16, 0);
    CharCliOnExploreMark(origin);
    EXPECT_EQ(CharCliGetExploreGrid()[0], 0x3u);
    EXPECT_EQ(CharCliGetExploreGrid()[1], 0x3u);
    EXPECT_EQ(CharCliGetExploreGrid()[2], 0x0u);
    const uint32_t corner[2] = {31, 15}, outside[2] = {32, 0}, below[2] = {0, 16};
    CharCliOnExploreMark(corner);
    CharCliOnExploreMark(outside);
    // A point just outside is ignored altogether, even where its neighbours would lie inside: row
    // 15 keeps only the corner's bits. Neither outside point posts a line.
    CharCliOnExploreMark(below);
    EXPECT_EQ(CharCliGetExploreGrid()[14], 0xC0000000u);
    EXPECT_EQ(CharCliGetExploreGrid()[15], 0xC0000000u);
    EXPECT_EQ(Take(), (Lines{"MAP_EXPLORED", "MAP_EXPLORED"}));
    CharCliContextReset();
    EXPECT_TRUE(CharCliGetExploreGrid().empty());
}

TEST_F(CharCliExplore, MarkersComeAndGoByTheirNumber) {
    const AgPosition position = {{1.0f, 2.0f, 3, 7}};
    // Number 0 is accepted and posted, but it counts as a free entry: it cannot be fetched or
    // updated and the enumeration skips it.
    CharCliOnMapMarkerAdd(0, &position, 1, 2, 3, L"free");
    CharCliOnMapMarkerAdd(4, &position, 1, 2, 3, L"four");
    // The number at the limit is refused without a line, as are the update of marker 0 and the
    // removal of marker 9. The five lines come from the two additions, two updates and one
    // removal.
    CharCliOnMapMarkerAdd(CHARCLI_MAP_LIMIT, &position, 1, 2, 3, nullptr);
    CharCliOnMapMarkerUpdate144(4, 10);
    CharCliOnMapMarkerUpdate145(4, 30);
    CharCliOnMapMarkerUpdate144(0, 10);
    CharCliOnMapMarkerRemove(9);
    const CharCliMapMarker * marker = nullptr;
    EXPECT_FALSE(CharCliMapMarkerGet(0, &marker));
    ASSERT_TRUE(CharCliMapMarkerGet(4, &marker));
    EXPECT_EQ(marker->a, 10u);
    EXPECT_EQ(marker->c, 30u);
    // The position was passed with 7 in its reserved word, which is cleared on storing.
    EXPECT_EQ(marker->position.reserved, 0u);
    EXPECT_EQ(marker->text, L"four");
    uint32_t iterator = 0;
    EXPECT_TRUE(CharCliMapMarkerEnum(&iterator, &marker));
    EXPECT_EQ(marker->number, 4u);
    EXPECT_FALSE(CharCliMapMarkerEnum(&iterator, &marker));
    CharCliOnMapMarkerRemove(4);
    EXPECT_FALSE(CharCliMapMarkerGet(4, &marker));
    EXPECT_EQ(Take(), (Lines{"MARKER 0", "MARKER 4", "MARKER 4", "MARKER 4", "MARKER 4"}));
}

TEST_F(CharCliExplore, TheMapPointAndTheLocationBits) {
    AgPosition point{};
    CharCliGetMapPointRecord(&point);
    // Infinity means that no map point is set yet.
    EXPECT_TRUE(std::isinf(point.x));
    const AgPosition set = {{4.0f, 5.0f, 6, 9}};
    CharCliOnMapPointSet(&set);
    // Bit 31 of the second word is location 32 + 31 = 63.
    const uint32_t a[2] = {0, 0x80000000}, b[1] = {1}, none[1] = {};
    // The lengths are in bytes: 8 for the two words of the first list, 4 for one word. Lists of
    // length zero are still given a valid pointer.
    CharCliOnProgressBitsSet(8, a, 4, b, 0, none, 0, none, 4, b);
    EXPECT_EQ(CharCliLocationGetState1(63), 2u);
    EXPECT_EQ(CharCliLocationGetState1(0), 1u);
    // Clearing 1A's last bit shortens it; bit 63 then answers from 1B alone.
    CharCliOnProgressBit(63, 2);
    EXPECT_TRUE(CharCliGetLocationBits(0).empty());
    EXPECT_EQ(CharCliLocationGetState1(63), 1u);
    CharCliOnProgressBit(40, 4 | 1);
    EXPECT_EQ(CharCliLocationGetState2(40), 2u);
    CharCliOnMsg154(33, 7);
    CharCliOnMsg154(CHARCLI_MAP_LIMIT, 7);
    // Location 33 is bit 1 of the second word, so the list grows from one word to two and its
    // first word stays. The number at the limit is refused and posts nothing.
    EXPECT_EQ(CharCliGetLocationBits(4), (std::vector<uint32_t>{1, 2}));
    CharCliContextReset();
    // The location bits outlast the reset, unlike the explored grid.
    EXPECT_EQ(CharCliLocationGetState2(40), 2u);
    EXPECT_EQ(Take(), (Lines{"MAP_POINT [" + CharTestFloat(4.0f) + " " + CharTestFloat(5.0f) + " 6 0]",
                             "PROGRESS_BITS", "PROGRESS_BITS", "PROGRESS_BITS", "BIT154 [33 7]"}));
}

TEST_F(CharCliExplore, TagsAndFlagBits) {
    CharCliOnLocationMsg151(7, 6, 0, 5, 0);
    CharCliOnLocationMsg151(7, 6, 1, 2, 3);
    // Message 153 collects its words over several messages. The first message 152 posts all eight
    // and empties the collection, so the second posts an empty list.
    CharCliOnMsg153(1, 2, 3, 4);
    CharCliOnMsg153(5, 6, 7, 8);
    CharCliOnLocationMsg152(9, L"d");
    CharCliOnLocationMsg152(9, L"d");
    const uint32_t flags[1] = {0x10};
    CharCliOnList2108Set(4, flags);
    // Bit 40 is bit 8 of the second word, 0x100. The flag list was set with one word of 4 bytes
    // and grows to hold it.
    CharCliOnEffectMsg252(40, 1, 2);
    EXPECT_EQ(CharCliGetFlagBits251(), (std::vector<uint32_t>{0x10, 0x100}));
    EXPECT_EQ(Take(), (Lines{"LOCATION151 0 0 null 2 3", "LOCATION151 0 1 [4 1 3 2] 2 3",
                             "LOCATION152 \"d\" [1 2 3 4 5 6 7 8] 9", "LOCATION152 \"d\" [] 9",
                             "EFFECT252 0 1 [4 1 0 2]"}));
}

} // namespace
