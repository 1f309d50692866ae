// Sending to a frame's newest active handler, passing on to older ones, child notifications.
#include "Engine/Frame/FrMsg.h"
#include "Base/rtl/EdError.h"

using IFrame::CFrame;
using IFrame::CHandler;

void FrMsgSendInternal(CFrame * frame, uint32_t message, uintptr_t data, uintptr_t result) {
    ASSERT(message != FR_MSG_CREATE && message != FR_MSG_DESTROY);
    TArray<CHandler> & handlers = frame->msg.handlers;
    // At most one handler is called, the newest active one; older ones get the message when it
    // passes it on through FrDefaultProc. With no active handler the message is dropped and
    // `result` stays untouched.
    for (size_t i = handlers.Count(); i-- > 0;) {
        CHandler & handler = handlers[i];
        if (!handler.proc || !(handler.flags & FR_PROC_ACTIVE))
            continue;
        const FrameMsg msg{frame->msg.id, message, &handler.param, frame->style, handler.flags, uint32_t(i)};
        handler.proc(&msg, data, result);
        // Nothing of the frame is touched after the call, since the handler may have destroyed it.
        return;
    }
}

void FrMsgSendClass(FrameProc proc, uint32_t message, uintptr_t data) {
    const FrameMsg msg{0, message, nullptr, 0, 0, 0};
    proc(&msg, data, 0);
}

void FrDefaultProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (!msg->frame || !FrMsgIsValidId(msg->frame))
        return;
    if (msg->message == FR_MSG_CREATE || msg->message == FR_MSG_DESTROY)
        return;
    TArray<CHandler> & handlers = FrMsgGetFrame(msg->frame)->msg.handlers;
    ASSERT(msg->index < handlers.Count());
    // Starts below the caller's own slot: called from index 2 it tries 1, then 0, and stops at the
    // first slot with a procedure.
    for (uint32_t i = msg->index; i-- > 0;) {
        CHandler & handler = handlers[i];
        if (!handler.proc)
            continue;
        // A copy, so the caller's record still shows its own param, flags and index afterwards.
        FrameMsg older = *msg;
        older.param = &handler.param;
        older.flags = handler.flags;
        older.index = i;
        handler.proc(&older, data, result);
        return;
    }
}

void FrMsgNotify(CFrame * frame, uint32_t code, uint32_t value, uintptr_t data) {
    // Without a parent not even FR_MSG_NOTIFY_SELF is sent.
    if (!frame->Parent())
        return;
    const FrNotify notify{frame->msg.id, frame->msg.childId, code, value, data};
    uint32_t refused = 0;
    FrMsgSendInternal(frame, FR_MSG_NOTIFY_SELF, reinterpret_cast<uintptr_t>(&notify),
                      reinterpret_cast<uintptr_t>(&refused));
    // Liveness is tested with the id saved in `notify`, because the frame itself may be gone by
    // now.
    if (!FrMsgIsAlive(notify.frame, frame) || refused)
        return;
    FrMsgSendInternal(frame->Parent(), FR_MSG_CHILD_NOTIFY, reinterpret_cast<uintptr_t>(&notify), 0);
}

void FrSendMessage(FrameId id, uint32_t message, uintptr_t data, uintptr_t result) {
    ASSERT(message >= FR_MSG_USER);
    FrMsgSendInternal(FrMsgGetFrame(id), message, data, result);
}

void FrNotifyParent(FrameId id, uint32_t code, uint32_t value, uintptr_t data) {
    ASSERT(code > FR_NOTIFY_MOUSE);
    FrMsgNotify(FrMsgGetFrame(id), code, value, data);
}
