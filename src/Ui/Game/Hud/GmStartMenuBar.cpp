// The start menu's bar: a check button that opens and closes the list, lets the player choose by
// dragging over it, and passes the list's choices and drops on to the in-game view.
#include "Ui/Game/Hud/GmStartMenu.h"
#include "Base/rtl/EdError.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/CtlInstance.h"
#include "Text/Text.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Pregame/Login/ActLoginDev.h"

#include <algorithm>
#include <cmath>

namespace IGmStartMenuBar {
namespace {

// Runs a check button whose checked state follows its list: GmStartMenuToggle creates the list as
// child 0 and sets the check, and the list's destroyed notification clears it. A press toggles the
// list, moves with the button held send it hover points, and the release sends it a choice, so one
// press, drag and release can pick an entry. The list reports choices and drops by notification,
// and the bar passes them to its parent and closes the list. The half of the parent the bar lies
// in decides the side for its art and label.
constexpr uint32_t STYLE_EXTRA = CTL_BTN_CHECK_BOX | CTL_BTN_CLICK_ON_PRESS | CTL_BTN_SKINNED;
constexpr uint32_t LIST_STYLE = 0x300, LIST_CHILD = 0;
constexpr uint32_t BUTTON_TEXT = 842;
constexpr float    CHOOSE_DISTANCE = 4, OVERLAP = 15, BAR_WIDTH = 84, BAR_HEIGHT = 21;
constexpr float    ART_UNIT_HEIGHT = 21, ART_WIDTH = 128, ART_SPILL = 3;
constexpr float    LABEL_EDGE = 9, LABEL_INSET = 22;
constexpr uint32_t LABEL_LAYER = 6, LABEL_COLOUR = 0xFFF0F0F0, LABEL_LAYOUT = 7, LABEL_DRAW = 64;
constexpr uint32_t LIST_CHOOSE = 70, LIST_HOVER = 71, BAR_TOGGLE = 81;
constexpr uint32_t LIST_DROPPED = 6, LIST_CHOSEN = 7, LIST_CLOSE = 8;
constexpr UiArtList BAR_ART{IMG_ARGB_8888, 7, 0, {128, 27}, {128, 128}, GM_ART_START_MENU_BAR, 4};

HFrameImageList s_bar;

class CBar : public CCtl {
public:
    // Runs before the frame exists: it adds to the creator's style bits, and makes the standard
    // button the base procedure with the encoded caption as its parameter.
    static void OnPreCreate(uintptr_t data) {
        auto * precreate = reinterpret_cast<FrPrecreate *>(data);
        *precreate->style |= STYLE_EXTRA;
        precreate->baseProc = UiCtlBtnProc;
        precreate->baseParam = reinterpret_cast<uintptr_t>(TextEncodeId(BUTTON_TEXT));
    }

    // Shortcut icons are dropped on the bar to remove them.
    void OnCreate(uintptr_t) { FrSetMouseFlags(m_frame, FR_MOUSE_DROP, 0); }

    void OnDrawBackground(uintptr_t data) {
        const auto & record = *reinterpret_cast<const FrBackgroundRecord *>(data);
        uint32_t checked = 0, pressed = 0;
        FrSendMessage(m_frame, CTL_BTN_GET_CHECK, 0, reinterpret_cast<uintptr_t>(&checked));
        FrSendMessage(m_frame, CTL_BTN_GET_PRESSED, 0, reinterpret_cast<uintptr_t>(&pressed));
        // Bit 0 stands for hovered or focused, bit 1 for checked or pressed, which gives the four
        // images of BAR_ART: hovered with the list open is 3.
        const uint32_t image = (FrIsHovered(m_frame) || FrHasFocus(m_frame) ? 1 : 0) + (checked || pressed ? 2 : 0);
        // The art scales with the bar's height. At 21 the scale is 1, and the 128 by 27 image
        // reaches 3 above and below the bar. On a bar 84 wide it also runs 44 past one end: the
        // right end on the left side, else the left.
        const float u = (record.rect.y1 - record.rect.y0) / ART_UNIT_HEIGHT;
        const float x0 = m_leftSide ? record.rect.x0 : record.rect.x1 - ART_WIDTH * u;
        const FrRect rect{x0, record.rect.y0 - ART_SPILL * u, x0 + ART_WIDTH * u, record.rect.y1 + ART_SPILL * u};
        FrDrawImageListEntry(m_frame, rect, s_bar, image, record.layer, record.model);
    }

