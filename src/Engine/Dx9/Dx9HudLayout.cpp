// Where a graph's parts go on the back buffer: the plot, its grid and value labels on the left,
// the legend and the toggles on the right.
#include "Engine/Dx9/Dx9Hud.h"

#include <cmath>
#include <cstdio>

namespace IDx9HudLayout {

using namespace IDx9;

constexpr uint32_t GRID_COLOUR = 0xFF7F7F7F;
constexpr uint32_t WHITE = 0xFFFFFFFF;
constexpr uint32_t CLEAR_NAME = 0xFFC0C0C0;
constexpr uint32_t LABELS = 10;
constexpr float MARGIN = 4;
// The value labels get 60 of these 188 pixels, from width - 184 to the legend box at width - 124;
// a longer text runs on into the legend.
constexpr float SIDE_WIDTH = 188;   // right of the plot: value labels and legend
constexpr float LEGEND_WIDTH = 120;
constexpr float TOGGLE_GAP = 20;
constexpr float TOGGLE_STEP = 20;
constexpr float BOX = 16;
constexpr float LINE = float(DX_HUD_LINE_HEIGHT);

void Line(std::vector<DxHudLineVertex> * lines, float x0, float y0, float x1, float y1, uint32_t colour) {
    lines->push_back({x0, y0, 0, 1, colour});
    lines->push_back({x1, y1, 0, 1, colour});
}

void Outline(std::vector<DxHudLineVertex> * lines, float left, float top, float right, float bottom, uint32_t colour) {
    Line(lines, left, top, right, top, colour);
    Line(lines, right, top, right, bottom, colour);
    Line(lines, right, bottom, left, bottom, colour);
    Line(lines, left, bottom, left, top, colour);
}

} // namespace IDx9HudLayout

// Label 10 is the maximum and label 1 a tenth of the span above the minimum, which itself has no
// label.
std::wstring Dx9HudValueLabel(float minimum, float maximum, uint32_t i) {
    const float span = maximum - minimum;
    const float value = minimum + span * float(i) / float(IDx9HudLayout::LABELS);
    wchar_t text[64];
    // Decimals are dropped when the span is a multiple of ten, since its tenths are then whole: 0
    // to 50 gives "15" for i = 3, 0 to 25 gives "7.50".
    std::swprintf(text, std::size(text), std::fmod(span, 10.0f) < 0.01f ? L"%0.0f" : L"%0.2f", double(value));
    return text;
}

// Lines and quads are rebuilt on each call, but the sample strips are reset only when the back
// buffer size changed. The colours vector must hold an entry for each series in samples.
void Dx9HudLayout(IDx9::DxDevice * device, IDx9::DxHudGraph * graph) {
    using namespace IDx9HudLayout;
    const uint32_t width = device->backBufferWidth;
    const uint32_t height = device->backBufferHeight;
    const bool resized = width != graph->width || height != graph->height;
    // At 1024 x 768 the plot is 460 high, from 154 to 614, and runs from 4 to 836 across.
    const uint32_t plotHeight = height * 60 / 100;
    graph->left = MARGIN;
    graph->right = float(width) - SIDE_WIDTH;
    graph->top = float((height - plotHeight) / 2);
    graph->bottom = graph->top + float(plotHeight);
    // The stored size starts at 0, so the first layout also comes here and allocates the strips. A
    // width of 1024 gives 416 slots two pixels apart, the last at x = 834, just inside the right
    // edge.
    if (resized) {
        // Earlier samples are lost: each series starts again along the bottom edge.
        const uint32_t slots = width > 192 ? (width - 192) / 2 : 0;
        for (size_t s = 0; s < graph->samples.size(); ++s) {
            const uint32_t colour = graph->colours[s];
            graph->samples[s].assign(slots, DxHudLineVertex{0, graph->bottom, 0, 1, colour});
            for (uint32_t i = 0; i < slots; ++i)
                graph->samples[s][i].x = MARGIN + 2.0f * float(i);
        }
        // A shorter strip may end before the old write position, which would then index past its
        // end.
        if (graph->write >= slots)
            graph->write = 0;
    }
    graph->width = width;
    graph->height = height;
    graph->relayout = false;

    std::vector<DxHudLineVertex> & lines = graph->lines;
    lines.clear();
    const float plotSpan = graph->bottom - graph->top;
    for (uint32_t k = 1; k < LABELS; ++k) {
        const float y = graph->top + float(plotHeight * k / LABELS);
        Line(&lines, graph->left, y, graph->right, y, GRID_COLOUR);
    }
    Outline(&lines, graph->left, graph->top, graph->right, graph->bottom, GRID_COLOUR);

    // The texture is made once, from the range at that time; later layouts only move its quads.
    // After a failed Create the next layout tries again.
    if (!graph->labels.Made()) {
        std::vector<std::wstring> texts;
        for (uint32_t i = 1; i <= LABELS; ++i)
            texts.push_back(Dx9HudValueLabel(graph->minimum, graph->maximum, i));
        graph->labels.Create(device, texts);
    }
    graph->labels.ClearQuads();
    for (uint32_t i = 1; i <= LABELS; ++i) {
        const float y = graph->bottom - plotSpan * float(i) / float(LABELS);
        // Whole pixels here let the half-pixel shift in AddQuad line texels up with pixels.
        graph->labels.AddQuad(i - 1, graph->right + MARGIN, std::floor(y - LINE / 2), WHITE);
    }

    const float legendLeft = float(width) - LEGEND_WIDTH - MARGIN;
    const float legendRight = float(width) - MARGIN;
    const float legendBottom = graph->top + LINE * float(graph->colours.size());
    Outline(&lines, legendLeft, graph->top, legendRight, legendBottom, WHITE);
    graph->legend.ClearQuads();
    for (size_t s = 0; s < graph->colours.size(); ++s)
        graph->legend.AddQuad(uint32_t(s), legendLeft + 2, graph->top + LINE * float(s), graph->colours[s]);

    graph->title.ClearQuads();
    graph->title.AddQuad(0, graph->left, graph->top - LINE, WHITE);
    graph->title.AddQuad(1, legendLeft, graph->top - LINE, WHITE);

    graph->toggleNames.ClearQuads();
    // The gap of 20 leaves room for the 16-pixel heading above the first box.
    const float togglesTop = legendBottom + TOGGLE_GAP;
    if (graph->toggleCount)
        graph->title.AddQuad(2, legendLeft, togglesTop - LINE, WHITE);
    for (uint32_t t = 0; t < graph->toggleCount; ++t) {
        const float y = togglesTop + TOGGLE_STEP * float(t);
        // Shifting a 32-bit value by 32 or more is undefined, so toggles from 32 on count as
        // clear. Mask 5 sets toggles 0 and 2.
        const bool set = t < 32 && (graph->toggleMask >> t & 1);
        Outline(&lines, legendLeft, y, legendLeft + BOX, y + BOX, WHITE);
        if (set) {
            Line(&lines, legendLeft + 3, y + 8, legendLeft + 7, y + 12, WHITE);
            Line(&lines, legendLeft + 7, y + 12, legendLeft + 13, y + 4, WHITE);
        }
        graph->toggleNames.AddQuad(t, legendLeft + BOX + 4, y, set ? WHITE : CLEAR_NAME);
    }
}
