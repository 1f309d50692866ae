// Programming errors of the frame calls end in assertions.
#include "FrTestSupport.h"
#include "Engine/Frame/FrMsg.h"
#include "Support/TestAssert.h"

namespace {

class FrameMisuse : public CFrameTest {};

// One wrong call under the name shown in the trace. The call is stored, not made, so that it runs
// inside EXPECT_ASSERTS.
struct MisuseCase {
    const char *          name;
    std::function<void()> call;
};

// A precreate that names the procedure itself as its base, or base flags with bit 31.
void SelfBase(const FrameMsg * msg, uintptr_t data, uintptr_t) {
    if (msg->message == FR_MSG_PRECREATE)
        reinterpret_cast<FrPrecreate *>(data)->baseProc = SelfBase;
}

void ActiveBaseFlags(const FrameMsg * msg, uintptr_t data, uintptr_t) {
    if (msg->message == FR_MSG_PRECREATE) {
        // A usable base procedure, so that the flags are the only error in this precreate.
        reinterpret_cast<FrPrecreate *>(data)->baseProc = FrTestProc(0);
        reinterpret_cast<FrPrecreate *>(data)->baseFlags = FR_PROC_ACTIVE;
    }
}

// A frame stopped half-built by an assertion: marked created, so shutdown can destroy it.
void FinishHalfBuilt() {
    // Both creations that stop in their precreate go under the root, so the frame left behind is
    // its last child. After the other cases that child is missing or already marked as created,
    // and nothing changes.
    IFrame::CFrame * frame = IFrame::Root()->LastChild();
    if (frame && !(frame->state & FR_STATE_CREATED))
        IFrame::StateSet(frame, FR_STATE_CREATED, 0, 0);
}

TEST_F(FrameMisuse, EveryProgrammingErrorAsserts) {
    const FrameId frame = FrCreate(0, 0, 0, FrTestProc(0), 0, nullptr);
    // The frame now has two handlers, at index 0 and 1. Index 0 is therefore the older one that
    // may not be detached first, and index 2 lies past the end of the chain.
    FrAttachProc(frame, FrTestProc(1), 0);
    const FrameId stale = FrCreate(0, 0, 0, nullptr, 0, nullptr);
    FrDestroy(stale);
    FrSetProc(frame, 0, nullptr, 0);
    // Stands for a parameter that the handler still holds, which the case replacing handler 1
    // needs. It is put back to 0 after the loop, so the frame does not go into the teardown with a
    // made-up value.
    FrMsgGetFrame(frame)->msg.handlers[1].param = 1;
    const MisuseCase cases[] = {
        {"send to 0", [&] { FrSendMessage(0, FR_MSG_USER, 0, 0); }},
        {"send to a stale id", [&] { FrSendMessage(stale, FR_MSG_USER, 0, 0); }},
        {"send of a framework message", [&] { FrSendMessage(frame, FR_MSG_USER - 1, 0, 0); }},
        {"internal send of create", [&] { FrMsgSendInternal(FrMsgGetFrame(frame), FR_MSG_CREATE, 0, 0); }},
        {"internal send of destroy", [&] { FrMsgSendInternal(FrMsgGetFrame(frame), FR_MSG_DESTROY, 0, 0); }},
        {"broadcast of a framework message", [&] { FrBroadcastMessage(FR_MSG_SCALE_CHANGED, nullptr, 0); }},
        {"notification code of the framework", [&] { FrNotifyParent(frame, FR_NOTIFY_MOUSE, 0, 0); }},
        {"notification of a stale id", [&] { FrNotifyParent(stale, 6, 0, 0); }},
        {"detach of an older handler", [&] { FrDetachProc(frame, 0); }},
        {"set proc past the chain", [&] { FrSetProc(frame, 2, FrTestProc(2), 0); }},
        {"set proc over a kept parameter", [&] { FrSetProc(frame, 1, FrTestProc(2), 0); }},
        {"negative flags to set", [&] { FrSetProcFlags(frame, FrTestProc(1), -1, 0); }},
        {"negative flags to clear", [&] { FrSetProcFlags(frame, FrTestProc(1), 0, INT32_MIN); }},
        {"attach to 0", [&] { FrAttachProc(0, FrTestProc(1), 0); }},
        {"subscribe a stale id", [&] { FrSubscribeMessage(stale, 0x10000000); }},
        {"destroy 0", [&] { FrDestroy(0); }},
        {"is destroying of a stale id", [&] { FrIsDestroying(stale); }},
        {"create under a stale parent", [&] { FrCreate(stale, 0, 0, nullptr, 0, nullptr); }},
        {"a second root", [&] { FrInitialize(m_device.Get()); }},
        {"base equal to its procedure", [&] { FrCreate(0, 0, 0, SelfBase, 0, nullptr); }},
        {"base flags with bit 31", [&] { FrCreate(0, 0, 0, ActiveBaseFlags, 0, nullptr); }},
    };
    for (const MisuseCase & c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_ASSERTS(c.call());
        FinishHalfBuilt();
    }
    FrMsgGetFrame(frame)->msg.handlers[1].param = 0;
}

TEST_F(FrameMisuse, StartingWithoutADeviceAsserts) {
    FrShutdown();
    EXPECT_ASSERTS(FrInitialize(nullptr));
    // Nothing was started: a start with the device builds the root.
    FrInitialize(m_device.Get());
    EXPECT_TRUE(FrIsValid(1));
}

TEST_F(FrameMisuse, DestroyingAFrameStillBeingCreatedAsserts) {
    FrameId self = 0;
    // The callback refers to a local variable, which is sound here because the creation below
    // finishes before the test returns. The assertion is caught inside the handler, so the
    // creation carries on.
    FrTestSetup(0).onCall = [&](const FrameMsg * msg, uintptr_t, uintptr_t) {
        if (msg->message == FR_MSG_CREATE) {
            self = msg->frame;
            EXPECT_ASSERTS(FrDestroy(self));
        }
    };
    FrCreate(0, 0, 0, FrTestProc(0), 0, nullptr);
    // The refused destroy must leave the frame intact, with its creation completed.
    EXPECT_TRUE(FrIsValid(self));
}

} // namespace