    void OnMouseDown(uintptr_t data) {
        const auto & mouse = *reinterpret_cast<const FrMouseRecord *>(data);
        if (mouse.button != 0)
            return;
        GmStartMenuToggle(m_frame);
        m_press = {mouse.x, mouse.y};
        // Until the pointer moves far enough the release chooses nothing, so a plain click leaves
        // the list open.
        m_moved = false;
    }

    void OnMouseMove(uintptr_t data) {
        const auto & mouse = *reinterpret_cast<const FrMouseRecord *>(data);
        const FrameId list = FrGetChild(m_frame, LIST_CHILD);
        // The press may just have closed the list; then there is nothing to hover over.
        if (!(mouse.pressed & 1) || !list)
            return;
        // Once set, this stays set until the next press, even if the pointer comes back to where
        // it started.
        if (std::hypot(mouse.x - m_press.x, mouse.y - m_press.y) >= CHOOSE_DISTANCE)
            m_moved = true;
        if (m_moved) {
            // The list works in its own coordinates, so the bar's point is mapped before it is
            // sent.
            const Vec2 point = FrMapPoint(m_frame, {mouse.x, mouse.y}, list);
            FrSendMessage(list, LIST_HOVER, reinterpret_cast<uintptr_t>(&point), 0);
        }
    }

    void OnMouseUp(uintptr_t data) {
        const auto & mouse = *reinterpret_cast<const FrMouseRecord *>(data);
        const FrameId list = FrGetChild(m_frame, LIST_CHILD);
        if (mouse.button != 0 || !m_moved || !list)
            return;
        const Vec2 point = FrMapPoint(m_frame, {mouse.x, mouse.y}, list);
        FrSendMessage(list, LIST_CHOOSE, reinterpret_cast<uintptr_t>(&point), 0);
    }

    void OnDragOver(uintptr_t data) {
        const auto & target = *reinterpret_cast<const FrDragTargetRecord *>(data);
        // For other kinds the answer is not touched. GM_DRAG_ENTRY is one of the two answers
        // GmStartMenuArtDragCursor shows as accepted.
        if (target.value == GM_DRAG_ICON)
            *target.accept = GM_DRAG_ENTRY;
    }

    void OnRectChanged(uintptr_t data) {
        const auto & rect = *reinterpret_cast<const FrRectRecord *>(data);
        // Decided by the bar's left edge: in a parent 800 wide, 399 is left and 400 is right. The
        // bar is redrawn only when the side changes.
        const bool left = rect.x < rect.parentWidth / 2;
        if (left != m_leftSide) {
            m_leftSide = left;
            FrInvalidate(m_frame);
        }
    }

    void OnChildNotify(uintptr_t data) {
        const auto & note = *reinterpret_cast<const FrNotify *>(data);
        if (note.childId != LIST_CHILD)
            return;
        switch (note.code) {
        // The check is cleared here and not in Close, so it also follows when the list is
        // destroyed through GmStartMenuToggle.
        case FR_NOTIFY_DESTROYED: CtlBtnSetCheck(m_frame, 0); break;
        case LIST_DROPPED: {
            // Already in the bar's parent's coordinates: the in-game view's.
            const Vec2 point = *reinterpret_cast<const Vec2 *>(note.data);
            // The point is copied and passed on before Close destroys the list that sent it.
            FrNotifyParent(m_frame, GM_MENU_DROPPED, note.value, reinterpret_cast<uintptr_t>(&point));
            Close();
            break;
        }
        case LIST_CHOSEN:
            // A choice that is not enabled is ignored and the list stays open.
            if (GmStartMenuEntryEnabled(note.value)) {
                FrNotifyParent(m_frame, GM_MENU_CHOSEN, note.value, 0);
                Close();
            }
            break;
        case LIST_CLOSE: Close(); break;
        default: break;
        }
    }

