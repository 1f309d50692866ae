// The list control's procedure: creation with its columns and header, the rows and cells
// (insert, remove, move, clear), selection, find, read, change and the texts' arrival.
#include "Engine/Controls/Lists/CtlListInt.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Scroll/CtlScroll.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Str.h"

#include <algorithm>
#include <cstring>

namespace ICtlList {
namespace {

constexpr uint32_t MOUSE_FLAGS = FR_MOUSE_BUTTON2 | FR_MOUSE_WHEEL;
// Layout rules of the bar: an area item at the right or the left edge.
constexpr uint32_t BAR_RIGHT = 0xA00;
constexpr uint32_t BAR_LEFT = 0x900;
// Slightly below zero, so that a column fraction of zero, or one a rounding error under it, still
// passes the check in SetColumns.
constexpr float    FRACTION_FLOOR = -0.0000001f;

// One counter for the lists together, so a text id names a single submission and not a cell.
uint32_t g_textIds = 0;

// A new id for each submission makes an answer to an earlier text match no cell. The id and the
// cleared decodedStart must be in place before FrSetText, because a cached text arrives inside
// that call.
void SubmitText(FrameId list, CCell & cell) {
    cell.textId = CtlListNextTextId();
    cell.decodedStart = -1;
    FrSetText(list, reinterpret_cast<const uint16_t *>(cell.text.c_str()), cell.textId);
}

void SetText(FrameId list, CCell & cell, const wchar_t text[]) {
    ASSERT(text);
    cell.text = text;
    SubmitText(list, cell);
}

// Texts are submitted once the row is in the table: a cached text arrives inside the call.
void SubmitRow(FrameId list, const CRow & row) {
    for (const std::unique_ptr<CCell> & cell : row.cells) {
        if (cell->mask & CTL_LIST_MASK_TEXT)
            SubmitText(list, *cell);
    }
}

// Writes over existing entries and does not grow the vector: MakeCell resizes it first, and Change
// asserts that it is long enough.
void CopyImages(CCell & cell, const CtlListCellDesc & desc) {
    ASSERT(desc.images || !desc.imageCount);
    std::copy_n(desc.images, desc.imageCount, cell.images.begin());
}

// Copies out of the descriptor just the fields its mask names; the others keep the cell's
// defaults. The text is stored but not submitted, which SubmitRow does once the row can be found.
std::unique_ptr<CCell> MakeCell(const CtlListCellDesc & desc) {
    auto cell = std::make_unique<CCell>();
    cell->mask = desc.mask;
    if (desc.mask & CTL_LIST_MASK_DATA) {
        ASSERT(desc.data || !desc.dataSize);
        const auto * bytes = static_cast<const uint8_t *>(desc.data);
        cell->data.assign(bytes, bytes + desc.dataSize);
    }
    if (desc.mask & CTL_LIST_MASK_IMAGES) {
        cell->images.resize(desc.imageCount);
        CopyImages(*cell, desc);
    }
    if (desc.mask & CTL_LIST_MASK_FLAGS)
        cell->flags = desc.flags;
    if (desc.mask & CTL_LIST_MASK_VALUE)
        cell->value = desc.value;
    if (desc.mask & CTL_LIST_MASK_COLOR) {
        cell->color = desc.color;
        cell->effects = desc.effects;
    }
    if (desc.mask & CTL_LIST_MASK_TEXT) {
        ASSERT(desc.text);
        cell->text = desc.text;
    }
    return cell;
}

// A max below zero, as an empty table gives, becomes 0. Without a bar nothing happens.
void SetBarRange(const CState & state, int32_t max) {
    if (const FrameId bar = Bar(state.frame)) {
        const CtlScrollRange range{0, std::max(max, 0)};
        CtlSendMsg79(bar, &range);
    }
}

// The bar's position again, as bottom-up lists count it from the other end.
void ResetBarPosition(CState & state) {
    if (!(state.style & CTL_LIST_BOTTOM_UP))
        return;
    // Holding -1 makes the row given to SetTop differ from the current one though the top has not
    // moved: a top of 4 becomes -1, then 4 is set again.
    const int32_t top = state.top;
    state.top = -1;
    SetTop(state, top);
}

// Rows, counts and the bar follow a change of rows; the layout decides the bar's showing.
void RowsChanged(CState & state) {
    FrContentSizeChanged(state.frame);
    FrInvalidate(state.frame);
    FrInvalidateLayout(state.frame);
}

// The array must hold one descriptor for each column, and the row and column used are written back
// into it. Only the first descriptor's row counts: with 3 rows, row 9 is clamped to 3, and without
// the row mask the new row is appended.
void Insert(CState & state, CtlListCellDesc * descs) {
    ASSERT(descs);
    const int32_t rows = state.Rows();
    const int32_t index = (descs[0].mask & CTL_LIST_MASK_ROW) ? std::clamp(descs[0].row, 0, rows) : rows;
    // With a header, index 0 is accepted only while the table is empty, which is how the header
    // itself gets in.
    ASSERT(!(state.style & CTL_LIST_HEADER) || index != 0 || rows == 0);
    // Judged before the insertion, so the header does not count itself. A header with four rows
    // that gains a fifth has 6 rows, and the bar's max is 6 - 1 - 1 = 4.
    const int32_t h = (state.style & CTL_LIST_HEADER) && rows > 0 ? 1 : 0;
    auto row = std::make_unique<CRow>();
    for (int32_t i = 0; i < state.Columns(); ++i) {
        descs[i].row = index;
        descs[i].column = uint32_t(i);
        row->cells.push_back(MakeCell(descs[i]));
    }
    // The reference outlives the move into the table, since the pointer changes hands and the row
    // stays where it is in memory.
    const CRow & added = *row;
    state.rows.insert(state.rows.begin() + index, std::move(row));
    SubmitRow(state.frame, added);
    state.hover = {-1, -1};
    // The selection stays with its row: inserting at 2 with row 2 selected gives 3. A selection of
    // -1 is below any index and stays.
    if (state.selected >= index)
        ++state.selected;
    RowsChanged(state);
    SetBarRange(state, state.Rows() - 1 - h);
    ResetBarPosition(state);
}

// Notifies 7 for a row with cells and destroys it; false when the parent took it meanwhile.
bool DestroyRow(CState & state, int32_t index) {
    const CRow * row = state.rows[size_t(index)].get();
    if (!row->cells.empty()) {
        // Sent while the row is still in the table, so the parent can read its cells. The parent
        // may change the table during the call, so the row is looked up again by address: if row 1
        // goes while row 4 is announced, row 4 is found at 3.
        FrNotifyParent(state.frame, CTL_LIST_NOTIFY_ROW_GONE, uint32_t(index), 0);
        const auto found = std::find_if(state.rows.begin(), state.rows.end(),
                                         [row](const std::unique_ptr<CRow> & r) { return r.get() == row; });
        if (found == state.rows.end())
            return false;
        index = int32_t(found - state.rows.begin());
    }
    state.rows.erase(state.rows.begin() + index);
    return true;
}

// The first row at or from `start` in the direction whose first cell is enabled, or -1.
int32_t FindEnabled(const CState & state, int32_t start, int32_t step) {
    // A start outside the table ends the loop at once and gives -1, so callers may pass n + 1 or n
    // - 1 unchecked.
    for (int32_t row = start; row >= 0 && row < state.Rows(); row += step) {
        if (state.RowSelectable(row))
            return row;
    }
    return -1;
}

void Remove(CState & state, int32_t n) {
    // -1 stands for the selected row. An index that is no row is ignored after the header check.
    if (n == -1)
        n = state.selected;
    ASSERT(!(state.style & CTL_LIST_HEADER) || n != 0);
    if (!state.IsRow(n))
        return;
    state.hover = {-1, -1};
    // When the parent removed the row during the notification, the nested call has already
    // adjusted selection and bar, so the rest is skipped.
    if (!DestroyRow(state, n))
        return;
    const int32_t top = state.top;
    // The table has shrunk, so the same top is put to SetTop again. If it stays, drawnRows is cut
    // to what is left below it: top 5, 4 drawn and 8 rows remaining give min(4, 3) = 3.
    SetTop(state, top);
    // Rows go at any time, also between a draw and the next mouse message: the drawn rows never
    // run past the table.
    if (state.top == top)
        state.drawnRows = std::min(state.drawnRows, std::max(state.Rows() - state.top, 0));
    // A selected row below the removed one has moved up by one; it is the same row, so the parent
    // is not told.
    if (state.selected > n) {
        --state.selected;
    } else if (state.selected == n) {
        // The row that followed, then backwards, then forwards past it.
        int32_t found = n < state.Rows() && state.RowSelectable(n) ? n : -1;
        // Index n now names the row that followed. If the last of 5 rows went, n is 4 and Rows()
        // is 4, so the backward search starts at row 3.
        if (found < 0)
            found = FindEnabled(state, std::min(n, state.Rows()) - 1, -1);
        if (found < 0)
            found = FindEnabled(state, n + 1, 1);
        // Cleared first because the successor often has the same index as the row removed, and
        // Select would take it for no change. When found is -1, Select merely notifies the parent
        // that nothing is selected.
        state.selected = -1;
        Select(state, found, true);
    }
    RowsChanged(state);
    // The last index, less one for a header: a header and three rows give 4 - 1 - 1 = 2. With the
    // header alone max is 0 and is not lowered.
    int32_t max = std::max(state.Rows() - 1, 0);
    if ((state.style & CTL_LIST_HEADER) && max > 0)
        --max;
    SetBarRange(state, max);
    ResetBarPosition(state);
}

void Clear(CState & state) {
    // The header row, if there is one, survives a clear.
    const int32_t keep = state.Header();
    for (int32_t row = state.Rows() - 1; row >= keep; --row) {
        // Each notification in DestroyRow lets the parent remove rows too, so the index is checked
        // again before use.
        if (row < state.Rows())
            DestroyRow(state, row);
    }
    // The selection is dropped without CTL_LIST_NOTIFY_SELECTED, unlike in Remove.
    state.selected = -1;
    state.hover = {-1, -1};
    state.drawnRows = 0;
    MarkAll(state);
    FrInvalidateLayout(state.frame);
    FrInvalidate(state.frame);
    FrContentSizeChanged(state.frame);
    SetBarRange(state, 0);
    ComputePageRows(state);
}

// `to` is the index the row has afterwards, not a gap between rows: moving 1 to 3 turns A B C D
// into A C D B. Neither place may be the header.
void Move(CState & state, const CtlListMove & move) {
    ASSERT(state.IsRow(move.from) && state.IsRow(move.to));
    ASSERT(!(state.style & CTL_LIST_HEADER) || (move.from != 0 && move.to != 0));
    if (move.from == move.to)
        return;
    std::unique_ptr<CRow> row = std::move(state.rows[size_t(move.from)]);
    state.rows.erase(state.rows.begin() + move.from);
    state.rows.insert(state.rows.begin() + move.to, std::move(row));
    // The selection follows its row. Moving 1 to 3 with row 2 selected gives 1, as C slides up;
    // moving 3 to 1 with row 1 selected gives 2, as B slides down.
    int32_t & s = state.selected;
    if (s == move.from)
        s = move.to;
    else if (move.from < s && s <= move.to)
        --s;
    else if (move.to <= s && s < move.from)
        ++s;
    state.hover = {-1, -1};
    FrInvalidate(state.frame);
}

// With a single column the descriptor's column is ignored, so callers need not fill it in.
int32_t ColumnOf(const CState & state, const CtlListCellDesc & desc) {
    const int32_t column = state.Columns() == 1 ? 0 : int32_t(desc.column);
    ASSERT(column >= 0 && column < state.Columns());
    return column;
}

// Every field named in the pattern's mask must agree, and an empty mask matches any cell. The
// cell's own mask is not looked at.
bool Matches(const CCell & cell, const CtlListCellDesc & p) {
    if (p.mask & CTL_LIST_MASK_TEXT) {
        ASSERT(p.text);
        // Compares the text as it was given, since wcscmp stops at the null before the decoded
        // part. A cell whose text has not arrived yet does not match.
        if (!cell.Decoded() || std::wcscmp(cell.text.c_str(), p.text) != 0)
            return false;
    }
    if ((p.mask & CTL_LIST_MASK_FLAGS) && cell.flags != p.flags)
        return false;
    if (p.mask & CTL_LIST_MASK_IMAGES) {
        ASSERT(p.images || !p.imageCount);
        // Images and data match by prefix: a pattern of 2 bytes matches a cell of 8 that begins
        // with them. A pattern of size zero matches whatever the cell holds.
        if (cell.images.size() < p.imageCount || !std::equal(p.images, p.images + p.imageCount, cell.images.begin()))
            return false;
    }
    if (p.mask & CTL_LIST_MASK_DATA) {
        ASSERT(p.data || !p.dataSize);
        if (cell.data.size() < p.dataSize || (p.dataSize && std::memcmp(cell.data.data(), p.data, p.dataSize) != 0))
            return false;
    }
    if ((p.mask & CTL_LIST_MASK_VALUE) && cell.value != p.value)
        return false;
    if ((p.mask & CTL_LIST_MASK_COLOR) && (cell.color != p.color || cell.effects != p.effects))
        return false;
    return true;
}

// The answer is written to pattern.row, -1 when nothing matches; the row passed in is not used as
// a starting point. The header is skipped, and the first match wins.
void Find(const CState & state, CtlListCellDesc & pattern) {
    const int32_t column = ColumnOf(state, pattern);
    pattern.row = -1;
    for (int32_t row = state.Header(); row < state.Rows(); ++row) {
        if (Matches(state.Cell(row, column), pattern)) {
            pattern.row = row;
            return;
        }
    }
}

void Read(const CState & state, CtlListCellDesc & desc) {
    if (!desc.mask)
        return;
    // Row -1 reads the selected row without writing its index back. If there is no such row,
    // desc.row becomes -1 and the other fields stay untouched.
    const int32_t row = desc.row == -1 ? state.selected : desc.row;
    if (!state.IsRow(row)) {
        desc.row = -1;
        return;
    }
    const CCell & cell = state.Cell(row, ColumnOf(state, desc));
    if (desc.mask & CTL_LIST_MASK_TEXT) {
        ASSERT(desc.text);
        // Gives the decoded text, or an empty string until it has arrived.
        StrCopyW(desc.text, cell.Decoded() ? cell.DecodedText() : L"", desc.textSize);
    }
    if (desc.mask & CTL_LIST_MASK_FLAGS)
        desc.flags = cell.flags;
    if (desc.mask & CTL_LIST_MASK_IMAGES) {
        ASSERT(desc.images);
        // The count goes in as the room in the caller's array and comes out as the number copied.
        // For data the size is not written back, and the shorter of the two lengths is copied.
        desc.imageCount = std::min(desc.imageCount, uint32_t(cell.images.size()));
        std::copy_n(cell.images.begin(), desc.imageCount, desc.images);
    }
    if (desc.mask & CTL_LIST_MASK_DATA) {
        ASSERT(desc.data);
        std::memcpy(desc.data, cell.data.data(), std::min(size_t(desc.dataSize), cell.data.size()));
    }
    if (desc.mask & CTL_LIST_MASK_VALUE)
        desc.value = cell.value;
    if (desc.mask & CTL_LIST_MASK_COLOR) {
        desc.color = cell.color;
        desc.effects = cell.effects;
    }
}

void Change(CState & state, const CtlListCellDesc & desc) {
    if (!desc.mask)
        return;
    ASSERT(state.IsRow(desc.row));
    CCell & cell = state.Cell(desc.row, ColumnOf(state, desc));
    cell.mask = desc.mask;
    if (desc.mask & CTL_LIST_MASK_TEXT)
        SetText(state.frame, cell, desc.text);
    if (desc.mask & CTL_LIST_MASK_FLAGS)
        cell.flags = desc.flags;
    if (desc.mask & CTL_LIST_MASK_IMAGES) {
        // The number of images, like the size of the data, is fixed when the row is inserted. A
        // change overwrites the leading entries and leaves any after them alone.
        ASSERT(desc.images && desc.imageCount <= cell.images.size());
        CopyImages(cell, desc);
    }
    if (desc.mask & CTL_LIST_MASK_DATA) {
        ASSERT(desc.data && desc.dataSize <= cell.data.size());
        std::memcpy(cell.data.data(), desc.data, desc.dataSize);
    }
    if (desc.mask & CTL_LIST_MASK_VALUE)
        cell.value = desc.value;
    if (desc.mask & CTL_LIST_MASK_COLOR) {
        cell.color = desc.color;
        cell.effects = desc.effects;
    }
    cell.Mark();
    FrInvalidate(state.frame);
    // Of the fields, just the text leads to a new measure and layout; the others need a redraw.
    if (desc.mask & CTL_LIST_MASK_TEXT) {
        FrContentSizeChanged(state.frame);
        FrInvalidateLayout(state.frame);
    }
}

// -1 stands for all rows or all columns: {2, -1} marks the whole of row 2. With a single column
// the column asked for is ignored.
void Mark(CState & state, const CtlListCellRef & ref) {
    for (int32_t row = 0; row < state.Rows(); ++row) {
        if (ref.row != -1 && row != ref.row)
            continue;
        for (int32_t column = 0; column < state.Columns(); ++column) {
            if (ref.column == -1 || column == ref.column || state.Columns() == 1)
                state.Cell(row, column).Mark();
        }
    }
    FrInvalidate(state.frame);
}

void TextArrived(CState & state, uint32_t textId, const wchar_t text[]) {
    for (const std::unique_ptr<CRow> & row : state.rows) {
        for (const std::unique_ptr<CCell> & cell : row->cells) {
            // The id finds the cell wherever its row has moved since. An id replaced by a later
            // submission, or whose row is gone, matches nothing and the text is dropped.
            if (cell->textId != textId || cell->text.empty())
                continue;
            ASSERT(!cell->Decoded());
            cell->decodedStart = CtlListAppendDecoded(cell->text, text);
            cell->Mark();
            // The decoded text may be longer or shorter than before, so size and layout are worked
            // out again as well as the drawing.
            FrContentSizeChanged(state.frame);
            FrInvalidate(state.frame);
            FrInvalidateLayout(state.frame);
            return;
        }
    }
}

void DisplayChanged(CState & state) {
    for (const std::unique_ptr<CRow> & row : state.rows) {
        for (const std::unique_ptr<CCell> & cell : row->cells) {
            if (!(cell->mask & CTL_LIST_MASK_TEXT) || cell->text.empty())
                continue;
            // Cuts the cell back to the given text, dropping the null and the decoded part behind
            // it, then asks for decoding again under a new id.
            cell->text.resize(std::wcslen(cell->text.c_str()));
            cell->Mark();
            SubmitText(state.frame, *cell);
        }
    }
    FrInvalidate(state.frame);
}

// The fractions cover all columns but the last, which takes the remainder: count 3 with 0.5 and
// 0.25 leaves 0.25. Null columns mean one column of full width, and a count of 1 needs no
// fractions.
void SetColumns(CState & state, const CtlListColumns * columns) {
    if (!columns) {
        state.fractions = {1.0f};
        return;
    }
    ASSERT(columns->count >= 1);
    ASSERT(columns->fractions || columns->count == 1);
    float left = 1;
    for (uint32_t i = 0; i + 1 < columns->count; ++i) {
        const float f = columns->fractions[i];
        ASSERT(f > FRACTION_FLOOR && f <= left);
        state.fractions.push_back(f);
        left -= f;
    }
    state.fractions.push_back(left);
}

void InsertHeader(CState & state, const CtlListColumns * columns) {
    ASSERT(columns && columns->header);
    // Works on a copy because Insert writes to the descriptors it gets, while the caller's are
    // const.
    std::vector<CtlListCellDesc> header(columns->header, columns->header + columns->count);
    for (CtlListCellDesc & desc : header) {
        // Flags count only if the mask names them. The disabled flag is added in either case,
        // which keeps the selection off the header.
        desc.flags = (desc.mask & CTL_LIST_MASK_FLAGS) ? desc.flags | CTL_LIST_CELL_DISABLED : CTL_LIST_CELL_DISABLED;
        desc.mask |= CTL_LIST_MASK_ROW | CTL_LIST_MASK_FLAGS;
        desc.row = 0;
    }
    Insert(state, header.data());
}

void Create(const FrameMsg * msg, uintptr_t param) {
    ASSERT(msg->param && !*msg->param);
    const FrameId list = msg->frame;
    ASSERT(!((msg->style & CTL_LIST_HEADER) && (msg->style & CTL_LIST_BOTTOM_UP)));
    // The state is stored in the frame's param before the steps below, since messages sent to the
    // list meanwhile reach it through StateOf.
    CState * state = (msg->style & CTL_LIST_OWNER_DRAWN) ? new COwnerDrawnState(list) : new CState(list);
    *msg->param = reinterpret_cast<uintptr_t>(state);
    state->style = msg->style;
    FrSetMouseFlags(list, MOUSE_FLAGS, 0);
    FrSubscribeMessage(list, FR_MSG_DISPLAY_CHANGED);
    // The bar's page starts as the list's.
    CtlSendMsg77(FrCreate(list, 0, 0, CtlScrollProc, 0, nullptr), uintptr_t(state->pageRows));
    FrLayoutAddItem(list, 0, (msg->style & CTL_LIST_BAR_LEFT) ? BAR_LEFT : BAR_RIGHT, uint32_t(-1));
    const auto * columns = reinterpret_cast<const CtlListColumns *>(param);
    // The columns come before the header, because Insert builds one cell for each column. The
    // header comes before any other row, as index 0 is open to it only in an empty table.
    SetColumns(*state, columns);
    if (msg->style & CTL_LIST_HEADER)
        InsertHeader(*state, columns);
    ComputePageRows(*state);
}

void Destroy(const FrameMsg * msg) {
    CState * state = &StateOf(msg);
    if (state->images)
        HandleClose(state->images);
    // Cleared because the notifications below may send commands back to the list, which must not
    // find the closed handle.
    state->images = nullptr;
    // Rows go from the end, each with its notification, while the state is still attached to the
    // frame. It is deleted after the last one, so the parent can still read from the list until
    // then.
    for (int32_t row = state->Rows() - 1; row >= 0; --row) {
        if (row < state->Rows())
            DestroyRow(*state, row);
    }
    delete state;
    *msg->param = 0;
}

// The type is taken on trust from the command, so the sender's pointer must address exactly that
// type.
template <class T> T & Out(uintptr_t result) {
    ASSERT(result);
    return *reinterpret_cast<T *>(result);
}

// Row -1 means the selected row, and a row not in the table sends nothing. The point is converted
// to the parent's coordinates. The record lives on the stack, so the parent may use it only during
// the call.
void RowPoint(CState & state, uint32_t code, const CtlListRowPoint & asked) {
    const int32_t row = asked.row == -1 ? state.selected : asked.row;
    if (!state.IsRow(row))
        return;
    CtlListRowPoint record{row, asked.word, ToParent(state.frame, asked.point)};
    FrNotifyParent(state.frame, code, 0, reinterpret_cast<uintptr_t>(&record));
}

void Command(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    CState & state = StateOf(msg);
    switch (msg->message) {
    case CTL_LIST_INSERT: Insert(state, reinterpret_cast<CtlListCellDesc *>(data)); break;
    case CTL_LIST_CLEAR: Clear(state); break;
    case CTL_LIST_REMOVE: Remove(state, int32_t(data)); break;
    case CTL_LIST_MARK:
        ASSERT(data);
        Mark(state, *reinterpret_cast<const CtlListCellRef *>(data));
        break;
    case CTL_LIST_FIND:
        ASSERT(data);
        Find(state, *reinterpret_cast<CtlListCellDesc *>(data));
        break;
    case CTL_LIST_HIT_TEST: {
        ASSERT(data);
        auto & hit = *reinterpret_cast<CtlListHit *>(data);
        // The point is read from the caller's record, and the row and column found are written
        // back into it.
        const CtlListCellRef cell = HitTest(state, {hit.x, hit.y});
        hit.row = cell.row;
        hit.column = cell.column;
        break;
    }
    case CTL_LIST_READ:
        ASSERT(data);
        Read(state, *reinterpret_cast<CtlListCellDesc *>(data));
        break;
    // The count includes the header row, as do the row indexes in the other commands.
    case CTL_LIST_GET_ROWS: Out<int32_t>(result) = state.Rows(); break;
    case CTL_LIST_GET_TOP: Out<int32_t>(result) = state.top; break;
    case CTL_LIST_GET_SELECTED: Out<int32_t>(result) = state.selected; break;
    case CTL_LIST_RELEASED:
    case CTL_LIST_RIGHT_RELEASED:
        ASSERT(data);
        RowPoint(state, msg->message == CTL_LIST_RELEASED ? CTL_LIST_NOTIFY_RELEASE : CTL_LIST_NOTIFY_RIGHT_RELEASE,
                 *reinterpret_cast<const CtlListRowPoint *>(data));
        break;
    case CTL_LIST_MOVE:
        ASSERT(data);
        Move(state, *reinterpret_cast<const CtlListMove *>(data));
        break;
    case CTL_LIST_SET_IMAGES: {
        // Duplicated before the old handle is closed, so passing the set already in use keeps it
        // alive. Zero takes the images away.
        HandleRec * images = data ? HandleDuplicate(reinterpret_cast<HandleRec *>(data)) : nullptr;
        if (state.images)
            HandleClose(state.images);
        state.images = images;
        MarkAll(state);
        FrInvalidate(state.frame);
        break;
    }
    case CTL_LIST_CHANGE:
        ASSERT(data);
        Change(state, *reinterpret_cast<const CtlListCellDesc *>(data));
        break;
    case CTL_LIST_SCROLL_TO:
        ASSERT(state.IsRow(int32_t(data)));
        SetTop(state, int32_t(data));
        break;
    case CTL_LIST_SET_BAR_PROC: {
        const FrameId bar = Bar(state.frame);
        ASSERT(bar);
        FrAttachProc(bar, reinterpret_cast<FrameProc>(data), 0);
        break;
    }
    case CTL_LIST_SELECT:
        ASSERT(int32_t(data) == -1 || state.IsRow(int32_t(data)));
        // A selection made by command does not notify the parent; -1 clears it.
        Select(state, int32_t(data), false);
        break;
    case CTL_LIST_DRAW_TEXT:
    case CTL_LIST_DRAW_DISABLED:
    case CTL_LIST_DRAW_SELECTED:
        ASSERT(data);
        DrawTextRecord(state, *reinterpret_cast<const FrTextDraw *>(data));
        break;
    default: break;
    }
}

} // namespace

// Usable from Create, which stores the state, until Destroy sets the param back to 0.
CState & StateOf(const FrameMsg * msg) {
    ASSERT(msg->param && *msg->param);
    return *reinterpret_cast<CState *>(*msg->param);
}

// Asked through a message, so another procedure on the frame can supply the values. The record
// starts zeroed, so a field nobody fills reads as zero, which FR_MSG_CREATED relies on for
// barProc.
CtlListMetrics Metrics(FrameId list) {
    CtlListMetrics metrics{};
    FrSendMessage(list, CTL_LIST_GET_METRICS, reinterpret_cast<uintptr_t>(&metrics), 0);
    return metrics;
}

FrameId Bar(FrameId list) {
    return FrGetChild(list, 0);
}

// Expects -1 or a row of the table. With CTL_LIST_NO_SELECTION it does nothing, not even notify.
void Select(CState & state, int32_t row, bool notify) {
    if (state.style & CTL_LIST_NO_SELECTION)
        return;
    if (row != state.selected) {
        if (state.IsRow(state.selected))
            MarkRow(state, state.selected);
        // Asking for a disabled row clears the selection instead of keeping the old one.
        if (state.IsRow(row) && !state.RowSelectable(row))
            row = -1;
        state.selected = row;
        if (row != -1) {
            MakeVisible(state, row);
            MarkRow(state, row);
        }
        FrInvalidate(state.frame);
    }
    // Sent even when the selection is unchanged, so a repeated choice reaches the parent too. No
    // selection arrives as 0xFFFFFFFF.
    if (notify)
        FrNotifyParent(state.frame, CTL_LIST_NOTIFY_SELECTED, uint32_t(state.selected), 0);
}

} // namespace ICtlList

