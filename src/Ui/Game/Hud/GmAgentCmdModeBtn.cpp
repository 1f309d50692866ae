// A hero commander's behaviour-mode button. Its look follows the server: a click only asks for
// the mode, and the button shows it selected once the hero's entry says so.
#include "Ui/Game/Hud/GmAgentCmd.h"
#include "Ui/Game/Hud/GmAgentCmdArt.h"
#include "Base/rtl/EdError.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliNotice.h"
#include "Client/Character/CharCliProgressModel.h"
#include "Text/Text.h"

namespace IGmAgentCmdModeBtn {
namespace {

constexpr uint32_t MODES = 3;
constexpr TextId   TIPS[MODES] = {44156, 44157, 44158};

// Owned by its frame: allocated on FR_MSG_CREATE, kept as the frame's user data and deleted on
// FR_MSG_DESTROY. The agent stays 0 until GM_CMD_SET_AGENT.
struct Button {
    FrameId  frame;
    uint32_t agent;
    uint32_t mode;
};

// Valid only between the frame's creation and destruction, while the user data holds the button.
Button & Get(FrameId frame) {
    auto * button = reinterpret_cast<Button *>(FrGetUserData(frame));
    ASSERT(button);
    return *button;
}

void SetTip(const Button & button) {
    ASSERT(button.mode < MODES);
    GmCmdArtSetTip(button.frame, TextEncodeId(TIPS[button.mode]));
}

// Looked up at every draw and not stored, so a redraw is enough to pick up a new mode. An agent
// without a hero entry has no mode selected.
bool Selected(const Button & button) {
    const CharCliHeroEntry * hero = CharCliHeroFindByAgent(button.agent);
    return hero && hero->aiMode == button.mode;
}

uint32_t Word(uintptr_t data) {
    return *reinterpret_cast<const uint32_t *>(data);
}

} // namespace
} // namespace IGmAgentCmdModeBtn

void GmAgentCmdModeBtnProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IGmAgentCmdModeBtn;
    // Cases that return are finished here; those that break still hand their message to
    // FrDefaultProc.
    switch (msg->message) {
    case FR_MSG_PROC_INIT: GmCmdArtOpen(GmCmdArt::HERO_MODES); return;
    case FR_MSG_PROC_SHUTDOWN: GmCmdArtClose(GmCmdArt::HERO_MODES); return;
    case FR_MSG_DRAW_CONTENT: {
        const Button & button = Get(msg->frame);
        // The cells come in pairs, plain then selected: mode 2 draws cell 4, or cell 5 when
        // selected.
        GmCmdArtDraw(msg->frame, *reinterpret_cast<const FrContentRecord *>(data), GmCmdArt::HERO_MODES,
                     2 * button.mode + (Selected(button) ? 1 : 0), false);
        return;
    }
    case FR_MSG_CREATE: {
        auto * button = new Button{msg->frame, 0, 0};
        FrSetUserData(msg->frame, reinterpret_cast<uintptr_t>(button));
        // The tip is set here because a later GM_CMD_SET_MODE with mode 0 counts as no change and
        // would not set it.
        SetTip(*button);
        FrSubscribeMessage(msg->frame, UI_MSG_HERO_COMMAND98);
        return;
    }
    case FR_MSG_DESTROY:
        delete &Get(msg->frame);
        FrSetUserData(msg->frame, 0);
        break;
    case FR_MSG_MOUSE_DOWN: {
        const Button & button = Get(msg->frame);
        // Only mouse button 0 counts, and a press for an agent without a hero entry sends nothing.
        if (reinterpret_cast<const FrMouseRecord *>(data)->button == 0 && CharCliHeroFindByAgent(button.agent))
            CharCliSendCommand23(button.agent, button.mode);
        return;
    }
    case FR_MSG_HOVER: FrInvalidate(msg->frame); break;
    case GM_CMD_SET_AGENT: {
        Button & button = Get(msg->frame);
        if (button.agent != Word(data)) {
            button.agent = Word(data);
            FrInvalidate(msg->frame);
        }
        return;
    }
    case GM_CMD_SET_MODE: {
        Button & button = Get(msg->frame);
        const uint32_t mode = Word(data);
        ASSERT(mode < MODES);
        // The mode picks both the tip and the cell, so a change has to renew both.
        if (mode != button.mode) {
            button.mode = mode;
            SetTip(button);
            FrInvalidate(msg->frame);
        }
        return;
    }
    case UI_MSG_HERO_COMMAND98:
        // The notice carries a hero's entry and reaches the buttons of other heroes too, so it is
        // matched by agent.
        if (reinterpret_cast<const CharCliHeroEntry *>(data)->agent == Get(msg->frame).agent)
            FrInvalidate(msg->frame);
        return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
