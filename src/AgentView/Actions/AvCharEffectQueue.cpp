// The typed effect queue operations: what arrives from the server is checked (a bad value is a
// level-2 line and the effect is dropped), the character record takes its part at once, and the
// agent's view, when it has one, queues the effect to show it in its turn.
#include "AgentView/Character/AvCharData.h"
#include "AgentView/Actions/AvCharEffect.h"
#include "AgentView/Character/AvCharView.h"
#include "AgentView/AvUtil.h"
#include "Client/Mission/MsCli.h"
#include "Engine/Frame/Frame.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <initializer_list>

namespace IAvCharEffectQueue {

// These numbers go to CCharView::QueueEffect as the effect's type and decide how its parameters
// are read later, so each must match the code that applies the effect.
constexpr uint32_t AURA = 0, VALUES70 = 1, DAMAGE = 2, STATE_BYTE = 3, TYPE_BYTE = 6, HIT = 7, GHOST = 9;
constexpr uint32_t GROUND_GHOST = 10, BAR_DELTA = 11, CAP = 12, NUMBER = 13, MAX = 14, RATE = 15, ENERGY = 16;
constexpr uint32_t FLAGS_WHOLE = 17, FLAGS_CHANGED = 18, KNOCKDOWN = 19;
constexpr uint32_t HEALTH = 1;

// Effect parameters are 32-bit integers, so a float travels as its bit pattern and the applying
// method casts it back unchanged.
uint32_t Bits(float value) {
    return std::bit_cast<uint32_t>(value);
}

// The values land in params in the order listed, and the applying method reads them by index: a
// changed order here needs the same change there. The list must fit the params array, as the copy
// checks no length. Without a view the result is null.
IAgentView::EffectChar * Queue(CCharView * view, uint32_t type, std::initializer_list<uint32_t> params) {
    if (!view)
        return nullptr;
    IAgentView::EffectChar * effect = view->QueueEffect(type);
    std::copy(params.begin(), params.end(), effect->params);
    return effect;
}

// An agent without a view gets no effect and no log line, so callers that also change the
// character record do that themselves first.
void Queue(uint32_t agent, uint32_t type, std::initializer_list<uint32_t> params) {
    Queue(AvCharFindView(agent), type, params);
}

// False, with the line, when the server sent what no bar takes.
bool BarValue(const wchar_t what[], uint32_t agent, uint32_t bar, float a, float b = 0.0f) {
    // Callers index bars[bar] after this check, so it must come before any use of the record. NaN
    // and infinity are refused too, as adding either to a bar would spoil its value.
    if (bar < 2 && std::isfinite(a) && std::isfinite(b))
        return true;
    AvLogPrintf(2, L"%ls: agent %u bar %u value %g %g refused", what, agent, bar, double(a), double(b));
    return false;
}

} // namespace IAvCharEffectQueue

using namespace IAvCharEffectQueue;

void AvCharQueueAura(uint32_t agent, uint32_t aura, uint32_t on) {
    Queue(agent, AURA, {aura, on});
}

void AvCharQueueValues70(uint32_t agent) {
    Queue(agent, VALUES70, {});
}

// The record changes at once and the view later, when the queued effect is applied. With the kept
// flag the record is left untouched and the queued change is 0.
void AvCharQueueDamage(uint32_t agent, uint32_t source, float delta, uint32_t skill, uint32_t flags) {
    const bool kept = (flags & AV_DAMAGE_RECORD_KEPT) != 0;
    if (!BarValue(L"Damage", agent, HEALTH, delta))
        return;
    // Damage must be zero or negative unless the kept flag is set: a delta of 0.1 without it is
    // logged and dropped before the record is touched.
    if (!kept && delta > 0.0f) {
        AvLogPrintf(2, L"Damage: agent %u gain %g refused", agent, double(delta));
        return;
    }
    IAgentView::CCharData * data = AvCharGetCharData(agent);
    if (!data)
        return;
    // The value CharBarAdd returns is queued beside the raw delta: the view's bar moves by the
    // former, the number shown comes from the latter.
    const float change = kept ? 0.0f : CharBarAdd(&data->bars[HEALTH], delta);
    Queue(agent, DAMAGE, {source, Bits(delta), Bits(change), skill, flags});
}

void AvCharQueueStateByte(uint32_t agent, uint32_t value) {
    CCharView * view = AvCharFindView(agent);
    if (!view)
        return;
    // The latest queued state byte is dropped first, so that it cannot be applied after the new
    // value. A non-zero value then waits its turn, while zero takes effect immediately and is
    // broadcast here.
    view->DropLatestEffect(STATE_BYTE);
    if (value) {
        Queue(view, STATE_BYTE, {value});
        return;
    }
    view->stateByte = 0;
    const AvCharStateByteRecord record = {agent, 0};
    FrBroadcastMessage(UI_MSG_AGENT_STATE_BYTE, &record, 0);
}

void AvCharQueuePoints(uint32_t agent, uint32_t kind, uint32_t colorKind, uint32_t amount) {
    // Kind 4 carries the amount at index 0; the other kinds have the colour kind there and the
    // amount at index 1.
    if (kind == 4)
        Queue(agent, kind, {amount});
    else
        Queue(agent, kind, {colorKind, amount});
}

// Without a view the record is set directly and nothing is queued. With one, the shared data takes
// the type now and the view follows through the effect.
void AvCharQueueTypeByte(uint32_t agent, uint32_t type) {
    CCharView * view = AvCharFindView(agent);
    if (!view) {
        AvCharRecordSetType(agent, type);
        return;
    }
    if (view->shared)
        view->shared->type = uint8_t(type);
    Queue(view, TYPE_BYTE, {type});
}

