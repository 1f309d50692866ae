// Inside the list control: its state object, cells and rows, and what its files share.
#pragma once
#include "Engine/Controls/Lists/CtlList.h"

#include <memory>
#include <string>
#include <vector>

namespace ICtlList {

// Cell state bits: its draw cache is valid; its size is measured.
constexpr uint32_t CELL_DRAWN = 0x1;
constexpr uint32_t CELL_MEASURED = 0x2;
constexpr float    FIT_TOLERANCE = 0.00001f;
constexpr float    DRAW_TOLERANCE = 0.25f;

struct CCell {
    Vec2                     position{0, 0};  // lower-left corner in the list, from the last draw
    Vec2                     measured{0, 0};  // its own measured size
    float                    hitHeight = 0;
    uint32_t                 state = 0;
    std::vector<HandleRec *> cache;
    uint32_t                 flags = 0;
    int32_t                  value = 0;
    uint32_t                 color = 0, effects = 0;
    uint32_t                 mask = 0;
    uint32_t                 textId = 0;
    std::wstring             text;  // the given text, its terminator, then the decoded text
    int32_t                  decodedStart = -1;
    std::vector<uint8_t>     data;
    std::vector<int32_t>     images;

    CCell() = default;
    CCell(const CCell &) = delete;
    CCell & operator=(const CCell &) = delete;
    ~CCell();

    bool Decoded() const { return decodedStart >= 0; }
    const wchar_t * DecodedText() const { return text.c_str() + decodedStart; }
    uint32_t DecodedLength() const { return uint32_t(text.size()) - uint32_t(decodedStart); }
    void ReleaseCache();
    void Mark() {
        state = 0;
    }
};

struct CRow {
    std::vector<std::unique_ptr<CCell>> cells;
    float height = 0;  // the largest cell height, once every cell is measured
};

class CState {
public:
    explicit CState(FrameId list) : frame(list) {}
    virtual ~CState();
    CState(const CState &) = delete;
    CState & operator=(const CState &) = delete;

    // Draws the cell at cell coordinates into the cell layer, keeping its models in its cache.
    virtual void DrawCell(int32_t row, int32_t column, const FrRect & rect, Vec2 position, CCell & cell);
    virtual Vec2 MeasureCell(int32_t row, int32_t column, float width, float height, CCell & cell);

    Vec2                              size{0, 0};
    Vec2                              area{0, 0};
    HFrameImageList                   images = nullptr;
    int32_t                           pageRows = 1;
    int32_t                           top = 0;
    std::vector<std::unique_ptr<CRow>> rows;
    float                             barWidth = 0;
    int32_t                           selected = -1;
    CtlListCellRef                    hover{-1, -1};
    int32_t                           drawnRows = 0;
    std::vector<float>                fractions;
    FrameId                           frame;
    uint32_t                          style = 0;
    Vec2                              lastPoint{0, 0};
    // The cache a plain text draw (89-91) collects into while a cell draws.
    std::vector<HandleRec *> *        collecting = nullptr;

    int32_t Rows() const { return int32_t(rows.size()); }
    int32_t Columns() const { return int32_t(fractions.size()); }
    // 1 with a header row.
    int32_t Header() const { return (style & CTL_LIST_HEADER) && !rows.empty() ? 1 : 0; }
    int32_t FirstShown() const { return top + Header(); }
    bool IsRow(int32_t row) const { return row >= 0 && row < Rows(); }
    CCell & Cell(int32_t row, int32_t column) const { return *rows[size_t(row)]->cells[size_t(column)]; }
    bool RowSelectable(int32_t row) const { return !(Cell(row, 0).flags & CTL_LIST_CELL_DISABLED); }
    float ColumnWidth(int32_t column) const { return fractions[size_t(column)] * area.x; }
};

// The owner-drawn variant: the parent draws and measures.
class COwnerDrawnState final : public CState {
public:
    using CState::CState;
    void DrawCell(int32_t row, int32_t column, const FrRect & rect, Vec2 position, CCell & cell) override;
    Vec2 MeasureCell(int32_t row, int32_t column, float width, float height, CCell & cell) override;
};

CState &       StateOf(const FrameMsg * msg);
CtlListMetrics Metrics(FrameId list);
FrameId        Bar(FrameId list);

// Every cell, or one row's, marked for measuring and drawing again.
void MarkAll(CState & state);
void MarkRow(CState & state, int32_t row);
// The row's height, measuring the cells that need it; `gap` goes into the hit heights.
float RowHeight(CState & state, int32_t row, float gap);
// Sets the top row, clamped; a change resets the drawn rows, redraws and moves the bar.
void SetTop(CState & state, int32_t top);
void MakeVisible(CState & state, int32_t row);
void ComputePageRows(CState & state);
void Layout(const FrameMsg * msg, const FrLayoutRecord & record);
void Measure(const FrameMsg * msg, const FrMeasureRecord & record);
void Draw(const FrameMsg * msg, const FrContentRecord & record);
// The plain answer to 89-91.
void DrawTextRecord(CState & state, const FrTextDraw & record);

// Selects a row (see the commands); with `notify` the parent gets 17.
void Select(CState & state, int32_t row, bool notify);
// The cell under a point of the list's client space, {-1, -1} when none.
CtlListCellRef HitTest(const CState & state, Vec2 point);
// Mouse, keys, wheel, drags and the bar's notifications; true when the message was one of them.
bool Input(const FrameMsg * msg, uintptr_t data);
// The hover cell becomes `cell`; 19 and 18 for the old and the new one.
void Hover(CState & state, CtlListCellRef cell, Vec2 point);
// A point of the list's client space in its parent's.
Vec2 ToParent(FrameId list, Vec2 point);

} // namespace ICtlList
