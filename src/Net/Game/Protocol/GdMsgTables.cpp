// The gadget group (channel 0): its messages go through the receive glue.
#include "Net/Game/Protocol/CiGdMsgRecv.h"
#include "Net/Game/Conn/GcProtocol.h"
#include "Net/Game/Conn/GcProtocolFields.h"

namespace {

using namespace IGcFields;

// Lists the field layouts of the incoming gadget messages and joins each to its receive routine.
// The numbers, kinds and order here decide where the routines find their values in the record.
// Messages 270 and 271 work as a pair: the first carries pieces of a text, the second ends it.
constexpr uint32_t kGdIn266[] = {266, AGENT, U32, U32, U8, Str(32)};
constexpr uint32_t kGdIn267[] = {267, AGENT};
constexpr uint32_t kGdIn268[] = {268, U32, Str(122)};
constexpr uint32_t kGdIn269[] = {269, U8, Str(122), U32, U16};
constexpr uint32_t kGdIn270[] = {270, Str(122)};
// TextAppend limits its scan to 121 units, one less than this field, so the two numbers must
// change together.
constexpr uint32_t kGdIn271[] = {271, U32};
constexpr uint32_t kGdIn272[] = {272, U32};
constexpr uint32_t kGdIn273[] = {273, U16, U8, U32};
constexpr uint32_t kGdIn274[] = {274, U16, U8};
constexpr uint32_t kGdIn275[] = {275, U16, U32};
constexpr uint32_t kGdIn276[] = {276, U16, U32, U32};
constexpr uint32_t kGdIn277[] = {277, U32, U8};
constexpr uint32_t kGdIn278[] = {278, U32, Str(32)};
constexpr uint32_t kGdIn279[] = {279, U32, U32};
constexpr uint32_t kGdIn280[] = {280, U32, U32};

const MsgInEntry kIncoming[] = {
    GC_IN(kGdIn266, GdMsgRecv266),
    GC_IN(kGdIn267, GdMsgRecv267),
    GC_IN(kGdIn268, GdMsgRecv268),
    GC_IN(kGdIn269, GdMsgRecv269),
    GC_IN(kGdIn270, GdMsgRecv270),
    GC_IN(kGdIn271, GdMsgRecv271),
    GC_IN(kGdIn272, GdMsgRecv272),
    GC_IN(kGdIn273, GdMsgRecv273),
    GC_IN(kGdIn274, GdMsgRecv274),
    GC_IN(kGdIn275, GdMsgRecv275),
    GC_IN(kGdIn276, GdMsgRecv276),
    GC_IN(kGdIn277, GdMsgRecv277),
    GC_IN(kGdIn278, GdMsgRecv278),
    GC_IN(kGdIn279, GdMsgRecv279),
    GC_IN(kGdIn280, GdMsgRecv280),
};

} // namespace

// The group has no outgoing messages, hence the null table with count 0.
GcProtocolTables GdMsgProtocolTables() {
    return {nullptr, 0, kIncoming, sizeof(kIncoming) / sizeof(kIncoming[0])};
}
