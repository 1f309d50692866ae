// The start menu's pop-up list and its items: one item per shown entry in the list order, with
// dividers; an item shows its icon, label and key name, is chosen by a click or a release over
// it, and can be dragged out to become a shortcut icon.
#include "Ui/Game/Hud/GmStartMenu.h"
#include "Ui/Game/Hud/GmStartMenuArt.h"
#include "Base/rtl/EdError.h"
#include "Const/ConstKey.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Controls/UiCtlSmall.h"
#include "Ui/Pregame/Login/ActLoginDev.h"

#include <algorithm>
#include <vector>

namespace IGmStartMenuList {
namespace {

// One past the last entry number, so it can't be mistaken for an entry in ORDER.
constexpr uint32_t D = GM_START_MENU_ENTRIES;  // a divider
// Holds each of the 17 entries once, plus three dividers. An entry left out here would never get
// an item, whatever its flags say.
constexpr uint32_t ORDER[] = {3, 12, 6, D, 16, 13, 14, 5, 4, D, 10, 11, 9, 8, D, 15, 2, 0, 7, 1};
// Indexed by entry number, not by position in ORDER.
constexpr const wchar_t * ITEM_NAMES[GM_START_MENU_ENTRIES] = {
    L"StartMenuEntry0",  L"StartMenuEntry1",  L"StartMenuEntry2",  L"StartMenuEntry3",  L"StartMenuEntry4",
    L"StartMenuEntry5",  L"StartMenuEntry6",  L"StartMenuEntry7",  L"StartMenuEntry8",  L"StartMenuEntry9",
    L"StartMenuEntry10", L"StartMenuEntry11", L"StartMenuEntry12", L"StartMenuEntry13", L"StartMenuEntry14",
    L"StartMenuEntry15", L"StartMenuEntry16"};
// Divider ids start well above the entry numbers 0 to 16, so an id alone tells a divider from an
// item.
constexpr uint32_t ITEM_STYLE = 0x300, LIST_STYLE_EXTRA = 0x28, FIRST_DIVIDER_ID = 100;
constexpr float    MIN_WIDTH = 180;
constexpr uint32_t BORDER_LAYER = 0;
constexpr float    BORDER_TEXTURE[2] = {128, 128};
constexpr uint32_t BORDER_BLEND = 7;
// LIST_CHOOSE and ITEM_HOVER are both 70; the receiving frame, list or item, decides the meaning.
constexpr uint32_t LIST_CHOOSE = 70, LIST_HOVER = 71, ITEM_HOVER = 70, ICON_HIGHLIGHT = 82, ICON_MAKE_MODEL = 81;
constexpr uint32_t ITEM_DROPPED = 6, ITEM_CHOSEN = 7, ICON_HOVERED = 10;

// The item's children: icon, label, key name.
constexpr uint32_t ICON_CHILD = 0, LABEL_CHILD = 2, KEY_CHILD = 3;
constexpr uint32_t ICON_STYLE = 0x1800300, LABEL_STYLE = 0x22300, KEY_STYLE = 0x24300;
constexpr uint32_t TEXT_STYLE = 7, TEXT_FLAGS = 16;
constexpr uint32_t ENABLED_COLOUR = 0xFFFFEAB8, DISABLED_COLOUR = 0xFFA0A0A0;
// The item sizes its icon to 21 units itself and does not use the 24 the icon reports when
// measured.
constexpr float    ICON_SIDE = 21, LABEL_X = 28, ITEM_HEIGHT = 24, DRAG_DISTANCE = 4, KEY_NARROW = 26;

// The list creates an item for each shown entry, stacks the items from the top down and sizes
// itself to fit. Clicks and drops come up from the items as notes and are passed on to the bar,
// its parent. LIST_HOVER and LIST_CHOOSE instead bring a point in the list's client space, which
// is resolved to an entry by position.
class CList : public CCtl {
public:
    static void OnPreCreate(uintptr_t data) {
        *reinterpret_cast<FrPrecreate *>(data)->style |= LIST_STYLE_EXTRA;
    }

