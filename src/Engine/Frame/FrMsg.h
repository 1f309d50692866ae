// Inside the framework: frame ids, handler chains, sends, notifications and broadcasts.
#pragma once
#include "Engine/Frame/FrFrame.h"

// The frame of a valid id (fatal assertion otherwise).
IFrame::CFrame * FrMsgGetFrame(FrameId id);
// 1 when the id names a frame (neither free nor released), else 0.
int FrMsgIsValidId(FrameId id);
// True while the id still names this very frame: code that ran a handler checks it before
// touching the frame again.
bool FrMsgIsAlive(FrameId id, const IFrame::CFrame * frame);

// Gives the new frame its id; takes it back (released until the next tick), ends its
// subscriptions, and shuts the procedures down when it was the last frame.
void FrMsgEnter(IFrame::CFrame * frame);
void FrMsgRelease(IFrame::CFrame * frame);
// Once per UI tick: the ids released since the last one become free, most recent first.
void FrMsgReleasePendingIds();
// With no frame left: back to the state before the first frame (slot 0 only, no records).
void FrMsgReset();
// FR_MSG_PROC_SHUTDOWN to every procedure that had FR_MSG_PROC_INIT, last address first.
void FrMsgShutdownProcs();

// Calls the newest active handler; FR_MSG_CREATE and FR_MSG_DESTROY never go this way.
void FrMsgSendInternal(IFrame::CFrame * frame, uint32_t message, uintptr_t data, uintptr_t result);
// Calls a procedure outside any frame (every field 0 but the message).
void FrMsgSendClass(FrameProc proc, uint32_t message, uintptr_t data);
// Builds a new frame's chain from its procedure down to the deepest base, then creates it (the
// focus and popup steps of a new frame run between).
void FrMsgAttachChain(IFrame::CFrame * frame, FrameProc proc, uintptr_t param);
// FrSetProc with the parameter the procedure's FR_MSG_CREATE points to.
void FrMsgSetProc(FrameId id, uint32_t index, FrameProc proc, uint32_t flags, uintptr_t param);
// FR_MSG_DESTROY to every handler, newest first; the chain is freed.
void FrMsgDestroyChain(IFrame::CFrame * frame);
// FR_MSG_NOTIFY_SELF to the frame, then, unless it refused, FR_MSG_CHILD_NOTIFY to its parent.
void FrMsgNotify(IFrame::CFrame * frame, uint32_t code, uint32_t value, uintptr_t data);
void FrMsgBroadcast(uint32_t message, uintptr_t data, uintptr_t result);

// Subscription nodes of a frame, freed with its id.
void FrMsgUnsubscribeAll(IFrame::CFrame * frame);
// Frees every subscription record (no frame may be subscribed any more).
void FrMsgFreeSubscriptions();
