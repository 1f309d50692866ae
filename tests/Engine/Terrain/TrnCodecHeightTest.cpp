// The bit reader, the canonical Huffman tables and the height blocks on hand-made streams.
#include "Engine/Terrain/TrnCodecHeight.h"
#include "Engine/Terrain/TrnHuffman.h"
#include "Support/TestAssert.h"
#include "TrnTestBits.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <vector>

namespace {

using Coefficients = std::array<int32_t, 16>;
using Samples = std::array<float, 16>;

// A block's table as (symbol, code length) in list order, coded canonically.
struct Table {
    // The order matters within one length: the symbol listed first gets the smaller code.
    std::vector<std::pair<uint32_t, uint32_t>> lengths;
    // Bits used for each of the 18 counts, so it must be wide enough for the largest count in the
    // table.
    uint32_t countWidth = 8;
};

// Symbol 512 (coefficient 0) in one bit, 513 (1) in two, the escape in three, 511 and 514 in four.
const Table kSmallTable{{{512, 1}, {513, 2}, {1023, 3}, {511, 4}, {514, 4}}};

// Numbers the codes of one length upwards in list order, then moves to the next length. For
// kSmallTable this gives 0 for 512, 10 for 513, 110 for the escape 1023, 1110 for 511 and 1111 for
// 514.
std::map<uint32_t, std::pair<uint32_t, uint32_t>> CanonicalCodes(const Table & table) {
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> codes;
    uint32_t code = 0;
    for (uint32_t length = 1; length <= 18; ++length) {
        for (auto [symbol, l] : table.lengths)
            if (l == length)
                codes[symbol] = {code++, length};
        // Doubling appends a zero bit to the next unused code, so that no longer code begins with
        // a shorter one. After 513 takes binary 10 the next code is 11, which becomes 110 for
        // length 3.
        code *= 2;
    }
    return codes;
}

// Layout: the count width less one in 8 bits, 18 counts of that width, then the symbols in 10 bits
// each. The symbols go out by length and in list order within a length, the same order in which
// CanonicalCodes numbers them; otherwise the decoder would pair codes with the wrong symbols.
void PutTable(CTrnBitWriter & w, const Table & table) {
    w.Put(8, table.countWidth - 1);
    for (uint32_t length = 1; length <= 18; ++length) {
        uint32_t count = 0;
        for (auto [symbol, l] : table.lengths)
            count += l == length;
        w.Put(table.countWidth, count);
    }
    for (uint32_t length = 1; length <= 18; ++length)
        for (auto [symbol, l] : table.lengths)
            if (l == length)
                w.Put(10, symbol);
}

// Values are stored as unsigned offsets from a base. The defaults cover 0 to 255 for coefficient 0
// and -32768 to 32767 for escaped coefficients.
struct BlockHeader {
    int32_t dcBase = 0;
    uint32_t dcWidth = 8;
    int32_t escBase = -32768;
    uint32_t escWidth = 16;
};

// One block of 64 sub-blocks; coefficients outside the table go through the escape.
void PutBlock(CTrnBitWriter & w, const BlockHeader & h, const std::vector<Coefficients> & subs,
              const Table & table = kSmallTable) {
    // Bases are 16-bit two's complement and widths are stored less one, so that 1 to 16 fits 4
    // bits. The four fields take 16 + 4 + 16 + 4 = 40 bits, and the table starts at byte 5.
    w.Put(16, uint16_t(h.dcBase));
    w.Put(4, h.dcWidth - 1);
    w.Put(16, uint16_t(h.escBase));
    w.Put(4, h.escWidth - 1);
    w.Align();
    PutTable(w, table);
    auto codes = CanonicalCodes(table);
    for (size_t s = 0; s < 64; ++s) {
        const Coefficients & k = subs[s % subs.size()];
        // Coefficient 0 has no Huffman code. With a base of -300 and a width of 10, the value 77
        // is written as 377.
        w.Put(h.dcWidth, uint32_t(k[0] - h.dcBase));
        for (uint32_t i = 1; i < 16; ++i) {
            auto found = codes.find(uint32_t(k[i] + 512));
            // The symbol is the coefficient plus 512. The upper limit is 510 because 511 would
            // give 1023, which is the escape itself.
            if (k[i] >= -512 && k[i] <= 510 && found != codes.end()) {
                w.Put(found->second.second, found->second.first);
            } else {
                // The table must contain symbol 1023 whenever a coefficient is not in it, since
                // at() throws on a missing key. With a base of 600 and a width of 3, the
                // coefficient 605 is the escape code followed by 5.
                auto escape = codes.at(1023);
                w.Put(escape.second, escape.first);
                w.Put(h.escWidth, uint32_t(k[i] - h.escBase));
            }
        }
    }
    w.Align();
}

// Copies one 4 by 4 sub-block out of a block of 32 by 32 floats; bx and by run from 0 to 7. For
// (7, 7) the last row starts at byte ((28 + 3) * 32 + 28) * 4 = 4080 and its 16 bytes end exactly
// at 4096.
Samples SubBlockOf(const std::vector<uint8_t> & block, uint32_t bx, uint32_t by) {
    Samples s;
    for (uint32_t r = 0; r < 4; ++r)
        std::memcpy(&s[4 * r], &block[((4 * by + r) * 32 + 4 * bx) * 4], 16);
    return s;
}

bool DecodeOne(const std::vector<uint8_t> & bytes, std::vector<uint8_t> * block, size_t * consumed = nullptr) {
    // 32 * 32 samples of 4 bytes. Clearing them keeps the samples of an earlier decode from
    // passing as this one's.
    block->assign(4096, 0);
    TrnBitStore reader;
    TrnBitStoreInit(&reader, bytes.data(), bytes.data() + bytes.size());
    bool ok = TrnHeightDecodeBlock(&reader, block->data());
    if (consumed)
        *consumed = TrnBitStoreConsumed(&reader);
    return ok;
}

// A table of 1,024 symbols read from the start of the bytes and built when it was read; the reader
// goes on after it.
struct CBuiltTable {
    // The bytes are copied into the member first because the reader keeps pointers into them and
    // is used after the constructor returns.
    explicit CBuiltTable(const std::vector<uint8_t> & data) : bytes(data) {
        TrnBitStoreInit(&reader, bytes.data(), bytes.data() + bytes.size());
        TrnHuffmanInit(&table, 1024, 18);
        // Building needs a table that was read successfully, so a refused one is only initialised
        // and then destroyed. Tests look at read before they decode.
        read = TrnHuffmanRead(&table, &reader);
        if (read)
            TrnHuffmanBuild(&table);
    }
    ~CBuiltTable() { TrnHuffmanDestroy(&table); }
    // A copy would have a reader pointing into the other object's bytes, and both destructors
    // would destroy the same table.
    CBuiltTable(const CBuiltTable &) = delete;
    CBuiltTable & operator=(const CBuiltTable &) = delete;

