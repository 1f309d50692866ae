// The list control's geometry and drawing: cells measured once, rows fitted to pages, the scroll
// bar kept in whole rows, and cells drawn into cached models that a scroll only moves.
#include "Engine/Controls/Lists/CtlListInt.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Scroll/CtlScroll.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"

#include <algorithm>
#include <cmath>

namespace ICtlList {
namespace {

constexpr uint32_t PLACEHOLDER_ARGB = 0xff000000;
constexpr float    PLACEHOLDER_HEIGHT = 3;
constexpr uint32_t SOLID_FLAGS = 0x3E0;
constexpr uint32_t TEXT_FLAG = 16;
// Largest difference the assertion in Draw accepts between the height being drawn and the height
// Layout worked from.
constexpr float    SIZE_TOLERANCE = 0.001f;

uint32_t DrawFlags(const CCell & cell) {
    return (cell.flags & CTL_LIST_CELL_TEXT_FLAG) ? TEXT_FLAG : 0;
}

// Each image takes a square one text line wide, so with a text height of 12 two images push the
// text 24 to the right. Measuring and drawing both use this value and have to agree, or the text
// would outgrow its measured cell.
float Indent(const CState & state, const CCell & cell) {
    return float(cell.images.size()) * FrGetTextHeight(state.frame);
}

void Translate(const CCell & cell, Vec2 position) {
    GrTransformPush(GR_TRANSFORM_WORLD);
    // Starting from identity makes the position absolute: a cached model moved on every draw does
    // not add up its earlier offsets.
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, {position.x, position.y, 0});
    for (HandleRec * model : cell.cache) {
        // A text model that shows nothing has no slot to move.
        if (GrModelObjectGetSlotCount(model))
            GrModelSetTransform(model, 0);
    }
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
}

void BarPosition(const CState & state) {
    const FrameId bar = Bar(state.frame);
    if (!bar)
        return;
    int32_t position = state.top;
    // With rows stacked from the bottom the bar runs the other way: 20 rows, a page of 5 and top 0
    // give position 15, and top 15 gives 0.
    if (state.style & CTL_LIST_BOTTOM_UP)
        position = std::max(state.Rows() - state.pageRows - state.top, 0);
    CtlSendMsg78(bar, uintptr_t(uint32_t(position)));
}

// The gap before a row when the page or the measure adds it.
float GapBefore(const CState & state, int32_t row, float gap) {
    return row == state.FirstShown() ? 0 : gap;
}

// Drops the models of a row outside the page but keeps its measured sizes, so scrolling back
// redraws the cells without measuring them again.
void ReleaseRow(CState & state, int32_t row) {
    for (const std::unique_ptr<CCell> & cell : state.rows[size_t(row)]->cells) {
        if (!cell->cache.empty()) {
            cell->ReleaseCache();
            cell->state &= ~CELL_DRAWN;
        }
    }
}

} // namespace

CCell::~CCell() {
    ReleaseCache();
}

// The cache owns one handle per model, so the handles are closed before the entries are cleared.
void CCell::ReleaseCache() {
    for (HandleRec * model : cache)
        HandleClose(model);
    cache.clear();
}

CState::~CState() = default;

// A filled cache is only added to the layer again. Otherwise the cell is drawn at its own origin
// and the models are collected, which is why a change must empty the cache before the new look can
// appear.
void CState::DrawCell(int32_t row, int32_t, const FrRect & rect, Vec2, CCell & cell) {
    if (!cell.cache.empty()) {
        FrAddLayerRecords(frame, CTL_LIST_CELL_LAYER, uint32_t(cell.cache.size()), cell.cache.data());
        return;
    }
    const float line = FrGetTextHeight(frame);
    // Until the text is decoded a thin bar from y 1 to 2 stands in for it, centred in the height
    // of 3 that MeasureCell reports for such a cell.
    if (!cell.Decoded()) {
        HGrMaterial material = GrBuildSolidMaterialEx(PLACEHOLDER_ARGB, SOLID_FLAGS, 0);
        const float start[2] = {0, 0}, end[2] = {1, 1};
        HandleRec * model = nullptr;
        FrDrawQuad(frame, {0, 1, rect.x1, 2}, material, start, end, CTL_LIST_CELL_LAYER, &model);
        HandleClose(material);
        if (model)
            cell.cache.push_back(HandleDuplicate(model));
    } else {
        float inlinePos[2] = {Indent(*this, cell), 0};
        FrTextResult indent{FR_TEXT_INLINE, nullptr, nullptr, nullptr, inlinePos};
        FrTextDraw record{cell.DecodedText(), cell.DecodedLength(), rect, 0, -1, DrawFlags(cell), 0,
                          cell.images.empty() ? nullptr : &indent};
        // DrawTextRecord is not told which cell it draws for, so it finds the cache through this
        // pointer. It has to be null again after the draw, or later text would land in this cell's
        // cache.
        collecting = &cell.cache;
        // A cell with its own colour skips the draw messages, so it keeps that colour even when
        // its row is selected or the cell is disabled.
        if (cell.mask & CTL_LIST_MASK_COLOR) {
            record.drawFlags |= cell.effects;
            record.color = cell.color;
            DrawTextRecord(*this, record);
        } else {
            uint32_t message = CTL_LIST_DRAW_TEXT;
            // Selection is tested first, so a disabled cell in the selected row is drawn as
            // selected.
            if (row == selected)
                message = CTL_LIST_DRAW_SELECTED;
            else if (cell.flags & CTL_LIST_CELL_DISABLED)
                message = CTL_LIST_DRAW_DISABLED;
            FrSendDraw(frame, message, record);
        }
        collecting = nullptr;
    }
    if (!images)
        return;
    for (size_t i = 0; i < cell.images.size(); ++i) {
        const float x = float(i) * line;
        // An image that would cross the right edge is left out together with those after it: in a
        // width of 30 with lines of 12, two images fit and a third would end at 36.
        if (x + line > rect.x1)
            break;
        HandleRec * model = nullptr;
        FrDrawImageListEntry(frame, {x, rect.y1 - line, x + line, rect.y1}, images, uint32_t(cell.images[i]),
                             CTL_LIST_CELL_LAYER, &model);
        if (model)
            cell.cache.push_back(HandleDuplicate(model));
    }
}

