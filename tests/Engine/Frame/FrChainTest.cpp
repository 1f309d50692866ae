// Handler chains: creation and destruction order, passing messages on, replacing handlers,
// notifications.
#include "FrTestSupport.h"
#include "Engine/Frame/FrMsg.h"

namespace {

class FrameChain : public CFrameTest {
protected:
    // Procedure 2 on procedure 1 on procedure 0; 2 names 1's parameter, 1 passes its own on.
    FrameId CreateChainOfThree(uintptr_t param) {
        // Each setup names the procedure's base, so creating a frame with procedure 2 alone brings
        // in all three. Procedure 2 hands down param + 1 instead of its own parameter.
        FrTestSetup(2).base = 1;
        FrTestSetup(2).keepParam = false;
        FrTestSetup(2).baseParam = param + 1;
        FrTestSetup(1).base = 0;
        return FrCreate(0, 0, 0, FrTestProc(2), param, nullptr);
    }
};

// Passes every message it does not consume on, as procedures do.
void PassOn(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    FrDefaultProc(msg, data, result);
}

TEST_F(FrameChain, CreateReachesTheBaseFirstAndDestroyTheNewestFirst) {
    const FrameId id = CreateChainOfThree(7);
    // With a parameter of 7, procedure 2 is created with 7, and procedures 1 and 0 with 8.
    // PRECREATE runs from the newest down and carries frame 0, since the frame has no id yet.
    // CREATE then runs from the base up, so a procedure can rely on its base being ready. The
    // notice and CREATED go to the newest handler only.
    const std::vector<FrCall> created = {
        {2, 0, FR_MSG_PRECREATE, 0, 0}, {1, 0, FR_MSG_PRECREATE, 0, 0}, {0, 0, FR_MSG_PRECREATE, 0, 0},
        {0, id, FR_MSG_CREATE, 8, 0},   {1, id, FR_MSG_CREATE, 8, 0},   {2, id, FR_MSG_CREATE, 7, 0},
        {2, id, FR_MSG_NOTIFY_SELF, 0, 2}, {2, id, FR_MSG_CREATED, 0, 2},
    };
    std::vector<FrCall> calls;
    for (FrCall call : FrTestCalls()) {
        if (call.message == FR_MSG_PROC_INIT)
            continue;
        if (call.message == FR_MSG_PRECREATE || call.message == FR_MSG_NOTIFY_SELF)
            call.data = 0;  // a record on the stack
        calls.push_back(call);
    }
    EXPECT_EQ(calls, created);
    EXPECT_EQ(FrMsgGetFrame(id)->state, FR_STATE_HIDDEN_WITH_UI | FR_STATE_CREATED);
    FrTestCalls().clear();
    FrDestroy(id);
    // The reverse of creation: a procedure is taken down while its base still exists.
    EXPECT_EQ(FrTestCallsOf(FR_MSG_DESTROY), (std::vector<FrCall>{{2, id, FR_MSG_DESTROY, 0, 0},
                                                                  {1, id, FR_MSG_DESTROY, 0, 0},
                                                                  {0, id, FR_MSG_DESTROY, 0, 0}}));
}

TEST_F(FrameChain, DefaultProcPassesToOlderHandlersButNeverCreateOrDestroy) {
    const FrameId id = CreateChainOfThree(7);
    // Procedures 2 and 1 now forward what they get. Procedure 0 has no hook, and the chain ends
    // there.
    FrTestSetup(2).onCall = PassOn;
    FrTestSetup(1).onCall = PassOn;
    FrTestCalls().clear();
    FrMsgSendInternal(FrMsgGetFrame(id), FR_MSG_ENABLE, 1, 0);
    EXPECT_EQ(FrTestCalls(), (std::vector<FrCall>{{2, id, FR_MSG_ENABLE, 1, 2},
                                                  {1, id, FR_MSG_ENABLE, 1, 1},
                                                  {0, id, FR_MSG_ENABLE, 1, 0}}));
    FrTestCalls().clear();
    uintptr_t param = 0;
    for (uint32_t message : {uint32_t(FR_MSG_CREATE), uint32_t(FR_MSG_DESTROY)}) {
        // Built by hand as if handler 2 had received it and were passing it on. Creation and
        // destruction already visit each handler on their own, so forwarding them would deliver
        // them twice.
        const FrameMsg msg{id, message, &param, 0, FR_PROC_ACTIVE, 2};
        FrDefaultProc(&msg, 0, 0);
    }
    // Without a frame there is no chain to pass the message along.
    const FrameMsg classLevel{0, FR_MSG_USER, nullptr, 0, 0, 2};
    FrDefaultProc(&classLevel, 0, 0);
    // The id after the frame's own names no frame, and the message must be dropped in the same
    // way.
    const FrameMsg stale{id + 1, FR_MSG_USER, nullptr, 0, 0, 2};
    FrDefaultProc(&stale, 0, 0);
    EXPECT_TRUE(FrTestCalls().empty());
    // A null handler is skipped; an inactive one is still reached.
    FrMsgGetFrame(id)->msg.handlers[0].flags &= ~FR_PROC_ACTIVE;
    FrMsgGetFrame(id)->msg.handlers[1].proc = nullptr;
    // Handler 2 forwards, the null handler 1 is passed over, and handler 0 answers although its
    // active flag was cleared.
    FrSendMessage(id, FR_MSG_USER, 3, 0);
    EXPECT_EQ(FrTestCalls(), (std::vector<FrCall>{{2, id, FR_MSG_USER, 3, 2}, {0, id, FR_MSG_USER, 3, 0}}));
}

enum ChainStep { SET_PROC, DETACH, SET_FLAGS, STYLE };

// One operation on a frame with two handlers, the calls it should cause, and the flags and state
// it should leave.
struct ChainCase {
    const char *        name;
    ChainStep           step;
    uint32_t            value;          // style, or the flags to set
    // The frame field is written as 0 here and filled in by the loop, because the id is known only
    // once the frame exists.
    std::vector<FrCall> calls;          // after the step, then a send of FR_MSG_USER
    uint32_t            newestFlags;    // of the handler the send reached
    uint32_t            state;
};

TEST_F(FrameChain, ReplacingDetachingFlagsAndCreationStyles) {
    const uint32_t base = FR_STATE_HIDDEN_WITH_UI | FR_STATE_CREATED;
    const ChainCase cases[] = {
        {"set proc", SET_PROC, 0,
         {{0, 0, FR_MSG_DESTROY, 0, 1}, {1, 0, FR_MSG_PROC_INIT, 0, 0}, {1, 0, FR_MSG_CREATE, 0, 1},
          {1, 0, FR_MSG_USER, 5, 1}},
         FR_PROC_ACTIVE | 0x30, base},
        {"detach", DETACH, 0, {{3, 0, FR_MSG_USER, 5, 0}}, FR_PROC_ACTIVE, base},
        {"flags", SET_FLAGS, 0x5, {{0, 0, FR_MSG_USER, 5, 1}}, FR_PROC_ACTIVE | 0x5, base},
        {"hidden", STYLE, FR_STYLE_HIDDEN, {{0, 0, FR_MSG_USER, 5, 1}}, FR_PROC_ACTIVE | 0x13,
         base | FR_STATE_HIDDEN},
        {"disabled", STYLE, FR_STYLE_DISABLED, {{0, 0, FR_MSG_USER, 5, 1}}, FR_PROC_ACTIVE | 0x13,
         base | FR_STATE_DISABLED},
    };
    uint32_t seenFlags = 0;
    FrTestSetup(0).onCall = [&](const FrameMsg * msg, uintptr_t, uintptr_t) { seenFlags = msg->flags; };
    // Both procedures share the hook, because the newest handler is procedure 1 after SET_PROC and
    // procedure 0 in the other cases but DETACH.
    FrTestSetup(1).onCall = FrTestSetup(0).onCall;
    for (const ChainCase & c : cases) {
        SCOPED_TRACE(c.name);
        const FrameId id = FrCreate(0, c.step == STYLE ? c.value : 0, 0, FrTestProc(3), 0, nullptr);
        // Each case starts with procedure 3 as handler 0 and procedure 0 as handler 1, with flags
        // 0x13.
        FrAttachProc(id, FrTestProc(0), 0x13);
        FrTestCalls().clear();
        switch (c.step) {
        // The new procedure takes over slot 1: the old one is destroyed there before the new one
        // is created, and the flags become 0x30.
        case SET_PROC: FrSetProc(id, 1, FrTestProc(1), 0x30); break;
        case DETACH: FrDetachProc(id, 1); break;
        // The mask covers bits 0 to 30, so 0x13 is replaced by 0x5 as a whole and not merged with
        // it.
        case SET_FLAGS: FrSetProcFlags(id, FrTestProc(0), int32_t(c.value), INT32_MAX); break;  // bit 31 stays
        case STYLE: break;
        }
        FrSendMessage(id, FR_MSG_USER, 5, 0);
        std::vector<FrCall> expected = c.calls;
        for (FrCall & call : expected)
            call.frame = call.message == FR_MSG_PROC_INIT ? 0 : id;
        EXPECT_EQ(FrTestCalls(), expected);
        // After the detach procedure 3 answers, which has no hook, so seenFlags would be out of
        // date.
        if (c.step != DETACH) {
            EXPECT_EQ(seenFlags, c.newestFlags);
        }
        EXPECT_EQ(FrMsgGetFrame(id)->state, c.state);
        EXPECT_EQ(FrHasProc(id, FrTestProc(0)), c.step != SET_PROC && c.step != DETACH);
        FrDestroy(id);
    }
}

TEST_F(FrameChain, AttachingANullProcedureLeavesSendsToTheOlderHandler) {
    const FrameId id = FrCreate(0, 0, 0, FrTestProc(0), 0, nullptr);
    // A null procedure still takes a slot, here index 1, but a send goes past it to handler 0.
    EXPECT_EQ(FrAttachProc(id, nullptr, 0), 1u);
    FrTestCalls().clear();
    FrSendMessage(id, FR_MSG_USER + 1, 0, 0);
    EXPECT_EQ(FrTestCalls(), (std::vector<FrCall>{{0, id, FR_MSG_USER + 1, 0, 0}}));
    FrDetachProc(id, 1);
    // The detached slot is free again, so the next procedure gets index 1 too.
    EXPECT_EQ(FrAttachProc(id, FrTestProc(1), 0), 1u);
}

struct NotifyCase {
    const char * name;
    bool         refuse;
    bool         parentSees;
};

TEST_F(FrameChain, NotifySelfCanKeepTheNoticeFromTheParentAndTheRootsGoNowhere) {
    const NotifyCase cases[] = {{"passed on", false, true}, {"refused", true, false}};
    const FrameId parent = FrCreate(0, 0, 0, FrTestProc(0), 0, nullptr);
    for (const NotifyCase & c : cases) {
        SCOPED_TRACE(c.name);
        const FrameId child = FrCreate(parent, 0, 44, FrTestProc(1), 0, nullptr);
        std::vector<FrNotify> seen;
        FrTestSetup(1).onCall = [&](const FrameMsg * msg, uintptr_t data, uintptr_t result) {
            if (msg->message != FR_MSG_NOTIFY_SELF)
                return;
            // The notice is copied, as the sender's record need not outlive the call.
            seen.push_back(*reinterpret_cast<const FrNotify *>(data));
            // The answer starts at 0, which lets the notice go on to the parent; a handler that
            // sets it to 1 stops it there.
            EXPECT_EQ(*reinterpret_cast<uint32_t *>(result), 0u);
            *reinterpret_cast<uint32_t *>(result) = c.refuse;
        };
        FrTestSetup(0).onCall = [&](const FrameMsg * msg, uintptr_t data, uintptr_t result) {
            if (msg->message != FR_MSG_CHILD_NOTIFY)
                return;
            seen.push_back(*reinterpret_cast<const FrNotify *>(data));
            // The parent is only told: it gets no place for an answer.
            EXPECT_EQ(result, 0u);
        };
        FrNotifyParent(child, 6, 9, 0x1234);
        // The hooks were set after the child was created, so its creation notice is not among
        // these.
        ASSERT_EQ(seen.size(), c.parentSees ? 2u : 1u);
        for (const FrNotify & notify : seen) {
            EXPECT_EQ(notify.frame, child);
            EXPECT_EQ(notify.childId, 44u);
            EXPECT_EQ(notify.code, 6u);
            EXPECT_EQ(notify.value, 9u);
            EXPECT_EQ(notify.data, 0x1234u);
        }
        // The hooks refer to seen, which ends with this round, and destroying the child sends
        // notices again.
        FrTestSetup(0).onCall = nullptr;
        FrTestSetup(1).onCall = nullptr;
        FrDestroy(child);
    }
    FrTestCalls().clear();
    FrNotifyParent(1, 6, 0, 0);
    FrNotifyParent(parent, 7, 0, 0);  // its parent is the root, which has no handler
    // The first call reaches no handler at all. The second reaches only the sender's own, as it
    // has no parent handler to go on to.
    ASSERT_EQ(FrTestCalls().size(), 1u);
    EXPECT_EQ(FrTestCalls()[0].frame, parent);
    EXPECT_EQ(FrTestCalls()[0].message, uint32_t(FR_MSG_NOTIFY_SELF));
}

TEST_F(FrameChain, AParentDestroyingItsChildOnTheNoticeFinishesTheDestruction) {
    const FrameId parent = FrCreate(0, 0, 0, FrTestProc(0), 0, nullptr);
    const FrameId child = FrCreate(parent, 0, 0, FrTestProc(1), 0, nullptr);
    const FrameId grandchild = FrCreate(child, 0, 0, FrTestProc(1), 0, nullptr);
    // The destroy call below runs inside the outer one. It completes the work, so the child is
    // invalid before the outer call returns, and that call must cope with finding it gone.
    FrTestSetup(0).onCall = [&](const FrameMsg * msg, uintptr_t data, uintptr_t) {
        if (msg->message == FR_MSG_CHILD_NOTIFY && reinterpret_cast<const FrNotify *>(data)->code == FR_NOTIFY_DESTROYED) {
            EXPECT_TRUE(FrIsDestroying(child));
            FrDestroy(child);  // already being destroyed: no second notice
            EXPECT_FALSE(FrIsValid(child));
        }
    };
    // Drops the creation notices, which would otherwise be counted below.
    FrTestCalls().clear();
    FrDestroy(child);
    EXPECT_FALSE(FrIsValid(grandchild));
    EXPECT_EQ(FrTestCallsOf(FR_MSG_CHILD_NOTIFY).size(), 2u);  // the grandchild's and the child's
    // Children go first, and each frame gets DESTROY once in spite of the nested call.
    EXPECT_EQ(FrTestCallsOf(FR_MSG_DESTROY), (std::vector<FrCall>{{1, grandchild, FR_MSG_DESTROY, 0, 0},
                                                                  {1, child, FR_MSG_DESTROY, 0, 0}}));
}

TEST_F(FrameChain, AFrameDestroyedByItsCreationNoticeGetsNoCreatedMessage) {
    const FrameId parent = FrCreate(0, 0, 0, FrTestProc(0), 0, nullptr);
    // Set after the parent was created, so that only the child's creation sets it off. The notice
    // comes before CREATED, and FrCreate has to check that the frame still exists before it sends
    // that.
    FrTestSetup(0).onCall = [&](const FrameMsg * msg, uintptr_t data, uintptr_t) {
        if (msg->message == FR_MSG_CHILD_NOTIFY && reinterpret_cast<const FrNotify *>(data)->code == FR_NOTIFY_CREATED)
            FrDestroy(reinterpret_cast<const FrNotify *>(data)->frame);
    };
    FrTestCalls().clear();
    const FrameId child = FrCreate(parent, 0, 0, FrTestProc(1), 0, nullptr);
    // FrCreate still returns an id, but one that is no longer valid, so a caller has to check it.
    EXPECT_FALSE(FrIsValid(child));
    EXPECT_TRUE(FrTestCallsOf(FR_MSG_CREATED).empty());
    EXPECT_EQ(FrTestCallsOf(FR_MSG_DESTROY).size(), 1u);
}

} // namespace
