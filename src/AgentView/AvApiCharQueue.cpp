// The character actions and effects of the agent-view API. Each is meant for the agent's
// character view's queues; the effects that the servers' values also write to the character
// record write it here, whether or not the character has a view. Actions 9 and 27 name a
// character that must have a view.
#include "AgentView/AvApiEntry.h"
#include "AgentView/AvChar.h"
#include "AgentView/AvCharData.h"
#include "AgentView/AvCharView.h"
#include "Engine/Agent/Agent.h"

#include <cstdio>
#include <string>

namespace IAvApiCharQueue {

// Turns a point into trace text for AvCharAction11 and AvCharEffect10. A point at x 12.5, y -3 on
// plane 7 gives "12.5 -3 7".
std::string Point(const AgPosition * point) {
    // A null point is legal here and becomes the word "null", so callers can trace it without a
    // test of their own.
    if (!point)
        return "null";
    // Room for the longest result: %g needs at most 13 characters for each coordinate and %u at
    // most 10, which with two spaces and the terminator makes 39.
    char text[64];
    // %g keeps six significant digits, so the text is for reading and not for restoring the point:
    // 1234567 comes out as 1.23457e+06.
    std::snprintf(text, sizeof text, "%g %g %u", double(point->x), double(point->y), point->plane);
    // The return copies the local buffer into a std::string, so the text outlives this frame.
    return text;
}

// The record goes to the agent's character view's queue, which comes with the action and effect
// modules; until then only the id is checked.
void Queue(const char entry[], uint32_t agent) {
    // The result is dropped, so callers cannot branch on it; entries that write the character
    // record call the check themselves and test its answer.
    AvApiAgentValid(entry, agent);
}

// The same for the entries whose character must have a view.
void QueueOnView(const char entry[], uint32_t agent) {
    // Asks for more than Queue does: the agent must have a view of kind AV_KIND_CHAR, not just an
    // id that passes. The view returned is not used here.
    AvApiRequireView(entry, agent, AV_KIND_CHAR);
}

} // namespace IAvApiCharQueue

using IAvApiCharQueue::Point;
using IAvApiCharQueue::Queue;

// The pattern of the entries below: trace first, then check, so a call whose id fails the check
// still shows up in the trace. The entry's name is spelled out in both strings and has to be
// changed in both.
void AvCharAction0(uint32_t agent) {
    AvApiTrace("AvCharAction0(%u)", agent);
    Queue("AvCharAction0", agent);
}

void AvCharAction1(uint32_t agent) {
    AvApiTrace("AvCharAction1(%u)", agent);
    Queue("AvCharAction1", agent);
}

void AvCharAction2(uint32_t agent) {
    AvApiTrace("AvCharAction2(%u)", agent);
    Queue("AvCharAction2", agent);
}

void AvCharAction3(uint32_t agent, uint32_t target, uint32_t value) {
    AvApiTrace("AvCharAction3(%u, %u, %u)", agent, target, value);
    Queue("AvCharAction3", agent);
}

// w2 comes before w1, in the signature and in the trace alike. All four parameters are uint32_t,
// so a caller that swaps them still compiles.
void AvCharAction5(uint32_t agent, uint32_t value, uint32_t w2, uint32_t w1) {
    AvApiTrace("AvCharAction5(%u, %u, %u, %u)", agent, value, w2, w1);
    Queue("AvCharAction5", agent);
}

void AvCharAction6(uint32_t agent, uint32_t value, uint32_t w) {
    AvApiTrace("AvCharAction6(%u, %u, %u)", agent, value, w);
    Queue("AvCharAction6", agent);
}

void AvCharAction7(uint32_t agent, uint32_t value, uint32_t w) {
    AvApiTrace("AvCharAction7(%u, %u, %u)", agent, value, w);
    Queue("AvCharAction7", agent);
}

void AvCharAction8(uint32_t agent, uint32_t value, uint32_t w) {
    AvApiTrace("AvCharAction8(%u, %u, %u)", agent, value, w);
    Queue("AvCharAction8", agent);
}

