// Handler chains: the procedure registry, building a new frame's chain from its procedure
// down to the deepest base, replacing, detaching and destroying handlers.
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrRect.h"
#include "Base/rtl/EdError.h"

#include <algorithm>

using IFrame::CFrame;
using IFrame::CHandler;

namespace IFrame {
namespace {

// Every procedure that had FR_MSG_PROC_INIT, by address.
TArray<FrameProc> & Registry() {
    static TArray<FrameProc> s_procs(64);
    return s_procs;
}

uintptr_t Address(FrameProc proc) {
    return reinterpret_cast<uintptr_t>(proc);
}

// Keeps the registry sorted by address, which the binary search relies on, and sends
// FR_MSG_PROC_INIT only when a procedure is not yet registered.
void Register(FrameProc proc) {
    TArray<FrameProc> & procs = Registry();
    const FrameProc * at = std::lower_bound(procs.begin(), procs.end(), proc,
        [](FrameProc a, FrameProc b) { return Address(a) < Address(b); });
    const size_t index = size_t(at - procs.begin());
    if (index < procs.Count() && procs[index] == proc)
        return;
    // Opens a gap at `index`: with 3 procedures and index 1, the push makes 4 and the move shifts
    // 4 - 1 - 1 = 2 entries from 1 to 2.
    procs.Push(nullptr);
    procs.Move(index + 1, index, procs.Count() - 1 - index);
    // The procedure is entered before its FR_MSG_PROC_INIT runs, so registering it again from
    // within that call does not send a second one.
    procs[index] = proc;
    FrMsgSendClass(proc, FR_MSG_PROC_INIT, 0);
}

// FR_MSG_CREATE and FR_MSG_DESTROY of one handler; `recordIndex` is the index the record shows.
void CallEntry(CFrame * frame, uint32_t index, uint32_t message, uintptr_t data, uint32_t recordIndex) {
    CHandler & handler = frame->msg.handlers[index];
    const FrameMsg msg{frame->msg.id, message, &handler.param, frame->style, handler.flags, recordIndex};
    handler.proc(&msg, data, 0);
}

} // namespace
} // namespace IFrame

void FrMsgShutdownProcs() {
    TArray<FrameProc> procs = std::move(IFrame::Registry());
    for (size_t i = procs.Count(); i-- > 0;)
        FrMsgSendClass(procs[i], FR_MSG_PROC_SHUTDOWN, 0);
}

// Works in two passes: the loop collects handlers newest first by asking each procedure for its
// base; after the reversal, FR_MSG_CREATE goes from the deepest base at index 0 up to the frame's
// own procedure.
void FrMsgAttachChain(CFrame * frame, FrameProc proc, uintptr_t param) {
    const CFrame * parent = frame->Parent();
    FrPrecreate precreate{parent ? parent->msg.id : 0, &frame->style, 0, nullptr, 0, 0};
    TArray<CHandler> & handlers = frame->msg.handlers;
    TArray<uintptr_t> params(21);  // what each handler's procedure was created with
    uint32_t flags = 0;
    while (proc) {
        IFrame::Register(proc);
        // Pushed without FR_PROC_ACTIVE, so FrMsgSendInternal passes over a handler until its own
        // FR_MSG_CREATE is due.
        handlers.Push(CHandler{proc, 0, flags});
        params.Push(param);
        precreate.param = param;
        precreate.baseProc = nullptr;
        precreate.baseFlags = 0;
        precreate.baseParam = param;
        FrMsgSendClass(proc, FR_MSG_PRECREATE, reinterpret_cast<uintptr_t>(&precreate));
        ASSERT(!(precreate.baseFlags & FR_PROC_ACTIVE));
        ASSERT(precreate.baseProc != proc);
        proc = precreate.baseProc;
        flags = precreate.baseFlags;
        param = precreate.baseParam;
    }
    std::reverse(handlers.begin(), handlers.end());
    std::reverse(params.begin(), params.end());
    IFrame::RectTellParent(frame, frame->Parent());
    IFrame::RelationJoinSets(frame);

    // Read only after the loop, because FR_MSG_PRECREATE hands each procedure a pointer to the
    // style, through which these bits can change.
    const uint32_t set = (frame->style & FR_STYLE_HIDDEN ? FR_STATE_HIDDEN : 0) |
                         (frame->style & FR_STYLE_DISABLED ? FR_STATE_DISABLED : 0);
    if (set)
        IFrame::StateSet(frame, set, 0, 0);

    if (!IFrame::ProceduresAttached(frame))
        return;
    // A handler's CREATE may attach further handlers; those were created by their attach.
    const size_t count = handlers.Count();
    // `count` bounds the reads of `params`, which has no entry for handlers attached later; the
    // second test covers a chain that a CREATE shortened.
    for (uint32_t i = 0; i < count && i < handlers.Count(); ++i) {
        handlers[i].flags |= FR_PROC_ACTIVE;
        IFrame::CallEntry(frame, i, FR_MSG_CREATE, reinterpret_cast<uintptr_t>(&params[i]), 0);
    }
}

