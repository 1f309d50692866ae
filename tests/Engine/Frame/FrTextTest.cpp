// Text layout: line breaking through the measuring seam (a narrow unit 1 wide, a wide unit 2),
// line counts, placement and draw flags, then lines of the built-in font on the pixel grid, and
// seeded random layouts.
#include "FrTestSupport.h"
#include "Base/rtl/Handle.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrText.h"
#include "Support/TestAssert.h"
#include "Support/TestSeed.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>

namespace {

uint32_t g_measuredFlags = 0;

// Narrow units are 1 wide, wide ones 2; a 0 unit ends the text.
void UnitMeasure(const wchar_t text[], uint32_t length, float maxWidth, uint32_t drawFlags, uint32_t * count,
                 float * width) {
    // Keeps the flags of the latest call only; the draw-flag test reads them after a layout.
    g_measuredFlags = drawFlags;
    float w = 0;
    uint32_t n = 0;
    for (; n < length && text[n]; ++n) {
        const float unit = IFrame::TextIsWide(text[n]) ? 2.0f : 1.0f;
        // A unit that ends exactly at maxWidth still fits: a width of 3 takes three narrow units,
        // or a narrow and a wide one, but only one of two wide ones.
        if (w + unit > maxWidth)
            break;
        w += unit;
    }
    *count = n;
    *width = w;
}

// A laid-out line, with its text pointer turned into an offset. consumed exceeds drawn where a
// break swallows a space or newline: "ab cd" at width 3 draws 2 units and consumes 3.
struct Line {
    uint32_t start, drawn, consumed;
    float    x0, y0;
    bool operator==(const Line &) const = default;
};

void PrintTo(const Line & l, std::ostream * out) {
    *out << "{" << l.start << ", " << l.drawn << ", " << l.consumed << ", " << l.x0 << ", " << l.y0 << "}";
}

// Layouts with a font 12 high, measured by UnitMeasure. Lines are 14 apart (12 and a gap of 2) and
// y grows upwards, so in a box 100 high the first line has y0 = 100 - 12 = 88 and the second 88 -
// 14 = 74.
class FrameText : public CFrameTest {
protected:
    void SetUp() override {
        CFrameTest::SetUp();
        // Fonts, styles and scale are cleared at both ends of a test, so what one test defines
        // does not reach the next. Style 0 below names font 0, which is set just before it.
        Reset();
        FrTestSetTextMeasure(UnitMeasure);
        Font(0, 12);
        FrDefineTextStyle(0, 0, 0, 0xFFFFFFFFu, nullptr);
    }
    void TearDown() override {
        FrTestSetTextMeasure(nullptr);
        Reset();
        CFrameTest::TearDown();
    }
    static void Reset() {
        IFrame::FontReset();
        IFrame::TextStyleReset();
        IFrame::ScaleReset();
    }
    // Font number n: the built-in font at this height.
    static void Font(uint32_t n, uint32_t height, uint32_t flags = 0) {
        const uint32_t description[2] = {height, height};
        FrSetFontEntry(0, 0, n, flags, description, 0, nullptr, nullptr);
    }

    struct Laid {
        std::vector<Line> lines;
        uint32_t          consumed = 0;
        FrRect            bounds{};
    };

