// The cinematic group (channel 0): its messages go through the receive glue.
#include "Net/Game/Protocol/CiGdMsgRecv.h"
#include "Net/Game/Conn/GcProtocol.h"
#include "Net/Game/Conn/GcProtocolFields.h"

namespace {

using namespace IGcFields;

// Describes the cinematic messages for the protocol layer: each array holds the message number
// followed by its field kinds in order. The incoming rows join a layout to its receive routine,
// and CiMsgProtocolTables hands out both tables.
constexpr uint32_t kCiOut105[] = {105};

constexpr uint32_t kCiIn256[] = {256};
constexpr uint32_t kCiIn257[] = {257, U8, U8};
constexpr uint32_t kCiIn258[] = {258, U8};
constexpr uint32_t kCiIn259[] = {259, U8};
constexpr uint32_t kCiIn260[] = {260, U32, U16, Str(80)};
constexpr uint32_t kCiIn261[] = {261};
constexpr uint32_t kCiIn262[] = {262, U8List(1024), LIST};
constexpr uint32_t kCiIn263[] = {263};

const MsgOutEntry kOutgoing[] = {GC_OUT(kCiOut105)};

// The routines read at fixed offsets, so changing a layout's fields means changing its routine
// too.
const MsgInEntry kIncoming[] = {
    GC_IN(kCiIn256, CiMsgRecv256),
    GC_IN(kCiIn257, CiMsgRecv257),
    GC_IN(kCiIn258, CiMsgRecv258),
    GC_IN(kCiIn259, CiMsgRecv259),
    GC_IN(kCiIn260, CiMsgRecv260),
    GC_IN(kCiIn261, CiMsgRecv261),
    GC_IN(kCiIn262, CiMsgRecv262),
    GC_IN(kCiIn263, CiMsgRecv263),
};

} // namespace

// The pointers lead to static arrays, so they stay valid after the return.
GcProtocolTables CiMsgProtocolTables() {
    return {kOutgoing, sizeof(kOutgoing) / sizeof(kOutgoing[0]), kIncoming, sizeof(kIncoming) / sizeof(kIncoming[0])};
}