// Goes through QueueOnView, as AvCharAction27 does, so an agent without a character view does not
// meet its requirement even when the id itself is valid.
void AvCharAction9(uint32_t agent, uint32_t slot, uint32_t item) {
    AvApiTrace("AvCharAction9(%u, %u, %u)", agent, slot, item);
    IAvApiCharQueue::QueueOnView("AvCharAction9", agent);
}

void AvCharAction11(uint32_t agent, const AgPosition * point, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // The string from Point is a temporary that lives until this statement ends, so its c_str() is
    // good for the trace call only; a pointer kept longer would dangle.
    AvApiTrace("AvCharAction11(%u, %s, %u, %u, %u, %u)", agent, Point(point).c_str(), a, b, c, d);
    Queue("AvCharAction11", agent);
}

void AvCharAction12(uint32_t agent, uint32_t a, uint32_t b) {
    AvApiTrace("AvCharAction12(%u, %u, %u)", agent, a, b);
    Queue("AvCharAction12", agent);
}

void AvCharAction13(uint32_t agent, uint32_t value) {
    AvApiTrace("AvCharAction13(%u, %u)", agent, value);
    Queue("AvCharAction13", agent);
}

void AvCharAction15(uint32_t agent) {
    AvApiTrace("AvCharAction15(%u)", agent);
    Queue("AvCharAction15", agent);
}

void AvCharAction17(uint32_t agent) {
    AvApiTrace("AvCharAction17(%u)", agent);
    Queue("AvCharAction17", agent);
}

void AvCharAction18(uint32_t agent) {
    AvApiTrace("AvCharAction18(%u)", agent);
    Queue("AvCharAction18", agent);
}

void AvCharAction19(uint32_t agent) {
    AvApiTrace("AvCharAction19(%u)", agent);
    Queue("AvCharAction19", agent);
}

void AvCharAction21(uint32_t agent, uint32_t index, uint32_t value) {
    AvApiTrace("AvCharAction21(%u, %u, %u)", agent, index, value);
    Queue("AvCharAction21", agent);
}

void AvCharAction22(uint32_t agent) {
    AvApiTrace("AvCharAction22(%u)", agent);
    Queue("AvCharAction22", agent);
}

void AvCharAction23(uint32_t agent) {
    AvApiTrace("AvCharAction23(%u)", agent);
    Queue("AvCharAction23", agent);
}

void AvCharAction24(uint32_t agent, float value) {
    // A float passed through variadic arguments travels as a double, which is what %g reads; the
    // cast spells that out.
    AvApiTrace("AvCharAction24(%u, %g)", agent, double(value));
    Queue("AvCharAction24", agent);
}

void AvCharAction25(uint32_t agent, uint32_t index, uint32_t value) {
    AvApiTrace("AvCharAction25(%u, %u, %u)", agent, index, value);
    Queue("AvCharAction25", agent);
}

void AvCharAction27(uint32_t agent, uint32_t slot) {
    AvApiTrace("AvCharAction27(%u, %u)", agent, slot);
    IAvApiCharQueue::QueueOnView("AvCharAction27", agent);
}

// `on` is a full word, not a bool, and is traced unchanged: 2 shows as 2, not as 1.
void AvCharEffect0(uint32_t agent, uint32_t effect, uint32_t on) {
    AvApiTrace("AvCharEffect0(%u, %u, %u)", agent, effect, on);
    Queue("AvCharEffect0", agent);
}

void AvCharEffect1(uint32_t agent) {
    AvApiTrace("AvCharEffect1(%u)", agent);
    Queue("AvCharEffect1", agent);
}

void AvCharEffect3(uint32_t agent, uint32_t value) {
    AvApiTrace("AvCharEffect3(%u, %u)", agent, value);
    Queue("AvCharEffect3", agent);
}

// The amount is unsigned, so a caller passing -1 sees 4294967295 in the trace.
void AvCharEffect4(uint32_t agent, uint32_t amount) {
    AvApiTrace("AvCharEffect4(%u, %u)", agent, amount);
    Queue("AvCharEffect4", agent);
}