    std::vector<uint8_t> bytes;
    TrnBitStore reader;
    TrnHuffman table;
    bool read;
};

TEST(TrnBitStore, ReadsMostSignificantBitFirstAcrossWords) {
    const uint8_t bytes[] = {0xA5, 0x0F, 0xF0, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF1};
    TrnBitStore s;
    TrnBitStoreInit(&s, bytes, bytes + sizeof bytes);
    // Peeking does not advance: the three bits read next, 101, are the top of the same nibble A.
    EXPECT_EQ(TrnBitStorePeek(&s, 4), 0xAu);
    EXPECT_EQ(TrnBitStoreRead(&s, 3), 5u);
    EXPECT_EQ(TrnBitStoreRead(&s, 13), 0x050Fu);
    EXPECT_EQ(TrnBitStoreRead(&s, 20), 0xF0123u);  // crosses into the look-ahead
    // 3 + 13 + 20 = 36 bits are used, and a partly read byte counts as consumed, which gives 5.
    EXPECT_EQ(TrnBitStoreConsumed(&s), 5u);
    EXPECT_EQ(TrnBitStoreRead(&s, 31), 0x456789ABu >> 1);
}

TEST(TrnBitStore, PastTheEndReadsZerosAndAvailCountsDown) {
    const uint8_t bytes[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80};
    TrnBitStore s;
    TrnBitStoreInit(&s, bytes, bytes + sizeof bytes);
    // 48 bits are left, but avail goes no higher than 32. After 30 bits it is the true remainder,
    // 48 - 30 = 18.
    EXPECT_EQ(s.avail, 32u);
    TrnBitRead(&s, 30);
    EXPECT_EQ(s.avail, 18u);
    // The stream has 41 set bits, 40 from the first five bytes and one from 0x80. Bits 30 to 40
    // are the last of them.
    EXPECT_EQ(TrnBitStoreRead(&s, 11), 0x7FFu);
    EXPECT_EQ(s.avail, 7u);
    EXPECT_EQ(TrnBitStoreRead(&s, 7), 0u);
    EXPECT_EQ(s.avail, 0u);
    EXPECT_EQ(TrnBitStoreRead(&s, 31), 0u);
    EXPECT_EQ(s.avail, 0u);
    // The 31 zero bits read past the end do not count: consumed stops at the size of the range.
    EXPECT_EQ(TrnBitStoreConsumed(&s), sizeof bytes);
}

TEST(TrnBitStore, AlignSkipsToTheNextByte) {
    const uint8_t bytes[] = {0xFF, 0x81, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x7E};
    TrnBitStore s;
    TrnBitStoreInit(&s, bytes, bytes + sizeof bytes);
    TrnBitRead(&s, 3);
    TrnBitStoreAlign(&s);
    EXPECT_EQ(TrnBitStoreConsumed(&s), 1u);
    EXPECT_EQ(TrnBitStoreRead(&s, 8), 0x81u);
    TrnBitStoreAlign(&s);  // already aligned
    EXPECT_EQ(TrnBitStoreConsumed(&s), 2u);
    // 16 bits are used so far; 29 and 26 more make 71, so aligning skips one bit to byte 9, the
    // 0x7E. Two steps are needed because a single one must stay below 32 bits.
    TrnBitRead(&s, 29);
    TrnBitRead(&s, 26);
    TrnBitStoreAlign(&s);
    EXPECT_EQ(TrnBitStoreRead(&s, 8), 0x7Eu);
    EXPECT_EQ(TrnBitStoreConsumed(&s), 10u);
}

TEST(TrnBitStore, EmptyAndShortRanges) {
    const uint8_t bytes[] = {0xC3, 0x3C};
    TrnBitStore s;
    TrnBitStoreInit(&s, bytes, bytes);
    EXPECT_EQ(s.avail, 0u);
    EXPECT_EQ(TrnBitStoreRead(&s, 9), 0u);
    EXPECT_EQ(TrnBitStoreConsumed(&s), 0u);
    TrnBitStoreInit(&s, bytes, bytes + 2);
    EXPECT_EQ(s.avail, 16u);
    EXPECT_EQ(TrnBitStoreRead(&s, 12), 0xC33u);
    // 12 bits reach into the second byte, so both count. Aligning then drops the 4 bits left and
    // avail falls to 0.
    EXPECT_EQ(TrnBitStoreConsumed(&s), 2u);
    TrnBitStoreAlign(&s);
    EXPECT_EQ(s.avail, 0u);
}

TEST(TrnBitStore, SkipOfNothingOrAWholeWordAsserts) {
    const uint8_t bytes[8] = {};
    TrnBitStore s;
    TrnBitStoreInit(&s, bytes, bytes + 8);
    EXPECT_ASSERTS(TrnBitRead(&s, 0));
    EXPECT_ASSERTS(TrnBitRead(&s, 32));
    EXPECT_ASSERTS(TrnBitStorePeek(&s, 32));
}

TEST(TrnHuffman, DecodesCodesOfEveryLength) {
    // Lengths 1 to 17 one symbol each and two of 18: a complete code using the long-code walk.
    Table table;
    for (uint32_t length = 1; length <= 17; ++length)
        table.lengths.push_back({100 + length, length});
    table.lengths.push_back({900, 18});
    // 900 is listed before 3, so it gets 0x3FFFE and 3 gets 0x3FFFF: the order comes from the
    // list, not from the symbol values. These two fill the code space that lengths 1 to 17 leave
    // open.
    table.lengths.push_back({3, 18});
    table.countWidth = 2;
    auto codes = CanonicalCodes(table);
    CTrnBitWriter w;
    PutTable(w, table);
    for (auto [symbol, length] : table.lengths)
        w.Put(codes[symbol].second, codes[symbol].first);
    CBuiltTable h(w.Bytes());
    ASSERT_TRUE(h.read);
    for (auto [symbol, length] : table.lengths)
        EXPECT_EQ(TrnHuffmanDecode(&h.table, &h.reader), symbol) << "length " << length;
}

TEST(TrnHuffman, ListOrderWithinALengthAndUnmatchedCodes) {
    // Two 9-bit codes, listed 700 before 20, and nothing else: codes 0 and 1 of 9 bits.
    Table table{{{700, 9}, {20, 9}}, 2};
    CTrnBitWriter w;
    PutTable(w, table);
    w.Put(9, 1);
    w.Put(9, 0);
    // An unmatched code decodes as symbol 0. The eight set bits after it are still there for the
    // last read, so the decoder takes no more than 18 bits for it.
    w.Put(18, 0x3FFFF);  // matches no length
    w.Put(8, 0xFF);
    CBuiltTable h(w.Bytes());
    ASSERT_TRUE(h.read);
    EXPECT_EQ(TrnHuffmanDecode(&h.table, &h.reader), 20u);
    EXPECT_EQ(TrnHuffmanDecode(&h.table, &h.reader), 700u);
    EXPECT_EQ(TrnHuffmanDecode(&h.table, &h.reader), 0u);
    EXPECT_EQ(TrnBitStoreRead(&h.reader, 8), 0xFFu);
}

// Tables that must be refused before anything is built: (count width - 1, counts by length).
struct BadTable {
    const char * name;
    // The raw field as stored, one less than the width it declares.
    uint32_t widthField;
    std::vector<uint32_t> counts;  // lengths 1, 2, ...; the rest 0
};

TEST(TrnHuffman, RefusesTablesThatCannotBeBuilt) {
    // A length is over-subscribed when it has more codes than the shorter ones leave room for. Two
    // codes fit length 1, so 3 fail; one code at each of lengths 1 to 8 leaves two at length 9, so
    // 3 fail there too. 1,025 codes of 18 bits would fit the code space of 262,144 but exceed the
    // 1,024 symbols the table was initialised for.
    const BadTable cases[] = {
        {"count width 32", 31, {1}},
        {"count width 256", 255, {1}},
        {"over-subscribed length 1", 1, {3}},
        {"over-subscribed length 9", 9, {1, 1, 1, 1, 1, 1, 1, 1, 3}},
        {"over-subscribed by the last length", 30, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 262145}},
        {"counts over 1,024 symbols", 10, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1025}},
        {"counts that wrap 32 bits", 30, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x7FFFFFFF, 0x7FFFFFFF}},
    };
    for (const BadTable & c : cases) {
        SCOPED_TRACE(c.name);
        CTrnBitWriter w;
        w.Put(8, c.widthField);
        // Counts are written with at most 31 bits. The cases declaring 32 and 256 are to be
        // refused for the width alone, so their counts need not line up with it.
        uint32_t width = c.widthField + 1 < 32 ? c.widthField + 1 : 31;
        for (uint32_t length = 1; length <= 18; ++length)
            w.Put(width, length <= c.counts.size() ? c.counts[length - 1] : 0);
        w.Put(32, 0xFFFFFFFF);
        std::vector<uint8_t> bytes = w.Bytes();
        // Plenty of bytes follow the counts, so a refusal does not simply come from the stream
        // ending there.
        bytes.resize(bytes.size() + 4096, 0xA5);
        CBuiltTable h(bytes);
        EXPECT_FALSE(h.read);
        // A refused table must not have allocated its symbol list.
        EXPECT_EQ(h.table.symbols, nullptr);
    }
}

