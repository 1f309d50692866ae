// Text layout: 2,000-unit Latin and Japanese paragraphs broken into a 300-unit box with the
// built-in font (FrMeasureText), against GrFontMeasureText of the same units as one unbounded
// line (target: at least 0.3x).
#include "BenchUtil.h"

#include "Base/rtl/Handle.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Gr/GrFont.h"

#include <cstdint>
#include <random>
#include <string>

namespace {

constexpr uint32_t UNITS = 2000;
constexpr int PASSES = 20;

// Words of 2 to 10 letters, with a comma before about one space in 12. The last word may run past
// UNITS (1,999 units can grow to 2,011), so the text is cut to length.
std::wstring Latin(std::mt19937 & random) {
    std::wstring text;
    while (text.size() < UNITS) {
        const uint32_t word = 2 + random() % 9;
        for (uint32_t i = 0; i < word; ++i)
            text += wchar_t(L'a' + random() % 26);
        text += (random() % 12) ? L" " : L", ";
    }
    text.resize(UNITS);
    return text;
}

// Hiragana with an ideographic full stop about once in 20 units, and no spaces for the line
// breaking to use. It adds one unit at a time and so ends exactly at UNITS.
std::wstring Japanese(std::mt19937 & random) {
    std::wstring text;
    while (text.size() < UNITS)
        text += (random() % 20) ? wchar_t(0x3041 + random() % 0x50) : wchar_t(0x3002);
    return text;
}

} // namespace

int main() {
    FrInitialize(nullptr);
    const FrameId root = IFrame::Root()->msg.id;
    HGrFont font = GrFontCreateDefault();
    const float height = FrGetStyleHeight(0);
    // A fixed seed gives the same paragraphs in each run. Both draw from this one generator, Latin
    // first, so a change to Latin changes the Japanese text too.
    std::mt19937 random(0x7E57);
    const std::wstring paragraphs[] = {Latin(random), Japanese(random)};
    const char * names[] = {"frame_text_layout_latin", "frame_text_layout_japanese"};
    int status = 0;
    for (int k = 0; k < 2; ++k) {
        const std::wstring & text = paragraphs[k];
        // Collects both sides' results so that the measuring calls have a use; a sum of zero makes
        // the exit status 1.
        float sink = 0;
        BenchCompareRate(names[k], double(UNITS) * PASSES, "units/s",
            [&] {
                // Only the 300-unit width breaks lines: the box is 1e6 high, far more than the
                // text needs.
                for (int pass = 0; pass < PASSES; ++pass)
                    sink += FrMeasureText(root, text.c_str(), UNITS, {0, 0, 300, 1e6f}, 0, 0, 0).y0;
            },
            [&] {
                for (int pass = 0; pass < PASSES; ++pass) {
                    uint32_t count = 0;
                    float width = 0;
                    // A width limit of 1e30 keeps the whole paragraph on one line, so the
                    // reference does no line breaking.
                    GrFontMeasureText(font, text.c_str(), UNITS, 1e30f, height, 0, &count, &width);
                    sink += width + float(count);
                }
            });
        status |= sink == 0;
    }
    HandleClose(font);
    FrShutdown();
    return status;
}
