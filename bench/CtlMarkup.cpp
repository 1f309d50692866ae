// The mark-up layout pass over a 20 KB tag-heavy text in a 400-unit box, its runs measured by the
// framework's text layout as the mark-up control's measure pass does, against measuring the same
// text with its tags removed in the same box at once (target: at least 0.3x).
#include "BenchUtil.h"

#include "Base/rtl/Handle.h"
#include "Engine/Controls/Text/CtlTextMl.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Gr/GrFont.h"

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

namespace {

constexpr size_t UNITS = 20000;
constexpr int PASSES = 5;
constexpr FrRect BOX = {0, 0, 400, 1e6f};

const wchar_t * const OPEN[] = {L"<b>", L"<c=#FF8000>", L"<c=@Quest>", L"<a=3 color=#102030 text=more>",
                                L"<u>", L"<font=$Body>", L"<s>", L"<indent>"};
const wchar_t * const CLOSE[] = {L"</b>", L"</c>", L"</c>", L"</a>", L"</u>", L"</font>", L"</s>", L"</indent>"};
const wchar_t * const BREAKS[] = {L"<br>", L"<p>", L"<brx>", L"\n"};

// Words with a tag around every few of them and a break now and then; and the same text's plain
// units (line feeds kept, the breaks' tags dropped).
void MakeTexts(std::wstring * marked, std::wstring * plain) {
    std::mt19937 random(0x3A7C);
    while (marked->size() < UNITS) {
        const uint32_t kind = random() % 8;
        const bool tagged = random() % 3 == 0;
        if (tagged)
            *marked += OPEN[kind];
        for (uint32_t w = 1 + random() % 4; w > 0; --w) {
            std::wstring word;
            for (uint32_t i = 2 + random() % 8; i > 0; --i)
                word += wchar_t(L'a' + random() % 26);
            word += L' ';
            *marked += word;
            *plain += word;
        }
        if (tagged)
            *marked += CLOSE[kind];
        if (random() % 10 == 0) {
            const wchar_t * brk = BREAKS[random() % 4];
            *marked += brk;
            if (brk[0] == L'\n')
                *plain += brk;
        }
    }
}

FrameId g_frame;
size_t g_consumed;

// A run measured by the layout the framework's FrMeasureText runs, with the pen and the units
// consumed read back.
void MeasureRun(const CtlTextMl::TextState & state, const FrRect & area, Vec2 * pen, FrRect * runRect,
                uint32_t * count, const wchar_t text[], void *) {
    float inlinePos[2] = {pen->x, pen->y};
    uint32_t consumed = 0;
    FrRect bounds{};
    FrTextResult result{FR_TEXT_WANT_BOUNDS | FR_TEXT_WANT_CONSUMED | FR_TEXT_INLINE, &bounds, &consumed, nullptr,
                        inlinePos};
    IFrame::TextLayout(IFrame::Root(), {text, *count, area, 0, state.textStyle, state.effects, 0, &result}, nullptr);
    *count = consumed;
    g_consumed += consumed;
    *pen = {inlinePos[0], inlinePos[1]};
    *runRect = bounds;
}

} // namespace

int main() {
    FrInitialize(nullptr);
    g_frame = IFrame::Root()->msg.id;
    HGrFont font = GrFontCreateDefault();
    FrDefineTextStyle(0, 0, 0, 0xFFFFFFFF, L"Body");
    const float height = FrGetStyleHeight(0);
    std::wstring marked, plain;
    MakeTexts(&marked, &plain);
    CtlTextMl::TextState base{};
    base.textStyle = -1;
    // The whole text is laid out: every unit outside the tags reaches the measuring.
    CtlTextMl::Markup(base, BOX, height, nullptr, marked.c_str(), nullptr, 0, nullptr, MeasureRun, nullptr);
    if (g_consumed != plain.size()) {
        std::fprintf(stderr, "CtlMarkup: the pass laid out %zu of %zu units\n", g_consumed, plain.size());
        return 1;
    }
    float sink = 0;
    BenchCompareRate("markup_layout", double(marked.size()) * PASSES, "units/s",
        [&] {
            for (int pass = 0; pass < PASSES; ++pass) {
                FrRect bounds;
                CtlTextMl::Markup(base, BOX, height, &bounds, marked.c_str(), nullptr, 0, nullptr, MeasureRun,
                                  nullptr);
                sink += bounds.y0;
            }
        },
        [&] {
            for (int pass = 0; pass < PASSES; ++pass)
                sink += FrMeasureText(g_frame, plain.c_str(), uint32_t(plain.size()), BOX, 0, 0, 0).y0;
        });
    HandleClose(font);
    FrShutdown();
    return sink == 0;
}
