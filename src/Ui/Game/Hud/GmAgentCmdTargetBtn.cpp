// A hero commander's target button: attacks the selection, clears the hero's target, or drops the
// item the hero carries. It shows only in explorable instances, for an active hero with something
// to do.
#include "Ui/Game/Hud/GmAgentCmd.h"
#include "Ui/Game/Hud/GmAgentCmdArt.h"
#include "AgentView/Av.h"
#include "AgentView/Selection/AvSelect.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliModel.h"
#include "Client/Character/CharCliNotice.h"
#include "Client/Character/CharCliProgressModel.h"
#include "Client/Item/ItCliApi.h"
#include "Client/Item/ItCliModel.h"
#include "Client/Mission/MsCli.h"
#include "Engine/Agent/Agent.h"
#include "Text/Text.h"

namespace IGmAgentCmdTargetBtn {
namespace {

// Cells: attack, clear the target, inactive, drop the carried item.
enum : uint32_t { CELL_ATTACK, CELL_CLEAR, CELL_INACTIVE, CELL_DROP };
constexpr uint32_t INSTANCE_EXPLORABLE = 1, INSTANCE_OUTPOST = 0;
constexpr float    SIDE = 32;
constexpr TextId   TIP_DROP = 57912, TIP_ATTACK = 56285, TIP_CLEAR = 56286, TIP_NOTHING = 56287,
                   TIP_OUTPOST = 56288;
// Taking an item into the hands is the character client's change of the carried slot.
constexpr uint32_t SUBSCRIPTIONS[] = {UI_MSG_CHARACTER_REFRESH, UI_MSG_SELECTION_CHANGED, UI_MSG_CARRIED_ITEM_TAKEN,
                                      UI_MSG_EQUIPMENT_CHANGED, UI_MSG_HERO_COMMAND99};

// Holds no copy of the hero's target, carried item or the selection. These are looked up whenever
// needed, so the button stays right only if each change of them leads to a refresh. Owned by the
// frame, like the mode button's record.
struct Button {
    FrameId  frame;
    uint32_t agent;
};

Button & Get(FrameId frame) {
    auto * button = reinterpret_cast<Button *>(FrGetUserData(frame));
    ASSERT(button);
    return *button;
}

// The selection when it is there and can be attacked, else 0.
uint32_t TargetableSelection() {
    // The tests run from left to right, so a zero selection or an absent agent is ruled out before
    // its view is asked for.
    const uint32_t selection = AvGetSelection();
    return selection && AgIsAgentPresent(selection) && GmAgentCmdIsTargetable(selection) ? selection : 0;
}

// The button shows when all three hold: the instance is explorable, the agent has a hero entry,
// and there is an item to drop, a target to clear or a selection to attack. A hero carrying an
// item in an outpost therefore still has a hidden button.
void UpdateState(const Button & button) {
    const CharCliHeroEntry * hero = CharCliHeroFindByAgent(button.agent);
    const bool active = MsCliGetInstanceKind() == INSTANCE_EXPLORABLE && hero &&
                        (CharCliGetAgentCarriedItem(button.agent) || hero->target || TargetableSelection());
    FrShow(button.frame, active);
}

void UpdateTip(const Button & button) {
    // Without a hero entry there is nothing to describe, so the tip is cleared; past this point
    // the entry can be dereferenced.
    if (!CharCliHeroFindByAgent(button.agent)) {
        GmCmdArtSetTip(button.frame, nullptr);
        return;
    }
    const CharCliHeroEntry & hero = *CharCliHeroFindByAgent(button.agent);
    const uint16_t * name = CharCliCharacterGetName(button.agent);
    // The name goes into each of the tips below as a text parameter, so a missing one is replaced
    // by an encoded text and no null is passed on.
    if (!name)
        name = TextEncodeId(TEXT_ID_NONE);
    const uint32_t selection = TargetableSelection();
    const uint16_t * tip = nullptr;
    // The first case that fits wins: carried item, outpost, current target, selection, nothing. A
    // hero that carries an item and also has a target gets the drop tip, in line with what Cell
    // draws and Click does.
    if (const uint32_t item = CharCliGetAgentCarriedItem(button.agent)) {
        // The character client's item may not have reached the item client yet.
        const uint16_t * itemName = ItCliItemExists(item) ? ItCliItemGetName(item, 0, 0) : nullptr;
        tip = TextEncodeIdParams(TIP_DROP, TEXT_PARAM_TEXT1, name, TEXT_PARAM_TEXT1 + 1,
                                 itemName ? itemName : TextEncodeId(TEXT_ID_NONE), TEXT_PARAM_END);
    } else if (MsCliGetInstanceKind() == INSTANCE_OUTPOST)
        tip = TextEncodeIdParams(TIP_OUTPOST, TEXT_PARAM_TEXT1, name, TEXT_PARAM_END);
    else if (hero.target)
        tip = TextEncodeIdParams(TIP_CLEAR, TEXT_PARAM_TEXT1, name, TEXT_PARAM_TEXT1 + 1,
                                 GmAgentCmdTargetName(hero.target), TEXT_PARAM_END);
    else if (selection)
        tip = TextEncodeIdParams(TIP_ATTACK, TEXT_PARAM_TEXT1, name, TEXT_PARAM_TEXT1 + 1,
                                 GmAgentCmdTargetName(selection), TEXT_PARAM_END);
    else
        tip = TextEncodeIdParams(TIP_NOTHING, TEXT_PARAM_TEXT1, name, TEXT_PARAM_END);
    GmCmdArtSetTip(button.frame, tip);
}

// Visibility, tip and picture depend on the same state, so they are renewed together. Cell reads
// the visibility when the frame is drawn, which is why UpdateState has to run as well as the
// invalidation.
void Refresh(const Button & button) {
    UpdateState(button);
    UpdateTip(button);
    FrInvalidate(button.frame);
}

uint32_t Cell(const Button & button) {
    // Visibility stands for the result of UpdateState, so its conditions are not tested again
    // here.
    if (!FrIsVisible(button.frame))
        return CELL_INACTIVE;
    if (CharCliGetAgentCarriedItem(button.agent))
        return CELL_DROP;
    // The server may have deactivated the hero since the button was last shown.
    const CharCliHeroEntry * hero = CharCliHeroFindByAgent(button.agent);
    if (!hero)
        return CELL_INACTIVE;
    // A hero with a target offers to clear it; with target 0 the button offers an attack.
    return hero->target ? CELL_CLEAR : CELL_ATTACK;
}

// Decides from the state at the moment of the click, not from the cell last drawn. A carried item
// comes first and needs no hero entry. Otherwise the command sends 0 when the hero has a target,
// which clears it, or the current selection when it has none: with target 57 a click sends 0, with
// target 0 and selection 57 it sends 57.
void Click(const Button & button) {
    if (CharCliGetAgentCarriedItem(button.agent)) {
        // The player's own agent drops through the character client's call; another agent's drop
        // is asked for by a command that names the agent.
        if (button.agent == CharCliGetPlayerAgentId())
            CharCliDropCarriedItem();
        else
            CharCliSendCommand25(button.agent);
    } else if (const CharCliHeroEntry * hero = CharCliHeroFindByAgent(button.agent))
        CharCliSendCommand24(button.agent, hero->target ? 0 : AvGetSelection());
    else
        LogPrintA(2, "Hero commander: agent %u is no active hero", button.agent);
    FrInvalidate(button.frame);
}

uint32_t Word(uintptr_t data, uint32_t index) {
    return reinterpret_cast<const uint32_t *>(data)[index];
}

} // namespace
} // namespace IGmAgentCmdTargetBtn

void GmAgentCmdTargetBtnProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IGmAgentCmdTargetBtn;
    switch (msg->message) {
    case FR_MSG_PROC_INIT: GmCmdArtOpen(GmCmdArt::TARGETS); return;
    case FR_MSG_PROC_SHUTDOWN: GmCmdArtClose(GmCmdArt::TARGETS); return;
    case FR_MSG_DRAW_CONTENT: {
        const Button & button = Get(msg->frame);
        GmCmdArtDraw(msg->frame, *reinterpret_cast<const FrContentRecord *>(data), GmCmdArt::TARGETS, Cell(button),
                     false);
        return;
    }
    case FR_MSG_CREATE: {
        // Starts with agent 0; GM_CMD_SET_AGENT supplies the hero and refreshes everything.
        auto * button = new Button{msg->frame, 0};
        FrSetUserData(msg->frame, reinterpret_cast<uintptr_t>(button));
        UpdateState(*button);
        UpdateTip(*button);
        // Each message in this list has its own case below; one added to the list needs a case
        // too, or it goes to FrDefaultProc.
        for (uint32_t message : SUBSCRIPTIONS)
            FrSubscribeMessage(msg->frame, message);
        return;
    }
    case FR_MSG_DESTROY:
        delete &Get(msg->frame);
        // The user data is cleared before FrDefaultProc sees the message, so no pointer to the
        // deleted button remains on the frame.
        FrSetUserData(msg->frame, 0);
        break;
    case FR_MSG_MOUSE_DOWN:
        if (reinterpret_cast<const FrMouseRecord *>(data)->button == 0)
            Click(Get(msg->frame));
        // Presses of other mouse buttons end here as well and do not reach FrDefaultProc.
        return;
    case FR_MSG_HOVER: FrInvalidate(msg->frame); break;
    // The window gives it at most this much.
    case FR_MSG_MEASURE: *reinterpret_cast<const FrMeasureRecord *>(data)->result = {SIDE, SIDE}; return;
    case GM_CMD_SET_AGENT: {
        Button & button = Get(msg->frame);
        // Setting the same agent again costs nothing; a new one changes visibility, tip and cell
        // at once.
        if (button.agent != Word(data, 0)) {
            button.agent = Word(data, 0);
            Refresh(button);
        }
        return;
    }
    case UI_MSG_CHARACTER_REFRESH: {
        const Button & button = Get(msg->frame);
        const CharCliHeroEntry * hero = CharCliHeroFindByAgent(button.agent);
        // Here the data is the agent id itself, not a pointer to it as in the cases below. A
        // refresh of the hero's target can change the name in the tip, but not the cell or the
        // visibility, so only the tip is rebuilt.
        if (hero && hero->target && uint32_t(data) == hero->target)
            UpdateTip(button);
        return;
    }
    // Not filtered by agent, since the selection counts for each hero's button: it can show or
    // hide the button and change its tip.
    case UI_MSG_SELECTION_CHANGED: Refresh(Get(msg->frame)); return;
    case UI_MSG_CARRIED_ITEM_TAKEN:
    case UI_MSG_EQUIPMENT_CHANGED:
        // Both messages carry the agent as their first word; changes to other agents are ignored.
        if (Word(data, 0) == Get(msg->frame).agent)
            Refresh(Get(msg->frame));
        return;
    case UI_MSG_HERO_COMMAND99:
        // The data is the changed hero's entry. A new or cleared target affects visibility, tip
        // and cell alike, hence the full refresh.
        if (reinterpret_cast<const CharCliHeroEntry *>(data)->agent == Get(msg->frame).agent)
            Refresh(Get(msg->frame));
        return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
