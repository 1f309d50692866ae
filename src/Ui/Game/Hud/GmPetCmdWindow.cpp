// The pet commander window: the pet's doll, status bar and effect rows, and three mode buttons
// that ask the window for the pet, its mode and the target it was last sent to attack.
#include "Ui/Game/Hud/GmAgentCmd.h"
#include "Ui/Game/Hud/GmPetCmd.h"
#include "Ui/Skill/UiSkill.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliSkillModel.h"
#include "Text/Text.h"

#include <algorithm>

namespace IGmPetCmdWindow {
namespace {

// Shows one pet and keeps its id, mode and pending target in a Window record that the mode buttons
// query through child notifications. Init creates the children, hands them the pet through SetPet,
// reads the starting mode and subscribes to the pet messages. Later command messages for the same
// pet change the mode or the pending target and invalidate the buttons, which ask again when they
// draw. The button ids 0 to 2 are also their modes and creation parameters, so the three have to
// stay equal.
enum : uint32_t { MODE0, MODE1, MODE2, DOLL = 4, EFFECTS = 5, STATUS = 6, EFFECTS_BELOW = 7 };

constexpr uint32_t MODES = 3;
constexpr uint32_t BUTTON_STYLE = 256, DOLL_STYLE = 8192, EFFECTS_STYLE = 16640, STATUS_STYLE = 655616,
                   EFFECTS_BELOW_STYLE = 24832;
constexpr uint32_t DOLL_SETUP = 88, DOLL_AGENT = 84, DOLL_VIEW = 90;
constexpr uint32_t DOLL_SETUP_WORDS[3] = {0, 0, 14};
constexpr uint32_t DOLL_VIEW_WORDS[2] = {3, 1};
constexpr uint32_t EFFECT_ICON = 26;
constexpr uint32_t CLOSE_TIMER = 1;
constexpr TextId   TEXT_CAPTION = 63271, TEXT_NOT_A_CHARACTER = 704;
// Init subscribes to exactly these, and each has its own case in GmPetCommanderProc; a new message
// needs both.
constexpr uint32_t SUBSCRIPTIONS[] = {UI_MSG_PET_RENAMED, UI_MSG_PET_REMOVED, UI_MSG_PET_COMMAND98,
                                      UI_MSG_PET_COMMAND99, UI_MSG_PET_COMMANDER_IS_OPEN};

struct Window {
    FrameId  frame;
    uint32_t pet;
    // Stays below MODES, because TakeMode refuses anything else; the buttons compare themselves
    // with it and send it back.
    uint32_t mode;
    // 0 when no target is pending; otherwise buttons are told mode 0 for drawing.
    uint32_t pending;
};

Window & Get(FrameId frame) {
    auto * window = reinterpret_cast<Window *>(FrGetUserData(frame));
    ASSERT(window);
    return *window;
}

void Send(FrameId frame, uint32_t child, uint32_t message, const void * data) {
    FrSendMessage(FrGetChild(frame, child), message, reinterpret_cast<uintptr_t>(data), 0);
}

void InvalidateButtons(FrameId frame) {
    for (uint32_t child : {MODE0, MODE1, MODE2})
        FrInvalidate(FrGetChild(frame, child));
}

// The server's mode, when the buttons can send it back.
void TakeMode(Window & window, uint32_t mode) {
    if (mode >= MODES) {
        LogPrintA(2, "Pet commander: pet %u reported in mode %u, kept %u", window.pet, mode, window.mode);
        return;
    }
    window.mode = mode;
}

void UpdateCaption(const Window & window) {
    // The broadcast passes the pet's id and a word for the reply. That word starts at 0, so the
    // caption has a defined number even if nobody answers, and it is read only after the
    // broadcast.
    uint32_t query[2] = {window.pet, 0};
    FrBroadcastMessage(UI_MSG_QUERY_ENTRY_FLAGS, query, 0);
    CharCliPetEntry entry;
    const uint16_t * caption =
        CharCliPetGetEntry(window.pet, &entry)
            ? TextEncodeIdParams(TEXT_CAPTION, TEXT_PARAM_NUM1, query[1], TEXT_PARAM_STR1, entry.name, TEXT_PARAM_END)
            : TextEncodeIdParams(TEXT_CAPTION, TEXT_PARAM_NUM1, query[1], TEXT_PARAM_TEXT1,
                                 TextEncodeId(TEXT_NOT_A_CHARACTER), TEXT_PARAM_END);
    FrSetCaption(window.frame, caption);
}

// Needs the children to exist already, since the id goes to each of them by message. They get a
// pointer to the id, not the id itself.
void SetPet(Window & window, uint32_t pet) {
    window.pet = pet;
    for (uint32_t child : {EFFECTS, STATUS, EFFECTS_BELOW})
        Send(window.frame, child, GM_CMD_SET_AGENT, &pet);
    Send(window.frame, DOLL, DOLL_AGENT, &pet);
    Send(window.frame, DOLL, DOLL_VIEW, DOLL_VIEW_WORDS);
    UpdateCaption(window);
    FrInvalidate(window.frame);
}

void Init(Window & window, uint32_t pet) {
    const FrameId frame = window.frame;
    for (uint32_t mode : {MODE0, MODE1, MODE2})
        FrCreate(frame, BUTTON_STYLE, mode, GmPetCmdModeBtnProc, mode, nullptr);
    FrSendMessage(FrCreate(frame, DOLL_STYLE, DOLL, GmAgentDollProc, 0, nullptr), DOLL_SETUP,
                  reinterpret_cast<uintptr_t>(DOLL_SETUP_WORDS), 0);
    FrCreate(frame, EFFECTS_STYLE, EFFECTS, GmEffectProc, 0, nullptr);
    FrCreate(frame, STATUS_STYLE, STATUS, GmAgentStatusProc, 0, nullptr);
    FrCreate(frame, EFFECTS_BELOW_STYLE, EFFECTS_BELOW, GmEffectProc, 0, nullptr);
    SetPet(window, pet);
    CharCliPetEntry entry;
    if (CharCliPetGetEntry(pet, &entry))
        TakeMode(window, entry.aiMode);
    else {
        // The pet left before its window came: the window goes on the next frame.
        LogPrintA(2, "Pet commander: pet %u is gone, the window closes", pet);
        // Destroying the window right here would run FR_MSG_DESTROY, which deletes the record the
        // lines below still use; the timer lets creation finish first.
        FrSetTimer(frame, CLOSE_TIMER, 0);
    }
    for (uint32_t message : SUBSCRIPTIONS)
        FrSubscribeMessage(frame, message);
    FrBroadcastMessage(UI_MSG_PET_COMMANDER_OPENED, &window.pet, 0);
}

void Answer(Window & window, const FrNotify & notify) {
    // The other children have notifications of their own, whose data need not be a GmPetCmdAnswer,
    // so only ids 0 to 2 get past this line.
    if (notify.childId > MODE2)
        return;
    auto * answer = reinterpret_cast<GmPetCmdAnswer *>(notify.data);
    switch (notify.code) {
    case GM_PET_ASK_PET: *answer = {1, window.pet}; break;
    // With mode 2 and a target pending, value 1 is answered with 0 and value 0 with 2. The first
    // is for drawing, the second for calling the pet off.
    case GM_PET_ASK_MODE: *answer = {1, window.pending && notify.value == 1 ? 0 : window.mode}; break;
    case GM_PET_ASK_PENDING: *answer = {1, window.pending}; break;
    case GM_PET_SET_PENDING: window.pending = notify.value; break;
    default: break;
    }
}

// Places the children from the client size: the doll as a square of the full height, the mode
// buttons, the status bar below them, and last the two effect frames. The placements share one
// rect, so their order matters.
void Layout(const Window & window, float width, float height) {
    const FrameId frame = window.frame;
    FrRect rect{0, 0, width, height};
    FrInsetRect(FR_DOCK_LEFT, &rect, 3);
    const float side = rect.y1 - rect.y0;
    FrPlaceLimits square{0x1 | 0x8, side, side, 0, 0, 0, 0};
    FrPlaceInRect(FrGetChild(frame, DOLL), 0x94, &rect, &square);
    FrInsetRect(FR_DOCK_BOTTOM | FR_DOCK_TOP, &rect, 2);
    // A client height of 60 leaves 56 after the insets of 2 and gives buttons of 36. Below a
    // height of 24 the difference would be negative, so it stops at 0.
    const float t = std::max(rect.y1 - rect.y0 - 16 - 4, 0.0f);
    float used = 0;
    for (uint32_t child : {MODE0, MODE1, MODE2}) {
        FrPlaceLimits button{0x1 | 0x8, t, t, 0, 0, 0, 0};
        FrPlaceInRect(FrGetChild(frame, child), 0x94, &rect, &button);
        used = button.resultHeight;
    }
    // The status bar begins 2 below the height reported for the last button.
    FrInsetRect(FR_DOCK_TOP, &rect, used + 2);
    // The sides go back to the full client width, so the status bar does not depend on what the
    // doll and the buttons left of the rect.
    rect.x0 = 0;
    rect.x1 = width;
    FrPlaceInRect(FrGetChild(frame, STATUS), 0x30, &rect, nullptr);
    GmCmdHangEffectRows(FrGetChild(frame, EFFECTS), FrGetChild(frame, EFFECTS_BELOW), width, EFFECT_ICON, EFFECT_ICON);
}

// Both command messages point to two words: the pet's id, then the mode or the target.
bool OwnPet(FrameId frame, uintptr_t data) {
    return *reinterpret_cast<const uint32_t *>(data) == Get(frame).pet;
}

} // namespace
} // namespace IGmPetCmdWindow

void GmPetCommanderProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IGmPetCmdWindow;
    switch (msg->message) {
    // This only announces the closing with the pet's id; the window is not destroyed here, and the
    // default procedure does not see the query.
    case FR_MSG_CLOSE_QUERY: FrBroadcastMessage(UI_MSG_PET_COMMANDER_CLOSING, &Get(msg->frame).pet, 0); return;
    case FR_MSG_CREATE: {
        auto * window = new Window{msg->frame, 0, 0, 0};
        // The record has to be attached before Init: button 0 asks for the pet while it is being
        // created, and Answer finds the record through Get. The pet is still 0 at that moment, so
        // its tooltip is filled in by a later draw.
        FrSetUserData(msg->frame, reinterpret_cast<uintptr_t>(window));
        Init(*window, uint32_t(*reinterpret_cast<const uintptr_t *>(data)));
        return;
    }
    case FR_MSG_DESTROY:
        delete &Get(msg->frame);
        // The pointer is cleared with the record, so a later Get asserts instead of returning
        // freed memory.
        FrSetUserData(msg->frame, 0);
        break;
    case FR_MSG_TIMER:
        if (reinterpret_cast<const FrTimerRecord *>(data)->id == CLOSE_TIMER) {
            FrDestroy(msg->frame);
            return;
        }
        break;
    case FR_MSG_CHILD_NOTIFY: Answer(Get(msg->frame), *reinterpret_cast<const FrNotify *>(data)); break;
    case FR_MSG_LAYOUT: {
        const auto & layout = *reinterpret_cast<const FrLayoutRecord *>(data);
        Layout(Get(msg->frame), layout.clientWidth, layout.clientHeight);
        return;
    }
    case GM_CMD_SET_AGENT:
        // Sent to the window, this message asks for the pet: the id is written to result when
        // there is one. The window's own pet does not change.
        if (result)
            *reinterpret_cast<uint32_t *>(result) = Get(msg->frame).pet;
        return;
    case UI_MSG_PET_REMOVED:
        // Here and in the rename below, data is the id itself, not a pointer as in the command
        // messages.
        if (uint32_t(data) == Get(msg->frame).pet)
            FrDestroy(msg->frame);
        return;
    case UI_MSG_PET_RENAMED:
        if (uint32_t(data) == Get(msg->frame).pet)
            UpdateCaption(Get(msg->frame));
        return;
    case UI_MSG_PET_COMMAND98:
        if (OwnPet(msg->frame, data)) {
            Window & window = Get(msg->frame);
            // An attack is sent with mode 0. Taking a reported mode while the target is pending
            // could replace the stored mode, say 2, that calling the pet off returns to.
            if (!window.pending)
                TakeMode(window, reinterpret_cast<const uint32_t *>(data)[1]);
            InvalidateButtons(msg->frame);
        }
        return;
    case UI_MSG_PET_COMMAND99:
        if (OwnPet(msg->frame, data)) {
            // The reported target replaces the one set by the button; 0 ends the pending state,
            // after which reported modes are taken again.
            Get(msg->frame).pending = reinterpret_cast<const uint32_t *>(data)[1];
            InvalidateButtons(msg->frame);
        }
        return;
    case UI_MSG_PET_COMMANDER_IS_OPEN: {
        const auto & query = *reinterpret_cast<const GmCmdOpenQuery *>(data);
        // For another pet the answer is left untouched, so several windows can hear the same
        // query.
        if (query.agent == Get(msg->frame).pet && query.answer)
            *query.answer = 1;
        return;
    }
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
