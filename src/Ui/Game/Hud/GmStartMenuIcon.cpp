// The start menu's icon: in the list items and as a shortcut icon on the in-game view, which
// can be dragged anew, dropped on the bar to remove it, and clicked to run its entry.
#include "Ui/Game/Hud/GmStartMenu.h"
#include "Ui/Game/Hud/GmStartMenuArt.h"
#include "Ui/Game/View/GmWindow.h"
#include "App/PrApi.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Str.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/Views/CtlDragModel.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Ui/Shell/Services/UiTip.h"

#include <cmath>

namespace IGmStartMenuIcon {
namespace {

// The list creates its icons with style 0x1800300, which contains both bits.
constexpr uint32_t STYLE_LIST_ICON = 0x800000, STYLE_HOVER_CURSOR = 0x1000000;
constexpr uint32_t LAYER = 5;
constexpr float    SIDE = 24, DRAG_DISTANCE = 8;
// The list code has its own constants with these numbers, so a change here must be made there too.
constexpr uint32_t ICON_MAKE_MODEL = 81, ICON_HIGHLIGHT = 82, ICON_HOVERED = 10;
constexpr int32_t  HOVER_HOT_X = 7, HOVER_HOT_Y = 14;
constexpr uint32_t TIP_LEFT = 2, TIP_RIGHT = 4, TIP_LOWER = 1, TIP_UPPER = 8;

// The icon is a skinned button whose creation parameter is the entry. In a list item it leaves
// dragging to the item and only reports hovering; without STYLE_LIST_ICON it has a tip and starts
// its own drag, whose outcome OnDragEnd passes to the parent. The parent does the actual moving or
// removing.
class CIcon : public CCtl {
public:
    static void OnPreCreate(uintptr_t data) {
        auto * precreate = reinterpret_cast<FrPrecreate *>(data);
        *precreate->style |= CTL_BTN_SKINNED;
        precreate->baseProc = UiCtlBtnProc;
        // The parameter is the entry; the button has no text.
        precreate->baseParam = 0;
    }

    void OnCreate(uintptr_t param) {
        // The entry later indexes the table and selects the images, so it must be in range from
        // the start.
        ASSERT(param < GM_START_MENU_ENTRIES);
        m_entry = uint32_t(param);
        // Each group has four consecutive images. Entry 6 has group 17, so its images are 68 to
        // 71.
        m_imageBase = GmStartMenuIconGroup(m_entry) * 4;
        // Paired with the release in OnDestroy; each icon holds its own claim on the images.
        GmStartMenuArtAcquireIcons();
        FrSetMouseFlags(m_frame, 0, FR_MOUSE_DROP);
        // A list icon needs no tip because its item already shows the label.
        if (!FrTestStyle(m_frame, STYLE_LIST_ICON)) {
            const uint16_t * label = GmStartMenuEntryText(m_entry);
            FrSetTip(m_frame, 0, UiTipProc, label, uint32_t(StrSizeW(reinterpret_cast<const wchar_t *>(label))));
        }
    }

    void OnDestroy() {
        // The cursor is cleared only while the pointer is on this icon; otherwise it may belong to
        // another frame.
        if (FrGetHoverFrame() == m_frame)
            FrClearCursor(m_frame);
        GmStartMenuArtReleaseIcons();
    }

    void OnDrawContent(uintptr_t data) {
        const auto & record = *reinterpret_cast<const FrContentRecord *>(data);
        if (!(record.layers & (1u << LAYER)))
            return;
        uint32_t pressed = 0;
        // The button base keeps the pressed state, so it is asked for at each drawing.
        FrSendMessage(m_frame, CTL_BTN_GET_PRESSED, 0, reinterpret_cast<uintptr_t>(&pressed));
        const bool lit = FrIsHovered(m_frame) || FrHasFocus(m_frame) || m_highlight;
        // Adds 0 for plain, 1 for lit, 2 for pressed and 3 for both. With a base of 68, a pressed
        // and lit icon draws image 71.
        const uint32_t image = m_imageBase + (pressed ? 2 : 0) + (lit ? 1 : 0);
        // The picture is drawn wider than the frame: 21 units become 24, and 24 become about 27.4.
        const FrRect rect{0, -3, record.width * 8 / 7, record.height};
        FrDrawImageListEntry(m_frame, rect, GmStartMenuArtIcons(), image, LAYER, nullptr);
    }

