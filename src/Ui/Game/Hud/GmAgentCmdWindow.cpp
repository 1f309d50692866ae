// The hero commander window: three behaviour-mode buttons, the target button, the hero's doll,
// skill bar, two status bars and two effect rows hanging below the window.
#include "Ui/Game/Hud/GmAgentCmd.h"
#include "Ui/Game/Hud/GmHeroCmd.h"
#include "Ui/Game/GmHud.h"
#include "Ui/Skill/UiSkill.h"
#include "Base/rtl/EdError.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliModel.h"
#include "Client/Character/CharCliNotice.h"
#include "Client/Mission/MsCli.h"
#include "Text/Text.h"

#include <algorithm>

namespace IGmAgentCmdWindow {
namespace {

// These values are the child ids, and Create also leans on their order: ids up to MODE2 are taken
// as mode buttons and the id itself is sent as the mode. MODE0 to MODE2 must therefore stay 0, 1
// and 2.
enum : uint32_t { MODE0, MODE1, MODE2, DOLL, EFFECTS, SKILL_BAR, STATUS_LOW, STATUS_HIGH, TARGET, EFFECTS_BELOW };

constexpr uint32_t BUTTON_STYLE = 256, DOLL_STYLE = 8192, EFFECTS_STYLE = 16640, EFFECTS_BELOW_STYLE = 24832;
constexpr uint32_t SKILL_BAR_STYLE = 82176, SKILL_BAR_STYLE_OUTPOST = 90368;
constexpr uint32_t STATUS_LOW_STYLE = 590080, STATUS_HIGH_STYLE = 655616;
constexpr uint32_t DOLL_SETUP = 88, DOLL_AGENT = 84, DOLL_VIEW = 90;
constexpr uint32_t NOTIFY_CLOSED = 6, NOTIFY_CREATED = 7;
constexpr TextId   TEXT_HERO_CAPTION = 50497, TEXT_AGENT_CAPTION = 44155;
constexpr float    BUTTON_SIDE = 32, EFFECTS_BELOW_ICON = 26;

// The doll's set-up and view words.
constexpr uint32_t DOLL_SETUP_WORDS[3] = {0, 0, 14};
constexpr uint32_t DOLL_VIEW_WORDS[2] = {3, 1};

constexpr uint32_t SUBSCRIPTIONS[] = {UI_MSG_PROFESSION_CHANGED, UI_MSG_AGENT_NAME_CHANGED,
                                      UI_MSG_AGENT_COMMANDER_IS_OPEN, UI_MSG_HERO_ORDER_CHANGED};

// One per frame: allocated on FR_MSG_CREATE, kept in the frame's user data and deleted on
// FR_MSG_DESTROY. An agent of 0 means none has been set.
struct Window {
    FrameId  frame;
    uint32_t agent;
};

Window & Get(FrameId frame) {
    auto * window = reinterpret_cast<Window *>(FrGetUserData(frame));
    ASSERT(window);
    return *window;
}

// Callers pass the address of a local or a parameter as data, so the pointer is good only while
// the call runs.
void Send(FrameId frame, uint32_t child, uint32_t message, const void * data) {
    FrSendMessage(FrGetChild(frame, child), message, reinterpret_cast<uintptr_t>(data), 0);
}

void Create(FrameId frame) {
    struct Child {
        uint32_t  id, style;
        FrameProc proc;
    };
    // Read once, when the children are made. The outpost style is the other one with the 0x2000
    // bit added: 82176 + 8192 = 90368.
    const uint32_t barStyle = MsCliGetInstanceKind() == 0 ? SKILL_BAR_STYLE_OUTPOST : SKILL_BAR_STYLE;
    const Child children[] = {{MODE0, BUTTON_STYLE, GmAgentCmdModeBtnProc},
                              {MODE1, BUTTON_STYLE, GmAgentCmdModeBtnProc},
                              {MODE2, BUTTON_STYLE, GmAgentCmdModeBtnProc},
                              {DOLL, DOLL_STYLE, GmAgentDollProc},
                              {EFFECTS, EFFECTS_STYLE, GmEffectProc},
                              {SKILL_BAR, barStyle, GmSkBarProc},
                              {STATUS_LOW, STATUS_LOW_STYLE, GmAgentStatusProc},
                              {STATUS_HIGH, STATUS_HIGH_STYLE, GmAgentStatusProc},
                              {TARGET, BUTTON_STYLE, GmAgentCmdTargetBtnProc},
                              {EFFECTS_BELOW, EFFECTS_BELOW_STYLE, GmEffectProc}};
    for (const Child & child : children) {
        const FrameId made = FrCreate(frame, child.style, child.id, child.proc, 0, nullptr);
        if (child.id <= MODE2) {
            const uint32_t mode = child.id;
            FrSendMessage(made, GM_CMD_SET_MODE, reinterpret_cast<uintptr_t>(&mode), 0);
        } else if (child.id == DOLL)
            FrSendMessage(made, DOLL_SETUP, reinterpret_cast<uintptr_t>(DOLL_SETUP_WORDS), 0);
    }
    for (uint32_t message : SUBSCRIPTIONS)
        FrSubscribeMessage(frame, message);
    // Sent last, so that a parent which answers by setting the agent finds the children made and
    // the subscriptions in place.
    FrNotifyParent(frame, NOTIFY_CREATED, 0, 0);
}

// Picks between two captions: a hero with a command record gets its number, anything else only
// professions and name. With no agent the caption stays as it is.
void UpdateCaption(const Window & window) {
    if (!window.agent)
        return;
    const uint16_t * professions = GmFormatAgentProfessions(window.agent, true);
    const uint16_t * name = CharCliCharacterGetName(window.agent);
    if (!name)
        name = TextEncodeId(TEXT_ID_NONE);
    // A party update may take the hero out of the registry while its window stays open: it is
    // then captioned as any other agent until the window goes.
    const CharCliHeroEntry * hero = CharCliHeroFindByAgent(window.agent);
    // A null record covers both a hero missing from the registry and one GmHeroCmdFind has no
    // record for.
    const GmHeroCmdRecord * record = hero ? GmHeroCmdFind(hero->hero) : nullptr;
    if (!record) {
        FrSetCaption(window.frame, TextEncodeIdParams(TEXT_AGENT_CAPTION, TEXT_PARAM_TEXT1, professions,
                                                      TEXT_PARAM_TEXT1 + 1, name, TEXT_PARAM_END));
        return;
    }
    // The order counts from 0 and the caption from 1, so order 0 reads as hero 1.
    FrSetCaption(window.frame,
                 TextEncodeIdParams(TEXT_HERO_CAPTION, TEXT_PARAM_NUM1, uint32_t(record->order + 1), TEXT_PARAM_TEXT1,
                                    professions, TEXT_PARAM_TEXT1 + 1, name, TEXT_PARAM_END));
}

// Setting the agent already held does nothing, so repeated commands cause neither child messages
// nor a broadcast.
void SetAgent(Window & window, uint32_t agent) {
    if (agent == window.agent)
        return;
    // Stored before UpdateCaption, which reads the agent from the window.
    window.agent = agent;
    UpdateCaption(window);
    for (uint32_t child : {EFFECTS, STATUS_LOW, STATUS_HIGH, EFFECTS_BELOW, TARGET, MODE0, MODE1, MODE2})
        Send(window.frame, child, GM_CMD_SET_AGENT, &agent);
    // The skill bar takes its agent through GM_CMD_SET_MODE, the message that gives a mode button
    // its mode, and the doll through its own number. Neither can join the loop above.
    Send(window.frame, SKILL_BAR, GM_CMD_SET_MODE, &agent);
    Send(window.frame, DOLL, DOLL_AGENT, &agent);
    Send(window.frame, DOLL, DOLL_VIEW, DOLL_VIEW_WORDS);
    // Broadcast after the children have the agent, so a listener that looks at this window finds
    // it already switched.
    FrBroadcastMessage(UI_MSG_AGENT_COMMANDER_SET, &agent, 0);
}

// Places the lower row first, because its height decides what remains for the doll, the mode
// buttons and the status bars. The same rect is handed from one placement to the next, so the
// order of the calls is part of the result.
void Layout(const Window & window, float width, float height) {
    const FrameId frame = window.frame;
    const FrRect full{0, 0, width, height};
    FrRect rect = full;
    // The heights the target button and the skill bar took along the lower edge.
    FrPlaceLimits limits{0x2 | 0x10, BUTTON_SIDE, BUTTON_SIDE, 0, 0, 0, 0};
    FrPlaceInRect(FrGetChild(frame, TARGET), 0x85, &rect, &limits);
    float used = std::max(limits.resultHeight, 0.0f);
    FrInsetRect(FR_DOCK_LEFT, &rect, 2);
    FrPlaceLimits barLimits{};
    FrPlaceInRect(FrGetChild(frame, SKILL_BAR), 0x21, &rect, &barLimits);
    const float bar = barLimits.resultHeight;
    used = std::max(used, bar);
    // Starts again from the whole client area, since placing the lower row worked on rect. With a
    // target button 32 high and a skill bar 40 high, used is 40, and the two bottom insets take 43
    // in all.
    rect = full;
    FrInsetRect(FR_DOCK_BOTTOM, &rect, used);
    FrInsetRect(FR_DOCK_BOTTOM, &rect, 3);
    FrInsetRect(FR_DOCK_LEFT, &rect, 3);
    // The doll is square, with the remaining height as its side: a client height of 100 less 43
    // gives 57 by 57.
    const float side = rect.y1 - rect.y0;
    FrPlaceLimits square{0x1 | 0x8, side, side, 0, 0, 0, 0};
    FrPlaceInRect(FrGetChild(frame, DOLL), 0x94, &rect, &square);
    FrInsetRect(FR_DOCK_BOTTOM | FR_DOCK_TOP, &rect, 2);
    // The buttons' side is 4 less than the height left, held at 0 in a very low window: 53 gives
    // 49, and 3 gives 0 instead of -1.
    const float t = std::max(rect.y1 - rect.y0 - 4, 0.0f);
    // Each button takes its place from what the earlier ones left, so reversing this list would
    // reverse the row. The limits are built anew each time because FrPlaceInRect writes its
    // results into them.
    for (uint32_t child : {MODE2, MODE1, MODE0}) {
        FrPlaceLimits button{0x1 | 0x8, t, t, 0, 0, 0, 0};
        FrPlaceInRect(FrGetChild(frame, child), 0x8A, &rect, &button);
    }
    FrInsetRect(FR_DOCK_LEFT, &rect, 4);
    FrInsetRect(FR_DOCK_RIGHT, &rect, 2);
    // The two status bars share what is left, half the height each: 40 gives two bars of 20 that
    // meet in the middle.
    const float w = rect.x1 - rect.x0, h = rect.y1 - rect.y0, half = h / 2;
    FrSetPosition(FrGetChild(frame, STATUS_HIGH), {rect.x0, rect.y1 - half}, {w, half});
    FrSetPosition(FrGetChild(frame, STATUS_LOW), {rect.x0, rect.y0}, {w, half});
    // The icons of the row below follow the skill bar's height but stop at 26: a bar of 40 gives
    // 26, a bar of 20 gives 20. The casts drop fractions.
    GmCmdHangEffectRows(FrGetChild(frame, EFFECTS), FrGetChild(frame, EFFECTS_BELOW), width, uint32_t(bar),
                        uint32_t(std::min(EFFECTS_BELOW_ICON, bar)));
}

// Only for messages whose data points at a uint32_t; null is not checked for.
uint32_t FirstWord(uintptr_t data) {
    return *reinterpret_cast<const uint32_t *>(data);
}

} // namespace
} // namespace IGmAgentCmdWindow

void GmAgentCommanderProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IGmAgentCmdWindow;
    switch (msg->message) {
    // Announces the closing and tells the parent, then returns without the default handling.
    // Nothing here destroys the frame.
    case FR_MSG_CLOSE_QUERY: {
        const uint32_t agent = Get(msg->frame).agent;
        FrBroadcastMessage(UI_MSG_AGENT_COMMANDER_CLOSING, &agent, 0);
        FrNotifyParent(msg->frame, NOTIFY_CLOSED, 0, 0);
        return;
    }
    case FR_MSG_CREATE:
        // The user data must be set before Create runs: Create notifies the parent, and a
        // GM_CMD_SET_AGENT sent in reply goes through Get, which asserts on null.
        FrSetUserData(msg->frame, reinterpret_cast<uintptr_t>(new Window{msg->frame, 0}));
        Create(msg->frame);
        return;
    case FR_MSG_DESTROY:
        delete &Get(msg->frame);
        // Cleared so that a late Get asserts instead of returning the deleted window. The message
        // then goes on to the default procedure.
        FrSetUserData(msg->frame, 0);
        break;
    case FR_MSG_LAYOUT: {
        const auto & layout = *reinterpret_cast<const FrLayoutRecord *>(data);
        Layout(Get(msg->frame), layout.clientWidth, layout.clientHeight);
        return;
    }
    case GM_CMD_SET_AGENT: SetAgent(Get(msg->frame), FirstWord(data)); return;
    case UI_MSG_PROFESSION_CHANGED:
    case UI_MSG_AGENT_NAME_CHANGED:
    case UI_MSG_HERO_ORDER_CHANGED:
        // These messages can concern an agent other than this window's, so the first word is
        // compared before the caption is rebuilt.
        if (FirstWord(data) == Get(msg->frame).agent)
            UpdateCaption(Get(msg->frame));
        return;
    case UI_MSG_AGENT_COMMANDER_IS_OPEN: {
        const auto & query = *reinterpret_cast<const GmCmdOpenQuery *>(data);
        // A window showing another agent leaves the answer alone, so it cannot overwrite the 1
        // written by the window that matches.
        if (query.agent == Get(msg->frame).agent) {
            ASSERT(query.answer);
            *query.answer = 1;
        }
        return;
    }
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
