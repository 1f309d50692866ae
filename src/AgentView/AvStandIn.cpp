// Stand-in of the agent view's entry points still to be built: the selection and character
// calls are recorded for the tests and answer what they set; character values also reach the
// agent's record, and a model refresh rebuilds the view's model.
#include "AgentView/Av.h"
#include "AgentView/AvChar.h"
#include "AgentView/AvCharData.h"
#include "AgentView/AvCharView.h"
#include "AgentView/AvGadget.h"
#include "AgentView/AvItem.h"
#include "AgentView/AvManager.h"
#include "Engine/Agent/Agent.h"

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace IAv {

// Written by AvDevSetTargetAgent alone; AvSelectAgent is recorded without changing it.
uint32_t                    s_target;
// Gates the queueing of skill events, not their playing: events already queued still run after it
// turns false.
bool                        s_running = true;
// Callbacks in the order they were queued, which is also the order they play in.
std::vector<AvSkillEventFn> s_skillEvents;

// Joins a call into one line, such as AvGadgetSetState(7, 1), and passes it to AvDevCall. Without
// OV_DEV the line is dropped, but the callers' other work, such as writing to the agent's record,
// still happens.
void Emit(const char name[], const std::vector<std::string> & arguments) {
#ifdef OV_DEV
    std::string line = name;
    line += '(';
    for (size_t i = 0; i < arguments.size(); ++i)
        line += (i ? ", " : "") + arguments[i];
    line += ')';
    AvDevCall(line);
#else
    (void)name, (void)arguments;
#endif
}

// For calls whose arguments are all unsigned integers; they appear in decimal, in the order given.
void Record(const char name[], std::initializer_list<uint32_t> arguments) {
    std::vector<std::string> texts;
    for (uint32_t argument : arguments)
        texts.push_back(std::to_string(argument));
    Emit(name, texts);
}

// The calls with float or point arguments, their arguments already as text.
void RecordArgs(const char name[], std::initializer_list<std::string> arguments) {
    Emit(name, arguments);
}

std::string U(uint32_t value) {
    return std::to_string(value);
}

// %g keeps six significant digits and drops trailing zeros: 0.5 reads "0.5" and 1234567 reads
// "1.23457e+06". Expected texts must use the same rounding. The longest result fits well within 32
// characters.
std::string F(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Spaces, not commas, separate the parts, so a point stays one argument: x 10, y 20.5, plane 0
// reads "10 20.5 0". A null point is accepted and reads "null".
std::string P(const AgPosition * point) {
    return point ? F(point->x) + " " + F(point->y) + " " + U(point->plane) : "null";
}

// The queued skill-view events, each played once; events they queue wait for the next frame.
size_t PlaySkillEvents() {
    std::vector<AvSkillEventFn> events;
    // The swap empties the shared queue before any callback runs. A callback that queues another
    // event then appends to the shared vector, not to the one being walked, whose iterators stay
    // valid.
    events.swap(s_skillEvents);
    for (AvSkillEventFn callback : events)
        callback();
    // Counts the events played in this pass, without those they queued.
    return events.size();
}

} // namespace IAv

// The elapsed time is ignored: each step plays whatever is queued, however long the frame was.
void AvCharFrameStep(float) {
    IAv::PlaySkillEvents();
}

// Answers from this file's own value, which is separate from the manager's target word behind
// AvManagerGetTargetAgent.
uint32_t AvGetTargetAgent() {
    return IAv::s_target;
}

// The target that AvGetTargetAgent returns does not follow this selection.
void AvSelectAgent(uint32_t agent) {
    IAv::Record("AvSelectAgent", {agent});
}

void AvSetObservedAgent(uint32_t value) {
    // The call is recorded before the manager acts on it, so its line comes ahead of anything the
    // manager causes.
    IAv::Record("AvSetObservedAgent", {value});
    AvManagerSetObservedAgent(value);
}

void AvCharSetTableValue(uint32_t agent, uint32_t index, uint32_t value) {
    IAv::Record("AvCharSetTableValue", {agent, index, value});
}

// An agent without character data is recorded and otherwise left alone.
void AvCharResetData(uint32_t agent) {
    IAv::Record("AvCharResetData", {agent});
    if (IAgentView::CCharData * data = AvCharFindCharData(agent))
        AvCharResetCharData(data);
}

// Recorded without looking the agent up, so an id that has no view is accepted here.
void AvCharEffect4(uint32_t agent, uint32_t amount) {
    IAv::Record("AvCharEffect4", {agent, amount});
}

void AvCharEffect5(uint32_t agent, uint32_t kind, uint32_t amount) {
    IAv::Record("AvCharEffect5", {agent, kind, amount});
}

void AvCharUpdatePartyMark(uint32_t agent) {
    IAv::Record("AvCharUpdatePartyMark", {agent});
}

// The empty list gives a line with bare parentheses, "AvCharUpdatePartyMarks()".
void AvCharUpdatePartyMarks() {
    IAv::Record("AvCharUpdatePartyMarks", {});
}

// The model is rebuilt at once, within the call, not at the next frame. An agent that has no
// character view just leaves its line.
void AvCharRefreshModel(uint32_t agent) {
    IAv::RecordArgs("AvCharRefreshModel", {IAv::U(agent)});
    if (CCharView * view = AvCharFindView(agent))
        view->BuildModel();
}

// The action calls from here to AvCharAction27 are recorded and queue no action record, so they
// leave the action pool and its live count untouched.
void AvCharAction0(uint32_t agent) {
    IAv::RecordArgs("AvCharAction0", {IAv::U(agent)});
}

void AvCharAction1(uint32_t agent) {
    IAv::RecordArgs("AvCharAction1", {IAv::U(agent)});
}

void AvCharAction2(uint32_t agent) {
    IAv::RecordArgs("AvCharAction2", {IAv::U(agent)});
}

void AvCharAction3(uint32_t agent, uint32_t target, uint32_t value) {
    IAv::RecordArgs("AvCharAction3", {IAv::U(agent), IAv::U(target), IAv::U(value)});
}

// w2 comes before w1 in the parameters, and the line keeps that order: the third number is w2 and
// the fourth w1.
void AvCharAction5(uint32_t agent, uint32_t value, uint32_t w2, uint32_t w1) {
    IAv::RecordArgs("AvCharAction5", {IAv::U(agent), IAv::U(value), IAv::U(w2), IAv::U(w1)});
}

void AvCharAction6(uint32_t agent, uint32_t value, uint32_t w) {
    IAv::RecordArgs("AvCharAction6", {IAv::U(agent), IAv::U(value), IAv::U(w)});
}

void AvCharAction7(uint32_t agent, uint32_t value, uint32_t w) {
    IAv::RecordArgs("AvCharAction7", {IAv::U(agent), IAv::U(value), IAv::U(w)});
}

void AvCharAction8(uint32_t agent, uint32_t value, uint32_t w) {
    IAv::RecordArgs("AvCharAction8", {IAv::U(agent), IAv::U(value), IAv::U(w)});
}

void AvCharAction9(uint32_t agent, uint32_t slot, uint32_t item) {
    IAv::RecordArgs("AvCharAction9", {IAv::U(agent), IAv::U(slot), IAv::U(item)});
}

// The point is read during the call and not kept, so the caller's object may go afterwards. Null
// is allowed and reads "null".
void AvCharAction11(uint32_t agent, const AgPosition * point, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    IAv::RecordArgs("AvCharAction11", {IAv::U(agent), IAv::P(point), IAv::U(a), IAv::U(b), IAv::U(c), IAv::U(d)});
}

void AvCharAction12(uint32_t agent, uint32_t a, uint32_t b) {
    IAv::RecordArgs("AvCharAction12", {IAv::U(agent), IAv::U(a), IAv::U(b)});
}

void AvCharAction13(uint32_t agent, uint32_t value) {
    IAv::RecordArgs("AvCharAction13", {IAv::U(agent), IAv::U(value)});
}

void AvCharAction15(uint32_t agent) {
    IAv::RecordArgs("AvCharAction15", {IAv::U(agent)});
}

void AvCharAction17(uint32_t agent) {
    IAv::RecordArgs("AvCharAction17", {IAv::U(agent)});
}

void AvCharAction18(uint32_t agent) {
    IAv::RecordArgs("AvCharAction18", {IAv::U(agent)});
}

void AvCharAction19(uint32_t agent) {
    IAv::RecordArgs("AvCharAction19", {IAv::U(agent)});
}

void AvCharAction21(uint32_t agent, uint32_t index, uint32_t value) {
    IAv::RecordArgs("AvCharAction21", {IAv::U(agent), IAv::U(index), IAv::U(value)});
}

void AvCharAction22(uint32_t agent) {
    IAv::RecordArgs("AvCharAction22", {IAv::U(agent)});
}

void AvCharAction23(uint32_t agent) {
    IAv::RecordArgs("AvCharAction23", {IAv::U(agent)});
}

// The value goes through F, so two floats that agree in six significant digits give the same line.
void AvCharAction24(uint32_t agent, float value) {
    IAv::RecordArgs("AvCharAction24", {IAv::U(agent), IAv::F(value)});
}

void AvCharAction25(uint32_t agent, uint32_t index, uint32_t value) {
    IAv::RecordArgs("AvCharAction25", {IAv::U(agent), IAv::U(index), IAv::U(value)});
}

void AvCharAction27(uint32_t agent, uint32_t slot) {
    IAv::RecordArgs("AvCharAction27", {IAv::U(agent), IAv::U(slot)});
}

// on is written as the number passed, not reduced to 0 or 1.
void AvCharEffect0(uint32_t agent, uint32_t effect, uint32_t on) {
    IAv::RecordArgs("AvCharEffect0", {IAv::U(agent), IAv::U(effect), IAv::U(on)});
}

void AvCharEffect1(uint32_t agent) {
    IAv::RecordArgs("AvCharEffect1", {IAv::U(agent)});
}

// Besides its line, the call stores value as the type in the agent's record.
void AvCharEffect6(uint32_t agent, uint32_t value) {
    IAv::RecordArgs("AvCharEffect6", {IAv::U(agent), IAv::U(value)});
    AvCharRecordSetType(agent, value);
}

void AvCharEffect7(uint32_t agent, uint32_t index, uint32_t value) {
    IAv::RecordArgs("AvCharEffect7", {IAv::U(agent), IAv::U(index), IAv::U(value)});
}

void AvCharEffect9(uint32_t agent, uint32_t source, uint32_t value) {
    IAv::RecordArgs("AvCharEffect9", {IAv::U(agent), IAv::U(source), IAv::U(value)});
}

// Takes a place instead of an agent, so the point is the first argument of the line.
void AvCharEffect10(const AgPosition * point, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    IAv::RecordArgs("AvCharEffect10", {IAv::P(point), IAv::U(a), IAv::U(b), IAv::U(c), IAv::U(d)});
}

// The line shows a and b rounded by %g, while the record receives them at full precision. kind is
// passed on unchecked.
void AvCharEffect12(uint32_t agent, uint32_t kind, float a, float b) {
    IAv::RecordArgs("AvCharEffect12", {IAv::U(agent), IAv::U(kind), IAv::F(a), IAv::F(b)});
    AvCharRecordSetCap(agent, kind, a, b);
}

// Recorded and nothing more, unlike effects 14 and 15, which take the same kind argument and also
// write to the agent's record.
void AvCharEffect13(uint32_t agent, uint32_t kind, uint32_t value) {
    IAv::RecordArgs("AvCharEffect13", {IAv::U(agent), IAv::U(kind), IAv::U(value)});
}

// Passes the whole-number maximum for this kind on to the agent's record.
void AvCharEffect14(uint32_t agent, uint32_t kind, uint32_t value) {
    IAv::RecordArgs("AvCharEffect14", {IAv::U(agent), IAv::U(kind), IAv::U(value)});
    AvCharRecordSetMax(agent, kind, value);
}

// Passes the rate for this kind on to the agent's record; the sign is left as given.
void AvCharEffect15(uint32_t agent, uint32_t kind, float value) {
    IAv::RecordArgs("AvCharEffect15", {IAv::U(agent), IAv::U(kind), IAv::F(value)});
    AvCharRecordSetValueRate(agent, kind, value);
}

// Shares one setter with AvCharEffect18: this one passes true with the flags and the other false,
// so a change to how flags are stored affects both.
void AvCharEffect17(uint32_t agent, uint32_t flags) {
    IAv::RecordArgs("AvCharEffect17", {IAv::U(agent), IAv::U(flags)});
    AvCharRecordSetStateFlags(agent, flags, true);
}

void AvCharEffect18(uint32_t agent, uint32_t flags) {
    IAv::RecordArgs("AvCharEffect18", {IAv::U(agent), IAv::U(flags)});
    AvCharRecordSetStateFlags(agent, flags, false);
}

void AvCharEffect19(uint32_t agent, float value) {
    IAv::RecordArgs("AvCharEffect19", {IAv::U(agent), IAv::F(value)});
}

// The look is not applied to a view here; a model is rebuilt only through AvCharRefreshModel.
void AvCharSetNpcLook(uint32_t agent, uint32_t npc) {
    IAv::RecordArgs("AvCharSetNpcLook", {IAv::U(agent), IAv::U(npc)});
}

void AvCharSetFlags(uint32_t agent) {
    IAv::RecordArgs("AvCharSetFlags", {IAv::U(agent)});
}

void AvCharMarkDirty(uint32_t agent) {
    IAv::RecordArgs("AvCharMarkDirty", {IAv::U(agent)});
}

void AvCharSetGlow(uint32_t agent, uint32_t glow) {
    IAv::RecordArgs("AvCharSetGlow", {IAv::U(agent), IAv::U(glow)});
}

void AvCharSetAttribute(uint32_t agent, uint32_t value) {
    IAv::RecordArgs("AvCharSetAttribute", {IAv::U(agent), IAv::U(value)});
}

void AvCharSetModelValue(uint32_t agent, uint32_t value) {
    IAv::RecordArgs("AvCharSetModelValue", {IAv::U(agent), IAv::U(value)});
}

void AvCharSetTableByte(uint32_t agent, uint32_t value) {
    IAv::RecordArgs("AvCharSetTableByte", {IAv::U(agent), IAv::U(value)});
}

// barValue is a whole number and value a float; they stand second and third in the line, and bar
// comes last.
void AvCharSetBarValue(uint32_t agent, uint32_t barValue, float value, uint32_t argument, uint32_t bar) {
    IAv::RecordArgs("AvCharSetBarValue", {IAv::U(agent), IAv::U(barValue), IAv::F(value), IAv::U(argument), IAv::U(bar)});
}

// Six arguments in parameter order, with amount, the fourth, as the one float.
void AvCharSetMorale(uint32_t agent, uint32_t value, uint32_t mode, float amount, uint32_t argument, uint32_t flag) {
    IAv::RecordArgs("AvCharSetMorale", {IAv::U(agent), IAv::U(value), IAv::U(mode), IAv::F(amount), IAv::U(argument), IAv::U(flag)});
}

void AvCharSetEffectPair(uint32_t agent, uint32_t index, float value) {
    IAv::RecordArgs("AvCharSetEffectPair", {IAv::U(agent), IAv::U(index), IAv::F(value)});
}

void AvCharSetEffectValue(uint32_t agent, uint32_t index, float value) {
    IAv::RecordArgs("AvCharSetEffectValue", {IAv::U(agent), IAv::U(index), IAv::F(value)});
}

void AvCharSetEffectTimes(uint32_t agent, uint32_t value) {
    IAv::RecordArgs("AvCharSetEffectTimes", {IAv::U(agent), IAv::U(value)});
}

void AvCharSetEffectRange(uint32_t agent, uint32_t value) {
    IAv::RecordArgs("AvCharSetEffectRange", {IAv::U(agent), IAv::U(value)});
}

// Takes the same arguments in the same order as AvCharAction11, with the agent and then the point,
// which may be null.
void AvGadgetTriggerA(uint32_t agent, const AgPosition * point, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    IAv::RecordArgs("AvGadgetTriggerA", {IAv::U(agent), IAv::P(point), IAv::U(a), IAv::U(b), IAv::U(c), IAv::U(d)});
}

void AvGadgetTriggerB(uint32_t agent, uint32_t a, uint32_t b) {
    IAv::RecordArgs("AvGadgetTriggerB", {IAv::U(agent), IAv::U(a), IAv::U(b)});
}

// The recorded argument is the running state, not the callback: (1) marks an accepted event and
// (0) a refused one. The callback must not be null, because it is called unchecked when played.
bool AvCharQueueSkillEvent(AvSkillEventFn callback) {
    // Recorded before the test, so refused calls leave a line as well.
    IAv::Record("AvCharQueueSkillEvent", {IAv::s_running ? 1u : 0u});
    if (!IAv::s_running)
        return false;
    IAv::s_skillEvents.push_back(callback);
    return true;
}

#ifdef OV_DEV
// Sets what AvGetTargetAgent returns and leaves no line of its own.
void AvDevSetTargetAgent(uint32_t agent) {
    IAv::s_target = agent;
}

void AvDevSetModeFlag(uint32_t flag) {
    // Clearing every bit first makes flag replace the mode instead of adding to it: after
    // AV_MODE_CINEMATIC (1), passing AV_MODE_OBSERVER (4) leaves 4, not 5. Passing 0 leaves no
    // mode set.
    AvManagerClearModeFlags(0xFFFFFFFF);
    AvManagerSetModeFlags(flag);
}

void AvDevSetRunning(bool running) {
    IAv::s_running = running;
}

// Drains the same queue as AvCharFrameStep, so events played here do not run again in the next
// frame. Returns how many ran.
size_t AvDevPlaySkillEvents() {
    return IAv::PlaySkillEvents();
}
#endif

// The gadget calls from here to the end are recorded only: this one registers no view with the
// manager, and AvDestroyGadgetView has none to remove, so their order is not checked.
void AvCreateGadgetView(uint32_t agent, uint32_t gadget) {
    IAv::Record("AvCreateGadgetView", {agent, gadget});
}

void AvDestroyGadgetView(uint32_t agent) {
    IAv::Record("AvDestroyGadgetView", {agent});
}

void AvGadgetPlayLaunch(uint32_t agent) {
    IAv::Record("AvGadgetPlayLaunch", {agent});
}

// flags is written as one decimal number, so bits 1 and 4 together read 5.
void AvGadgetPlayActivate(uint32_t agent, uint32_t flags) {
    IAv::Record("AvGadgetPlayActivate", {agent, flags});
}

void AvGadgetPlayIdle(uint32_t agent, uint32_t flags) {
    IAv::Record("AvGadgetPlayIdle", {agent, flags});
}

void AvGadgetSetState(uint32_t agent, uint32_t on) {
    IAv::Record("AvGadgetSetState", {agent, on});
}

void AvGadgetSetColor(uint32_t agent, uint32_t value) {
    IAv::Record("AvGadgetSetColor", {agent, value});
}

void AvGadgetSetEmblem(uint32_t agent, uint32_t teamKey) {
    IAv::Record("AvGadgetSetEmblem", {agent, teamKey});
}