    void OnCreate(uintptr_t) {
        // Whether an entry is shown is decided once, here; a list that already exists does not
        // follow later changes of the instance.
        for (const uint32_t entry : ORDER) {
            if (entry == D)
                FrCreate(m_frame, ITEM_STYLE, FIRST_DIVIDER_ID + m_dividers++, UiCtlDividerProc, 0, nullptr);
            else if (GmStartMenuEntryShown(entry))
                ActLoginDevCreate("GmView", m_frame, ITEM_STYLE, entry, GmStartMenuEntryProc, entry, ITEM_NAMES[entry]);
        }
    }

    void OnDrawContent(uintptr_t data) {
        const auto & record = *reinterpret_cast<const FrContentRecord *>(data);
        if (record.layers & (1u << BORDER_LAYER))
            UiArtDrawFrame(m_frame, {0, 0, record.width, record.height}, GM_ART_START_MENU_BORDER, BORDER_TEXTURE,
                           BORDER_BLEND, BORDER_LAYER, nullptr);
    }

    // Leaves out disabled child frames but keeps dividers in any case. Layout and Measure both use
    // this, so the measured height matches the stacked items.
    std::vector<FrameId> Items() const {
        std::vector<FrameId> items;
        for (FrameId child = FrGetRelative(m_frame, 1, 0); child; child = FrGetRelative(m_frame, 5, child))
            if (FrIsEnabled(child) || FrGetChildId(child) >= FIRST_DIVIDER_ID)
                items.push_back(child);
        return items;
    }

    void Layout(const FrLayoutRecord & layout) {
        // Vertical positions grow upwards and name an item's lower edge, so the height is
        // subtracted before placing. With a client height of 200 and items 24 high, the first lies
        // at 176 and the second at 152.
        float top = layout.clientHeight;
        for (const FrameId item : Items()) {
            const float height = FrMeasure(item, {layout.clientWidth, 0}).y;
            top -= height;
            FrSetPosition(item, {0, top}, {layout.clientWidth, height});
        }
    }

    Vec2 Measure() const {
        // The widest child sets the width, but never less than MIN_WIDTH; the heights add up.
        Vec2 size{MIN_WIDTH, 0};
        for (const FrameId item : Items()) {
            const Vec2 need = FrMeasure(item, {0, 0});
            size.x = std::max(size.x, need.x);
            size.y += need.y;
        }
        return size;
    }

    // The entry under a point of the list's client space, GM_START_MENU_ENTRIES for none.
    uint32_t EntryAt(Vec2 point) const {
        for (FrameId child = FrGetRelative(m_frame, 1, 0); child; child = FrGetRelative(m_frame, 5, child)) {
            const uint32_t id = FrGetChildId(child);
            // Dividers are passed over, so a point on one yields no entry.
            if (id >= GM_START_MENU_ENTRIES)
                continue;
            Vec2 position{}, size{};
            FrGetRect(child, &position, &size, nullptr, nullptr);
            // The lower bounds are inside and the upper ones outside, so a point on the border of
            // two stacked items belongs to just one. Between items at 152 and 176, each 24 high, y
            // = 176 belongs to the upper.
            if (point.x >= position.x && point.x < position.x + size.x && point.y >= position.y &&
                point.y < position.y + size.y)
                return id;
        }
        return GM_START_MENU_ENTRIES;
    }

    // Keeps at most one item lit through this path: the old one is switched off before the new one
    // is lit. GM_START_MENU_ENTRIES stands for no item, so passing it only switches the old one
    // off.
    void Hover(uint32_t entry) {
        if (entry == m_hovered)
            return;
        if (const FrameId old = m_hovered < GM_START_MENU_ENTRIES ? FrGetChild(m_frame, m_hovered) : 0)
            FrSendMessage(old, ITEM_HOVER, 0, 0);
        m_hovered = entry;
        if (const FrameId item = entry < GM_START_MENU_ENTRIES ? FrGetChild(m_frame, entry) : 0)
            FrSendMessage(item, ITEM_HOVER, 1, 0);
    }