    void OnHover(uintptr_t entered) {
        if (FrTestStyle(m_frame, STYLE_HOVER_CURSOR))
            GmStartMenuArtSetCursor(m_frame, entered ? GM_CURSOR_ICON_HOVER : GM_CURSOR_DROP_REFUSED,
                                    entered ? HOVER_HOT_X : 0, entered ? HOVER_HOT_Y : 0);
        // The parent is told whatever the style. A list item answers by lighting itself and
        // sending ICON_HIGHLIGHT back, so item and icon light up together.
        FrNotifyParent(m_frame, ICON_HOVERED, uint32_t(entered != 0), 0);
    }

    void OnMouseDown(uintptr_t data) { m_press.Down(*reinterpret_cast<const FrMouseRecord *>(data)); }

    void OnMouseMove(uintptr_t data) {
        if (!FrTestStyle(m_frame, STYLE_LIST_ICON) &&
            m_press.Starts(*reinterpret_cast<const FrMouseRecord *>(data), DRAG_DISTANCE))
            GmStartMenuArtBeginDrag(m_frame, m_entry, GM_DRAG_ICON);
    }

    // Only a dragged shortcut icon is accepted here; an entry dragged from the list is not. The
    // accepted value is what the source finds in its own record when the drag ends.
    void OnDragOver(uintptr_t data) {
        const auto & target = *reinterpret_cast<const FrDragTargetRecord *>(data);
        if (target.value == GM_DRAG_ICON)
            *target.accept = GM_DRAG_ICON;
    }

    void OnDragMove(uintptr_t data) {
        GmStartMenuArtDragCursor(m_frame, reinterpret_cast<const FrDragSourceRecord *>(data)->accept);
    }

    void OnDragEnd(uintptr_t data) {
        const auto & source = *reinterpret_cast<const FrDragSourceRecord *>(data);
        const Vec2 point = m_press.End(m_frame, source);
        // The target's answer decides the outcome: GM_DRAG_ICON means a new position,
        // GM_DRAG_ENTRY means the bar took it, and any other value leaves the icon where it was.
        // The point is a local, so the parent must use it during the notification.
        if (source.accept == GM_DRAG_ICON) {
            FrNotifyParent(m_frame, GM_ICON_MOVED, m_entry, reinterpret_cast<uintptr_t>(&point));
        } else if (source.accept == GM_DRAG_ENTRY)
            FrNotifyParent(m_frame, GM_ICON_ON_BAR, m_entry, 0);
    }

    // Chooses the tip's sides from the half of the parent the icon's position lies in, the exact
    // middle counting as left and lower. At the lower left the two styles are 2|8 = 10 and 2|1 =
    // 3; at the upper left the same two change places.
    void OnRectChanged(uintptr_t data) {
        const auto & rect = *reinterpret_cast<const FrRectRecord *>(data);
        const uint32_t h = rect.x <= rect.parentWidth / 2 ? TIP_LEFT : TIP_RIGHT;
        const bool lower = rect.y <= rect.parentHeight / 2;
        FrSetTipStyle(m_frame, lower ? (h | TIP_UPPER) : (h | TIP_LOWER), lower ? (h | TIP_LOWER) : (h | TIP_UPPER),
                      {0, 0});
    }

    void OnMessage(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
        if (msg->message == ICON_MAKE_MODEL && result)
            *reinterpret_cast<HandleRec **>(result) = GmStartMenuIconModel(m_entry);
        else if (msg->message == ICON_HIGHLIGHT) {
            // The flag is part of the image choice in OnDrawContent, so the icon must be redrawn.
            m_highlight = data != 0;
            FrInvalidate(m_frame);
        }
    }

    uint32_t m_entry = 0, m_imageBase = 0;
    GmStartMenuPress m_press;
    bool             m_highlight = false;
};

} // namespace
} // namespace IGmStartMenuIcon

void GmStartMenuIconProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IGmStartMenuIcon;
    switch (msg->message) {
    // Background and margin messages stop here and never reach the button base.
    case FR_MSG_DRAW_BACKGROUND:
    case FR_MSG_GET_MARGINS: return;
    // The size is fixed, independent of the button base; GmStartMenuIconPlace measures the icon to
    // work out its anchors.
    case FR_MSG_MEASURE: *reinterpret_cast<const FrMeasureRecord *>(data)->result = {SIDE, SIDE}; return;
    default: CtlInstance<CIcon>(msg, data, result); break;
    }
}

