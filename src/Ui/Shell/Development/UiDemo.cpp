// The development demo of the frames (-devuidemo): a black full-screen background, three solid
// panels anchored lower-left, upper-right and centred, a popup over two of them and an overlay
// at half alpha over the popup; below them a panel that takes the focus when clicked, a window
// whose F4 opens a popup, and a panel taking the wheel; upper left a text panel with one line in
// the graphics core's built-in font. Each frame logs its rectangle once laid out, and the input
// messages it receives; the text panel logs its line's rectangle.
#include "Ui/Shell/Development/UiDemo.h"
#ifdef OV_DEV
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Const/ConstFont.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Gr/GrFont.h"
#include "Ui/Controls/UiCtlDev.h"

#include <iterator>
#include <set>
#include <utility>
#include <vector>

namespace IUiDemo {

struct CPanel {
    const char * name;
    uint32_t     style;
    uint32_t     argb;
    FrPlacement  placement;
};

constexpr uint32_t LOWER_LEFT = FR_PLACE_LEFT | FR_PLACE_BOTTOM;
constexpr uint32_t UPPER_RIGHT = FR_PLACE_RIGHT | FR_PLACE_TOP;
constexpr uint32_t CENTRED = 0;
constexpr uint32_t UPPER_LEFT = FR_PLACE_LEFT | FR_PLACE_TOP;

// Placement values per axis: lower-left, the edges from the lower-left corner; upper-right, the
// edges back from the upper-right corner; centred, the lower edge below and the upper edge above
// the centre.
constexpr CPanel PANELS[] = {
    {"panel-lower-left", 0, 0xFFC03030, {LOWER_LEFT, {40, 40, 280, 220}}},
    {"panel-upper-right", 0, 0xFF30A040, {UPPER_RIGHT, {280, 220, 40, 40}}},
    {"panel-centre", 0, 0xFF3050C0, {CENTRED, {120, 90, 120, 90}}},
    // Over the lower-left panel's upper right corner and the centred panel's lower left.
    {"popup", FR_STYLE_POPUP, 0xFFE0C020, {CENTRED, {300, 180, -60, -20}}},
    {"overlay", FR_STYLE_OVERLAY, 0xFFFFFFFF, {CENTRED, {260, 150, -100, -50}}},
    // Input: clicked, it takes the focus; F4 opens a popup that Escape or a click elsewhere closes;
    // the wheel.
    {"panel-focus", 0, 0xFF20A0A0, {LOWER_LEFT, {320, 40, 400, 120}}},
    {"window-f4", 0, 0xFFA02090, {LOWER_LEFT, {520, 40, 600, 120}}},
    {"panel-wheel", 0, 0xFF8080F0, {LOWER_LEFT, {420, 40, 500, 120}}},
    {"panel-text", 0, 0xFF404040, {UPPER_LEFT, {40, 120, 360, 40}}},
};
constexpr size_t   FOCUS_PANEL = 5, F4_WINDOW = 6, WHEEL_PANEL = 7, TEXT_PANEL = 8;
constexpr uint32_t F4_KEY = 35;
FrameId            g_focusPanel;
FrameId            g_textPanel;
// The built-in font as a font number past the game's size classes, and a white style of its own.
constexpr uint32_t TEXT_FONT = 8;
constexpr uint32_t TEXT_STYLE = CONST_TEXT_STYLES;
constexpr wchar_t  TEXT[] = L"Frames draw text";
constexpr uint32_t TEXT_LAYER = 1;
constexpr CPanel F4_POPUP = {"popup-f4", FR_STYLE_POPUP | FR_STYLE_DISMISSABLE, 0xFFF0F0F0,
                             {LOWER_LEFT, {530, 130, 590, 170}}};
constexpr float OVERLAY_ALPHA = 0.5f;
// Above the root frame and everything under it.
constexpr int32_t ABOVE_ROOT = 1;

FrameId CreatePanel(const CPanel & panel);

// The font entry goes into every font set and size step the game defines, so that whichever the
// display selects finds it.
void DefineTextStyle() {
    HGrFont font = GrFontCreateDefault();
    const GrFontMetrics metrics = GrFontGetMetrics(font);
    HandleClose(font);
    const uint32_t description[2] = {metrics.maxGlyphWidth, metrics.lineHeight};
    std::set<std::pair<uint32_t, uint32_t>> entered;
    for (uint32_t i = 0; i < CONST_FONTS; ++i) {
        const ConstFont * f = ConstGetFont(i);
        if (entered.insert({f->family, f->style}).second)
            FrSetFontEntry(f->family, f->style, TEXT_FONT, 0, description, 0, nullptr, nullptr);
    }
    FrDefineTextStyle(TEXT_STYLE, TEXT_FONT, 0, 0xFFFFFFFFu, nullptr);
}

// The line centred in the text panel, in the style's colour (alpha 0); its rectangle is traced
// in the same units as the frames' rectangles.
void DrawTextLine(FrameId frame, const FrContentRecord & content) {
    std::vector<FrTextLine> lines;
    FrTextResult result{FR_TEXT_WANT_LINES, nullptr, nullptr, &lines, nullptr};
    FrDrawText(frame, TEXT, uint32_t(std::size(TEXT) - 1), content.client, FR_TEXT_CENTER | FR_TEXT_MIDDLE,
               int32_t(TEXT_STYLE), 0, 0, &result, TEXT_LAYER);
    Vec2 position, size;
    FrGetRect(frame, &position, &size, nullptr, nullptr);
    for (const FrTextLine & line : lines) {
        LogPrintA(0, "UiDemo: frame %u text line %.2f %.2f %.2f %.2f", frame, double(position.x + line.rect.x0),
                  double(position.y + line.rect.y0), double(position.x + line.rect.x1),
                  double(position.y + line.rect.y1));
    }
}

// The input messages a demo frame receives, for the trace.
void TraceInput(const FrameMsg * msg, uintptr_t data) {
    const auto * mouse = reinterpret_cast<const FrMouseRecord *>(data);
    const auto * key = reinterpret_cast<const FrKeyRecord *>(data);
    switch (msg->message) {
    case FR_MSG_MOUSE_DOWN:
    case FR_MSG_MOUSE_UP:
    case FR_MSG_MOUSE_WHEEL:
        LogPrintA(0, "UiDemo: frame %u %s %d %.3f %.3f", msg->frame,
                  msg->message == FR_MSG_MOUSE_DOWN ? "FR_MSG_MOUSE_DOWN"
                  : msg->message == FR_MSG_MOUSE_UP ? "FR_MSG_MOUSE_UP"
                                                    : "FR_MSG_MOUSE_WHEEL",
                  mouse->button, double(mouse->x), double(mouse->y));
        break;
    case FR_MSG_KEY_ACTION:
    case FR_MSG_KEY_ACTION_END:
        LogPrintA(0, "UiDemo: frame %u %s %u %x %u", msg->frame,
                  msg->message == FR_MSG_KEY_ACTION ? "FR_MSG_KEY_ACTION" : "FR_MSG_KEY_ACTION_END", key->action,
                  key->flags, key->modifiers);
        break;
    case FR_MSG_CHAR: LogPrintA(0, "UiDemo: frame %u FR_MSG_CHAR %u", msg->frame, key->action & 0xFFFF); break;
    case FR_MSG_FOCUS: LogPrintA(0, "UiDemo: frame %u FR_MSG_FOCUS %u", msg->frame, unsigned(data)); break;
    case FR_MSG_DESTROY: LogPrintA(0, "UiDemo: frame %u FR_MSG_DESTROY", msg->frame); break;
    default: break;
    }
}

void PanelProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    TraceInput(msg, data);
    if (msg->message == FR_MSG_MOUSE_DOWN && msg->frame == g_focusPanel)
        FrSetFocus(msg->frame);
    if (msg->message == FR_MSG_KEY_ACTION && reinterpret_cast<const FrKeyRecord *>(data)->action == F4_KEY)
        CreatePanel(F4_POPUP);
    if (msg->message == FR_MSG_DRAW_BACKGROUND) {
        UiDevDrawSolid(msg->frame, *reinterpret_cast<const FrBackgroundRecord *>(data),
                       uint32_t(FrGetUserData(msg->frame)));
        return;
    }
    if (msg->message == FR_MSG_DRAW_CONTENT && msg->frame == g_textPanel) {
        const auto * content = reinterpret_cast<const FrContentRecord *>(data);
        if (content->layers & (1u << TEXT_LAYER))
            DrawTextLine(msg->frame, *content);
    }
    if (msg->message == FR_MSG_RECT_CHANGED)
        UiDevTracePlacement("UiDemo", msg->frame);
    FrDefaultProc(msg, data, result);
}