void AvCharQueueHitReaction(uint32_t agent, uint32_t subject, uint32_t kind) {
    Queue(agent, HIT, {subject, kind});
}

void AvCharQueueGhost(uint32_t agent, uint32_t value, uint32_t effect) {
    Queue(agent, GHOST, {value, effect});
}

void AvCharQueueGroundGhost(float x, float y, uint32_t plane, uint32_t value, uint32_t effect, uint32_t scale,
                            uint32_t value2) {
    // A ground ghost belongs to no agent, so the dummy view carries its effect.
    CCharView * dummy = AvCharGetDummyView();
    if (!dummy)
        return;
    // Bits 0 to 15 hold the plane, 16 to 23 the scale capped at 255, and 24 to 31 the low byte of
    // value2. Plane 2, scale 100 and value2 1 pack to 0x01640002.
    const uint32_t packed = (plane & 0xFFFF) | (std::min(scale, 255u) << 16) | ((value2 & 0xFF) << 24);
    IAgentView::EffectChar * queued = Queue(dummy, GROUND_GHOST, {value, effect, Bits(x), Bits(y), packed});
    // An effect bound to no action has nothing to wait for, so it is applied now.
    if (!queued->bound)
        dummy->ApplyUnbound();
}

// Takes either bar and a delta of either sign. The record must be changed before queuing, because
// the effect carries the result of that change.
void AvCharQueueBarDelta(uint32_t agent, uint32_t source, uint32_t bar, float delta, uint32_t skill, uint32_t flags) {
    if (!BarValue(L"Bar change", agent, bar, delta))
        return;
    IAgentView::CCharData * data = AvCharGetCharData(agent);
    if (!data)
        return;
    const float change = CharBarAdd(&data->bars[bar], delta);
    Queue(agent, BAR_DELTA, {source, bar, Bits(delta), Bits(change), skill, flags});
}

void AvCharQueueBarCap(uint32_t agent, uint32_t bar, float cap, float rate) {
    if (!BarValue(L"Bar cap", agent, bar, cap, rate))
        return;
    AvCharRecordSetCap(agent, bar, cap, rate);
    Queue(agent, CAP, {bar, Bits(cap), Bits(rate)});
}

void AvCharQueueNumber(uint32_t agent, uint32_t number) {
    Queue(agent, NUMBER, {0, number});
}

void AvCharQueueBarMax(uint32_t agent, uint32_t bar, uint32_t max) {
    // The maximum is an integer, so the zero value passes and the check tests the bar index alone.
    if (!BarValue(L"Bar maximum", agent, bar, 0.0f))
        return;
    CCharView * view = AvCharFindView(agent);
    if (!view || !view->shared) {
        AvCharRecordSetMax(agent, bar, max);
        return;
    }
    CharBar & record = view->shared->bars[bar];
    AvCharBarTakeMax(&record, max, view->shared->stateFlags);
    // This follows AvCharBarTakeMax so that the record ends at 1.0 in instance kind 0, whatever
    // value that call left.
    if (MsCliGetInstanceKind() == 0)
        record.value = 1.0f;
    // A view that has no maximum yet takes it before the effect's turn. Until then a health change
    // would show as nothing: a quarter of a maximum of 0 is 0 points.
    if (view->data.bars[bar].max == 0)
        view->data.bars[bar].max = max;
    Queue(view, MAX, {bar, max});
}

void AvCharQueueValueRate(uint32_t agent, uint32_t bar, float rate) {
    if (!BarValue(L"Bar rate", agent, bar, rate))
        return;
    AvCharRecordSetValueRate(agent, bar, rate);
    Queue(agent, RATE, {bar, Bits(rate)});
}

void AvCharQueueEnergy(uint32_t agent, uint32_t bar, float delta) {
    // Only energy changes this way.
    if (bar != 0) {
        AvLogPrintf(2, L"Energy: agent %u bar %u refused", agent, bar);
        return;
    }
    if (!BarValue(L"Energy", agent, bar, delta))
        return;
    IAgentView::CCharData * data = AvCharGetCharData(agent);
    if (!data)
        return;
    // The returned change is not kept here: unlike the damage and bar change effects, this one
    // carries the raw delta alone.
    CharBarAdd(&data->bars[0], delta);
    Queue(agent, ENERGY, {0, Bits(delta)});
}

// With whole set, the flags are the complete state; otherwise they go through as changes. The
// shared data is updated at once, and the effect type tells the view which form it received.
void AvCharQueueStateFlags(uint32_t agent, uint32_t flags, bool whole) {
    CCharView * view = AvCharFindView(agent);
    if (!view || !view->shared) {
        AvCharRecordSetStateFlags(agent, flags, whole);
        return;
    }
    AvCharFlagsReplace(view->shared, flags, whole);
    if (whole) {
        const bool dead = (flags & AV_CHAR_STATE_DEAD) != 0;
        // A whole state decides death both ways, setting or clearing the view's flag and its
        // ground alignment now instead of when the effect is applied. Changed flags leave both
        // alone here.
        view->viewFlags = dead ? view->viewFlags | AV_CHAR_DEAD : view->viewFlags & ~AV_CHAR_DEAD;
        AvViewSetGroundAlign(view, dead);
    }
    Queue(view, whole ? FLAGS_WHOLE : FLAGS_CHANGED, {flags});
}

void AvCharQueueKnockdown(uint32_t agent, float seconds) {
    Queue(agent, KNOCKDOWN, {Bits(seconds)});
}