    // Lays the text out under the root frame and asks for bounds, consumed count and lines. The
    // result only points at laid and lines, which the layout fills in. Line pointers become
    // offsets here, while the text they point into is still alive. inlinePos is both read and
    // written; without one the inline flag stays off.
    static Laid Layout(const std::wstring & text, FrRect rect, uint32_t flags = 0, float * inlinePos = nullptr,
                       uint32_t drawFlags = 0, int32_t style = 0) {
        Laid laid;
        std::vector<FrTextLine> lines;
        FrTextResult result{FR_TEXT_WANT_BOUNDS | FR_TEXT_WANT_CONSUMED | FR_TEXT_WANT_LINES |
                                (inlinePos ? FR_TEXT_INLINE : 0u),
                            &laid.bounds, &laid.consumed, &lines, inlinePos};
        const FrTextDraw draw{text.c_str(), uint32_t(text.size()), rect, flags, style, drawFlags, 0, &result};
        IFrame::TextLayout(IFrame::Root(), draw, nullptr);
        for (const FrTextLine & l : lines)
            laid.lines.push_back({uint32_t(l.text - text.c_str()), l.drawn, l.consumed, l.rect.x0, l.rect.y0});
        return laid;
    }
};

struct BreakCase {
    const char *      name;
    std::wstring      text;
    float             width;
    uint32_t          flags;
    float             inlineX;  // < 0: none
    std::vector<Line> lines;
    uint32_t          consumed;
};

TEST_F(FrameText, LinesBreakAtSpacesAndBetweenWideUnitsWhereThePunctuationAllows) {
    // Some of the cases traced: in "a b," at width 3 the units "a b" fit, but a break there would
    // put the comma first, so the line ends at the space and "b," follows. Four wide units at
    // width 6 leave room for three; the third goes down with U+3002, which may not stand first.
    // "abcdef" after inline text at x 2 has room for 3 of 5, so the first line stays empty and the
    // word starts on the next, where 5 units fit.
    const BreakCase cases[] = {
        {"one space between two words: consumed, not drawn", L"ab cd", 3, 0, -1,
         {{0, 2, 3, 0, 88}, {3, 2, 2, 0, 74}}, 5},
        {"a comma never begins a line", L"a b,", 3, 0, -1, {{0, 1, 2, 0, 88}, {2, 2, 2, 0, 74}}, 4},
        {"U+3002 never begins a line", L"\x3042\x3044\x3046\x3002", 6, 0, -1,
         {{0, 2, 2, 0, 88}, {2, 2, 2, 0, 74}}, 4},
        {"an opening parenthesis goes on with the next unit", L"\x3042\x3044\xFF08\x3046", 6, 0, -1,
         {{0, 2, 2, 0, 88}, {2, 2, 2, 0, 74}}, 4},
        {"Japanese breaks between any two units", L"\x3042\x3044\x3046\x3048\x304A", 4, 0, -1,
         {{0, 2, 2, 0, 88}, {2, 2, 2, 0, 74}, {4, 1, 1, 0, 60}}, 5},
        {"a word wider than the box is cut at offset 0", L"abcdefgh", 3, 0, -1,
         {{0, 3, 3, 0, 88}, {3, 3, 3, 0, 74}, {6, 2, 2, 0, 60}}, 8},
        {"after inline text the word moves whole to the next line", L"abcdef", 5, 0, 2,
         {{0, 0, 0, 2, 88}, {0, 5, 5, 0, 74}, {5, 1, 1, 0, 60}}, 6},
        {"a newline ends the line and is consumed", L"ab\ncd", 10, 0, -1, {{0, 2, 3, 0, 88}, {3, 2, 2, 0, 74}}, 5},
        {"single line: exactly the fitting units", L"abcdefgh", 3, FR_TEXT_SINGLE_LINE, -1, {{0, 3, 3, 0, 88}}, 3},
        {"a 0 unit ends the text", std::wstring(L"ab\0cd", 5), 10, 0, -1, {{0, 2, 2, 0, 88}}, 2},
        {"spaces only: a break consumes one, the last line keeps its space", L"   ", 1, 0, -1,
         {{0, 0, 2, 0, 88}, {2, 1, 1, 0, 74}}, 3},
    };
    for (const BreakCase & c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, because a layout writes the end position back into it.
        float inlinePos[2] = {c.inlineX, 0};
        const Laid laid = Layout(c.text, {0, 0, c.width, 100}, c.flags, c.inlineX >= 0 ? inlinePos : nullptr);
        EXPECT_EQ(laid.lines, c.lines);
        EXPECT_EQ(laid.consumed, c.consumed);
    }
}

TEST_F(FrameText, AnInlinePositionContinuesALineAndIsLeftWhereTheTextEnds) {
    // The first line starts at x 3: "cd" reaches 5, the space fills it up to 6, and "ef" goes to
    // the next line. The position left behind is the end of "ef": x 2, and one line step down, y
    // -14.
    float inlinePos[2] = {3, 0};
    const Laid laid = Layout(L"cd ef", {0, 0, 6, 100}, 0, inlinePos);
    EXPECT_EQ(laid.lines, (std::vector<Line>{{0, 2, 3, 3, 88}, {3, 2, 2, 0, 74}}));
    EXPECT_FLOAT_EQ(inlinePos[0], 2);
    EXPECT_FLOAT_EQ(inlinePos[1], -14);
    EXPECT_FLOAT_EQ(laid.bounds.x0, 0);  // the first line's own left edge
    // A negative y adjustment lowers the upper edge, never below the lower one.
    float lowered[2] = {0, -20};
    // The upper edge moves to 100 - 20 = 80, and the line is 12 high: 68.
    EXPECT_EQ(Layout(L"ab", {0, 0, 6, 100}, 0, lowered).lines, (std::vector<Line>{{0, 2, 2, 0, 68}}));
    float below[2] = {0, -500};
    // 100 - 500 is held at the lower edge, 0. One line is laid out even without room, so it hangs
    // below the box at -12.
    EXPECT_EQ(Layout(L"ab", {0, 0, 6, 100}, 0, below).lines, (std::vector<Line>{{0, 2, 2, 0, -12}}));
}

TEST_F(FrameText, TheBoxHeightLimitsTheLines) {
    struct Case {
        float    height;
        uint32_t lineHeight;
        size_t   lines;
    };
    // The count is (height + 2) / (line height + 2), rounded half to even and at least 1: 32 / 14
    // gives 2, 14 / 4 = 3.5 gives 4, 10 / 4 = 2.5 gives 2. The huge box stops at the cap of 1000
    // lines.
    const Case cases[] = {{30, 12, 2}, {12, 2, 4}, {8, 2, 2}, {4194304, 12, 1000}, {0, 12, 1}, {-5, 12, 1}};
    std::wstring many;
    // More lines than the cap, so that the box or the cap ends the layout and not the text.
    for (int i = 0; i < 1200; ++i)
        many += L"a\n";
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " / " << c.lineHeight);
        IFrame::FontReset();
        Font(0, c.lineHeight);
        const Laid laid = Layout(many, {0, 0, 10, c.height});
        EXPECT_EQ(laid.lines.size(), c.lines);
        // Each line consumes its "a" and the newline.
        EXPECT_EQ(laid.consumed, 2 * c.lines);
    }
}

