// The trade group (channel 0): the server's messages go straight to the trade client's handlers.
#include "Client/Trade/TrdCli.h"
#include "Net/Game/Conn/GcProtocol.h"
#include "Net/Game/Conn/GcProtocolFields.h"

namespace {

using namespace IGcFields;

// Lists the layouts of the trade messages and pairs the incoming ones with their handlers;
// TrdMsgProtocolTables hands both tables to the layer for registering and unregistering. The
// outgoing layouts must match, number and field order, the records the trade senders build.
constexpr uint32_t kTrdOut0[] = {0, U32};
constexpr uint32_t kTrdOut1[] = {1};
constexpr uint32_t kTrdOut2[] = {2, U32, U8};
constexpr uint32_t kTrdOut3[] = {3, U32};
constexpr uint32_t kTrdOut4[] = {4};
constexpr uint32_t kTrdOut5[] = {5, U32, U8};
constexpr uint32_t kTrdOut6[] = {6};
constexpr uint32_t kTrdOut7[] = {7};

// Incoming numbers are separate from outgoing ones: 5 goes out with a U32 and a U8, but comes in
// with a U32 alone.
constexpr uint32_t kTrdIn0[] = {0, U32};
constexpr uint32_t kTrdIn1[] = {1, U8};
constexpr uint32_t kTrdIn2[] = {2, U8, U32};
constexpr uint32_t kTrdIn3[] = {3, U32};
constexpr uint32_t kTrdIn4[] = {4, U32, U8};
constexpr uint32_t kTrdIn5[] = {5, U32};
constexpr uint32_t kTrdIn6[] = {6};
constexpr uint32_t kTrdIn7[] = {7};
constexpr uint32_t kTrdIn8[] = {8};
constexpr uint32_t kTrdIn9[] = {9};

const MsgOutEntry kOutgoing[] = {
    GC_OUT(kTrdOut0),
    GC_OUT(kTrdOut1),
    GC_OUT(kTrdOut2),
    GC_OUT(kTrdOut3),
    GC_OUT(kTrdOut4),
    GC_OUT(kTrdOut5),
    GC_OUT(kTrdOut6),
    GC_OUT(kTrdOut7),
};

const MsgInEntry kIncoming[] = {
    GC_IN(kTrdIn0, TrdCliOnMsg0),
    GC_IN(kTrdIn1, TrdCliOnSession),
    GC_IN(kTrdIn2, TrdCliOnMsg2),
    GC_IN(kTrdIn3, TrdCliOnPartnerAmount),
    GC_IN(kTrdIn4, TrdCliOnPartnerItemAdded),
    GC_IN(kTrdIn5, TrdCliOnAnswer5),
    GC_IN(kTrdIn6, TrdCliOnAnswer6),
    GC_IN(kTrdIn7, TrdCliOnAnswer7),
    GC_IN(kTrdIn8, TrdCliOnAnswer8),
    GC_IN(kTrdIn9, TrdCliOnMsg9),
};

} // namespace

// Counts the rows from the array sizes, 8 outgoing and 10 incoming, so they follow the tables when
// a row is added.
GcProtocolTables TrdMsgProtocolTables() {
    return {kOutgoing, sizeof(kOutgoing) / sizeof(kOutgoing[0]), kIncoming, sizeof(kIncoming) / sizeof(kIncoming[0])};
}
