// The message groups the connection layer owns: the auth group on channel 3 and the
// base-game group on channel 0.
#pragma once
#include "Net/Msg/Msg.h"

#include <cstddef>
#include <cstdint>

constexpr int32_t GC_AUTH_CHANNEL = 3;
constexpr int32_t GC_GAME_CHANNEL = 0;

struct GcProtocolTables {
    const MsgOutEntry * outgoing;
    size_t              outCount;
    const MsgInEntry *  incoming;
    size_t              inCount;
};

GcProtocolTables GcAuthProtocolTables();
GcProtocolTables GcGameProtocolTables();

// The client groups of channel 0; the base-game registration registers them too.
GcProtocolTables AcctMsgProtocolTables();
GcProtocolTables CharMsgProtocolTables();
GcProtocolTables CiMsgProtocolTables();
GcProtocolTables GdMsgProtocolTables();
GcProtocolTables GuMsgProtocolTables();
GcProtocolTables ItMsgProtocolTables();
GcProtocolTables TrdMsgProtocolTables();
GcProtocolTables MsMsgProtocolTables();
GcProtocolTables PyMsgProtocolTables();

void GcRegisterAuthProtocol();
void GcUnregisterAuthProtocol();
void GcRegisterGameProtocol();
void GcUnregisterGameProtocol();

// Incoming handlers (record starts with the code word).
int GcAuthOnMessage(const void * record, void * user);
int GcGameOnMessage(const void * record, void * user);
