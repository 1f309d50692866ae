#include "CmpTestStreams.h"

#include "Base/compress/CmpHuff.h"
#include "Base/compress/CmpIo.h"

std::vector<uint8_t> CmpLengths(unsigned n, std::initializer_list<std::pair<unsigned, uint8_t>> used) {
    std::vector<uint8_t> lengths(n, 0);
    for (const auto & [symbol, length] : used)
        lengths.at(symbol) = length;
    return lengths;
}

CCmpTestStream & CCmpTestStream::Bits(uint32_t value, unsigned bits) {
    m_fields.push_back({value, bits});
    return *this;
}

CCmpTestStream & CCmpTestStream::Table(const std::vector<uint8_t> & lengths) {
    Bits(uint32_t(lengths.size()), 16);
    unsigned s = unsigned(lengths.size());
    while (s > 0) {
        unsigned run = 1;
        while (run < 8 && run < s && lengths[s - 1 - run] == lengths[s - 1])
            ++run;
        unsigned length;
        uint32_t code = ICmp::HuffRunByteCode(uint8_t((run - 1) << 5 | lengths[s - 1]), &length);
        Bits(code, length);
        s -= run;
    }
    return *this;
}

CCmpTestStream & CCmpTestStream::Symbol(const std::vector<uint8_t> & lengths, unsigned symbol) {
    std::vector<uint32_t> codes(lengths.size());
    ICmp::HuffMakeCodes(lengths.data(), unsigned(lengths.size()), codes.data());
    return Bits(codes.at(symbol), lengths.at(symbol));
}

CmpBytes CCmpTestStream::Bytes() const {
    size_t bits = 0;
    for (const auto & field : m_fields)
        bits += field.second;
    CmpBytes out((bits + 31) / 32 * 4);
    CCmpBitWriter writer(out.data(), out.size());
    for (const auto & [value, count] : m_fields)
        writer.Put(value, count);
    writer.Flush();
    return out;
}

