// What the world view takes from drags. Gold and items are accepted only in a battle instance
// outside cinematics; a stack asks how much, and a drop right after a trade asks first, so that
// nothing traded is thrown away by accident.
#include "Ui/Game/View/GmViewDrop.h"
#include "Ui/Game/View/GmViewMouse.h"
#include "Ui/Game/View/GmViewState.h"
#include "Ui/Game/View/GmWindow.h"
#include "Ui/Controls/Dialogs/UiCtlDlg.h"
#include "Ui/Controls/Dialogs/UiCtlMsgBox.h"
#include "Ui/Npc/UiNpc.h"
#include "AgentView/Av.h"
#include "AgentView/Cinematic/CiCli.h"
#include "AgentView/Objects/AvGadget.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Time.h"
#include "Client/Character/CharCli.h"
#include "Client/Item/ItCliApi.h"
#include "Client/Item/ItCliModel.h"
#include "Client/Mission/MsCli.h"
#include "Engine/Controls/Dialogs/DlgMsg.h"
#include "Text/Text.h"

namespace IGmViewDrop {
namespace {

// Both GmViewOnDragOver and GmViewOnDrop switch on these values. Kinds 7 to 10 get an answer while
// dragged but have no case in GmViewOnDrop, so dropping them does nothing there.
enum DragType : uint32_t {
    DRAG_COMPASS = 0,
    DRAG_GOLD = 3,
    DRAG_ITEM = 5,
    DRAG_BAG = 6,
    DRAG_KIND_7 = 7,
    DRAG_KIND_8 = 8,
    DRAG_ENTRY = 9,
    DRAG_ICON = 10,
    DRAG_ONTO_GADGET = 15,
};
// Answers written to a drag's accept word. A drop of gold, an item or a bag goes on only when that
// word is ACCEPT_DROP; the gadget drag answers with its own type, 15, instead.
constexpr uint32_t ACCEPT_COMPASS = 1, ACCEPT_DROP = 5;
constexpr uint32_t INSTANCE_OUTPOST = 0, INSTANCE_BATTLE = 1;
constexpr uint32_t KIND_8_KEPT = 8;
constexpr uint32_t ITEM_NOT_DROPPABLE = 0x100;
constexpr uint32_t KIND_GADGET = 512, GADGET_TAKES_ITEMS = 0x10;
constexpr uint32_t COMPASS_DROP = 70, TRADE_UNDER_WAY = 71;
constexpr uint32_t TRADE_CHILD = GM_WINDOW_CHILD_FIRST + DlgTrade;
constexpr uint32_t CONFIRM_STYLE = 0x94000, ITEM_SPLIT_STYLE = 0x30;
constexpr TextId   TEXT_GOLD_SPLIT[2] = {809, 808}, TEXT_ITEM_SPLIT[2] = {806, 807};
constexpr TextId   TEXT_TRADING = 1111, TEXT_RECENT_TRADE = 1112, TEXT_YES = 25, TEXT_NO = 26;
constexpr uint32_t CODE_CONFIRMED = 6;

bool DropsAllowed() {
    return MsCliGetInstanceKind() == INSTANCE_BATTLE && !CiCliIsCinematicRunning();
}

const uint32_t * Words(const FrDragTargetRecord & drag) {
    return static_cast<const uint32_t *>(drag.data);
}

// The dragged item's id, 0 when the drag carries none the item client knows.
uint32_t DraggedItem(const FrDragTargetRecord & drag) {
    const uint32_t * words = Words(drag);
    // The data's first word is the item id. Callers need only test for 0, which covers both
    // missing data and an item that is gone.
    return words && ItCliItemExists(words[0]) ? words[0] : 0;
}

bool ItemDroppable(uint32_t item) {
    const ItemClient::ItemInfo * info = item ? ItCliItemGetInfo(item) : nullptr;
    return info && !(info->itemFlags & ITEM_NOT_DROPPABLE);
}

// A bag item whose bag is the player's own and holds nothing.
bool BagDroppable(uint32_t item) {
    // Position starts at ITCLI_BAG_NONE, so an item for which no bag position is filled in is
    // refused. A bag with even one slot used is refused too.
    if (!item)
        return false;
    uint32_t position = ITCLI_BAG_NONE, used = 0;
    ItCliItemGetOwnBag(item, &position, &used);
    return position != ITCLI_BAG_NONE && used == 0;
}

bool GadgetTakesItems(uint32_t agent) {
    return agent && AvGetViewKind(agent) == KIND_GADGET && (AvGadgetGetFlags(agent) & GADGET_TAKES_ITEMS);
}

void Answer(const FrDragTargetRecord & drag, uint32_t value) {
    if (drag.accept)
        *drag.accept = value;
}

// A record without an accept word reads as 0, which matches none of the answers compared in
// GmViewOnDrop, so such a drop is ignored.
uint32_t Accepted(const FrDragTargetRecord & drop) {
    return drop.accept ? *drop.accept : 0;
}

void OpenGoldSplit(FrameId view) {
    // A dialog that is already open stays as it is: its record holds only texts, so a second gold
    // drop would bring nothing new. The item split below carries an item id and must be replaced
    // instead.
    if (FrGetChild(view, GM_CHILD_GOLD_SPLIT))
        return;
    const uint32_t texts[2] = {TEXT_GOLD_SPLIT[0], TEXT_GOLD_SPLIT[1]};
    const FrameId dialog = FrCreate(view, 0, GM_CHILD_GOLD_SPLIT, GmGoldSplitProc, uintptr_t(texts), nullptr);
    FrAttachProc(dialog, UiCtlDlgProc, 0);
}

void OpenItemSplit(FrameId view, uint32_t item) {
    // Only one split dialog exists under this child id. An older one may be about another item, so
    // it is destroyed before the new record is passed.
    if (const FrameId open = FrGetChild(view, GM_CHILD_ITEM_SPLIT))
        FrDestroy(open);
    const uint32_t record[3] = {item, TEXT_ITEM_SPLIT[0], TEXT_ITEM_SPLIT[1]};
    const FrameId dialog =
        FrCreate(view, ITEM_SPLIT_STYLE, GM_CHILD_ITEM_SPLIT, GmItemSplitProc, uintptr_t(record), nullptr);
    FrAttachProc(dialog, UiCtlDlgProc, 0);
}

void OpenConfirmation(FrameId view, uint32_t item, bool trading) {
    if (const FrameId open = FrGetChild(view, GM_CHILD_DROP_CONFIRM))
        FrDestroy(open);
    // An item without a name still gets its question, with the empty text id standing in for the
    // name parameter.
    const uint16_t * name = ItCliItemGetName(item, 0, 0);
    const uint16_t * text = TextEncodeIdParams(trading ? TEXT_TRADING : TEXT_RECENT_TRADE, TEXT_PARAM_TEXT1,
                                               name ? name : TextEncodeId(TEXT_ID_NONE), TEXT_PARAM_END);
    const FrameId box =
        FrCreate(view, CONFIRM_STYLE, GM_CHILD_DROP_CONFIRM, UiCtlMsgBoxProc, uintptr_t(text), nullptr);
    FrAttachProc(box, UiCtlDlgProc, 0);
    FrSendMessage(box, DLG_MSG_SET_CAPTION_6, uintptr_t(TextEncodeId(TEXT_YES)), 0);
    FrSendMessage(box, DLG_MSG_SET_CAPTION_4, uintptr_t(TextEncodeId(TEXT_NO)), 0);
    // The box carries the item id as its user data, and GmViewDropOnChildNotify reads it back when
    // the answer comes. Without it the confirmation would not know what to drop.
    FrSetUserData(box, item);
}

} // namespace
} // namespace IGmViewDrop