void AvCharEffect5(uint32_t agent, uint32_t kind, uint32_t amount) {
    AvApiTrace("AvCharEffect5(%u, %u, %u)", agent, kind, amount);
    Queue("AvCharEffect5", agent);
}

// Writes the character record at once instead of going through Queue, so it needs no character
// view.
void AvCharEffect6(uint32_t agent, uint32_t value) {
    AvApiTrace("AvCharEffect6(%u, %u)", agent, value);
    // The check guards the write: an id that fails leaves the record as it was. This record writer
    // uses AvApiAgentValid, while the others below use AvApiAgentGiven.
    if (AvApiAgentValid("AvCharEffect6", agent))
        AvCharRecordSetType(agent, value);
}

void AvCharEffect7(uint32_t agent, uint32_t index, uint32_t value) {
    AvApiTrace("AvCharEffect7(%u, %u, %u)", agent, index, value);
    Queue("AvCharEffect7", agent);
}

void AvCharEffect9(uint32_t agent, uint32_t source, uint32_t value) {
    AvApiTrace("AvCharEffect9(%u, %u, %u)", agent, source, value);
    Queue("AvCharEffect9", agent);
}

// Takes no agent, unlike the other entries here, so there is no id to check. The point may be
// null.
void AvCharEffect10(const AgPosition * point, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // For no particular character: the dummy view's.
    AvApiTrace("AvCharEffect10(%s, %u, %u, %u, %u)", Point(point).c_str(), a, b, c, d);
}

// The kind and both floats go to the record function unchanged; no range or finiteness test is
// made here.
void AvCharEffect12(uint32_t agent, uint32_t kind, float a, float b) {
    AvApiTrace("AvCharEffect12(%u, %u, %g, %g)", agent, kind, double(a), double(b));
    if (AvApiAgentGiven("AvCharEffect12", agent))
        AvCharRecordSetCap(agent, kind, a, b);
}

void AvCharEffect13(uint32_t agent, uint32_t kind, uint32_t value) {
    AvApiTrace("AvCharEffect13(%u, %u, %u)", agent, kind, value);
    Queue("AvCharEffect13", agent);
}

// The value is a whole number here but a float in AvCharEffect15, though both pass a kind in the
// same position.
void AvCharEffect14(uint32_t agent, uint32_t kind, uint32_t value) {
    AvApiTrace("AvCharEffect14(%u, %u, %u)", agent, kind, value);
    if (AvApiAgentGiven("AvCharEffect14", agent))
        AvCharRecordSetMax(agent, kind, value);
}

void AvCharEffect15(uint32_t agent, uint32_t kind, float value) {
    AvApiTrace("AvCharEffect15(%u, %u, %g)", agent, kind, double(value));
    if (AvApiAgentGiven("AvCharEffect15", agent))
        AvCharRecordSetValueRate(agent, kind, value);
}

// Shares AvCharRecordSetStateFlags with AvCharEffect18; only the last argument differs, true here
// and false there. The trace prints the mask in decimal, so 0x10 reads as 16.
void AvCharEffect17(uint32_t agent, uint32_t flags) {
    AvApiTrace("AvCharEffect17(%u, %u)", agent, flags);
    if (AvApiAgentGiven("AvCharEffect17", agent))
        AvCharRecordSetStateFlags(agent, flags, true);
}

// Counterpart of AvCharEffect17 with the same kind of mask, so a change to how the flags are
// passed belongs in both.
void AvCharEffect18(uint32_t agent, uint32_t flags) {
    AvApiTrace("AvCharEffect18(%u, %u)", agent, flags);
    if (AvApiAgentGiven("AvCharEffect18", agent))
        AvCharRecordSetStateFlags(agent, flags, false);
}

// Takes the Queue path although its neighbours above write the record, so the value leaves the
// character record untouched.
void AvCharEffect19(uint32_t agent, float value) {
    AvApiTrace("AvCharEffect19(%u, %g)", agent, double(value));
    Queue("AvCharEffect19", agent);
}