TEST_F(FrameText, VerticalAndHorizontalFlagsPlaceTheLines) {
    struct Case {
        uint32_t flags;
        float    x0, x1, y0, y1;  // of the first and second line
    };
    // The two lines and their gap are 12 + 2 + 12 = 26 high. In the middle, (100 - 26) / 2 = 37 is
    // left below them, so they lie at 51 and 37; at the bottom they lie at 14 and 0. In a width of
    // 10, "ab" starts at 8 when set right and "cde" at 7.
    const Case cases[] = {
        {0, 0, 0, 88, 74},
        {FR_TEXT_BOTTOM, 0, 0, 14, 0},
        {FR_TEXT_MIDDLE, 0, 0, 51, 37},
        {FR_TEXT_CENTER, 4, 4, 88, 74},  // 3.5 snaps to the even 4
        {FR_TEXT_RIGHT, 8, 7, 88, 74},
        {FR_TEXT_RIGHT | FR_TEXT_BOTTOM, 8, 7, 14, 0},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.flags);
        const Laid laid = Layout(L"ab\ncde", {0, 0, 10, 100}, c.flags);
        EXPECT_EQ(laid.lines, (std::vector<Line>{{0, 2, 3, c.x0, c.y0}, {3, 3, 3, c.x1, c.y1}}));
        // The bounds start at the leftmost line and reach up to the top of the first.
        EXPECT_FLOAT_EQ(laid.bounds.x0, std::min(c.x0, c.x1));
        EXPECT_FLOAT_EQ(laid.bounds.y1, c.y0 + 12);
    }
    // An inverted rectangle has no room: one empty line at most, and nothing consumed.
    const Laid inverted = Layout(L"ab", {10, 100, 0, 0});
    EXPECT_EQ(inverted.consumed, 0u);
}

