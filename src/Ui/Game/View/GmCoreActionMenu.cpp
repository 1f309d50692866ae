// The core-action menu: child 0 is the drop-down menu with a toggle image as its opener; its list
// is filled from the offered actions each time it opens.
#include "Ui/Game/View/GmCoreActionMenu.h"
#include "Ui/Game/View/GmCoreAction.h"
#include "Ui/Controls/Buttons/UiCtlImagePair.h"
#include "Ui/Controls/Lists/UiCtlDropMenu.h"
#include "Ui/Controls/UiCtlFill.h"
#include "AgentView/Av.h"
#include "AgentView/Character/AvChar.h"
#include "Base/rtl/EdError.h"
#include "Text/Text.h"

#include <cwchar>
#include <string>
#include <vector>

namespace IGmCoreActionMenu {
namespace {

constexpr uint32_t MENU_STYLE = 128;
// A longer name keeps its first 19 units, and the comparison with the stored name is made on the
// cut form.
constexpr uint32_t NAME_UNITS = 19;
constexpr uint32_t KIND_CHARACTER = 219, DEAD = 0x10;
// Lies outside both 24 to 29 and the closing value 3, so the placeholder can't be taken for an
// action; Run would assert on it.
constexpr uint32_t EMPTY_VALUE = 31;
constexpr TextId   TEXT_EMPTY = 38889, TEXT_CLOSE = 38888, TEXT_WALK_TO_LIVING = 38890, TEXT_WALK_TO = 38891;
// Indexed by action number, so the order must follow GmCoreAction. Slot 1 is only a filler:
// ItemText answers for the approach action before it reaches the table.
constexpr TextId   ACTION_TEXTS[] = {38887, TEXT_WALK_TO_LIVING, 38892, 38893, 38894, 38895};
// The opener's looks by background kind 1-5: pressed, plain, the hover light, the image pressed
// and plain.
constexpr uint32_t LOOKS[] = {0xFF404040, 0xFF808080, 0x80FFFFFF, 0x808080FF, 0x8080FF80};

// One per menu frame, owned through the frame's user data from Create to the destroy message. At
// most one target kind is set at a time. Filling and running read only the agent; the name and the
// two pointers are kept just to notice a change of target.
struct Menu {
    FrameId        frame;
    uint32_t       agent;
    std::wstring   name;
    const void *   targetC;
    const void *   targetD;
};

// Valid only between create and destroy, as the user data is zero outside that span and the assert
// stops there.
Menu & Get(FrameId frame) {
    auto * menu = reinterpret_cast<Menu *>(FrGetUserData(frame));
    ASSERT(menu);
    return *menu;
}

// Adds no entries itself: Fill does that when the child answers with a UI_DROP_MENU_FILL
// notification.
void Refill(const Menu & menu) {
    if (const FrameId child = FrGetChild(menu.frame, GM_CORE_MENU_CHILD))
        FrSendMessage(child, UI_DROP_MENU_REFILL, 0, 0);
}

// Writes all four target fields at once. Callers pass zero or empty for the kinds they don't set,
// which is what keeps the kinds exclusive.
void Retarget(Menu & menu, uint32_t agent, std::wstring name, const void * c, const void * d) {
    menu.agent = agent;
    menu.name = std::move(name);
    menu.targetC = c;
    menu.targetD = d;
    Refill(menu);
}

// The value must be 3 or 24 to 29, since the table index is not checked. The closing entry is
// tested first because 3 - 24 would wrap to a huge unsigned index. For example 27 gives action 3
// and text 38893.
TextId ItemText(uint32_t agent, uint32_t value) {
    if (value == GM_CORE_ITEM_CLOSE)
        return TEXT_CLOSE;
    const uint32_t action = value - GM_CORE_ITEM_FIRST;
    // The kind is tested first, so the character table value is read only for agents of the
    // character kind. A dead character gets the same text as an agent that is no character.
    if (action == GM_CORE_APPROACH)
        return AvGetViewKind(agent) == KIND_CHARACTER && !(AvCharGetTableValue(agent) & DEAD) ? TEXT_WALK_TO_LIVING
                                                                                                : TEXT_WALK_TO;
    return ACTION_TEXTS[action];
}

void Fill(const Menu & menu) {
    const FrameId child = FrGetChild(menu.frame, GM_CORE_MENU_CHILD);
    std::vector<uint32_t> items;
    GmCoreActionBuildList(menu.agent, &items);
    // With nothing to offer, the list shows one disabled line without an image procedure instead
    // of opening blank.
    if (items.empty()) {
        const UiDropMenuEntryDef entry = {EMPTY_VALUE, {nullptr, nullptr, 0, reinterpret_cast<const wchar_t *>(
                                                                                   TextEncodeId(TEXT_EMPTY))}};
        FrSendMessage(child, UI_DROP_MENU_ADD_DISABLED, reinterpret_cast<uintptr_t>(&entry), 0);
        return;
    }
    for (const uint32_t value : items) {
        const UiDropMenuEntryDef entry = {
            value, {nullptr, UiCtlImagePairProc, 0,
                    reinterpret_cast<const wchar_t *>(TextEncodeId(ItemText(menu.agent, value)))}};
        FrSendMessage(child, UI_DROP_MENU_ADD, reinterpret_cast<uintptr_t>(&entry), 0);
    }
}

// The chosen entry; the agent may have left the world since the list opened.
void Run(const Menu & menu, uint32_t value) {
    // Accepts 24 to 29 as actions; apart from those only 3 may arrive.
    const bool action = value >= GM_CORE_ITEM_FIRST && value <= GM_CORE_ITEM_FIRST + GM_CORE_USE;
    ASSERT(action || value == GM_CORE_ITEM_CLOSE);
    if (!AvAgentExists(menu.agent))
        return;
    if (action)
        GmCoreActionRun(value - GM_CORE_ITEM_FIRST, menu.agent, false);
    else
        GmCoreActionClose(menu.agent);
}

// Sits on the opener's own procedure and replaces just its background. Kind 3, for example, takes
// LOOKS[2], the hover light; a kind outside 1 to 5 draws nothing and is still not passed on.
void OpenerProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_DRAW_BACKGROUND) {
        const auto & record = *reinterpret_cast<const FrBackgroundRecord *>(data);
        if (record.kind >= 1 && record.kind <= std::size(LOOKS))
            UiCtlFillRect(msg->frame, record.rect, LOOKS[record.kind - 1], record.layer, record.model);
        return;
    }
    FrDefaultProc(msg, data, result);
}