// The height is at least one text line, so an empty text still gives a usable row with room for
// the images. The width includes whatever the indent adds to the text's bounds.
Vec2 CState::MeasureCell(int32_t, int32_t, float width, float height, CCell & cell) {
    if (!cell.Decoded())
        return {0, PLACEHOLDER_HEIGHT};
    float inlinePos[2] = {Indent(*this, cell), 0};
    FrRect bounds{};
    FrTextResult result{FR_TEXT_WANT_BOUNDS | FR_TEXT_INLINE, &bounds, nullptr, nullptr, inlinePos};
    FrMeasureTextRecord(frame, {cell.DecodedText(), cell.DecodedLength(), {0, 0, width, height}, 0, -1,
                                DrawFlags(cell), 0, &result});
    const float line = FrGetTextHeight(frame);
    return {std::max(0.0f, bounds.x1 - bounds.x0), std::max(bounds.y1 - bounds.y0, line)};
}

void COwnerDrawnState::DrawCell(int32_t row, int32_t column, const FrRect & rect, Vec2 position, CCell & cell) {
    // The parent is asked only while the cache is empty, so one that appends nothing is asked
    // again at the next draw.
    if (cell.cache.empty()) {
        CtlListOwnerDraw record{row, column, rect, position, &cell.cache};
        FrNotifyParent(frame, CTL_LIST_NOTIFY_DRAW_CELL, 0, reinterpret_cast<uintptr_t>(&record));
    }
    if (!cell.cache.empty())
        FrAddLayerRecords(frame, CTL_LIST_CELL_LAYER, uint32_t(cell.cache.size()), cell.cache.data());
}

Vec2 COwnerDrawnState::MeasureCell(int32_t row, int32_t column, float width, float height, CCell &) {
    // A parent that leaves the result alone gets a cell of zero width and height.
    Vec2 size{0, 0};
    CtlListOwnerMeasure record{row, column, width, height, &size};
    FrNotifyParent(frame, CTL_LIST_NOTIFY_MEASURE_CELL, 0, reinterpret_cast<uintptr_t>(&record));
    return size;
}

void DrawTextRecord(CState & state, const FrTextDraw & record) {
    if (!state.collecting) {
        FrDrawTextRecord(state.frame, record, CTL_LIST_CELL_LAYER);
        return;
    }
    std::vector<HandleRec *> & cache = *state.collecting;
    // The cache may already hold models, so only the new ones go into the layer: with 1 before and
    // 3 after, two are added from index 1. Adding from the start would put the first in twice.
    const size_t before = cache.size();
    FrDrawTextToLayer(state.frame, record, &cache);
    if (cache.size() > before)
        FrAddLayerRecords(state.frame, CTL_LIST_CELL_LAYER, uint32_t(cache.size() - before), cache.data() + before);
}

void MarkAll(CState & state) {
    for (const std::unique_ptr<CRow> & row : state.rows) {
        for (const std::unique_ptr<CCell> & cell : row->cells)
            cell->Mark();
    }
}

void MarkRow(CState & state, int32_t row) {
    for (const std::unique_ptr<CCell> & cell : state.rows[size_t(row)]->cells)
        cell->Mark();
}