TEST_F(FrameText, OnlyOneOfTheExclusiveDrawFlagsStays) {
    struct Case {
        uint32_t drawFlags, styleFlags, fontFlags, measured;
    };
    // The flags of call, style and font are joined first. Of 0x1, 0x8, 0x40 and 0x10 the first one
    // present, in that order, then stays, whichever source it came from; the other bits pass
    // through. So 0x180 with the style's 0x18 makes 0x198, where 0x8 displaces 0x10 and leaves
    // 0x188.
    const Case cases[] = {
        {0x59, 0, 0, 0x1}, {0x58, 0, 0, 0x8}, {0x50, 0, 0, 0x40}, {0x10, 0, 0, 0x10},
        {0x40, 0x8, 0, 0x8}, {0x10, 0, 0x40, 0x40}, {0x100, 0x2, 0x1, 0x103}, {0x180, 0x18, 0, 0x188},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.drawFlags << " " << c.styleFlags << " " << c.fontFlags);
        IFrame::FontReset();
        Font(0, 12, c.fontFlags);
        FrDefineTextStyle(2, 0, c.styleFlags, 0xFFFFFFFFu, nullptr);
        Layout(L"a", {0, 0, 10, 100}, 0, nullptr, c.drawFlags, 2);
        EXPECT_EQ(g_measuredFlags, c.measured);
    }
}

TEST_F(FrameText, BuiltInFontLinesLieOnThePixelGridAtEveryScale) {
    // Without UnitMeasure the built-in font's own widths apply, which need not be whole numbers at
    // the scales below.
    FrTestSetTextMeasure(nullptr);
    for (int32_t step : {0, -1, -2}) {  // UI scales 1, 1 / 0.9 and 1.25
        IFrame::FontSelectStep(step);
        IFrame::ScaleApply(1920, 1080);
        const float scale = FrGetUiScale();
        for (uint32_t flags : {0u, FR_TEXT_CENTER, FR_TEXT_RIGHT, FR_TEXT_MIDDLE | FR_TEXT_CENTER}) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << " flags " << flags);
            const Laid laid = Layout(L"Amber fields of quiet wheat", {10.3f, 7.1f, 71.7f, 93.9f}, flags);
            ASSERT_GE(laid.lines.size(), 2u);
            for (const Line & line : laid.lines) {
                // Dividing by the scale gives pixels, which must be whole although the box has
                // fractional edges.
                EXPECT_NEAR(line.x0 / scale, std::nearbyint(line.x0 / scale), 1e-3);
                EXPECT_NEAR(line.y0 / scale, std::nearbyint(line.y0 / scale), 1e-3);
            }
            // The text has 27 units: the box is high enough for all of its lines.
            EXPECT_EQ(laid.consumed, 27u);
        }
    }
    // The scale of the last step, -2, which shows that the steps took effect.
    EXPECT_NEAR(FrGetUiScale(), 1.25f, 1e-6);
}

TEST_F(FrameText, MisuseIsFatal) {
    FrTextResult none{FR_TEXT_WANT_BOUNDS, nullptr, nullptr, nullptr, nullptr};
    // What is refused here: a draw without a result, a null text, bounds wanted with no place to
    // store them, and a null text given to FrSetText.
    EXPECT_ASSERTS(IFrame::TextLayout(IFrame::Root(), {L"a", 1, {0, 0, 1, 1}, 0, 0, 0, 0, nullptr}, nullptr));
    EXPECT_ASSERTS(IFrame::TextLayout(IFrame::Root(), {nullptr, 1, {0, 0, 1, 1}, 0, 0, 0, 0, &none}, nullptr));
    EXPECT_ASSERTS(IFrame::TextLayout(IFrame::Root(), {L"a", 1, {0, 0, 1, 1}, 0, 0, 0, 0, &none}, nullptr));
    EXPECT_ASSERTS(FrSetText(IFrame::Root()->msg.id, nullptr, 1));
}