void Create(FrameId frame) {
    auto * menu = new Menu{frame, 0, {}, nullptr, nullptr};
    // Set before the child is created, because a notification from the child goes through Get,
    // which asserts on this value.
    FrSetUserData(frame, reinterpret_cast<uintptr_t>(menu));
    // Static, so the pointer given to the child stays valid after this function returns.
    static const UiDropMenuOpener s_opener{UiCtlImagePairProc, 0};
    const FrameId child = FrCreate(frame, MENU_STYLE, GM_CORE_MENU_CHILD, UiCtlDropMenuProc,
                                   reinterpret_cast<uintptr_t>(&s_opener), nullptr);
    // Stays 0 if the child reports no opener, and the looks are then not attached.
    FrameId opener = 0;
    FrSendMessage(child, UI_DROP_MENU_GET_OPENER, 0, reinterpret_cast<uintptr_t>(&opener));
    if (opener)
        FrAttachProc(opener, OpenerProc, 0);
}

void OnNotify(const Menu & menu, const FrNotify & note) {
    if (note.childId != GM_CORE_MENU_CHILD)
        return;
    if (note.code == UI_DROP_MENU_FILL)
        Fill(menu);
    else if (note.code == UI_DROP_MENU_CHOSEN)
        Run(menu, note.value);
}

} // namespace
} // namespace IGmCoreActionMenu

void GmCoreActionMenuProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IGmCoreActionMenu;
    switch (msg->message) {
    case FR_MSG_CREATE: Create(msg->frame); return;
    case FR_MSG_DESTROY:
        // The user data is cleared right after the delete so that a late Get asserts instead of
        // using freed memory. The message then goes on to the default procedure.
        delete &Get(msg->frame);
        FrSetUserData(msg->frame, 0);
        break;
    case FR_MSG_MEASURE: {
        const auto & measure = *reinterpret_cast<const FrMeasureRecord *>(data);
        // The menu is as large as its drop-down child; without the child the result is left
        // unwritten.
        if (const FrameId child = FrGetChild(msg->frame, GM_CORE_MENU_CHILD))
            *measure.result = FrMeasure(child, {measure.width, measure.height});
        return;
    }
    case FR_MSG_CHILD_NOTIFY: OnNotify(Get(msg->frame), *reinterpret_cast<const FrNotify *>(data)); return;
    case GM_CORE_MENU_SET_AGENT: {
        Menu & menu = Get(msg->frame);
        const uint32_t agent = uint32_t(data);
        // Repeating the current agent does nothing, which spares a refill. Only a new agent has to
        // exist.
        if (agent != menu.agent) {
            ASSERT(AvAgentExists(agent));
            Retarget(menu, agent, {}, nullptr, nullptr);
        }
        return;
    }
    case GM_CORE_MENU_SET_NAME: {
        Menu & menu = Get(msg->frame);
        const auto * text = reinterpret_cast<const wchar_t *>(data);
        // wcsnlen bounds the read, so the text needs no terminator within its first 19 units. Null
        // counts as an empty name.
        std::wstring name = text ? std::wstring(text, wcsnlen(text, NAME_UNITS)) : std::wstring();
        if (name != menu.name)
            Retarget(menu, 0, std::move(name), nullptr, nullptr);
        return;
    }
    case GM_CORE_MENU_SET_TARGET_C:
    case GM_CORE_MENU_SET_TARGET_D: {
        Menu & menu = Get(msg->frame);
        const auto * target = reinterpret_cast<const void *>(data);
        const bool c = msg->message == GM_CORE_MENU_SET_TARGET_C;
        if (target != (c ? menu.targetC : menu.targetD))
            Retarget(menu, 0, {}, c ? target : nullptr, c ? nullptr : target);
        return;
    }
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
