// The keyboard focus, the frames eligible for keyboard input and the modal stack, with the
// keyboard's share of a frame's creation, state changes and destruction.
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrMsg.h"
#include "Base/rtl/EdError.h"

namespace IFrame {

CKeyState & Keys() {
    static CKeyState s_keys;
    return s_keys;
}

void KeyStart() {
    CKeyState & keys = Keys();
    // A start needs a state without focus, modals or filters; these are asserted and not cleared,
    // while registrations and held keys are simply dropped.
    ASSERT(!keys.focus && keys.modals.empty() && keys.filters.Empty());
    keys.registrations.clear();
    keys.held.clear();
}

CFrame * KeyFocus() {
    return Keys().focus;
}

bool KeyEligible(const CFrame * frame) {
    if (!frame || !VisibleInTree(frame) || !MouseEnabledInTree(frame))
        return false;
    const CKeyState & keys = Keys();
    // The focused frame stays eligible even outside the modal. For other frames just the top of
    // the stack counts, so a lower modal's children are shut out too.
    if (frame == keys.focus || keys.modals.empty())
        return true;
    for (const CFrame * up = frame; up; up = up->Parent()) {
        if (up == keys.modals.back().frame)
            return true;
    }
    return false;
}

// False means that the frame is not visible. True does not promise that it holds the focus, since
// a handler may have moved it on.
bool KeySetFocus(CFrame * frame) {
    CKeyState & keys = Keys();
    if (frame == keys.focus)
        return true;
    if (frame && !VisibleInTree(frame))
        return false;
    // The id is taken now because the messages below can destroy the frame, after which the
    // pointer must not be read.
    const FrameId id = frame ? frame->msg.id : 0;
    if (CFrame * old = keys.focus) {
        // Cleared before the old frame is told, so that a handler setting the focus itself does
        // not release the old frame a second time.
        keys.focus = nullptr;
        // If this makes the count 6 and the handler focuses another frame, the count becomes 7;
        // the mismatch ends this call and leaves the handler's choice in place.
        const uint32_t changes = ++keys.focusChanges;
        StateSwitch(old, FR_STATE_FOCUS, false);
        FrMsgSendInternal(old, FR_MSG_FOCUS, 0, 0);
        // A handler that moved the focus has the last word.
        if (frame && (keys.focusChanges != changes || !FrMsgIsAlive(id, frame)))
            return true;
    }
    if (!frame)
        return true;
    keys.focus = frame;
    ++keys.focusChanges;
    StateSwitch(frame, FR_STATE_FOCUS, true);
    FrMsgSendInternal(frame, FR_MSG_FOCUS, 1, 0);
    return true;
}

void CKeyPart::StateChanged(CFrame & frame, CStateChange change) {
    // Dropping the focus sends messages that may destroy the frame, hence the id for the check
    // further down.
    const FrameId id = frame.msg.id;
    CFrame * focus = Keys().focus;
    if (focus && VisibilityChanged(&frame, change) && !VisibleInTree(focus))
        KeySetFocus(nullptr);
    // Both masks together pick the moment the disabled bit becomes set, not the moment it is
    // cleared.
    if ((change.changed & change.state & FR_STATE_DISABLED) && FrMsgIsAlive(id, &frame))
        KeyEndPending(&frame);
}

void KeyCreated(CFrame * frame) {
    if (!(frame->style & FR_STYLE_MODAL))
        return;
    CKeyState & keys = Keys();
    // The focus is saved before it is dropped; the other way round the stack would record null and
    // closing the modal would restore nothing.
    keys.modals.push_back({frame, keys.focus});
    KeySetFocus(nullptr);
}

void KeyEndPending(CFrame * frame) {
    const FrameId id = frame->msg.id;
    // The head is read afresh each round because a handler may change the list. The action is
    // copied out before its delivery is deleted, and a destroyed frame ends the loop.
    while (CKeyDelivery * delivery = frame->key.pending.Head()) {
        const FrKeyRecord record{delivery->action, 0, 0};
        delete delivery;
        FrMsgSendInternal(frame, FR_MSG_KEY_ACTION_END, reinterpret_cast<uintptr_t>(&record), 0);
        if (!FrMsgIsAlive(id, frame))
            return;
    }
}

void KeyLeave(CFrame * frame) {
    CKeyState & keys = Keys();
    if (frame->style & FR_STYLE_MODAL) {
        // The search runs from the top down, and a modal may leave from the middle of the stack.
        auto modal = keys.modals.end();
        while (modal != keys.modals.begin() && (--modal)->frame != frame) {
        }
        ASSERTMSG(modal != keys.modals.end() && modal->frame == frame, "A modal frame left the stack.");
        // Read before the erase, which invalidates the iterator.
        CFrame * saved = modal->savedFocus;
        keys.modals.erase(modal);
        if (saved)
            KeySetFocus(saved);
    }
    // Other modals may have saved the leaving frame as their focus; without this they would later
    // restore a dangling pointer.
    for (CModal & modal : keys.modals) {
        if (modal.savedFocus == frame)
            modal.savedFocus = nullptr;
    }
    if (keys.focus == frame)
        KeySetFocus(nullptr);
    ASSERT(keys.focus != frame);
    ListDeleteAll(&frame->key.records);
    KeyEndPending(frame);
    ASSERT(frame->key.pending.Empty());
}

} // namespace IFrame

// A frame id of 0 drops the focus.
int FrSetFocus(FrameId frame) {
    return IFrame::KeySetFocus(frame ? FrMsgGetFrame(frame) : nullptr) ? 1 : 0;
}

FrameId FrGetFocus() {
    const IFrame::CFrame * focus = IFrame::KeyFocus();
    return focus ? focus->msg.id : 0;
}