namespace {

constexpr unsigned LIT = 285;     // plain literal/length alphabet
constexpr unsigned LIT_D = 314;   // delta

CmpBytes Repeat(size_t count, uint8_t byte) {
    return CmpBytes(count, byte);
}

CmpBytes Join(std::initializer_list<CmpBytes> parts) {
    CmpBytes out;
    for (const CmpBytes & part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Plain header and the tables of one block: literal/length lengths, distance lengths, K.
CCmpTestStream Plain(const std::vector<uint8_t> & lit, const std::vector<uint8_t> & dist, uint32_t k = 0) {
    CCmpTestStream s;
    s.Bits(0, 4).Bits(2, 4).Table(lit).Table(dist).Bits(k, 4);
    return s;
}

CmpEdgeCase Ok(std::string name, const CmpBytes & stream, const CmpBytes & expected) {
    return {std::move(name), stream, {}, false, expected.size(), true, expected};
}

CmpEdgeCase Fail(std::string name, const CmpBytes & stream, size_t outSize) {
    return {std::move(name), stream, {}, false, outSize, false, {}};
}

// The reference of the delta cases: 1,000 distinct-looking bytes.
CmpBytes Reference() {
    CmpBytes ref(1000);
    for (size_t k = 0; k < ref.size(); ++k)
        ref[k] = uint8_t(k * 7 + 3 + (k >> 8));
    return ref;
}

CmpBytes Slice(const CmpBytes & bytes, size_t from, size_t count) {
    return CmpBytes(bytes.begin() + ptrdiff_t(from), bytes.begin() + ptrdiff_t(from + count));
}

} // namespace

std::vector<CmpEdgeCase> CmpEdgeCases() {
    // Streams are shorter than their outputs (a longer one is refused): repeats make output cheap.
    std::vector<CmpEdgeCase> cases;
    const auto litAB = CmpLengths(LIT, {{'A', 1}, {256, 1}});  // 'A' and the shortest match
    const auto distOne = CmpLengths(1, {});                   // distance symbol 0 in no bits
    const auto none = CmpLengths(0, {});

    // A stream as long as its output is the data, even when it reads as a header.
    CmpBytes header = Plain(CmpLengths(1, {}), none).Bytes();
    cases.push_back(Ok("copy-equal", header, header));
    cases.push_back(Fail("mode-2", {0, 0, 0, 0x20, 0, 0, 0, 0}, 16));

    // Zero-bit symbols: N = 1, and all lengths 0 (the symbol is N - 1).
    cases.push_back(Ok("n1-no-bits", Plain(CmpLengths(1, {}), none).Bytes(), Repeat(100, 0)));
    cases.push_back(Ok("all-zero-lengths", Plain(CmpLengths(5, {}), none).Bytes(), Repeat(50, 4)));

    // Distance symbol 0 repeats the previous byte; first in a stream it has nothing to repeat.
    {
        CCmpTestStream s = Plain(litAB, distOne);
        s.Symbol(litAB, 'A');
        for (int k = 0; k < 20; ++k)
            s.Symbol(litAB, 256);
        cases.push_back(Ok("repeat-previous", s.Bytes(), Repeat(61, 'A')));
        cases.push_back(Fail("repeat-first", Plain(litAB, distOne).Symbol(litAB, 256).Bytes(), 100));
    }
    {
        // 40 matches make 121 bytes: one too many for 120.
        CCmpTestStream s = Plain(litAB, distOne);
        s.Symbol(litAB, 'A');
        for (int k = 0; k < 40; ++k)
            s.Symbol(litAB, 256);
        cases.push_back(Fail("match-past-output", s.Bytes(), 120));
    }
    // Length code 8 has one extra bit (lengths 11 and 12), distance code 4 one (D 4 and 5).
    {
        const auto litAE = CmpLengths(LIT, {{'A', 2}, {'E', 2}, {264, 1}});
        const auto dist4 = CmpLengths(5, {{4, 1}});
        CCmpTestStream s = Plain(litAE, dist4);
        for (char c : std::string("AAAAE"))
            s.Symbol(litAE, uint8_t(c));
        for (int k = 0; k < 11; ++k)
            s.Symbol(litAE, 264).Bits(1, 1).Symbol(dist4, 4).Bits(0, 1);  // 12 bytes from 5 back
        CmpBytes expected;
        for (size_t k = 0; k < 5 + 11 * 12; ++k)
            expected.push_back("AAAAE"[k % 5]);
        cases.push_back(Ok("extra-bits", s.Bytes(), expected));
        cases.push_back(Fail("before-start", Plain(litAE, dist4).Symbol(litAE, 'A').Symbol(litAE, 264)
                                                 .Bits(0, 1).Symbol(dist4, 4).Bits(0, 1).Bytes(), 200));
    }

    // A block of K = 15 holds 65,536 symbols, one of K = 14 61,440; the next block takes over.
    for (uint32_t k : {15u, 14u}) {
        CCmpTestStream s = Plain(CmpLengths('x' + 1, {}), none, k);
        s.Table(CmpLengths('y' + 1, {})).Table(none).Bits(0, 4);
        size_t first = (k + 1) * 4096;
        cases.push_back(Ok(k == 15 ? "k15" : "k14", s.Bytes(), Join({Repeat(first, 'x'), Repeat(10, 'y')})));
    }

    // Codes of every length up to 31 (beyond any lookup of the next few bits): literal k has
    // length k + 3 for k = 0-27, and 28 and 29 share 31 with 'A' (1) and the match (2).
    {
        std::vector<std::pair<unsigned, uint8_t>> used = {{'A', 1}, {256, 2}, {28, 31}, {29, 31}};
        auto lit = CmpLengths(LIT, {});
        for (const auto & [symbol, length] : used)
            lit[symbol] = length;
        for (unsigned k = 0; k < 28; ++k)
            lit[k] = uint8_t(k + 3);
        CCmpTestStream s = Plain(lit, distOne);
        CmpBytes expected;
        for (unsigned k = 0; k < 30; ++k) {
            s.Symbol(lit, k);
            for (int m = 0; m < 10; ++m)
                s.Symbol(lit, 256);
            expected.insert(expected.end(), 31, uint8_t(k));
        }
        s.Symbol(lit, 'A');
        expected.push_back('A');
        cases.push_back(Ok("long-codes", s.Bytes(), expected));
    }

    // Bad code tables.
    {
        CCmpTestStream s;
        s.Bits(0, 8).Bits(3, 16);
        unsigned length;
        uint32_t code = ICmp::HuffRunByteCode(0xE0, &length);  // eight symbols: three are asked for
        s.Bits(code, length);
        cases.push_back(Fail("run-past-symbol-0", s.Bytes(), 100));
    }
    cases.push_back(Fail("over-subscribed", Plain(CmpLengths(3, {{0, 1}, {1, 1}, {2, 1}}), none).Bytes(), 100));
    cases.push_back(Fail("too-many-literals", Plain(CmpLengths(LIT + 1, {{0, 1}, {LIT, 1}}), none).Bytes(), 200));
    cases.push_back(Fail("too-many-distances", Plain(litAB, CmpLengths(33, {})).Bytes(), 200));
    cases.push_back(Fail("empty-literal-table", Plain(none, none).Bytes(), 100));
    {
        // An incomplete code: the pattern 0 is no symbol's code.
        const auto half = CmpLengths(LIT, {{'A', 1}});
        cases.push_back(Fail("no-such-code", Plain(half, none).Bits(0, 1).Bytes(), 100));
    }
    {
        const auto dist30 = CmpLengths(31, {{0, 1}, {30, 1}});
        cases.push_back(Fail("distance-30", Plain(litAB, dist30).Symbol(litAB, 'A').Symbol(litAB, 256)
                                                .Symbol(dist30, 30).Bytes(), 100));
    }

    // Truncation: the stream runs out before the output is full; bytes after the last whole
    // word are never read.
    {
        const auto litAB2 = CmpLengths(LIT, {{'A', 1}, {'B', 1}});
        CCmpTestStream s = Plain(litAB2, none);
        CmpBytes expected;
        for (int k = 0; k < 200; ++k) {
            uint8_t c = (k * 7) % 3 ? 'A' : 'B';
            s.Symbol(litAB2, c);
            expected.push_back(c);
        }
        CmpBytes full = s.Bytes();
        cases.push_back(Ok("whole-stream", full, expected));
        CmpBytes odd = full;
        odd.push_back(0xFF);
        odd.push_back(0xFF);
        cases.push_back(Ok("trailing-bytes", odd, expected));
        cases.push_back(Fail("truncated", Slice(full, 0, full.size() - 4), expected.size()));
        cases.push_back(Fail("truncated-to-odd", Slice(full, 0, full.size() - 1), expected.size()));
        cases.push_back(Fail("longer-than-output", full, full.size() - 1));
    }

    // Delta mode: the reference cursor follows the copied bytes near the previous reference
    // match and moves on by the length far from it; literals and output matches advance it.
    const CmpBytes ref = Reference();
    const auto litD = CmpLengths(LIT_D, {{'z', 2}, {256, 2}, {285, 1}});
    {
        const auto off = CmpLengths(35, {{1, 2}, {26, 2}, {34, 2}});  // 0, +96..127, +384..511
        CCmpTestStream s;
        s.Bits(1, 4).Bits(2, 4).Bits(5, 4).Table(litD).Table(distOne).Table(off).Bits(0, 4);
        s.Symbol(litD, 285).Symbol(off, 26).Bits(100 - 96, 5);   // at 100; near: C = 106
        s.Symbol(litD, 285).Symbol(off, 1);                       // at 106; near: C = 112
        s.Symbol(litD, 285).Symbol(off, 34).Bits(500 - 384, 7);  // at 612; far: C = 118
        s.Symbol(litD, 285).Symbol(off, 1);                       // at 118; far: C = 124
        s.Symbol(litD, 'z');                                      // C = 125
        s.Symbol(litD, 256);                                      // "zzz", C = 128
        for (int k = 0; k < 20; ++k)
            s.Symbol(litD, 285).Symbol(off, 1);                   // at 128, 134, ...
        CmpBytes stream = s.Bytes();
        CmpBytes expected = Join({Slice(ref, 100, 12), Slice(ref, 612, 6), Slice(ref, 118, 6),
                                  CmpBytes{'z', 'z', 'z', 'z'}, Slice(ref, 128, 120)});
        cases.push_back({"reference-cursor", stream, ref, false, expected.size(), true, expected});
        cases.push_back({"no-reference", stream, {}, true, expected.size(), false, {}});
    }
    // A reference match must lie within the reference: 994 + 6 ends at its end, 995 does not.
    for (uint32_t at : {994u, 995u}) {
        const auto off = CmpLengths(39, {{1, 1}, {38, 1}});  // 0, +768..1023
        CCmpTestStream s;
        s.Bits(1, 4).Bits(2, 4).Bits(5, 4).Table(litD).Table(none).Table(off).Bits(0, 4);
        for (int k = 0; k < 30; ++k)
            s.Symbol(litD, 285).Symbol(off, 1);  // ref[0..180), C = 180
        s.Symbol(litD, 285).Symbol(off, 38).Bits(at - 180 - 768, 8);
        CmpBytes expected = Join({Slice(ref, 0, 180), Slice(ref, 994, 6)});
        if (at == 994)
            cases.push_back({"reference-end", s.Bytes(), ref, false, expected.size(), true, expected});
        else
            cases.push_back({"reference-past-end", s.Bytes(), ref, false, expected.size(), false, {}});
    }
    {
        // Offset -1 from cursor 0 wraps to the top of the 32-bit range.
        const auto off = CmpLengths(4, {{3, 1}});  // class 1, negative
        CCmpTestStream s;
        s.Bits(1, 4).Bits(2, 4).Bits(5, 4).Table(litD).Table(none).Table(off).Bits(0, 4);
        s.Symbol(litD, 285).Symbol(off, 3);
        cases.push_back({"reference-before-start", s.Bytes(), ref, false, 100, false, {}});
    }
    return cases;
}