    void OnMessage(const FrameMsg * msg, uintptr_t data, uintptr_t) {
        // Must come before the data is read as a point, since other messages may carry something
        // else.
        if (msg->message != LIST_CHOOSE && msg->message != LIST_HOVER)
            return;
        const uint32_t entry = EntryAt(*reinterpret_cast<const Vec2 *>(data));
        // Hovering also passes on a miss, which puts out the item lit before; choosing ignores a
        // miss.
        if (msg->message == LIST_HOVER)
            Hover(entry);
        else if (entry < GM_START_MENU_ENTRIES)
            FrNotifyParent(m_frame, ITEM_CHOSEN, entry, 0);
    }

    void OnChildNotify(uintptr_t data) {
        const auto & note = *reinterpret_cast<const FrNotify *>(data);
        // Notes from dividers end here, as their ids are not entries.
        if (note.childId >= GM_START_MENU_ENTRIES)
            return;
        if (note.code == ITEM_DROPPED) {
            const FrameId bar = FrGetParent(m_frame);
            // The item gives the point in the list's coordinates; it is converted to those of the
            // bar's parent, although the note itself goes to the bar. The converted point is a
            // local and lasts only for the call.
            const Vec2 point = FrMapPoint(m_frame, *reinterpret_cast<const Vec2 *>(note.data), FrGetParent(bar));
            FrNotifyParent(m_frame, ITEM_DROPPED, note.childId, reinterpret_cast<uintptr_t>(&point));
        } else if (note.code == ITEM_CHOSEN)
            FrNotifyParent(m_frame, ITEM_CHOSEN, note.childId, 0);
    }

    uint32_t m_hovered = GM_START_MENU_ENTRIES, m_dividers = 0;
};

// A colour of 0 keeps the text style's.
FrameId MakeText(FrameId item, uint32_t childId, uint32_t style, const uint16_t * text, uint32_t colour) {
    const FrameId frame = FrCreate(item, style, childId, CtlTextProc, reinterpret_cast<uintptr_t>(text), nullptr);
    FrSetTextStyle(frame, TEXT_STYLE);
    FrSendMessage(frame, CTL_TEXT_SET_FLAGS, TEXT_FLAGS, 0);
    if (colour)
        FrSendMessage(frame, CTL_TEXT_SET_COLOR, reinterpret_cast<uintptr_t>(&colour), 0);
    return frame;
}

// An item is made of an icon, a label and, if the action has a key, a key text. It lights up
// through Highlight from three sources: its own hovering, the icon's note and the list's
// ITEM_HOVER. A press becomes either a drag that ends in ITEM_DROPPED or a plain release that
// gives ITEM_CHOSEN.
class CItem : public CCtl {
public:
    void OnCreate(uintptr_t param) {
        ASSERT(param < GM_START_MENU_ENTRIES);
        m_entry = uint32_t(param);
        // Asked once at creation, it selects the text colours only; the item frame itself is not
        // disabled by it.
        const bool enabled = GmStartMenuEntryEnabled(m_entry);
        const FrameId icon = FrCreate(m_frame, ICON_STYLE, ICON_CHILD, GmStartMenuIconProc, m_entry, nullptr);
        FrSetMouseFlags(icon, FR_MOUSE_HOVER, FR_MOUSE_BUTTON0);
        MakeText(m_frame, LABEL_CHILD, LABEL_STYLE, GmStartMenuEntryText(m_entry),
                 enabled ? ENABLED_COLOUR : DISABLED_COLOUR);
        uint32_t action = 0, key = 0;
        GmStartMenuEntryKey(m_entry, &action, &key);
        // Without a key there is no KEY_CHILD, so the code that looks for it must accept a missing
        // child.
        if (key < GM_START_MENU_NO_KEY)
            MakeText(m_frame, KEY_CHILD, KEY_STYLE, ConstGetKeyText(key), enabled ? 0 : DISABLED_COLOUR);
    }

