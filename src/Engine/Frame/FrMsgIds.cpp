// Frame ids: an array index per frame; a freed id waits for the next UI tick before it names
// another frame, so an id kept by a handler never silently names a newcomer.
#include "Engine/Frame/FrMsg.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/IdMgr.h"

using IFrame::CFrame;

namespace IFrame {
namespace {

CFrame * const RELEASED = reinterpret_cast<CFrame *>(~uintptr_t(0));

struct CIds {
    TIdMgr<CFrame>   table;        // slot 0 stays empty; RELEASED until the next tick
    TArray<uint32_t> pending{64};  // released since the last tick, in order
    uint32_t         live = 0;

    CIds() {
        table.objects.SetGrowth(64);
        table.freeIds.SetGrowth(64);
    }
};

CIds & Ids() {
    static CIds s_ids;
    return s_ids;
}

} // namespace
} // namespace IFrame

int FrMsgIsValidId(FrameId id) {
    const TArray<CFrame *> & slots = IFrame::Ids().table.objects;
    return id < slots.Count() && slots[id] && slots[id] != IFrame::RELEASED;
}

bool FrMsgIsAlive(FrameId id, const CFrame * frame) {
    return FrMsgIsValidId(id) && IFrame::Ids().table.objects[id] == frame;
}

CFrame * FrMsgGetFrame(FrameId id) {
    ASSERT(FrMsgIsValidId(id));
    return IFrame::Ids().table.objects[id];
}

void FrMsgEnter(CFrame * frame) {
    IFrame::CIds & ids = IFrame::Ids();
    if (ids.table.objects.Empty())
        ids.table.objects.Push(nullptr);
    frame->msg.id = IdMgrAdd(&ids.table, frame);
    ++ids.live;
}

void FrMsgRelease(CFrame * frame) {
    IFrame::CIds & ids = IFrame::Ids();
    const FrameId id = frame->msg.id;
    ASSERT(FrMsgIsAlive(id, frame));
    ids.table.objects[id] = IFrame::RELEASED;
    ids.pending.Push(id);
    FrMsgUnsubscribeAll(frame);
    ASSERT(ids.live);
    if (!--ids.live)
        FrMsgShutdownProcs();
}

void FrMsgReleasePendingIds() {
    IFrame::CIds & ids = IFrame::Ids();
    for (uint32_t id : ids.pending)
        IdMgrRelease(&ids.table, id);
    ids.pending.Truncate(0);
}

void FrMsgReset() {
    IFrame::CIds & ids = IFrame::Ids();
    ASSERT(!ids.live);
    ids.table.objects.Free();
    ids.table.freeIds.Free();
    ids.pending.Free();
    FrMsgFreeSubscriptions();
}