// Measures only cells not yet flagged as measured and returns the tallest. It relies on the
// current column widths and area height, so whoever changes those must mark the cells first.
float RowHeight(CState & state, int32_t index, float gap) {
    CRow & row = *state.rows[size_t(index)];
    float height = 0;
    for (int32_t column = 0; column < int32_t(row.cells.size()); ++column) {
        CCell & cell = *row.cells[size_t(column)];
        if (!(cell.state & CELL_MEASURED)) {
            cell.measured = state.MeasureCell(index, column, state.ColumnWidth(column), state.area.y, cell);
            cell.state |= CELL_MEASURED;
        }
        height = std::max(height, cell.measured.y);
    }
    row.height = height;
    // The gap counts towards the hit height of every row but row 0: a height of 12 and a gap of 2
    // give 14, while the returned height stays 12.
    for (const std::unique_ptr<CCell> & cell : row.cells)
        cell->hitHeight = height + (index > 0 ? gap : 0);
    return height;
}

void SetTop(CState & state, int32_t top) {
    // Top counts data rows, so the header is taken off: 10 rows with a header and a page of 4
    // allow at most 5. With fewer rows than a page this goes negative, and the next line brings it
    // back to 0.
    top = std::min(top, state.Rows() - state.pageRows - state.Header());
    top = std::max(top, 0);
    if (top == state.top)
        return;
    state.top = top;
    // Zero means the new page has not been drawn yet; MakeVisible does nothing until Draw has
    // counted its rows again.
    state.drawnRows = 0;
    FrInvalidate(state.frame);
    BarPosition(state);
}

void MakeVisible(CState & state, int32_t row) {
    if (state.drawnRows == 0)
        return;
    // Top excludes the header while row and drawnRows include it. With a header, 5 drawn rows and
    // top 0, asking for row 5 sets top to 1, which makes row 5 the last one shown.
    const int32_t data = row - state.Header();
    if (data < state.top)
        SetTop(state, data);
    else if (row >= state.top + state.drawnRows)
        SetTop(state, row + 1 - state.drawnRows);
}

// Counts how many rows fit from the end of the list upwards, so that the furthest scroll position
// shows the last row. Rows of 12 with a gap of 2 in an area of 50 sum to 14, 28 and 42; 56 is too
// much, so the page is 3.
void ComputePageRows(CState & state) {
    const float gap = Metrics(state.frame).rowGap;
    const float room = state.area.y + FIT_TOLERANCE;
    const int32_t header = state.Header();
    float sum = header ? RowHeight(state, 0, gap) : 0;
    int32_t count = 0;
    for (int32_t row = state.Rows() - 1; row >= header; --row) {
        sum += RowHeight(state, row, gap) + GapBefore(state, row, gap);
        if (sum > room)
            break;
        ++count;
    }
    // A last row taller than the area still makes a page of one, so the list can be scrolled to
    // it.
    count = std::max(count, 1);
    if (count == state.pageRows)
        return;
    state.pageRows = count;
    if (const FrameId bar = Bar(state.frame))
        CtlSendMsg77(bar, uintptr_t(count));
}

// Adds rows from row 0, whatever the scroll position, until the offered height is used up. Rows
// beyond that affect neither the height nor the width, which is that of the widest row counted.
void Measure(const FrameMsg * msg, const FrMeasureRecord & record) {
    CState & state = StateOf(msg);
    const CtlListMetrics m = Metrics(msg->frame);
    const float columnsGap = float(state.Columns() - 1) * m.columnGap;
    const float room = record.height - (m.top + m.bottom) + FIT_TOLERANCE;
    float width = 0, height = 0;
    for (int32_t row = 0; row < state.Rows(); ++row) {
        const float next = height + RowHeight(state, row, m.rowGap) + GapBefore(state, row, m.rowGap);
        if (next > room)
            break;
        height = next;
        float sum = 0;
        for (const std::unique_ptr<CCell> & cell : state.rows[size_t(row)]->cells)
            sum += cell->measured.x;
        width = std::max(width, sum);
    }
    *record.result = {width + m.right + m.left + columnsGap, height + m.top + m.bottom};
}