void FrMsgDestroyChain(CFrame * frame) {
    TArray<CHandler> & handlers = frame->msg.handlers;
    // Counts down by index and checks it again each round, since a DESTROY handler may shorten the
    // chain; empty slots get no message.
    for (size_t i = handlers.Count(); i-- > 0;) {
        if (i >= handlers.Count() || !handlers[i].proc)
            continue;
        IFrame::CallEntry(frame, uint32_t(i), FR_MSG_DESTROY, 0, 0);
        if (i < handlers.Count())
            handlers[i].flags &= ~FR_PROC_ACTIVE;
    }
    handlers.Free();
}

void FrSetProc(FrameId id, uint32_t index, FrameProc proc, uint32_t flags) {
    FrMsgSetProc(id, index, proc, flags, 0);
}

void FrMsgSetProc(FrameId id, uint32_t index, FrameProc proc, uint32_t flags, uintptr_t param) {
    CFrame * frame = FrMsgGetFrame(id);
    TArray<CHandler> & handlers = frame->msg.handlers;
    ASSERT(index < handlers.Count());
    ASSERT(!handlers[index].param);
    if (handlers[index].proc) {
        IFrame::CallEntry(frame, index, FR_MSG_DESTROY, 0, index);
        // The DESTROY handler may have ended the frame or cut the chain; `handlers` belongs to the
        // frame, so liveness is tested first.
        if (!FrMsgIsAlive(id, frame) || index >= handlers.Count())
            return;
        handlers[index].flags &= ~FR_PROC_ACTIVE;
    }
    // Active before its CREATE, so a message sent to the frame meanwhile can reach the new
    // handler. A null procedure leaves an empty slot that the senders skip.
    handlers[index] = CHandler{proc, 0, flags | FR_PROC_ACTIVE};
    if (!proc)
        return;
    IFrame::Register(proc);
    IFrame::CallEntry(frame, index, FR_MSG_CREATE, reinterpret_cast<uintptr_t>(&param), index);
    if (FrMsgIsAlive(id, frame) && index < handlers.Count())
        handlers[index].flags |= FR_PROC_ACTIVE;
}

uint32_t FrAttachProc(FrameId id, FrameProc proc, uint32_t flags) {
    TArray<CHandler> & handlers = FrMsgGetFrame(id)->msg.handlers;
    handlers.Push(CHandler{nullptr, 0, 0});
    const uint32_t index = uint32_t(handlers.Count() - 1);
    FrSetProc(id, index, proc, flags);
    return index;
}

void FrDetachProc(FrameId id, uint32_t index) {
    TArray<CHandler> & handlers = FrMsgGetFrame(id)->msg.handlers;
    // Only the newest slot can go, so the indices of the remaining handlers keep their meaning.
    ASSERT(index + 1 == handlers.Count());
    handlers.Truncate(index);
}

int FrHasProc(FrameId id, FrameProc proc) {
    const TArray<CHandler> & handlers = FrMsgGetFrame(id)->msg.handlers;
    return std::any_of(handlers.begin(), handlers.end(), [&](const CHandler & h) { return h.proc == proc; });
}

void FrSetProcFlags(FrameId id, FrameProc proc, int32_t set, int32_t clear) {
    ASSERT(set >= 0 && clear >= 0);
    for (CHandler & handler : FrMsgGetFrame(id)->msg.handlers) {
        // `set` wins over `clear`: flags 6 with set 1 and clear 3 become 1 | (6 & ~3) = 5.
        if (handler.proc == proc)
            handler.flags = uint32_t(set) | (handler.flags & ~uint32_t(clear));
    }
}
