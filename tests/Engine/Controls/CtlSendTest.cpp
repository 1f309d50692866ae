// The senders of control commands: which command, data and result reach the control, and what
// the queries answer; the release of a record's handle.
#include "../Frame/FrTestSupport.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/Ctl.h"

#include <functional>

namespace {

// The last command a recorder frame got. The pair is copied during the call, since the sender's
// own pair need not outlive it.
struct CtlSent {
    uint32_t  message = 0;
    uintptr_t data = 0;
    CtlPair   pair{};
    uintptr_t result = 0;
};

// One sender and what must arrive. For the pair senders the second value is expected to be one
// above the first, as in 3 and 4.
struct CtlSendCase {
    const char *                   name;
    std::function<void(FrameId)>   send;
    uint32_t                       message;
    uintptr_t                      data;  // for the pair senders: the pair's first value
    uintptr_t                      result;
};

int g_closed;

class CtlSend : public CFrameTest {
protected:
    // The handler keeps the pointer to the log, so the log must live as long as messages can
    // arrive. An answer of 0 means that nothing is written to the result. Both recorders of the
    // query test use setup 0, so the second handler replaces the first, whose frame has been
    // queried by then.
    FrameId MakeRecorder(CtlSent * sent, uint32_t answer) {
        FrTestSetup(0).onCall = [sent, answer](const FrameMsg * msg, uintptr_t data, uintptr_t result) {
            // Messages of the frame system itself, such as those at creation, must not overwrite
            // the logged command.
            if (msg->message < FR_MSG_USER)
                return;
            *sent = {msg->message, data, {}, result};
            // Message 72 also serves as a query without data, so the pair is read only when there
            // is a pointer.
            if ((msg->message == 71 || msg->message == 72) && data)
                sent->pair = *reinterpret_cast<const CtlPair *>(data);
            if (answer && result)
                *reinterpret_cast<uint32_t *>(result) = answer;
        };
        return FrCreate(0, 0, 0, FrTestProc(0), 0, nullptr);
    }
};

TEST_F(CtlSend, EachHelperSendsItsCommand) {
    static const int pointee = 0;
    const CtlSendCase cases[] = {
        {"70", [](FrameId f) { CtlSendMsg70(f); }, 70, 0, 0},
        {"71", [](FrameId f) { CtlSendMsg71(f, 3, 4, 0x40); }, 71, 3, 0x40},
        {"72", [](FrameId f) { CtlSendMsg72(f, 5, 6, 0x80); }, 72, 5, 0x80},
        {"74", [](FrameId f) { CtlSendMsg74(f, 11); }, 74, 11, 0},
        {"77", [](FrameId f) { CtlSendMsg77(f, 12); }, 77, 12, 0},
        {"78", [](FrameId f) { CtlSendMsg78(f, 13); }, 78, 13, 0},
        {"79", [](FrameId f) { CtlSendMsg79(f, &pointee); }, 79, reinterpret_cast<uintptr_t>(&pointee), 0},
        {"80", [](FrameId f) { CtlSendMsg80(f, 14); }, 80, 14, 0},
    };
    CtlSent sent;
    const FrameId frame = MakeRecorder(&sent, 0);
    for (const CtlSendCase & c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a sender that sent nothing would be judged by the command of the case
        // before.
        sent = {};
        c.send(frame);
        EXPECT_EQ(sent.message, c.message);
        EXPECT_EQ(sent.result, c.result);
        if (c.message == 71 || c.message == 72) {
            EXPECT_EQ(sent.pair.a, c.data);
            EXPECT_EQ(sent.pair.b, c.data + 1);
        } else {
            EXPECT_EQ(sent.data, c.data);
        }
    }
}

TEST_F(CtlSend, QueriesAnswerWhatTheControlWritesElseZero) {
    CtlSent sent;
    const FrameId answering = MakeRecorder(&sent, 9);
    EXPECT_EQ(CtlQueryValue72(answering), 9u);
    EXPECT_EQ(sent.message, 72u);
    EXPECT_EQ(sent.data, 0u);
    EXPECT_EQ(CtlQueryValue73(answering), 9u);
    EXPECT_EQ(sent.message, 73u);
    CtlSent silent;
    // This recorder leaves the result alone, so the zeros below come from the query functions.
    const FrameId quiet = MakeRecorder(&silent, 0);
    EXPECT_EQ(CtlQueryValue72(quiet), 0u);
    EXPECT_EQ(CtlQueryValue73(quiet), 0u);
}

TEST_F(CtlSend, ReleaseHandleAt0ClosesANonNullHandleAndLeavesTheWord) {
    struct CObject : CRefCounted {};
    g_closed = 0;
    HandleRec * record[2] = {HandleCreate(new CObject, "test", HANDLE_KEY_ANY, [](HandleRec *) { ++g_closed; },
                                          nullptr),
                             nullptr};
    HandleRec * const kept = record[0];
    ReleaseHandleAt0(record);
    EXPECT_EQ(g_closed, 1);
    // The word still holds the old handle after the close, so a caller must not use or release it
    // again.
    EXPECT_EQ(record[0], kept);
    HandleRec * empty[1] = {nullptr};
    // A null handle is passed over, so the count stays at 1.
    ReleaseHandleAt0(empty);
    EXPECT_EQ(g_closed, 1);
}

} // namespace
