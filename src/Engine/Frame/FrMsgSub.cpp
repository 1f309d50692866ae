// Subscriptions and broadcasts: one record per message id ever subscribed, holding its
// subscribers oldest first; every node is also on its frame's own list.
#include "Engine/Frame/FrMsg.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Hash.h"

using IFrame::CFrame;

namespace IFrame {

namespace {

// A record stays once made, even with no nodes left, until FrMsgFreeSubscriptions; a broadcast
// under way can therefore go on linking nodes into it whatever its handlers unsubscribe.
struct CSubRecord {
    CHashLink       link;
    uint32_t        message;
    TList<CSubNode> nodes{&CSubNode::recordLink};
};

THashTable<CSubRecord> & Records() {
    static THashTable<CSubRecord> s_records(&CSubRecord::link);
    return s_records;
}

CSubRecord * FindRecord(uint32_t message) {
    return HashFindKey4(&Records(), message, &CSubRecord::message);
}

CSubNode * FindNode(CFrame * frame, uint32_t message) {
    const TList<CSubNode> & list = frame->msg.subscriptions;
    for (CSubNode * node = list.Head(); node; node = list.Next(node)) {
        if (node->message == message)
            return node;
    }
    return nullptr;
}

#ifdef OV_DEV
FrTestBroadcastHook s_broadcastHook;
#endif

} // namespace
} // namespace IFrame

using IFrame::CSubNode;
using IFrame::CSubRecord;

void FrSubscribeMessage(FrameId id, uint32_t message) {
    CFrame * frame = FrMsgGetFrame(id);
    // A second subscription changes nothing: the frame keeps one node per message and its place in
    // the order.
    if (IFrame::FindNode(frame, message))
        return;
    CSubRecord * record = IFrame::FindRecord(message);
    if (!record) {
        record = new CSubRecord;
        record->message = message;
        HashInsert(&IFrame::Records(), record, HashKey32(message));
    }
    auto * node = new CSubNode{{}, {}, frame, message};
    ListLinkTail(&record->nodes, node);
    ListLinkTail(&frame->msg.subscriptions, node);
}

void FrUnsubscribeMessage(FrameId id, uint32_t message) {
    // Deleting the node takes it off both lists; when the frame is not subscribed, FindNode gives
    // null and the delete does nothing.
    delete IFrame::FindNode(FrMsgGetFrame(id), message);
}

void FrMsgUnsubscribeAll(CFrame * frame) {
    ListDeleteAll(&frame->msg.subscriptions);
}

void FrMsgFreeSubscriptions() {
    THashTable<CSubRecord> & records = IFrame::Records();
    while (CSubRecord * record = records.Head()) {
        // A node left here would belong to a frame still subscribed; FrMsgReset asserts that no
        // frame is live before it comes here.
        ASSERT(record->nodes.Empty());
        HashRemove(&records, record);
        delete record;
    }
    HashSetBucketCount(&records, 8);
}

void FrMsgBroadcast(uint32_t message, uintptr_t data, uintptr_t result) {
#ifdef OV_DEV
    // The hook hears of a broadcast even when nobody ever subscribed, as the lookup comes later.
    if (IFrame::s_broadcastHook)
        IFrame::s_broadcastHook(message, reinterpret_cast<const void *>(data));
#endif
    CSubRecord * record = IFrame::FindRecord(message);
    if (!record)
        return;
    // Nodes still waiting for their turn: one that unsubscribes leaves this list too, and one
    // that subscribes meanwhile joins the record only.
    TList<CSubNode> waiting(&CSubNode::recordLink);
    ListMoveTail(&waiting, &record->nodes);
    while (CSubNode * node = waiting.Head()) {
        ASSERT(node->message == message);
        // Goes back to the record before the send, as the handler may delete the node; nothing
        // reads it afterwards. With A, B and C waiting, a handler of A that unsubscribes B leaves
        // C as the next head.
        ListLinkTail(&record->nodes, node);
        FrMsgSendInternal(node->frame, message, data, result);
    }
}

void FrBroadcastMessage(uint32_t message, const void * record, uintptr_t result) {
    // Messages below FR_MSG_USER are barred from this entry; FrMsgBroadcast itself has no such
    // limit.
    ASSERT(message >= FR_MSG_USER);
    FrMsgBroadcast(message, reinterpret_cast<uintptr_t>(record), result);
}

#ifdef OV_DEV
void FrTestSetBroadcastHook(FrTestBroadcastHook hook) {
    IFrame::s_broadcastHook = hook;
}
#endif
