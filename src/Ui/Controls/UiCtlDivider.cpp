// The divider: a line between groups of a window, plain or bordered, lying or upright.
#include "Ui/Controls/UiArt.h"
#include "Ui/Controls/UiCtlSmall.h"
#include "Engine/Gr/GrMatrix.h"
#include "Engine/Gr/GrModel.h"

namespace IUiCtlDivider {
namespace {

constexpr float    PLAIN_TEXTURE[2] = {32, 4};
constexpr float    PLAIN_ORIGIN[2] = {0, 0};
constexpr float    PLAIN_EXTENT[2] = {32, 1};
constexpr float    BORDERED_TEXTURE[2] = {32, 16};
constexpr float    BORDERED_INSETS[4] = {5, 0, 5, 0};
constexpr float    BORDERED_LEFT = 7, BORDERED_RIGHT = 8;
constexpr uint32_t BLEND = 7, FLAGS = 0, LAYER = 0;
// The rows swap x and y and add 0.5 to each, so the point (10, 2) goes to (2.5, 10.5).
constexpr GrMatrixRow TURN_ROWS[3] = {{0, 1, 0, 0.5f}, {1, 0, 0, 0.5f}, {0, 0, 1, 0}};

// Margins grow with the interface scale: at scale 2 an upright plain line gets {6, 0, 6, 0} and a
// lying one {0, 6, 0, 8}. The bordered divider has none, whichever way it runs.
FrMargins Margins(uint32_t style) {
    const float s = FrGetUiScale();
    if (style & UI_DIVIDER_BORDERED)
        return {0, 0, 0, 0};
    if (style & UI_DIVIDER_VERTICAL)
        return {3 * s, 0, 3 * s, 0};
    return {0, 3 * s, 0, 4 * s};
}

// Only the thickness is written, x for an upright line and y for a lying one. The length keeps the
// value that FrDefaultProc left in the record. At scale 1.5 a bordered divider is 18 thick and a
// plain one 1.5.
void Measure(uint32_t style, const FrMeasureRecord & record) {
    const float s = FrGetUiScale();
    const float thickness = (style & UI_DIVIDER_BORDERED) ? 12 * s : s;
    if (style & UI_DIVIDER_VERTICAL)
        record.result->x = thickness;
    else
        record.result->y = thickness;
}

void Draw(FrameId frame, uint32_t style, const FrContentRecord & record) {
    if (!(record.layers & (1u << LAYER)))
        return;
    const FrRect & client = record.client;
    FrRect rect = client;
    // Upright: the line's length runs along the client's height.
    if (style & UI_DIVIDER_VERTICAL)
        rect = {client.x0, client.y0, client.x0 + (client.y1 - client.y0), client.y0 + (client.x1 - client.x0)};
    // The layer holds the model; the handle is only borrowed.
    HandleRec * model = nullptr;
    if (style & UI_DIVIDER_BORDERED) {
        // The bordered art reaches past the client at both ends: a line from x 10 to 110 is drawn
        // from 3 to 118. For an upright divider this happens before the turn, so the overhang
        // follows the line's length.
        const FrRect wide{rect.x0 - BORDERED_LEFT, rect.y0, rect.x1 + BORDERED_RIGHT, rect.y1};
        UiArtDrawNineGrid(frame, wide, UI_ART_DIVIDER_BORDERED, BORDERED_INSETS, BORDERED_TEXTURE, BLEND, FLAGS,
                          LAYER, &model);
    } else {
        const uint32_t file = (style & UI_DIVIDER_PLAIN_B) ? UI_ART_DIVIDER_PLAIN_B : UI_ART_DIVIDER_PLAIN;
        UiArtDrawTexturePart(frame, rect, file, PLAIN_TEXTURE, PLAIN_ORIGIN, PLAIN_EXTENT, BLEND, FLAGS, LAYER,
                             &model);
    }
    // The handle starts as null, so the turn is skipped when the drawing call gave no model back.
    if (model && (style & UI_DIVIDER_VERTICAL)) {
        // Mirrored across the diagonal: the lying line drawn above stands upright.
        GrMatrix4x3 turn{};
        GrMatrixFromRows(&turn, TURN_ROWS[0], TURN_ROWS[1], TURN_ROWS[2]);
        GrModelSetTransforms(model, 0, 1, &turn);
    }
}

} // namespace
} // namespace IUiCtlDivider

void UiCtlDividerProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiCtlDivider;
    switch (msg->message) {
    case FR_MSG_CREATE: FrSetMouseFlags(msg->frame, 0, ~0u); break;
    case FR_MSG_GET_MARGINS: *reinterpret_cast<FrMargins *>(result) = Margins(msg->style); return;
    case FR_MSG_MEASURE:
        // The default has to run first, because Measure overwrites one axis of its result; in the
        // other order the default could undo the thickness.
        FrDefaultProc(msg, data, result);
        Measure(msg->style, *reinterpret_cast<const FrMeasureRecord *>(data));
        return;
    case FR_MSG_DRAW_CONTENT: Draw(msg->frame, msg->style, *reinterpret_cast<const FrContentRecord *>(data)); break;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