TEST(TrnHuffman, NoBitLeftAfterTheCountsFails) {
    CTrnBitWriter w;
    w.Put(8, 0);  // width 1
    w.Put(18, 0);
    w.Align();    // 26 bits: 4 bytes, the last 6 bits padding
    EXPECT_TRUE(CBuiltTable(w.Bytes()).read);  // six real bits remain
    // Without the last byte 24 bits remain, two fewer than the width and the counts need.
    EXPECT_FALSE(CBuiltTable(std::vector<uint8_t>(w.Bytes().begin(), w.Bytes().end() - 1)).read);
}

// A sub-block with coefficient 0 set to dc and one other coefficient set. A value of 0 leaves it
// flat: Single(1, 0, 77) decodes to sixteen samples of 77.
Coefficients Single(uint32_t index, int32_t value, int32_t dc = 0) {
    Coefficients k{};
    k[0] = dc;
    k[index] = value;
    return k;
}

// Sub-blocks repeated over the block and the samples each one must decode to.
struct HeightCase {
    const char * name;
    BlockHeader header;
    // Sub-block s uses entry s modulo the list size, here and in want, so both lists need the same
    // number of entries.
    std::vector<Coefficients> subs;
    std::vector<Samples> want;
};

TEST(TrnHeightDecodeBlock, SubBlockVectors) {
    const float n = -1, p = 1;
    // Each sample is dc plus or minus the one coefficient, or dc alone where it has no effect.
    // Coefficient 1 splits left from right and 4 splits top from bottom. Coefficient 15 touches
    // only the lower right 2 by 2 samples: with dc 10 and value 605 they are 10 + 605 = 615 and 10
    // - 605 = -595.
    const HeightCase cases[] = {
        {"all-zero coefficients", {-300, 10, -32768, 16}, {Single(1, 0, 77), Single(1, 0, -300)},
         {Samples{77, 77, 77, 77, 77, 77, 77, 77, 77, 77, 77, 77, 77, 77, 77, 77},
          Samples{-300, -300, -300, -300, -300, -300, -300, -300, -300, -300, -300, -300, -300, -300, -300, -300}}},
        {"coefficient 1 alone", {0, 1, 0, 1}, {Single(1, 1)}, {Samples{n, n, p, p, n, n, p, p, n, n, p, p, n, n, p, p}}},
        {"coefficient 4 alone", {0, 1, 0, 1}, {Single(4, 1)}, {Samples{n, n, n, n, n, n, n, n, p, p, p, p, p, p, p, p}}},
        {"escape width 16 from -32768", {0, 1, -32768, 16}, {Single(1, -32768), Single(1, 32767)},
         {Samples{32768, 32768, -32768, -32768, 32768, 32768, -32768, -32768, 32768, 32768, -32768, -32768, 32768,
                  32768, -32768, -32768},
          Samples{-32767, -32767, 32767, 32767, -32767, -32767, 32767, 32767, -32767, -32767, 32767, 32767, -32767,
                  -32767, 32767, 32767}}},
        {"dc at both ends of width 16", {-32768, 16, 0, 1}, {Single(1, 0, -32768), Single(1, 0, 32767)},
         {Samples{-32768, -32768, -32768, -32768, -32768, -32768, -32768, -32768, -32768, -32768, -32768, -32768,
                  -32768, -32768, -32768, -32768},
          Samples{32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767,
                  32767, 32767}}},
        {"coefficient 15 and a small escape", {10, 2, 600, 3}, {Single(15, 605, 10), Single(15, -1, 10)},
         {Samples{10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 615, -595, 10, 10, -595, 615},
          Samples{10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 9, 11, 10, 10, 11, 9}}},
    };
    for (const HeightCase & c : cases) {
        SCOPED_TRACE(c.name);
        CTrnBitWriter w;
        PutBlock(w, c.header, c.subs);
        std::vector<uint8_t> block;
        size_t consumed = 0;
        ASSERT_TRUE(DecodeOne(w.Bytes(), &block, &consumed));
        EXPECT_EQ(consumed, w.Bytes().size());
        // Sub-blocks are stored row by row, eight across, so s = 10 is column 2 of row 1.
        for (uint32_t s = 0; s < 64; ++s)
            EXPECT_EQ(SubBlockOf(block, s % 8, s / 8), c.want[s % c.want.size()]) << "sub-block " << s;
    }
}

