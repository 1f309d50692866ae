// The game server's base messages: request answers, the disconnect reason, the frame-rate
// query, round-trip times and notices.
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrPerf.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Conn/GcConn.h"
#include "Net/Game/Session/GcGame.h"
#include "Net/Game/Conn/GcProtocol.h"
#include "Net/Game/Conn/GcRequest.h"

namespace {

enum : uint32_t {
    MSG_ANSWER     = 10,
    MSG_REASON     = 11,
    MSG_FRAME_RATE = 12,
    MSG_PING       = 13,
    MSG_NOTICE     = 14,
};

constexpr uint32_t OUT_FRAME_RATE = 11;
constexpr uint32_t DEFAULT_FRAME_RATE = 40;

struct Words {
    uint32_t code;
    uint32_t value[2];
};

} // namespace

uint32_t GcGameFrameRate() {
    // The frames presented over the last second: already the rate the server asks for.
    const uint32_t frames = GrPerfGetCounter(GR_PERF_FRAMES, GR_PERF_LAST_SECOND);
    return frames ? frames : DEFAULT_FRAME_RATE;
}

int GcOnRequestAnswer(const void * record, void *) {
    const auto * m = static_cast<const Words *>(record);
    if (CGcRequest * r = GcFindSentRequest(m->value[0]))
        r->Answer(m->value[1]);
    return 1;
}

int GcOnServerNotice(const void * record, void *) {
    // Two values and two 256-unit texts, as they stand in the record.
    constexpr uint32_t bytes = 2 * 4 + 2 * 256 * 2;
    GcConnPost(0, GC_APP_MESSAGE, bytes, static_cast<const uint8_t *>(record) + 4);
    return 1;
}

int GcGameOnMessage(const void * record, void * user) {
    const auto * m = static_cast<const Words *>(record);
    switch (m->code) {
    case MSG_ANSWER: return GcOnRequestAnswer(record, user);
    case MSG_REASON:
        GcGameSetServerReason(m->value[0]);
        // Failing drops the connection.
        return 0;
    case MSG_FRAME_RATE: {
        const uintptr_t answer[] = {OUT_FRAME_RATE, GcGameFrameRate()};
        GcGameSendWords(answer, 2);
        return 1;
    }
    case MSG_PING:
        GcPingAddSample(m->value[0]);
        GcConnPost(0, GC_APP_PING, 4, &m->value[0]);
        return 1;
    case MSG_NOTICE: return GcOnServerNotice(record, user);
    default:
        LogPrintA(0, "Game message %u not handled", m->code);
        return 1;
    }
}
