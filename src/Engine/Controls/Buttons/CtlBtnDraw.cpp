// The button's looks: the image or check-box square, the caption through command 79, the
// framework's background and the measured size.
#include "Engine/Controls/Buttons/CtlBtnInt.h"
#include "Engine/Controls/Ctl.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrBuild.h"

#include <algorithm>

namespace ICtlBtn {
namespace {

// Draws and measures a button from its state record and style. DrawContent and Measure both ask
// for the box metrics first, and both treat a negative labelStart as no caption yet. DrawContent
// places the image or square, then sends the caption back to the button as command 79, which
// CtlBtn.cpp answers with DrawCaption. DrawBackground fills the frame by state.
constexpr int32_t STYLE_PUSH = 5, STYLE_BOX = 4;
constexpr uint32_t CAPTION_FLAGS = 2;      // the hot-key letter is marked
constexpr uint32_t MEASURE_FLAGS_PUSH = 16;
constexpr uint32_t SOLID_MATERIAL_FLAGS = 0x3E0;
// Indexed by the two minimum-width style bits, 0 to 3. Entry 0 keeps a button at least as wide as
// its text is high.
constexpr float    MIN_WIDTH_HEIGHTS[] = {1, 3, 4.5f, 6};

constexpr uint32_t COLOR_DISABLED = 0xff808080, COLOR_HOVER = 0xffffffff, COLOR_NORMAL = 0xffdcdcdc;
constexpr uint32_t FILL_ACTIVE = 0xff8080ff, FILL_HOVER = 0xff808080, FILL_NORMAL = 0xff404040;

uint32_t LayoutFlags(uint32_t style) {
    return IsBox(style) ? FR_TEXT_MIDDLE : FR_TEXT_CENTER | FR_TEXT_MIDDLE;
}

int32_t TextStyle(uint32_t style) {
    return IsBox(style) ? STYLE_BOX : STYLE_PUSH;
}

// The image or square at the left edge, centred vertically; empty when there is none.
FrRect ImageRect(const CState & state, uint32_t style, const CtlBtnBoxMetrics & box, float height) {
    if (state.imageList) {
        const Vec2 cell = FrImageListGetSize(state.imageList);
        return {0, (height - cell.y) / 2, cell.x, (height + cell.y) / 2};
    }
    if (IsBox(style))
        return {0, (height - box.boxHeight) / 2, box.boxWidth, (height + box.boxHeight) / 2};
    return {0, 0, 0, 0};
}

} // namespace

CtlBtnBoxMetrics BoxMetrics(FrameId frame) {
    // Must start as zeros: CtlBtnProc answers the command without writing to the record.
    CtlBtnBoxMetrics box{};
    FrSendMessage(frame, CTL_BTN_BOX_METRICS, 0, reinterpret_cast<uintptr_t>(&box));
    return box;
}

void DrawContent(const FrameMsg * msg, const FrContentRecord & record) {
    const FrameId frame = msg->frame;
    const CtlBtnBoxMetrics box = BoxMetrics(frame);
    const CState & state = StateOf(msg);
    const FrRect image = ImageRect(state, msg->style, box, record.height);
    if (record.layers & (1u << LAYER_IMAGE)) {
        if (state.imageList)
            FrDrawImageListEntry(frame, image, state.imageList, state.imageEntry, LAYER_IMAGE, nullptr);
        else if (IsBox(msg->style))
            FrDrawBackground(frame, 1, 0, image, LAYER_IMAGE, nullptr);
    }
    if (!(record.layers & (1u << LAYER_CAPTION)) || state.labelStart < 0)
        return;
    // With a square 12 wide and a gap of 4 the caption starts at 16; a push button adds no gap
    // after its image.
    const float x0 = image.x1 + (IsBox(msg->style) ? box.gap : 0);
    // The record points into state.text, so it is good only for this call, while the caption stays
    // unchanged.
    const CtlBtnCaption caption{{state.text.c_str() + state.labelStart, uint32_t(-1), {x0, 0, record.width, record.height},
                                 LayoutFlags(msg->style), TextStyle(msg->style), CAPTION_FLAGS, 0, nullptr},
                                state.state & STATE_FLASH ? 1u : 0u};
    CtlSendMsg79(frame, &caption);
}

void DrawCaption(FrameId frame, const CtlBtnCaption & caption) {
    // The caption blinks.
    if (caption.flashPhase)
        return;
    // Disabled wins over hovered.
    const uint32_t color = !FrIsEnabled(frame) ? COLOR_DISABLED : FrIsHovered(frame) ? COLOR_HOVER : COLOR_NORMAL;
    FrTextDraw text = caption.text;
    text.color = color;
    FrDrawTextRecord(frame, text, LAYER_CAPTION);
}

bool DrawBackground(const FrameMsg * msg, const FrBackgroundRecord & record) {
    if (record.kind != 0)
        return false;
    const uint32_t state = StateOf(msg).state;
    // Checked and pressed share one fill and win over hover.
    const uint32_t argb = (state & (STATE_CHECKED | STATE_PRESSED)) ? FILL_ACTIVE
                          : FrIsHovered(msg->frame)                 ? FILL_HOVER
                                                                    : FILL_NORMAL;
    // The material is made for this one quad, and its handle is closed after the draw call.
    HGrMaterial material = GrBuildSolidMaterialEx(argb, SOLID_MATERIAL_FLAGS, 0);
    const FrRect inset{record.rect.x0 + 1, record.rect.y0 + 1, record.rect.x1 - 1, record.rect.y1 - 1};
    const float start[2] = {0, 0}, end[2] = {1, 1};
    FrDrawQuad(msg->frame, inset, material, start, end, record.layer, record.model);
    HandleClose(material);
    return true;
}

void Measure(const FrameMsg * msg, const FrMeasureRecord & record) {
    const FrameId frame = msg->frame;
    const CtlBtnBoxMetrics box = BoxMetrics(frame);
    const CState & state = StateOf(msg);
    Vec2 size;
    // Until a caption is there, the size is that of an image cell, or else a square of the text
    // height.
    if (state.labelStart < 0) {
        const float height = FrGetTextHeight(frame);
        size = state.imageList ? FrImageListGetSize(state.imageList) : Vec2{height, height};
    } else {
        const FrRect bounds =
            FrMeasureText(frame, state.text.c_str() + state.labelStart, uint32_t(-1), {0, 0, record.width, record.height},
                          LayoutFlags(msg->style), TextStyle(msg->style), IsBox(msg->style) ? 0 : MEASURE_FLAGS_PUSH);
        // Bounds that come back reversed count as empty rather than as a negative size.
        size = {std::max(0.0f, bounds.x1 - bounds.x0), std::max(0.0f, bounds.y1 - bounds.y0)};
    }
    // Comes before the square is added, so the minimum applies to the caption alone and uses the
    // text height. Text of 30 by 20 with factor 4.5 becomes 90 wide; a square of 12 and a gap of 4
    // then make it 106.
    size.x = std::max(size.x, size.y * MIN_WIDTH_HEIGHTS[(msg->style & CTL_BTN_MIN_WIDTH_MASK) >> 20]);
    if (IsBox(msg->style)) {
        size.x += box.gap + box.boxWidth;
        size.y = std::max(size.y, box.boxHeight);
    }
    *record.result = size;
}

} // namespace ICtlBtn