// Cases that break go on to the default procedure at the end; those that return have dealt with it
// themselves.
void CtlListProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace ICtlList;
    switch (msg->message) {
    case FR_MSG_PRECREATE: CtlSetBaseDefProc(data); return;
    case FR_MSG_CREATE: Create(msg, *reinterpret_cast<const uintptr_t *>(data)); break;
    case FR_MSG_CREATED: {
        const CtlListMetrics metrics = Metrics(msg->frame);
        if (metrics.barProc)
            FrAttachProc(Bar(msg->frame), metrics.barProc, 0);
        break;
    }
    case FR_MSG_DESTROY: Destroy(msg); break;
    case FR_MSG_DRAW_BACKGROUND:
        // The engine list draws no selection art of its own.
        if (reinterpret_cast<const FrBackgroundRecord *>(data)->kind == CTL_LIST_KIND_SELECTION)
            return;
        break;
    case FR_MSG_DRAW_CONTENT: Draw(msg, *reinterpret_cast<const FrContentRecord *>(data)); break;
    case FR_MSG_LAYOUT: Layout(msg, *reinterpret_cast<const FrLayoutRecord *>(data)); break;
    case FR_MSG_MEASURE:
        // The default procedure goes first, so what Measure writes to the record afterwards
        // stands.
        FrDefaultProc(msg, data, result);
        Measure(msg, *reinterpret_cast<const FrMeasureRecord *>(data));
        return;
    case FR_MSG_TEXT_CHANGED:
        // In this message data carries the text id and result the decoded text, not a place for an
        // answer.
        TextArrived(StateOf(msg), uint32_t(data), reinterpret_cast<const wchar_t *>(result));
        break;
    case FR_MSG_DISPLAY_CHANGED: DisplayChanged(StateOf(msg)); break;
    case FR_MSG_TEXT_STYLE_CHANGED: {
        CState & state = StateOf(msg);
        MarkAll(state);
        FrInvalidateLayout(msg->frame);
        FrInvalidate(msg->frame);
        FrContentSizeChanged(msg->frame);
        break;
    }
    default:
        // The command numbers must stay contiguous for this test. Other messages are offered to
        // Input, and if the frame is no longer valid afterwards, the default procedure must not be
        // called for it.
        if (msg->message >= CTL_LIST_INSERT && msg->message <= CTL_LIST_DRAW_SELECTED)
            Command(msg, data, result);
        else if (Input(msg, data) && !FrIsValid(msg->frame))
            return;
        break;
    }
    FrDefaultProc(msg, data, result);
}

uint32_t CtlListNextTextId() {
    // Incremented before use, so the first id handed out is 1.
    return ++ICtlList::g_textIds;
}

// Keeps both texts in one string with a null between: "ab" with "xyz" becomes "ab", null, "xyz",
// and 3 is returned as the start of the decoded part. An older decoded part is cut off first, and
// a null decoded text counts as empty.
int32_t CtlListAppendDecoded(std::wstring & text, const wchar_t decoded[]) {
    const size_t given = std::wcslen(text.c_str());
    text.resize(given + 1);
    text += decoded ? decoded : L"";
    return int32_t(given + 1);
}