    // The label inset from the art's rounded end.
    void DrawLabel(const CtlBtnCaption & caption) {
        FrTextDraw text = caption.text;
        const FrRect bounds = FrMeasureText(m_frame, text.text, text.length, text.rect, LABEL_LAYOUT, text.style,
                                            LABEL_DRAW);
        const float width = text.rect.x1 - text.rect.x0;
        // On a bar 84 wide, a text of 40 would allow 35 and gets the full 22. A text of 60 gets
        // 15, which leaves exactly 60 between the inset and the edge of 9.
        const float inset = std::min(width - LABEL_EDGE - (bounds.x1 - bounds.x0), LABEL_INSET);
        text.rect.x0 += m_leftSide ? inset : LABEL_EDGE;
        text.rect.x1 -= m_leftSide ? LABEL_EDGE : inset;
        UiArtDrawText(m_frame, text, LABEL_LAYOUT, LABEL_DRAW, LABEL_COLOUR, LABEL_LAYER);
    }

    void Close() {
        if (const FrameId list = FrGetChild(m_frame, LIST_CHILD))
            FrDestroy(list);
    }

    Vec2 m_press{};
    bool m_moved = false, m_leftSide = false;
};

} // namespace
} // namespace IGmStartMenuBar

void GmStartMenuProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IGmStartMenuBar;
    switch (msg->message) {
    // The bar art belongs to the procedure, not to a bar: it is made at procedure start and closed
    // at shutdown, and every CBar draws from it.
    case FR_MSG_PROC_INIT: UiArtCreateList(&s_bar, BAR_ART); break;
    case FR_MSG_PROC_SHUTDOWN: UiArtCloseList(&s_bar); break;
    case FR_MSG_GET_MARGINS: *reinterpret_cast<FrMargins *>(result) = {0, 0, 0, 0}; return;
    case FR_MSG_MEASURE: *reinterpret_cast<const FrMeasureRecord *>(data)->result = {BAR_WIDTH, BAR_HEIGHT}; return;
    case FR_MSG_DRAW_BACKGROUND:
        // Handled on the object directly, so the base button does not paint its own background
        // over or under the art.
        static_cast<CBar *>(CtlInstanceGetObject(msg))->OnDrawBackground(data);
        return;
    // The bar toggles its list itself, so the button never sees the press.
    case FR_MSG_MOUSE_DOWN:
    case FR_MSG_MOUSE_UP:
        CtlInstance<CBar>(msg, data, result);
        return;
    case CTL_BTN_DRAW_CAPTION:
        static_cast<CBar *>(CtlInstanceGetObject(msg))->DrawLabel(*reinterpret_cast<const CtlBtnCaption *>(data));
        return;
    case BAR_TOGGLE: GmStartMenuToggle(msg->frame); return;
    default: break;
    }
    CtlInstance<CBar>(msg, data, result);
}

// The list is created first because its size is known only by measuring it. With a bar 21 high and
// a list 200 high, y is 6 in the upper half of the screen and -185 in the lower, so 15 units
// overlap either way.
void GmStartMenuToggle(FrameId bar) {
    using namespace IGmStartMenuBar;
    if (const FrameId list = FrGetChild(bar, LIST_CHILD)) {
        FrDestroy(list);
        return;
    }
    const FrameId list = ActLoginDevCreate("GmView", bar, LIST_STYLE, LIST_CHILD, GmStartMenuListProc, 0,
                                           L"StartMenuList");
    ASSERT(list);
    const Vec2 size = FrMeasure(list, {0, 0});
    Vec2 position{}, barSize{};
    FrGetRect(bar, nullptr, &barSize, nullptr, nullptr);
    // The bar's centre is mapped to frame 0, the root, to compare it with the root's client size.
    position = FrMapPoint(bar, {barSize.x / 2, barSize.y / 2}, 0);
    const Vec2 screen = FrGetRootClientSize();
    // Below the bar in the upper half of the screen, else above it, overlapping by 15; from the
    // bar's side of the screen.
    const float y = position.y > screen.y / 2 ? OVERLAP - size.y : barSize.y - OVERLAP;
    // On the right half the right edges line up: a list 160 wide on a bar 84 wide starts at -76.
    const float x = position.x < screen.x / 2 ? 0 : barSize.x - size.x;
    FrSetPosition(list, {x, y}, size);
    CtlBtnSetCheck(bar, 1);
}