    // Gives the full size through the pointer and the width as result; both are zero when the item
    // has no key text.
    float KeyWidth(Vec2 * size) const {
        const FrameId key = FrGetChild(m_frame, KEY_CHILD);
        *size = key ? FrMeasure(key, {0, 0}) : Vec2{};
        return size->x;
    }

    void Layout(const FrLayoutRecord & layout) {
        const float w = layout.clientWidth, h = layout.clientHeight;
        FrSetPosition(FrGetChild(m_frame, ICON_CHILD), {0, (h - ICON_SIDE) / 2}, {ICON_SIDE, ICON_SIDE});
        if (const FrameId label = FrGetChild(m_frame, LABEL_CHILD))
            FrSetPosition(label, {LABEL_X, 0}, {FrMeasure(label, {0, 0}).x, ITEM_HEIGHT});
        Vec2 keySize{};
        const float k = KeyWidth(&keySize);
        // A narrow key is centred 13 units from the right edge, so short names line up in a
        // column; a wider one ends 4 units before the edge. In an item 180 wide, a key of 10
        // starts at 162 and one of 40 at 136.
        if (const FrameId key = FrGetChild(m_frame, KEY_CHILD))
            FrSetPosition(key, {k <= KEY_NARROW ? w - 13 - k / 2 : w - k - 4, (h - keySize.y) / 2}, keySize);
    }

    Vec2 Measure() const {
        const FrameId label = FrGetChild(m_frame, LABEL_CHILD);
        const float labelWidth = label ? FrMeasure(label, {0, 0}).x : 0;
        Vec2 keySize{};
        const float k = KeyWidth(&keySize);
        // The first 28 units match LABEL_X. A narrow or missing key reserves a fixed 30, a wide
        // one its width plus 8: a label of 100 needs 158 with a key of 10 and 176 with a key of
        // 40.
        return {24 + labelWidth + 4 + (k > KEY_NARROW ? k + 8 : 30), ITEM_HEIGHT};
    }

    // Lights the item and its icon together. The icon only redraws on ICON_HIGHLIGHT and sends no
    // note back, so the two can't call each other endlessly.
    void Highlight(uint32_t on) {
        m_lit = on != 0;
        FrInvalidate(m_frame);
        if (const FrameId icon = FrGetChild(m_frame, ICON_CHILD))
            FrSendMessage(icon, ICON_HIGHLIGHT, on, 0);
    }

    void OnHover(uintptr_t entered) { Highlight(uint32_t(entered != 0)); }

    void OnChildNotify(uintptr_t data) {
        const auto & note = *reinterpret_cast<const FrNotify *>(data);
        // The pointer may be over the icon child and not over the item itself; this note keeps the
        // whole item lit then.
        if (note.childId == ICON_CHILD && note.code == ICON_HOVERED)
            Highlight(note.value);
    }

    void OnDrawContent(uintptr_t data) {
        const auto & record = *reinterpret_cast<const FrContentRecord *>(data);
        // The highlight uses the list's own border art and is drawn in layer 0 only.
        if (m_lit && (record.layers & 1))
            UiArtDrawFrame(m_frame, {0, 0, record.width, record.height}, GM_ART_START_MENU_BORDER, BORDER_TEXTURE,
                           BORDER_BLEND, 0, nullptr);
    }

    void OnMouseDown(uintptr_t data) { m_press.Down(*reinterpret_cast<const FrMouseRecord *>(data)); }