// Works in two passes, because the bar's visibility depends on the page and the page on the width
// the bar leaves. When neither the size nor the final area changes, the cells keep their measures
// and nothing is marked.
void Layout(const FrameMsg * msg, const FrLayoutRecord & record) {
    CState & state = StateOf(msg);
    const CtlListMetrics m = Metrics(msg->frame);
    const Vec2 size{record.clientWidth, record.clientHeight};
    const Vec2 oldArea = state.area;
    bool redraw = false;
    if (size.x != state.size.x || size.y != state.size.y) {
        MarkAll(state);
        redraw = true;
    }
    state.size = size;
    const float columns = float(state.Columns());
    state.area = {size.x - (columns * m.columnGap + m.left + m.right), size.y - (m.top + m.bottom)};
    ComputePageRows(state);
    const FrameId bar = Bar(msg->frame);
    // Asked only after ComputePageRows, which has passed any new page size to the bar.
    const bool shown = bar && ((msg->style & CTL_LIST_BAR_ALWAYS) || CtlScrollCanScroll(bar));
    if (bar)
        FrShow(bar, shown ? 1 : 0);
    state.barWidth = shown ? FrMeasure(bar, size).x + FrGetTextHeight(msg->frame) / 4 : 0;
    state.area.x -= state.barWidth;
    if (state.area.x != oldArea.x || state.area.y != oldArea.y) {
        MarkAll(state);
        ComputePageRows(state);
        redraw = true;
    }
    // A larger page lowers the highest allowed top, so the present one is clamped again.
    SetTop(state, state.top);
    // SetTop returns early when top is unchanged, yet a bottom-up position also depends on the
    // page size, so it is sent here in any case.
    BarPosition(state);
    if (redraw)
        FrInvalidate(msg->frame);
}

void Draw(const FrameMsg * msg, const FrContentRecord & record) {
    CState & state = StateOf(msg);
    const CtlListMetrics m = Metrics(msg->frame);
    ASSERT(std::fabs(record.height - (state.area.y + m.top + m.bottom)) <= SIZE_TOLERANCE);
    const float room = state.area.y + DRAW_TOLERANCE;
    const int32_t header = state.Header();
    const int32_t first = state.FirstShown();

    // The rows that fit, the header first.
    std::vector<int32_t> drawn;
    // Distances from the edge the rows stack from, parallel to drawn: heights of 12 and a gap of 2
    // give 0, 14, 28.
    std::vector<float> offsets;
    float running = 0;
    if (header) {
        running = RowHeight(state, 0, m.rowGap);
        if (running <= room) {
            drawn.push_back(0);
            offsets.push_back(0);
        }
    }
    // If the header does not fit, no data row is drawn either.
    if (!header || !drawn.empty()) {
        for (int32_t row = first; row < state.Rows(); ++row) {
            const float gap = row == first ? 0 : m.rowGap;
            const float height = RowHeight(state, row, m.rowGap);
            if (running + gap + height > room)
                break;
            offsets.push_back(running + gap);
            running += gap + height;
            drawn.push_back(row);
        }
    }
    state.drawnRows = int32_t(drawn.size());

    // With nothing drawn this lies before first, so the loop below releases every data row. The
    // loop starts after the header, whose models stay cached while the rows scroll.
    const int32_t last = drawn.empty() ? first - 1 : drawn.back();
    for (int32_t row = header; row < state.Rows(); ++row) {
        if (row < first || row > last)
            ReleaseRow(state, row);
    }

    const bool cells = record.layers & (1u << CTL_LIST_CELL_LAYER);
    const float x0 = m.left + ((msg->style & CTL_LIST_BAR_LEFT) ? state.barWidth : 0);
    for (size_t k = 0; k < drawn.size(); ++k) {
        const int32_t row = drawn[k];
        const float height = state.rows[size_t(row)]->height;
        // Y grows upwards. With an area of 100, a bottom margin of 4, an offset of 14 and a height
        // of 12, the row sits at 78 from the top edge, or at 18 when stacked from the bottom.
        const float y = (msg->style & CTL_LIST_BOTTOM_UP) ? offsets[k] + m.bottom
                                                          : state.area.y - offsets[k] - height + m.bottom;
        float x = x0;
        for (int32_t column = 0; column < state.Columns(); ++column) {
            CCell & cell = state.Cell(row, column);
            const float width = state.ColumnWidth(column);
            const Vec2 position = FrSnapSizeToPixel({x, y});
            cell.position = position;
            if (cells) {
                // A cell without the drawn flag may still hold models of its old content; DrawCell
                // would reuse them if they were not released first.
                if (!(cell.state & CELL_DRAWN))
                    cell.ReleaseCache();
                state.DrawCell(row, column, {0, 0, width, height}, position, cell);
                cell.state |= CELL_DRAWN;
                Translate(cell, position);
            }
            x += width + m.columnGap;
        }
        if (row == state.selected && (record.layers & (1u << CTL_LIST_SELECTION_LAYER))) {
            // The loop above has just stored this snapped position, even when the cell layer is
            // not being drawn, so the highlight lines up with the cells.
            const Vec2 corner = state.Cell(row, 0).position;
            FrDrawBackground(msg->frame, CTL_LIST_KIND_SELECTION, 0,
                             {corner.x, corner.y, corner.x + state.area.x, corner.y + height},
                             CTL_LIST_SELECTION_LAYER, nullptr);
        }
    }
}

} // namespace ICtlList
