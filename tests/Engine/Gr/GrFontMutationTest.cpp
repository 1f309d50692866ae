// Damaged copies of a range written by the content generator's font module: each goes through
// the range walk on data that ends at a guard page, then through measuring and building from its
// file. A range works or fails with its line; nothing asserts, crashes or reads past the data.
#include "Engine/Gr/GrFont.h"
#include "Engine/Gr/GrFontInt.h"
#include "Engine/Gr/Support/GrTexFixture.h"
#include "Engine/Image/FntHist.h"
#include "Os/OsMemGuard.h"
#include "Support/TestCaseFile.h"
#include "Support/TestFolder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

namespace {

// A fixed seed and plain remainders of the generator's output give the same 2000 cases on every
// run, so a reported case number can be reproduced.
constexpr uint32_t SEED = 0x46F0;
constexpr uint32_t CASES = 2000;
constexpr uint32_t FIRST = 0x21;
// One past the last code: 0x7F - 0x21 makes 94 glyphs, the last of them 0x7E.
constexpr uint32_t END = 0x7F;

// The test cycles through the kinds by remainder, so the count has to stay last.
enum Damage : uint32_t { TRUNCATE, UNDEFINED_MODE, ENDLESS_RUN, EXTRA_GLYPHS, SHORT_RANGE, FLIPS, DAMAGE_KINDS };

// Nibble `n` of the data, low half first.
uint32_t Nibble(const std::string & data, size_t n) {
    // Nibble 5, for example, is the high half of byte 2.
    return (uint8_t(data[n / 2]) >> (n % 2 ? 4 : 0)) & 15u;
}

// The value must be below 16, since a larger one would spill into the other half when n is even.
// Writing 3 into 0xAB gives 0xA3 for an even n and 0x3B for an odd one.
void SetNibble(std::string * data, size_t n, uint32_t value) {
    uint8_t & byte = reinterpret_cast<uint8_t &>((*data)[n / 2]);
    byte = n % 2 ? uint8_t((byte & 0x0F) | value << 4) : uint8_t((byte & 0xF0) | value);
}

struct Case {
    std::string bytes;
    uint32_t    end = END;
    int         expected = -1;  // 1 works, 0 fails, -1 either
};

class GrFontMutation : public GrTextureFixture {
protected:
    void SetUp() override {
        const char * folder = TestCaseFilePath("OV_GR_FONTS");
        if (!folder)
            GTEST_SKIP() << "runs as Engine_Gr_fonts";
        m_valid = TestReadFile(std::string(folder) + "\\dejavu-sans-21-aa-0021-007e.bin");
        ASSERT_FALSE(m_valid.empty());
        // Glyphs lie back to back without an index, so their starts are found by measuring each
        // one in turn. A length of 0 would never end the loop, hence the assertion inside it.
        for (uint32_t offset = 0; offset < m_valid.size();) {
            m_starts.push_back(offset);
            FntGlyph glyph{};
            const uint32_t length = FntGlyphMeasure(
                {reinterpret_cast<const uint8_t *>(m_valid.data()), m_valid.size()}, offset, 0, &glyph);
            ASSERT_GT(length, 0u);
            offset += length;
        }
        ASSERT_EQ(m_starts.size(), END - FIRST);
    }

    // Every case starts from the intact range and draws from the one shared generator, so its
    // damage depends on all cases before it. Adding a draw anywhere changes the later cases.
    Case Make(Damage damage, std::mt19937 & random) {
        auto pick = [&](size_t n) { return size_t(random() % n); };
        Case c{m_valid};
        switch (damage) {
        case TRUNCATE: {
            // A cut exactly at a glyph's start leaves whole glyphs, and a range with fewer glyphs
            // than codes still works. That includes a cut at 0, which is the first start. Any
            // other cut ends inside a glyph and must fail.
            const size_t cut = pick(m_valid.size());
            c.bytes.resize(cut);
            c.expected = std::find(m_starts.begin(), m_starts.end(), cut) != m_starts.end();
            break;
        }
        case UNDEFINED_MODE: {
            // After the three size fields, each one nibble, or two when the first is 8 or more.
            size_t n = size_t(m_starts[pick(m_starts.size())]) * 2;
            // A glyph whose size fields begin with the nibbles 5, 9 and 3 takes 1 + 2 + 1 nibbles,
            // so the mode is its fifth. The value written there runs from 2 to 14.
            for (int field = 0; field < 3; ++field)
                n += Nibble(c.bytes, n) < 8 ? 1 : 2;
            SetNibble(&c.bytes, n, 2 + uint32_t(pick(13)));
            c.expected = 0;
            break;
        }
        case ENDLESS_RUN:
            // Where the filling starts decides whether the result still reads as glyphs, so no
            // outcome is expected.
            std::fill(c.bytes.begin() + ptrdiff_t(pick(c.bytes.size())), c.bytes.end(), char(0xFF));
            break;
        case EXTRA_GLYPHS:
            // One to three pieces of up to 16 bytes, then the whole first glyph again, put more
            // data behind the 94 glyphs than the range has codes for.
            for (size_t extra = 1 + pick(3); extra; --extra)
                c.bytes += m_valid.substr(m_starts[pick(m_starts.size() - 1)], 16);
            c.bytes += m_valid.substr(0, m_starts[1]);
            c.expected = 0;
            break;
        case SHORT_RANGE:
            // The end falls between 0x22 and 0x7E, so the intact data holds at least one glyph too
            // many.
            c.end = FIRST + 1 + uint32_t(pick(END - FIRST - 1));
            c.expected = 0;
            break;
        default:
            // The mask is never 0, so each step really changes its byte, though a later step may
            // hit the same byte again.
            for (size_t flips = 1 + pick(8); flips; --flips)
                c.bytes[pick(c.bytes.size())] ^= char(1 + pick(255));
            break;
        }
        return c;
    }