FrameId CreateAboveRoot(uint32_t style, FrameProc proc) {
    const FrameId frame = FrCreate(0, style, 0, proc, 0, nullptr);
    FrSetOrderKey(frame, ABOVE_ROOT);
    return frame;
}

FrameId CreatePanel(const CPanel & panel) {
    const FrameId frame = CreateAboveRoot(panel.style, PanelProc);
    FrSetUserData(frame, panel.argb);
    FrSetPlacementRecord(frame, panel.placement);
    LogPrintA(0, "UiDemo: %s is frame %u, colour %08X", panel.name, frame, panel.argb);
    if (panel.style & FR_STYLE_OVERLAY)
        FrSetAlpha(frame, OVERLAY_ALPHA);
    return frame;
}

} // namespace IUiDemo

void UiDemoCreate() {
    using namespace IUiDemo;
    DefineTextStyle();
    CreateAboveRoot(FR_STYLE_FILL, FrLayerColorProc);
    FrameId ids[std::size(PANELS)];
    for (size_t i = 0; i < std::size(PANELS); ++i)
        ids[i] = CreatePanel(PANELS[i]);
    g_focusPanel = ids[FOCUS_PANEL];
    g_textPanel = ids[TEXT_PANEL];
    FrRegisterKeyAction(ids[F4_WINDOW], F4_KEY, 0);
    FrSetMouseFlags(ids[WHEEL_PANEL], FR_MOUSE_WHEEL, 0);
}
#endif