TEST(TrnHeightDecode, StreamsEndingInsideABlockFail) {
    CTrnBitWriter w;
    PutBlock(w, {0, 4, 0, 1}, {Single(1, 1, 3), Single(2, -1, 5)});
    const std::vector<uint8_t> & whole = w.Bytes();
    std::vector<uint8_t> block;
    // The whole stream has to decode first, so that the failures below come from the cut and
    // nothing else.
    ASSERT_TRUE(DecodeOne(whole, &block));
    // Cut anywhere, even in the last byte: the check before the last coefficient finds no real bit.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        std::vector<uint8_t> bytes(whole.begin(), whole.begin() + cut);
        EXPECT_FALSE(DecodeOne(bytes, &block)) << "cut at " << cut;
    }
}

TEST(TrnHeightDecode, BlocksStartOnByteBoundariesInTileOrder) {
    // Two blocks across, one down; the first ends mid-byte and the rest of that byte is set.
    CTrnBitWriter first;
    PutBlock(first, {0, 3, 0, 1}, {Single(1, 0, 1)});
    std::vector<uint8_t> bytes = first.Bytes();
    // This is 1,394 bits, or 174 bytes and 2 bits. The other 6 bits of byte 175 are set below, so
    // a decoder that did not skip them would misread the second block's header.
    size_t usedBits = 20 + 20 + 8 + 18 * 8 + 5 * 10 + 64 * (3 + 15);  // header, table, sub-blocks
    ASSERT_EQ((usedBits + 7) / 8, bytes.size());
    if (usedBits % 8)
        bytes.back() |= uint8_t(0xFF >> (usedBits % 8));
    CTrnBitWriter second;
    PutBlock(second, {-5, 2, 0, 1}, {Single(4, 1, -3)});
    bytes.insert(bytes.end(), second.Bytes().begin(), second.Bytes().end());
    bytes.push_back(0xEE);  // the next sub-chunk
    TArray<uint8_t> out;
    // Decoded samples are appended, so this byte must survive at index 0 and the total is 1 +
    // 8,192.
    out.Push(0x42);
    const uint8_t * cursor = bytes.data();
    ASSERT_TRUE(TrnHeightDecode(64, 32, &cursor, bytes.data() + bytes.size(), &out));
    EXPECT_EQ(size_t(cursor - bytes.data()), bytes.size() - 1);
    ASSERT_EQ(out.Count(), 1u + 64 * 32 * 4);
    EXPECT_EQ(out[0], 0x42);
    // The output holds one block after the other, 4,096 bytes each, and not rows running across
    // both blocks.
    std::vector<uint8_t> one(out.Data() + 1, out.Data() + 1 + 4096), two(out.Data() + 1 + 4096, out.end());
    EXPECT_EQ(SubBlockOf(one, 7, 7), (Samples{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    // Coefficient 4 is 1 and dc is -3, so the upper two rows are -3 - 1 = -4 and the lower two -3
    // + 1 = -2.
    EXPECT_EQ(SubBlockOf(two, 3, 5), (Samples{-4, -4, -4, -4, -4, -4, -4, -4, -2, -2, -2, -2, -2, -2, -2, -2}));
    // Without the second block the decode fails, with the cursor left where it was.
    cursor = bytes.data();
    EXPECT_FALSE(TrnHeightDecode(64, 32, &cursor, bytes.data() + first.Bytes().size(), &out));
    EXPECT_EQ(cursor, bytes.data());
}

TEST(TrnHeightDecode, SizesMustBeWholeBlocks) {
    const uint8_t bytes[4] = {};
    const uint8_t * cursor = bytes;
    TArray<uint8_t> out;
    // 48 is not a multiple of the block side, 32. This is a caller's error and asserts instead of
    // returning false.
    EXPECT_ASSERTS(TrnHeightDecode(48, 32, &cursor, bytes + 4, &out));
}

} // namespace