    std::string           m_valid;
    std::vector<uint32_t> m_starts;
};

// The walk over data that ends at a guard page; decoding only for a range that passed.
bool WalkGuarded(const Case & c) {
    void * block = OsGuardedAlloc(c.bytes.size());
    std::memcpy(block, c.bytes.data(), c.bytes.size());
    // The glyphs are decoded from this view of the block, so the block is freed only after the
    // last of them is rendered.
    const std::span<const uint8_t> data(static_cast<const uint8_t *>(block), c.bytes.size());
    FntHash glyphs;
    FntHashSetSize(&glyphs, c.end - FIRST + 1);
    uint32_t count = 0;
    const bool ok = IGrFont::WalkRange(data, FIRST, c.end, 0, &glyphs, &count);
    if (ok) {
        std::vector<uint8_t> cell(128 * 256);
        for (const FntGlyph * glyph = FntHashNext(glyphs, nullptr); glyph; glyph = FntHashNext(glyphs, glyph)) {
            // Profiling gets a copy because the glyph in the table is read-only here; rendering
            // below uses the table's own.
            FntGlyph profiled = *glyph;
            FntGlyphProfile(&profiled, data, 21, 128, true);
            FntGlyphRender(*glyph, data, cell.data(), 128, {0, 0, 128, 256});
        }
        FntHist hist;
        EXPECT_TRUE(FntHistBuild(&hist, data.data(), data.data() + data.size()));
    }
    OsGuardedFree(block);
    return ok;
}

} // namespace

TEST_F(GrFontMutation, DamagedRangesWorkOrFailWithTheirLine) {
    std::printf("seed 0x%x, %u ranges\n", SEED, CASES);
    std::mt19937 random(SEED);
    CTestFolder folder("grfontmut");
    const std::wstring path = folder.Path(L"range.bin");
    const FntClip clip = {-1e6f, -1e6f, 1e6f, 1e6f};
    const uint32_t white = 0xFFFFFFFF;
    const wchar_t text[] = L"Quick brown fox 0123456789 ~!_{}";
    uint32_t failed = 0;
    for (uint32_t i = 0; i < CASES; ++i) {
        const Damage damage = Damage(i % DAMAGE_KINDS);
        const Case c = Make(damage, random);
        SCOPED_TRACE(testing::Message() << "case " << i << " damage " << damage);
        const bool ok = WalkGuarded(c);
        if (c.expected >= 0) {
            EXPECT_EQ(ok, c.expected == 1);
        }
        // The three kinds that must fail make up 334 + 333 + 333 = 1000 cases, exactly half. The
        // lower bound at the end therefore also needs failures among the cuts, runs and flips.
        failed += !ok;

        folder.Put(L"range.bin", c.bytes);
        // Empties the log, so the check below sees only the lines of this font.
        Logged();
        HGrFont font = GrFontCreate(i % 2 == 0, {18, 21});
        GrFontLoadRange(font, FIRST, c.end, path.c_str());
        uint32_t count = 0;
        float width = 0;
        // The underscore is an accelerator mark under this flag: it takes no room but is counted,
        // so all 32 characters are expected even from a failed range.
        GrFontMeasureText(font, text, uint32_t(std::size(text) - 1), 1e30f, 21, GR_TEXT_ACCEL, &count, &width);
        EXPECT_EQ(count, std::size(text) - 1);
        HandleClose(GrFontBuildModel(font, text, uint32_t(std::size(text) - 1), 21, {0, 0, 0}, clip, &white,
                                     i % 3 ? 0u : uint32_t(GR_TEXT_SHADOW)));
        // The font has to reach the same verdict as the guarded walk. Measuring and building both
        // use the range, yet a failure is logged only once, with the end code as it was passed in.
        EXPECT_EQ(GrFontTestRangeState(font, 0), uint32_t(ok ? GR_FONT_RANGE_LOADED : GR_FONT_RANGE_FAILED));
        char line[64];
        std::snprintf(line, sizeof(line), "Failed to load font range 0x%x - 0x%x", FIRST, c.end);
        EXPECT_EQ(Logged(), ok ? std::vector<std::string>{} : std::vector<std::string>{line});
        HandleClose(font);
    }
    // Every kind of damage was met, and some damaged ranges still work.
    EXPECT_GT(failed, CASES / 2);
    EXPECT_LT(failed, CASES);
}