// Seeded random layouts: any UTF-16 into any rectangle neither asserts nor reads past the text.
TEST_F(FrameText, RandomTextIntoRandomBoxesStaysInsideItsBounds) {
    FrTestSetTextMeasure(nullptr);
    IFrame::FontReset();
    for (uint32_t n = 0; n < 40; ++n) {
        // Style n uses font n, which is n + 1 high; the line limit below relies on this.
        Font(n, n + 1);
        FrDefineTextStyle(n, n, 0, 0xFF000000u | n, nullptr);
    }
    const uint32_t seed = TestSeed("FrTextTest");
    RecordProperty("seed", std::to_string(seed));
    std::mt19937 random(seed);
    // std::mt19937 yields the same numbers for a seed with every standard library, and so does the
    // modulo, unlike the standard distributions. A reported seed therefore repeats a run.
    auto pick = [&](uint32_t n) { return uint32_t(random() % n); };
    const wchar_t punctuation[] = {L',', L'(', L'.', 0x3002, 0x300C, 0x2019, 0xFF08, 0x30FC, L'!', 0xFFE5};
    std::vector<FrTextLine> lines;
    for (uint32_t i = 0; i < 100000; ++i) {
        std::vector<wchar_t> text;
        const uint32_t kind = pick(10);
        // Kind 0 is one word of at least 5000 letters, kind 2 only spaces and kind 3 only
        // newlines. The others mix units, among them lone surrogates and 0 units inside the text.
        const uint32_t length = kind == 0 ? 5000 + pick(200) : pick(80);
        for (uint32_t k = 0; k < length; ++k) {
            wchar_t c;
            switch (kind == 0 ? 1 : pick(9)) {
            case 0: c = wchar_t(pick(0x10000)); break;
            case 1: c = wchar_t(L'a' + pick(26)); break;
            case 2: c = wchar_t(0x4E00 + pick(0x500)); break;
            case 3: c = punctuation[pick(std::size(punctuation))]; break;
            case 4: c = wchar_t(0xD800 + pick(0x800)); break;
            case 5: c = kind == 1 ? L' ' : L'\n'; break;
            case 6: c = pick(20) ? L' ' : 0; break;
            default: c = wchar_t(32 + pick(96)); break;
            }
            text.push_back(kind == 2 ? L' ' : kind == 3 ? L'\n' : c);
        }
        const float x0 = float(pick(400)) - 50, y0 = float(pick(400)) - 50;
        // Width runs from -60 to 439 and height from -30 to 269, so empty and inverted boxes occur
        // too.
        FrRect rect{x0, y0, x0 + float(pick(500)) - 60, y0 + float(pick(300)) - 30};
        // About one box in fifty is high enough to need the cap of 1000 lines.
        if (!pick(50))
            rect.y1 = y0 + 4194304.0f + float(pick(1000000));
        const uint32_t flags = pick(32);
        const int32_t style = int32_t(pick(40));
        float inlinePos[2] = {float(pick(200)) - 20, float(pick(200)) - 100};
        const bool inlined = pick(2);
        FrRect bounds{};
        uint32_t consumed = 0;
        lines.clear();
        FrTextResult result{FR_TEXT_WANT_BOUNDS | FR_TEXT_WANT_CONSUMED | FR_TEXT_WANT_LINES |
                                (inlined ? FR_TEXT_INLINE : 0u),
                            &bounds, &consumed, &lines, inlinePos};
        // Most lines the box holds, by the height left after the inline adjustment.
        const float top = inlined ? std::max(rect.y1 + inlinePos[1], rect.y0) : rect.y1;
        const float height = std::max(0.0f, top - rect.y0);
        // The same count as in TheBoxHeightLimitsTheLines, with style + 1 as the line height:
        // style 11 in a height of 30 gives 32 / 14, so 2 lines. It is an upper limit, as the text
        // may end sooner.
        size_t most = 1000;
        if (flags & FR_TEXT_SINGLE_LINE)
            most = 1;
        else if (height <= 4194303)
            most = size_t(std::max(1.0f, std::nearbyint((height + 2) / (float(style) + 1 + 2))));
        // The text fills a block of its own exactly: no 0 unit follows it.
        const std::unique_ptr<wchar_t[]> block(new wchar_t[text.size()]);
        std::copy(text.begin(), text.end(), block.get());
        IFrame::TextLayout(IFrame::Root(), {block.get(), uint32_t(text.size()), rect, flags, style, pick(0x200), 0,
                                            &result},
                           nullptr);
        // Seed and layout number are printed so that a failing layout can be found again.
        ASSERT_LE(consumed, text.size()) << "seed " << seed << " layout " << i;
        ASSERT_LE(lines.size(), most) << "seed " << seed << " layout " << i;
    }
}

} // namespace
