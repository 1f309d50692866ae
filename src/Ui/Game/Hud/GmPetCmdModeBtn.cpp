// A pet commander's mode button. Button 0 attacks the selection and, pressed again on the same
// target, calls the pet off in its current mode; buttons 1 and 2 call it off and set their mode.
// Every command sends the target (request 24) and then the mode (request 23).
#include "Ui/Game/Hud/GmAgentCmd.h"
#include "Ui/Game/Hud/GmAgentCmdArt.h"
#include "Ui/Game/Hud/GmPetCmd.h"
#include "AgentView/Av.h"
#include "AgentView/Selection/AvSelect.h"
#include "Base/rtl/EdError.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliSkillModel.h"
#include "Engine/Agent/Agent.h"
#include "Text/Text.h"

#include <vector>

namespace IGmPetCmdModeBtn {
namespace {

// Draws and runs one mode button that stores no pet state of its own: the pet, its mode and the
// pending target are fetched from the parent through Ask whenever they are needed. A press of
// mouse button 0 or GM_CMD_SET_AGENT ends in Command, which first gives the parent the new pending
// target and then sends both requests. Button 0 alone subscribes to selection changes, on which
// UpdateState shows or hides it. Each draw ends by renewing the tooltip, so invalidating the frame
// is enough to bring both up to date.
constexpr uint32_t MODES = 3;
constexpr TextId   MODE_TIPS[MODES] = {58774, 58775, 58776};
constexpr TextId   TIP_ATTACK = 56285, TIP_CLEAR = 56286, TIP_NOTHING = 56287;
constexpr float    SIDE = 32;

struct Button {
    FrameId               frame;
    uint32_t              mode;
    std::vector<uint16_t> tip;  // as last set; every draw renews it, an open tooltip stays when it is the same
};

Button & Get(FrameId frame) {
    auto * button = reinterpret_cast<Button *>(FrGetUserData(frame));
    ASSERT(button);
    return *button;
}

// The answer is a local, so the parent has to write it during the notification. A code the parent
// leaves alone gives {0, 0}: callers that need a real mode assert answered, the others read value
// 0 as no pet or no target.
GmPetCmdAnswer Ask(FrameId frame, uint32_t code, uint32_t value) {
    GmPetCmdAnswer answer{0, 0};
    FrNotifyParent(frame, code, value, reinterpret_cast<uintptr_t>(&answer));
    return answer;
}

uint32_t TargetableSelection() {
    const uint32_t selection = AvGetSelection();
    return selection && AgIsAgentPresent(selection) && GmAgentCmdIsTargetable(selection) ? selection : 0;
}

// A null tip counts as empty text. An empty stored text never stops the call, so the first tip and
// each clearing reach GmCmdArtSetTip.
void SetTip(Button & button, const uint16_t * tip) {
    std::vector<uint16_t> text;
    for (const uint16_t * p = tip; p && *p; ++p)
        text.push_back(*p);
    if (!button.tip.empty() && text == button.tip)
        return;
    button.tip = text;
    GmCmdArtSetTip(button.frame, tip);
}

// Mode 0's tooltip names the pet and what it would attack or be called off from.
void UpdateTip(Button & button) {
    const uint16_t * tip = nullptr;
    if (button.mode == 0) {
        const uint32_t pet = Ask(button.frame, GM_PET_ASK_PET, 0).value;
        if (!pet) {
            SetTip(button, nullptr);
            return;
        }
        CharCliPetEntry entry;
        // Without an entry the old tooltip stays; only the answer that there is no pet clears it.
        if (!CharCliPetGetEntry(pet, &entry))
            return;
        // A target the pet already has goes before the selection, which is looked at only when
        // there is none.
        if (entry.target)
            tip = TextEncodeIdParams(TIP_CLEAR, TEXT_PARAM_STR1, entry.name, TEXT_PARAM_TEXT1 + 1,
                                     GmAgentCmdTargetName(entry.target), TEXT_PARAM_END);
        else if (const uint32_t selection = TargetableSelection())
            tip = TextEncodeIdParams(TIP_ATTACK, TEXT_PARAM_STR1, entry.name, TEXT_PARAM_TEXT1 + 1,
                                     GmAgentCmdTargetName(selection), TEXT_PARAM_END);
        else
            tip = TextEncodeIdParams(TIP_NOTHING, TEXT_PARAM_STR1, entry.name, TEXT_PARAM_END);
    }
    // Modes 1 and 2 arrive here with a null tip and take their fixed text.
    SetTip(button, tip ? tip : TextEncodeId(MODE_TIPS[button.mode]));
}

// Button 0 is shown only while it has something to do: the pet has a target, or the selection can
// become one.
void UpdateState(Button & button) {
    ASSERT(button.mode == 0);
    CharCliPetEntry entry;
    const bool active = CharCliPetGetEntry(Ask(button.frame, GM_PET_ASK_PET, 0).value, &entry) &&
                        (entry.target || TargetableSelection());
    FrShow(button.frame, active);
    UpdateTip(button);
    FrInvalidate(button.frame);
}

void Command(const Button & button) {
    const uint32_t pet = Ask(button.frame, GM_PET_ASK_PET, 0).value;
    if (!pet)
        return;
    uint32_t mode = button.mode, target = 0;
    if (mode == 0) {
        const uint32_t selection = AvGetSelection();
        const uint32_t pending = Ask(button.frame, GM_PET_ASK_PENDING, 0).value;
        // With nothing pending and agent 50 selected, target 50 and mode 0 are sent. Pressed
        // again, 50 equals the pending target, so target 0 goes out with the window's mode, say 2.
        if (!selection || selection == pending) {
            // Value 0 asks for the stored mode; value 1 would give 0 as long as a target is
            // pending.
            const GmPetCmdAnswer current = Ask(button.frame, GM_PET_ASK_MODE, 0);
            ASSERT(current.answered);
            mode = current.value;
        } else
            target = selection;
    }
    // Buttons 1 and 2 come here with target 0, which clears the pending target as well.
    Ask(button.frame, GM_PET_SET_PENDING, target);
    CharCliSendCommand24(pet, target);
    CharCliSendCommand23(pet, mode);
}

void Draw(Button & button, const FrContentRecord & record) {
    if (record.layers & 1u) {
        const GmPetCmdAnswer shown = Ask(button.frame, GM_PET_ASK_MODE, 1);
        ASSERT(shown.answered);
        // Each mode has two images, the odd one for the mode in force: button 2 draws image 4, or
        // 5 when the window answers 2. Since the question carries value 1, button 0 is the marked
        // one while a target is pending.
        GmCmdArtDraw(button.frame, record, GmCmdArt::PET_MODES, 2 * button.mode + (button.mode == shown.value ? 1 : 0),
                     true);
    } else
        GmCmdArtDraw(button.frame, record, GmCmdArt::PET_MODES, 0, true);
    UpdateTip(button);
}

} // namespace
} // namespace IGmPetCmdModeBtn

void GmPetCmdModeBtnProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IGmPetCmdModeBtn;
    switch (msg->message) {
    case FR_MSG_PROC_INIT: GmCmdArtOpen(GmCmdArt::PET_MODES); return;
    case FR_MSG_PROC_SHUTDOWN: GmCmdArtClose(GmCmdArt::PET_MODES); return;
    case FR_MSG_DRAW_CONTENT: Draw(Get(msg->frame), *reinterpret_cast<const FrContentRecord *>(data)); return;
    case FR_MSG_CREATE: {
        // The creation parameter given to FrCreate is the mode; it indexes MODE_TIPS, hence the
        // range check.
        const auto mode = uint32_t(*reinterpret_cast<const uintptr_t *>(data));
        ASSERT(mode < MODES);
        auto * button = new Button{msg->frame, mode, {}};
        FrSetUserData(msg->frame, reinterpret_cast<uintptr_t>(button));
        UpdateTip(*button);
        if (mode == 0)
            FrSubscribeMessage(msg->frame, UI_MSG_SELECTION_CHANGED);
        return;
    }
    case FR_MSG_DESTROY:
        delete &Get(msg->frame);
        FrSetUserData(msg->frame, 0);
        break;
    case FR_MSG_MOUSE_DOWN:
        if (reinterpret_cast<const FrMouseRecord *>(data)->button == 0)
            Command(Get(msg->frame));
        return;
    case FR_MSG_HOVER: FrInvalidate(msg->frame); break;
    case FR_MSG_MEASURE: *reinterpret_cast<const FrMeasureRecord *>(data)->result = {SIDE, SIDE}; return;
    case GM_CMD_SET_AGENT: Command(Get(msg->frame)); return;
    case UI_MSG_SELECTION_CHANGED: UpdateState(Get(msg->frame)); return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