void GmViewOnDragOver(FrameId, const FrDragTargetRecord & drag) {
    using namespace IGmViewDrop;
    switch (drag.value) {
    case DRAG_COMPASS: Answer(drag, ACCEPT_COMPASS); break;
    // The conditional covers the whole test, so a refused drag is answered with an explicit 0
    // instead of leaving the accept word unwritten.
    case DRAG_GOLD: Answer(drag, DropsAllowed() && ItCliHasInventory() ? ACCEPT_DROP : 0); break;
    case DRAG_ITEM: Answer(drag, DropsAllowed() && ItemDroppable(DraggedItem(drag)) ? ACCEPT_DROP : 0); break;
    case DRAG_BAG: Answer(drag, DropsAllowed() && BagDroppable(DraggedItem(drag)) ? ACCEPT_DROP : 0); break;
    case DRAG_KIND_7: Answer(drag, ACCEPT_DROP); break;
    case DRAG_KIND_8: {
        const uint32_t * words = Words(drag);
        // Kind 8 is accepted only in an outpost, and not when its third word is 8. Otherwise
        // nothing is answered and the accept word keeps its value. The data, when present, must
        // hold at least three words.
        if ((!words || words[2] != KIND_8_KEPT) && MsCliGetInstanceKind() == INSTANCE_OUTPOST)
            Answer(drag, ACCEPT_DROP);
        break;
    }
    case DRAG_ENTRY:
    case DRAG_ICON: GmWindowOnDragOver(drag); break;
    case DRAG_ONTO_GADGET: {
        GmViewStoreMouse({drag.x, drag.y}, true, true);
        // With no locked agent, or one that is gone, no answer is written. An existing agent that
        // is not a gadget taking items gets an explicit 0.
        const uint32_t locked = AvGetLockedAgent();
        if (locked && AvAgentExists(locked))
            Answer(drag, GadgetTakesItems(locked) ? uint32_t(DRAG_ONTO_GADGET) : 0u);
        break;
    }
    default: break;
    }
}

