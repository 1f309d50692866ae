// The base-game group (channel 0): leaving the game server and its frame-rate answer, and the
// server's notices.
#include "Engine/Agent/Agent.h"
#include "Net/Game/Conn/GcProtocol.h"
#include "Net/Game/Conn/GcProtocolFields.h"

namespace {

using namespace IGcFields;

constexpr uint32_t kGameOut9[] = {9};
constexpr uint32_t kGameOut11[] = {11, U32};

constexpr uint32_t kGameIn10[] = {10, U32, U32};
constexpr uint32_t kGameIn11[] = {11, U32};
constexpr uint32_t kGameIn12[] = {12};
constexpr uint32_t kGameIn13[] = {13, U32};
constexpr uint32_t kGameIn14[] = {14, U32, U32, Str(256), Str(256)};

const MsgOutEntry kOutgoing[] = {
    GC_OUT(kGameOut9),
    GC_OUT(kGameOut11),
};

const MsgInEntry kIncoming[] = {
    GC_IN(kGameIn10, GcGameOnMessage),
    GC_IN(kGameIn11, GcGameOnMessage),
    GC_IN(kGameIn12, GcGameOnMessage),
    GC_IN(kGameIn13, GcGameOnMessage),
    GC_IN(kGameIn14, GcGameOnMessage),
};

} // namespace

GcProtocolTables GcGameProtocolTables() {
    return {kOutgoing, sizeof(kOutgoing) / sizeof(kOutgoing[0]), kIncoming, sizeof(kIncoming) / sizeof(kIncoming[0])};
}

namespace {

// The groups the layer registers on channel 0 besides the agent model's own; the chat group is its module's.
using TablesFn = GcProtocolTables (*)();
constexpr TablesFn kGroups[] = {
    GcGameProtocolTables, AcctMsgProtocolTables, CharMsgProtocolTables, CiMsgProtocolTables, GdMsgProtocolTables,
    GuMsgProtocolTables,  ItMsgProtocolTables,   TrdMsgProtocolTables,  MsMsgProtocolTables, PyMsgProtocolTables,
};

} // namespace

void GcRegisterGameProtocol() {
    for (TablesFn tables : kGroups) {
        const GcProtocolTables t = tables();
        MsgRegisterProtocol(GC_GAME_CHANNEL, 0, t.outgoing, t.outCount, t.incoming, t.inCount);
    }
    AgRegisterMessages();
}

void GcUnregisterGameProtocol() {
    for (TablesFn tables : kGroups) {
        const GcProtocolTables t = tables();
        MsgUnregisterGroup(GC_GAME_CHANNEL, 0, t.outgoing, t.outCount, t.incoming, t.inCount);
    }
    AgUnregisterMessages();
}
