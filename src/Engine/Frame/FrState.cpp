// The state calls of the API: shown and enabled, the state queries, user data and the frame
// checks; closing a frame on request and destroying children; the ready-made colour procedure.
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrDraw.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrMsg.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"

using IFrame::CFrame;

namespace {

// The state bit changes: `on` clears it.
bool Switch(FrameId id, uint32_t bit, int on, uint32_t message) {
    CFrame * frame = FrMsgGetFrame(id);
    const bool set = !on;
    // Without a change nothing is switched and no message goes out.
    if (bool(frame->state & bit) == set)
        return false;
    IFrame::StateSwitch(frame, bit, set);
    // The switch itself may end the frame, so it is checked again before the message.
    if (FrMsgIsAlive(id, frame))
        FrMsgSendInternal(frame, message, uintptr_t(on ? 1 : 0), 0);
    return true;
}

// Starts at the frame itself and climbs to the root; a single set bit on the way is enough to
// fail.
bool NoneInTree(FrameId id, uint32_t bits) {
    for (const CFrame * frame = FrMsgGetFrame(id); frame; frame = frame->Parent()) {
        if (frame->state & bits)
            return false;
    }
    return true;
}

} // namespace

void FrShow(FrameId frame, int show) {
    Switch(frame, FR_STATE_HIDDEN, show, FR_MSG_SHOW);
}

void FrEnable(FrameId frame, int enable) {
    Switch(frame, FR_STATE_DISABLED, enable, FR_MSG_ENABLE);
}

// Looks at the frame's own bit only; a hidden parent does not count here, but does in
// FrIsVisibleInTree.
int FrIsVisible(FrameId frame) {
    return (FrMsgGetFrame(frame)->state & FR_STATE_HIDDEN) ? 0 : 1;
}

int FrIsVisibleInTree(FrameId frame) {
    return NoneInTree(frame, FR_STATE_HIDDEN) ? 1 : 0;
}

int FrIsEnabled(FrameId frame) {
    return (FrMsgGetFrame(frame)->state & FR_STATE_DISABLED) ? 0 : 1;
}

// A popup or an overlay keeps its own enabled state, as for the mouse.
int FrIsEnabledInTree(FrameId frame) {
    return IFrame::MouseEnabledInTree(FrMsgGetFrame(frame)) ? 1 : 0;
}

int FrHasFocus(FrameId frame) {
    return (FrMsgGetFrame(frame)->state & FR_STATE_FOCUS) ? 1 : 0;
}

int FrIsHovered(FrameId frame) {
    return (FrMsgGetFrame(frame)->state & FR_STATE_HOVER) ? 1 : 0;
}

// Returns the matching bits themselves, not 0 or 1; nonzero means at least one bit of the mask is
// set.
uint32_t FrTestStyle(FrameId frame, uint32_t mask) {
    return FrMsgGetFrame(frame)->style & mask;
}

void FrSetUserData(FrameId frame, uintptr_t data) {
    FrMsgGetFrame(frame)->userData = data;
}

uintptr_t FrGetUserData(FrameId frame) {
    return FrMsgGetFrame(frame)->userData;
}

void FrCheckFrame(FrameId frame, uintptr_t) {
    FrMsgGetFrame(frame);
}

void FrCheckFrameEx(FrameId frame, uintptr_t, uintptr_t) {
    FrMsgGetFrame(frame);
}

// Sets the bit directly, without the message that FrShow sends after a change.
void FrSetHiddenWithUi(FrameId id, int hidden) {
    IFrame::StateSwitch(FrMsgGetFrame(id), FR_STATE_HIDDEN_WITH_UI, hidden != 0);
}

// Returns 1 when the frame is gone and 0 when it stays. The frame is asked first, then the closing
// notification goes out, and either step can refuse by writing a nonzero value to refused.
int FrClose(FrameId id) {
    CFrame * frame = FrMsgGetFrame(id);
    uint32_t refused = 0;
    FrMsgSendInternal(frame, FR_MSG_CLOSE_QUERY, 0, reinterpret_cast<uintptr_t>(&refused));
    // Tested before the refusal: a frame destroyed by its own handler counts as closed, whatever
    // was written.
    if (!FrMsgIsAlive(id, frame))
        return 1;
    if (refused)
        return 0;
    FrMsgNotify(frame, FR_NOTIFY_CLOSING, 0, reinterpret_cast<uintptr_t>(&refused));
    if (!FrMsgIsAlive(id, frame))
        return 1;
    if (refused)
        return 0;
    IFrame::Destroy(frame);
    return 1;
}

// An invalid id is quietly ignored. The last child is fetched anew in each round, because
// destroying one may remove or add others; the loop ends early when the frame itself goes.
void FrDestroyChildren(FrameId id) {
    if (!FrMsgIsValidId(id))
        return;
    CFrame * frame = FrMsgGetFrame(id);
    while (CFrame * child = frame->LastChild()) {
        IFrame::Destroy(child);
        if (!FrMsgIsAlive(id, frame))
            return;
    }
}

namespace {

// Indexed by the content layer, so a change of CONTENT_LAYERS needs a matching change of this
// table.
constexpr uint32_t LAYER_COLOURS[IFrame::CONTENT_LAYERS] = {
    0xFF000000, 0xFF202020, 0xFF808080, 0xFFFFFFFF, 0xFF808080,
    0xFF808080, 0xFFFFFFFF, 0xFFFFFFFF, 0x20000000, 0x20000000,
};

} // namespace

// Fills the background with the layer's colour; other messages pass on to the default procedure.
void FrLayerColorProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message != FR_MSG_DRAW_BACKGROUND) {
        FrDefaultProc(msg, data, result);
        return;
    }
    const auto * record = reinterpret_cast<const FrBackgroundRecord *>(data);
    ASSERT(record->layer < IFrame::CONTENT_LAYERS);
    HandleRec * material = IFrame::DrawColourMaterial(LAYER_COLOURS[record->layer]);
    const float uvStart[2] = {0, 0}, uvEnd[2] = {1, 1};
    FrDrawQuad(msg->frame, record->rect, material, uvStart, uvEnd, record->layer, record->model);
    // Gives back the handle obtained above, once the quad has been drawn.
    HandleClose(material);
}