void GmViewOnDrop(FrameId view, const FrDragTargetRecord & drop) {
    using namespace IGmViewDrop;
    switch (drop.value) {
    case DRAG_COMPASS:
        if (const FrameId compass = FrGetChild(view, GM_CHILD_COMPASS)) {
            uint32_t answer = 0;
            FrSendMessage(compass, COMPASS_DROP, uintptr_t(&drop), uintptr_t(&answer));
        }
        break;
    case DRAG_GOLD:
        if (Accepted(drop) != ACCEPT_DROP || !ItCliHasInventory())
            break;
        // A purse of 1 has nothing to divide, so the request goes out without a dialog; from 2
        // upwards the split dialog asks for the amount.
        if (ItCliGetGold() < 2)
            CharCliSendRequest53(1);
        else
            OpenGoldSplit(view);
        break;
    case DRAG_ITEM:
    case DRAG_BAG:
        if (Accepted(drop) == ACCEPT_DROP)
            if (const uint32_t item = DraggedItem(drop))
                GmViewDropItem(view, item);
        break;
    case DRAG_ONTO_GADGET: {
        const uint32_t locked = AvGetLockedAgent();
        const uint32_t item = DraggedItem(drop);
        // The locked agent and the item are looked up again, since either may have gone since the
        // drag was answered. Whether the gadget takes items is not tested again; that rests on the
        // accept word being 15.
        if (Accepted(drop) == DRAG_ONTO_GADGET && locked && AvAgentExists(locked) && item)
            CharCliOwnCharacterRequest88(locked, item);
        break;
    }
    default: break;
    }
}

void GmViewDropItem(FrameId view, uint32_t item) {
    using namespace IGmViewDrop;
    // The quantity test comes first and returns, so the trade questions below concern single items
    // only. A stack of 2 or more is sent later, from the split dialog's answer.
    if (ItCliItemGetQuantity(item) > 1) {
        OpenItemSplit(view, item);
        return;
    }
    // Stays 0 when no trade window is open; an open one reports through the pointer passed with
    // the message.
    uint32_t trading = 0;
    if (const FrameId trade = FrGetChild(view, TRADE_CHILD))
        FrSendMessage(trade, TRADE_UNDER_WAY, 0, uintptr_t(&trading));
    // With tradeTime at 100000, a drop at 130000 is 30000 ms later and asks first, while one at
    // 160000 is no longer under the 60000 limit and goes out at once.
    const bool recent = TimeGetMs() - GmViewGetState().tradeTime < GM_TRADE_DROP_DELAY_MS;
    if (!trading && !recent)
        CharCliSendRequest50(item);
    else
        OpenConfirmation(view, item, trading != 0);
}

// Every notification from the three dialogs returns true, including those that drop nothing, such
// as a No, so the caller can stop there. Only other children give false.
bool GmViewDropOnChildNotify(FrameId view, const FrNotify & note) {
    using namespace IGmViewDrop;
    switch (note.childId) {
    case GM_CHILD_DROP_CONFIRM:
        if (note.code == DLG_MSG_PRESSED_6)
            if (const FrameId box = FrGetChild(view, GM_CHILD_DROP_CONFIRM))
                if (const uint32_t item = uint32_t(FrGetUserData(box)); ItCliItemExists(item))
                    CharCliSendRequest50(item);
        return true;
    case GM_CHILD_GOLD_SPLIT:
        if (note.code == CODE_CONFIRMED) {
            // The gold dialog must not confirm an amount of 0; the assert holds it to that before
            // the request is sent.
            ASSERT(note.value);
            CharCliSendRequest53(note.value);
        }
        return true;
    case GM_CHILD_ITEM_SPLIT:
        if (note.code == CODE_CONFIRMED && note.data) {
            // The item split's answer is two words: the item id, then the second argument of the
            // request. The id is checked again because the item may have gone while the dialog was
            // open.
            const auto * words = reinterpret_cast<const uint32_t *>(note.data);
            if (ItCliItemExists(words[0]))
                CharCliSendRequest50Ex(words[0], words[1]);
        }
        return true;
    default: return false;
    }
}