bool GmStartMenuHasIcon(uint32_t entry) {
    PrefWindowPlacement record{};
    PrefGetWindow(GmStartMenuPlacementSlot(entry), &record);
    // Absence is what gets recorded, so a record without flags counts as having an icon.
    return !(record.flags & GM_ICON_NONE);
}

// Rebuilds a shortcut icon from the preferences; without a usable placement no frame is created.
void GmStartMenuIconRestore(uint32_t entry, FrameId parent, uint32_t childId) {
    if (!GmWindowPlacementUsable(GmStartMenuPlacementSlot(entry)))
        return;
    const FrameId icon = GmStartMenuArtCreateIcon(entry, parent, childId);
    PrefWindowPlacement stored{};
    PrefGetWindow(GmStartMenuPlacementSlot(entry), &stored);
    // The window preferences keep the vertical values the other way round (PrefWindowToPlacement).
    FrPlacement record{0, {stored.h1, stored.v2, stored.h2, stored.v1}};
    // Stored bits and frame placement bits are separate sets, so each is translated by itself;
    // several may apply at once.
    static constexpr struct {
        uint32_t stored, placed;
    } MAP[] = {{GM_ICON_NONE, FR_PLACE_FORM}, {GM_ICON_LEFT, FR_PLACE_LEFT}, {GM_ICON_UPPER, FR_PLACE_TOP},
               {GM_ICON_RIGHT, FR_PLACE_RIGHT}, {GM_ICON_LOWER, FR_PLACE_BOTTOM}};
    for (const auto & bit : MAP)
        if (stored.flags & bit.stored)
            record.flags |= bit.placed;
    FrSetPlacementRecord(icon, record);
}

void GmStartMenuIconPlace(uint32_t entry, FrameId parent, uint32_t childId, Vec2 point) {
    const FrameId icon = GmStartMenuArtCreateIcon(entry, parent, childId);
    Vec2 parentSize{};
    FrGetRect(parent, nullptr, &parentSize, nullptr, nullptr);
    const Vec2 size = FrMeasure(icon, {0, 0});
    // The nearest edge of each axis, or the centre when that is nearer still.
    const auto anchor = [](float at, float extent, float whole, uint32_t lower, uint32_t upper) {
        // Compares three distances, and a tie keeps the earlier choice. For an icon 24 wide in a
        // parent 1000 wide, position 900 gives 900, 76 and 412, so the upper edge wins; position
        // 700 gives 700, 276 and 212, so the centre wins and 0 is returned.
        uint32_t chosen = lower;
        float best = std::fabs(at);
        if (std::fabs(at + extent - whole) < best) {
            best = std::fabs(at + extent - whole);
            chosen = upper;
        }
        if (std::fabs(at + extent / 2 - whole / 2) < best)
            chosen = 0;
        return chosen;
    };
    const uint32_t h = anchor(point.x, size.x, parentSize.x, FR_PLACE_LEFT, FR_PLACE_RIGHT);
    const uint32_t v = anchor(point.y, size.y, parentSize.y, FR_PLACE_BOTTOM, FR_PLACE_TOP);
    FrSetPlacement(icon, point, size, h | v);
    FrPlacement record{};
    // The record is read back after placing because the preferences keep the placement record's
    // values, which GmStartMenuIconRestore hands to the new frame, and not the point itself.
    FrGetPlacementRecord(icon, &record);
    uint32_t flags = GM_ICON_PLACED;
    // An axis anchored at its centre sets neither of its bits, and restoring then sets none
    // either.
    flags |= h == FR_PLACE_LEFT ? GM_ICON_LEFT : h == FR_PLACE_RIGHT ? GM_ICON_RIGHT : 0;
    flags |= v == FR_PLACE_BOTTOM ? GM_ICON_LOWER : v == FR_PLACE_TOP ? GM_ICON_UPPER : 0;
    // The second and fourth values change places here, the counterpart of the exchange in
    // GmStartMenuIconRestore; the two must stay in step.
    PrefSetWindow(GmStartMenuPlacementSlot(entry),
                  {flags, record.values[0], record.values[3], record.values[2], record.values[1]});
}

// The preference is written even if no icon frame exists, so the entry stays without an icon when
// GmStartMenuHasIcon is asked later.
void GmStartMenuIconRemove(uint32_t entry, FrameId parent, uint32_t childId) {
    if (const FrameId icon = FrGetChild(parent, childId))
        FrDestroy(icon);
    PrefSetWindow(GmStartMenuPlacementSlot(entry), {GM_ICON_PLACED | GM_ICON_NONE, 0, 0, 0, 0});
}