    void OnMouseMove(uintptr_t data) {
        // Dragging starts after 4 units here, half the distance a shortcut icon needs.
        if (m_press.Starts(*reinterpret_cast<const FrMouseRecord *>(data), DRAG_DISTANCE))
            GmStartMenuArtBeginDrag(m_frame, m_entry, GM_DRAG_ENTRY);
    }

    void OnMouseUp(uintptr_t data) {
        // A release that ends a drag must not also choose the entry. No press on this item is
        // required, so pressing elsewhere and letting go over it chooses it too.
        if (reinterpret_cast<const FrMouseRecord *>(data)->button == 0 && !m_press.dragging)
            FrNotifyParent(m_frame, ITEM_CHOSEN, m_entry, 0);
    }

    void OnDragMove(uintptr_t data) {
        GmStartMenuArtDragCursor(m_frame, reinterpret_cast<const FrDragSourceRecord *>(data)->accept);
    }

    void OnDragEnd(uintptr_t data) {
        const auto & source = *reinterpret_cast<const FrDragSourceRecord *>(data);
        // The icon's lower-left corner, in the list's coordinates.
        const Vec2 point = m_press.End(m_frame, source);
        // Any target that accepted will do; without one the drag has no effect. The point is a
        // local that the list converts during the call.
        if (source.accept)
            FrNotifyParent(m_frame, ITEM_DROPPED, m_entry, reinterpret_cast<uintptr_t>(&point));
    }

    void OnMessage(const FrameMsg * msg, uintptr_t data, uintptr_t) {
        if (msg->message == ITEM_HOVER)
            Highlight(uint32_t(data));
    }

    uint32_t         m_entry = 0;
    GmStartMenuPress m_press;
    bool             m_lit = false;
};

} // namespace
} // namespace IGmStartMenuList

void GmStartMenuListProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IGmStartMenuList;
    switch (msg->message) {
    case FR_MSG_GET_MARGINS: {
        // The wider sides face the bar.
        FrMargins margins{4, 24, 10, 10};
        Vec2 size{};
        FrGetRect(msg->frame, nullptr, &size, nullptr, nullptr);
        const Vec2 centre = FrMapPoint(msg->frame, {size.x / 2, size.y / 2}, 0);
        const Vec2 screen = FrGetRootClientSize();
        // The sides depend on the screen half in which the list's centre lies, so the margins
        // follow the list when it moves to the other side. A centre exactly in the middle changes
        // nothing.
        if (centre.x > screen.x / 2)
            std::swap(margins.left, margins.right);
        if (centre.y < screen.y / 2)
            std::swap(margins.lower, margins.upper);
        *reinterpret_cast<FrMargins *>(result) = margins;
        return;
    }
    case FR_MSG_LAYOUT:
        // Layout and measuring are answered directly by the object and go no further. The cast
        // holds because the default case below gives frames of this procedure a CList.
        static_cast<CList *>(CtlInstanceGetObject(msg))->Layout(*reinterpret_cast<const FrLayoutRecord *>(data));
        return;
    case FR_MSG_MEASURE:
        *reinterpret_cast<const FrMeasureRecord *>(data)->result = static_cast<CList *>(CtlInstanceGetObject(msg))->Measure();
        return;
    default: CtlInstance<CList>(msg, data, result); break;
    }
}

// Works as the list's procedure does, with a CItem as object; the creation parameter must be a
// valid entry, which CItem::OnCreate asserts.
void GmStartMenuEntryProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IGmStartMenuList;
    switch (msg->message) {
    case FR_MSG_LAYOUT:
        static_cast<CItem *>(CtlInstanceGetObject(msg))->Layout(*reinterpret_cast<const FrLayoutRecord *>(data));
        return;
    case FR_MSG_MEASURE:
        *reinterpret_cast<const FrMeasureRecord *>(data)->result = static_cast<CItem *>(CtlInstanceGetObject(msg))->Measure();
        return;
    default: CtlInstance<CItem>(msg, data, result); break;
    }
}
