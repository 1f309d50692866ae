// A frame's life: construction in its parts' order, the handler chain, creation and
// destruction with the parent's notices, and the root frame from start to shutdown.
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrCursor.h"
#include "Engine/Frame/FrCycle.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrText.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"

namespace IFrame {
namespace {

// Stays true when the root frame is destroyed early, so FrShutdown still runs its remaining steps
// with s_root already null.
bool     s_started;
CFrame * s_root;  // null again once destroyed

} // namespace

CFrame::CFrame(CFrame * parent, uint32_t frameStyle, uint32_t childId, const wchar_t name[])
    : style(frameStyle) {
    msg.childId = childId;
    text.style = parent ? parent->text.style : 0;
    FrMsgEnter(this);
    RectEnter(this);
    RelationEnter(this, parent, name);
    ContentEnter(this);
    CursorEnter(this);
}

// Clears first, then sets, then toggles, so a bit in both `set` and `clear` ends up set. With
// state 5, set 2, clear 1 and toggle 4 the state becomes 2 and the changed bits are 7. The parts
// are told even when nothing changed.
void StateSet(CFrame * frame, uint32_t set, uint32_t clear, uint32_t toggle) {
    const uint32_t old = frame->state;
    frame->state = ((old & ~clear) | set) ^ toggle;
    const CStateChange change{old ^ frame->state, frame->state};
    frame->cache.StateChanged(*frame, change);
    frame->content.StateChanged(*frame, change);
    frame->text.StateChanged(*frame, change);
    // Last: the keyboard and the mouse run handlers, which may destroy the frame.
    const FrameId id = frame->msg.id;
    frame->key.StateChanged(*frame, change);
    if (FrMsgIsAlive(id, frame))
        frame->mouse.StateChanged(*frame, change);
}

void StateSwitch(CFrame * frame, uint32_t bits, bool set) {
    StateSet(frame, set ? bits : 0, set ? 0 : bits, 0);
}

CFrame * Root() {
    return s_root;
}

// False means the frame died while its keyboard or mouse part was set up; the caller must not
// touch it then.
bool ProceduresAttached(CFrame * frame) {
    // The style is final only now: a procedure's pre-create may have made the frame modal.
    DimEnter(frame);
    const FrameId id = frame->msg.id;
    KeyCreated(frame);
    if (FrMsgIsAlive(id, frame))
        MouseCreated(frame);
    return FrMsgIsAlive(id, frame);
}

void Start() {
    ASSERT(!s_started);
    auto * root = new CFrame(nullptr, 0, 0, nullptr);
    StateSet(root, FR_STATE_CREATED, 0, 0);
    // Published last: Root() still returns null while the root's parts hear of its created state.
    s_root = root;
    s_started = true;
}

void Destroy(CFrame * frame) {
    ASSERT(frame->state & FR_STATE_CREATED);
    if (frame->tearingDown)
        return;
    const FrameId id = frame->msg.id;
    // The notice goes out while the frame is still whole. A handler that destroys the frame again
    // skips this block and completes the teardown, and the outer call then finds the id dead and
    // leaves.
    if (!(frame->state & FR_STATE_DESTROYING)) {
        StateSet(frame, FR_STATE_DESTROYING, 0, 0);
        FrMsgNotify(frame, FR_NOTIFY_DESTROYED, 0, 0);
        if (!FrMsgIsAlive(id, frame))
            return;
    }
    frame->tearingDown = true;
    // The last child is read afresh each round, since a child's teardown runs handlers that may
    // change the list.
    while (CFrame * child = frame->LastChild()) {
        // A descendant's teardown that destroys its ancestor cannot finish either of them.
        ASSERT(!child->tearingDown);
        Destroy(child);
    }
    KeyLeave(frame);
    RelationLeaveSets(frame);
    FrMsgDestroyChain(frame);
    TextLeave(frame);
    TipLeave(frame);
    // Must come before RelationRemove: when the frame is the open popup, this climbs its parents
    // to find the next dismissable one.
    MouseRelease(frame);
    // Read now because RectLeave needs the parent after the frame has been unlinked.
    CFrame * parent = frame->Parent();
    TimerLeave(frame);
    RelationRemove(frame);
    RectLeave(frame, parent);
    NonClientLeave(frame);
    if (frame == s_root)
        s_root = nullptr;
    FrMsgRelease(frame);
    MouseLeave(frame);
    CursorLeave(frame);
    ContentLeave(frame);
    delete frame;
}

} // namespace IFrame

using IFrame::CFrame;

// A `parent` of 0 means the root frame. The returned id may already be dead, as handlers run
// during creation can destroy the frame.
FrameId FrCreate(FrameId parent, uint32_t style, uint32_t childId, FrameProc proc, uintptr_t param,
                 const wchar_t name[]) {
    CFrame * parentFrame = parent ? FrMsgGetFrame(parent) : IFrame::Root();
    ASSERT(parentFrame);
    auto * frame = new CFrame(parentFrame, style, childId, name);
    const FrameId id = frame->msg.id;
    FrMsgAttachChain(frame, proc, param);
    // Destroy asserts this bit, so destroying the frame is allowed only from here on.
    IFrame::StateSet(frame, FR_STATE_CREATED, 0, 0);
    if (FrMsgIsAlive(id, frame))
        FrMsgNotify(frame, FR_NOTIFY_CREATED, 0, 0);
    if (FrMsgIsAlive(id, frame))
        FrMsgSendInternal(frame, FR_MSG_CREATED, 0, 0);
    return id;
}

// A stale id is ignored, while 0 is a caller's error.
void FrDestroy(FrameId id) {
    ASSERT(id);
    if (FrMsgIsValidId(id))
        IFrame::Destroy(FrMsgGetFrame(id));
}

int FrInitialize(HandleRec * device) {
    LogPrintA(0, "FrInitialize(%p)", static_cast<void *>(device));
    ASSERT(!IFrame::s_started);
    ASSERT(device);
    // The mouse and keyboard start before the root exists, because the root's first state change
    // already reaches both parts.
    IFrame::CycleStart(device);
    IFrame::MouseStart();
    IFrame::KeyStart();
    IFrame::Start();
    return 1;
}

int FrIsValid(FrameId id) {
    return FrMsgIsValidId(id);
}

// The id must still belong to a frame. The answer is 1 from the start of Destroy, so handlers of
// the destroyed notice see it too.
int FrIsDestroying(FrameId id) {
    return (FrMsgGetFrame(id)->state & FR_STATE_DESTROYING) ? 1 : 0;
}

void FrShutdown() {
    if (!IFrame::s_started)
        return;
    // Fetched before the cycle stops, and closed only after the frames and caches are gone.
    HandleRec * device = IFrame::CycleDevice();
    IFrame::CycleStop();
    if (CFrame * root = IFrame::Root())
        IFrame::Destroy(root);
    IFrame::CaptureStop();
    FrMsgReset();
    FrFlushModelCache();
    IFrame::FontFlush();
    IFrame::CursorResetShowCount();
    IFrame::s_started = false;
    HandleClose(device);
}

#ifdef OV_DEV
void FrTestReleasePendingIds() {
    FrMsgReleasePendingIds();
}
#endif
