// The mission clock: one count-up or count-down timer with a caption, driven by messages 388-392.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Time.h"
#include "Client/Mission/MsCliContext.h"
#include "Engine/Frame/Frame.h"

using MissionClient::CContext;
using MissionClient::Clock;
using MissionClient::CLOCK_RUNNING;

namespace IMsCliClock {

// Holds at most one Clock in the context and changes it as the server's messages arrive. Message
// 390 creates it, 389 corrects its time, 391 stops it, 392 changes its caption and lowest flag,
// and 388 removes it; without a clock, 389, 391 and 392 do nothing. The time field has two
// meanings: while the clock runs it is the TimeGetMs value at which elapsed time was zero, and
// once stopped it is the elapsed time itself.
constexpr uint32_t CAPTION_UNITS = 122;

struct Msg390 {
    uint32_t code;
    wchar_t  caption[CAPTION_UNITS];
    uint32_t flags, elapsed, limit;
};
// 4 bytes of code, 122 two-byte units and three 4-byte values give 4 + 244 + 12 = 260.
static_assert(sizeof(Msg390) == 260);

struct Msg392 {
    uint32_t code;
    wchar_t  caption[CAPTION_UNITS];
    uint32_t flag;
};
static_assert(sizeof(Msg392) == 252);

struct MsgValue {
    uint32_t code, value;
};

// Splits the two lowest flag bits into separate 0 or 1 values. The caption pointer is borrowed
// from the clock and lasts only while that string is unchanged.
void PostChanged(const Clock & clock) {
    const MsCliClockNotice notice{clock.flags & 1, (clock.flags >> 1) & 1, clock.caption.c_str()};
    FrBroadcastMessage(UI_MSG_MISSION_CLOCK_B, &notice, 0);
}

} // namespace IMsCliClock

using namespace IMsCliClock;

// Drops the clock without a broadcast, unlike message 388.
void MsCliClockReset(CContext * context) {
    context->clock.reset();
}

// With a limit of 60000, an elapsed time of 45000 yields 15000, and from 60000 on the value stays
// 0 while the result is still true. A limit of 0 counts up. False means there is no clock.
bool MsCliGetTimerRemaining(uint32_t * value) {
    ASSERT(value);
    const Clock * clock = MsCliGetContext()->clock.get();
    *value = 0;
    if (!clock)
        return false;
    const uint32_t elapsed = (clock->flags & CLOCK_RUNNING) ? TimeGetMs() - clock->time : clock->time;
    if (!clock->limit)
        *value = elapsed;
    else if (elapsed < clock->limit)
        *value = clock->limit - elapsed;
    return true;
}

int MsCliOnMsg388(const void *, void *) {
    CContext * c = MsCliGetContext();
    if (c->clock) {
        c->clock.reset();
        FrBroadcastMessage(UI_MSG_MISSION_CLOCK_A, nullptr, 0);
    }
    return 1;
}

int MsCliOnMsg389(const void * record, void *) {
    const auto * msg = static_cast<const MsgValue *>(record);
    Clock * clock = MsCliGetContext()->clock.get();
    if (!clock)
        return 1;
    if (clock->flags & CLOCK_RUNNING) {
        // Zero times are compared by their signed difference: the clock wraps.
        const uint32_t zero = TimeGetMs() - msg->value;
        // A running clock's zero only moves later. At 10000 a value of 3000 gives zero 7000: an
        // old zero of 6500 is replaced, one of 7200 is kept.
        if (int32_t(zero - clock->time) <= 0)
            return 1;
        clock->time = zero;
    } else {
        if (msg->value == clock->time)
            return 1;
        clock->time = msg->value;
    }
    PostChanged(*clock);
    return 1;
}

int MsCliOnMsg390(const void * record, void *) {
    const auto * msg = static_cast<const Msg390 *>(record);
    CContext * c = MsCliGetContext();
    if (c->clock) {
        FrBroadcastMessage(UI_MSG_MISSION_CLOCK_A, nullptr, 0);
        c->clock.reset();
    }
    c->clock.reset(new Clock{msg->limit, TimeGetMs() - msg->elapsed, msg->flags | CLOCK_RUNNING,
                             std::wstring(msg->caption, MsCliSlotLength(msg->caption))});
    PostChanged(*c->clock);
    return 1;
}

int MsCliOnMsg391(const void * record, void *) {
    const auto * msg = static_cast<const MsgValue *>(record);
    if (Clock * clock = MsCliGetContext()->clock.get()) {
        // The time and the running flag must change together, since the flag decides how the time
        // is read.
        clock->time = msg->value;
        clock->flags &= ~CLOCK_RUNNING;
    }
    return 1;
}

int MsCliOnMsg392(const void * record, void *) {
    const auto * msg = static_cast<const Msg392 *>(record);
    Clock * clock = MsCliGetContext()->clock.get();
    if (!clock)
        return 1;
    clock->flags = msg->flag ? clock->flags | 1 : clock->flags & ~1u;
    clock->caption.assign(msg->caption, MsCliSlotLength(msg->caption));
    PostChanged(*clock);
    return 1;
}
