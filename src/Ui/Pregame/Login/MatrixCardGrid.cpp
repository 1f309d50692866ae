// The matrix card's grid: a list of 10 x 10 cell items, the row digits and column letters along
// two edges and the challenge's cells marked 1, 2, 3. Each cell draws the shared border material
// over its state's colour.
#include "Ui/Pregame/Login/MatrixCard.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/Lists/CtlFrameList.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"
#include "Text/Text.h"
#include "Ui/Controls/UiCtlFill.h"
#include "Ui/Pregame/Login/ActLoginDev.h"

#include <string>

namespace IMatrixCardGrid {
namespace {

// Builds the card as a list of cell frames and lets the cells draw themselves. On creation the
// grid adds the items in id order, then sends label and mark messages to chosen cells; a cell
// stores the state, sets its text child and redraws. Each cell's state hangs off its frame's
// parameter slot, while one border material is shared by the cells and lives as long as the cell
// procedure. The list calls Arrange to position the items, which relies on the order in which they
// were added.
constexpr char     TRACE[] = "MatrixCard";
constexpr uint32_t LIST_STYLE = 128;
constexpr uint32_t CELL_TEXT_STYLE = 0x24080;
constexpr TextId   TEXT_ONE = 8;
// These are bit positions in the draw record's layer mask as well as the layer numbers given to
// the drawing calls.
constexpr uint32_t LAYER_STATE = 0, LAYER_BORDER = 1;
constexpr uint32_t BORDER_TEXTURE_FLAGS = 48, BORDER_OP = 7, BORDER_MATERIAL_FLAGS = 992;
// Must stay 1 / MATRIX_CARD_GRID_SIDE; if the side changes alone, the cells no longer fill the
// grid.
constexpr float    CELL_SHARE = 0.1f;

// Made when the cell procedure starts, closed when it ends.
HGrMaterial s_border = nullptr;

// The texture is needed here only to make the material, so its handle is closed at once and
// CloseBorder has just the material to release.
void OpenBorder() {
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(MATRIX_CARD_ART_BORDER, name);
    HGrTexture texture = GrTextureLoad(name, BORDER_TEXTURE_FLAGS);
    const uint32_t op = BORDER_OP;
    s_border = GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, BORDER_MATERIAL_FLAGS, 0);
    HandleCloseSafe(texture);
}

void CloseBorder() {
    HandleCloseSafe(s_border);
    // Draw tests this pointer, so clearing it keeps a closed material from being used.
    s_border = nullptr;
}

// Allocated when a cell frame is created and deleted when it is destroyed. Cells that are sent no
// label or mark stay plain.
struct Cell {
    uint32_t state = MATRIX_CELL_PLAIN;
};

// The low 16 bits of `data` are the character to show, made into a one-character string for the
// text child with id 0. That child must already exist, which the cell's create message sees to.
void Show(FrameId frame, Cell & cell, uint32_t state, uintptr_t data) {
    const FrameId text = FrGetChild(frame, 0);
    ASSERT(text);
    const wchar_t one[2] = {wchar_t(data & 0xFFFF), 0};
    CtlTextSetText(text, reinterpret_cast<const wchar_t *>(
                             TextEncodeIdParams(TEXT_ONE, TEXT_PARAM_STR1, one, TEXT_PARAM_END)));
    // The state later indexes MATRIX_CELL_COLORS, which has three entries, so a larger value would
    // read past its end.
    ASSERT(state <= MATRIX_CELL_REQUESTED);
    cell.state = state;
    FrInvalidate(frame);
}

void Draw(FrameId frame, const Cell & cell, const FrContentRecord & record) {
    const FrRect rect{0, 0, record.width, record.height};
    // Plain cells get no fill, so the first colour entry is not drawn. A draw may ask for some
    // layers only, hence the mask test.
    if (cell.state > MATRIX_CELL_PLAIN && (record.layers & (1u << LAYER_STATE)))
        UiCtlFillRect(frame, rect, MATRIX_CELL_COLORS[cell.state], LAYER_STATE, nullptr);
    if (s_border && (record.layers & (1u << LAYER_BORDER))) {
        const float start[2] = {0, 0}, end[2] = {1, 1};
        FrDrawQuad(frame, rect, s_border, start, end, LAYER_BORDER, nullptr);
    }
}

// Ten to a row from the top, each a tenth of the grid each way.
void Arrange(const CtlFrameListItems & items, const Vec2 * size) {
    // Positions are measured from the bottom edge, so rows are counted down from the top by
    // subtraction. In a 256 x 256 grid a cell is 25.6 each way; item 12 is in row 1, column 2, at
    // x = 51.2 and y = 256 - 25.6 - 25.6 = 204.8.
    const float width = size->x * CELL_SHARE, height = size->y * CELL_SHARE;
    for (size_t k = 0; k < items.size(); ++k) {
        const float x = float(k % MATRIX_CARD_GRID_SIDE) * width;
        const float y = size->y - height - float(k / MATRIX_CARD_GRID_SIDE) * height;
        FrSetPosition(items[k], {x, y}, {width, height});
    }
}

// The order matters: the list gets its layout function, then its hundred items, and the labels and
// marks come last because they are sent to items looked up by id.
void Create(FrameId grid, const uint32_t challenge[MATRIX_CARD_CHALLENGE]) {
    const FrameId list = FrCreate(grid, LIST_STYLE, MATRIX_CARD_GRID_LIST, CtlFrameListProc, 0, nullptr);
    FrSendMessage(list, CTL_FRAME_LIST_SET_LAYOUT, reinterpret_cast<uintptr_t>(&Arrange), 0);
    for (uint32_t row = 0; row < MATRIX_CARD_GRID_SIDE; ++row) {
        for (uint32_t column = 0; column < MATRIX_CARD_GRID_SIDE; ++column) {
            const uint32_t id = row * MATRIX_CARD_GRID_SIDE + column;
            // Items are added row by row, so an item's index in Arrange is meant to equal its id.
            const FrameId cell = CtlFrameListAddItem(list, 0, int32_t(id), MatrixCellProc, 0);
            ActLoginDevName(TRACE, (L"Cell" + std::to_wstring(id)).c_str(), cell);
        }
    }
    // Takes grid coordinates, 0 to 9 with the label row and column included, and passes the
    // character as the message's data word.
    const auto send = [list](uint32_t row, uint32_t column, uint32_t message, wchar_t c) {
        FrSendMessage(CtlFrameListGetItem(list, int32_t(row * MATRIX_CARD_GRID_SIDE + column)), message, c, 0);
    };
    for (uint32_t k = 1; k <= MATRIX_CARD_SIDE; ++k) {
        send(k, 0, MATRIX_CELL_SHOW_LABEL, wchar_t(L'0' + k));
        // '@' comes just before 'A', so k = 1 to 9 gives A to I. The corner item, id 0, gets no
        // label.
        send(0, k, MATRIX_CELL_SHOW_LABEL, wchar_t(L'@' + k));
    }
    for (uint32_t j = 0; j < MATRIX_CARD_CHALLENGE; ++j) {
        const uint32_t c = challenge[j];
        ASSERT(c < MATRIX_CARD_CELLS);
        // The + 1 steps over the label row and column. Challenge cell 25 gives row 25 / 9 + 1 = 3
        // and column 25 % 9 + 1 = 8, which is item 38 under the letter H. If a cell were named
        // twice, the later number would replace the earlier.
        send(c / MATRIX_CARD_SIDE + 1, c % MATRIX_CARD_SIDE + 1, MATRIX_CELL_SHOW_MARK, wchar_t(L'1' + j));
    }
}

} // namespace
} // namespace IMatrixCardGrid

void MatrixCardGridProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IMatrixCardGrid;
    switch (msg->message) {
    case FR_MSG_CREATE: {
        // At creation `data` is the address of the creation parameter, not the parameter itself,
        // so it takes one more dereference to reach the challenge pointer.
        const auto * challenge = *reinterpret_cast<const uint32_t * const *>(data);
        ASSERT(challenge);
        Create(msg->frame, challenge);
        break;
    }
    case FR_MSG_LAYOUT: {
        const auto & record = *reinterpret_cast<const FrLayoutRecord *>(data);
        if (const FrameId list = FrGetChild(msg->frame, MATRIX_CARD_GRID_LIST))
            FrSetPosition(list, {0, 0}, {record.clientWidth, record.clientHeight});
        break;
    }
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

void MatrixCellProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IMatrixCardGrid;
    switch (msg->message) {
    // Sent for the procedure as a whole and not for one cell, so both cases return before anything
    // touches a frame or its parameter slot.
    case FR_MSG_PROC_INIT: OpenBorder(); return;
    case FR_MSG_PROC_SHUTDOWN: CloseBorder(); return;
    case FR_MSG_CREATE:
        *msg->param = reinterpret_cast<uintptr_t>(new Cell);
        FrCreate(msg->frame, CELL_TEXT_STYLE, 0, CtlTextProc, 0, nullptr);
        break;
    case FR_MSG_DESTROY:
        // The slot is zeroed after the delete, so the tests below fail for any later message and
        // the freed state is not read.
        delete reinterpret_cast<Cell *>(*msg->param);
        *msg->param = 0;
        break;
    default: break;
    }
    // Once the cell has its state, messages in this range end here and do not reach FrDefaultProc.
    if (msg->message >= FR_MSG_USER && msg->param && *msg->param) {
        Cell & cell = *reinterpret_cast<Cell *>(*msg->param);
        switch (msg->message) {
        case MATRIX_CELL_SHOW_LABEL: Show(msg->frame, cell, MATRIX_CELL_LABEL, data); return;
        case MATRIX_CELL_SHOW_MARK: Show(msg->frame, cell, MATRIX_CELL_REQUESTED, data); return;
        case MATRIX_CELL_GET_STATE:
            ASSERT(result);
            *reinterpret_cast<uint32_t *>(result) = cell.state;
            return;
        default: return;  // the cell ignores the rest from 70 up
        }
    }
    // The cell's own layers are drawn first, and the message still goes on to the default
    // procedure.
    if (msg->message == FR_MSG_DRAW_CONTENT && msg->param && *msg->param)
        Draw(msg->frame, *reinterpret_cast<const Cell *>(*msg->param), *reinterpret_cast<const FrContentRecord *>(data));
    FrDefaultProc(msg, data, result);
}
