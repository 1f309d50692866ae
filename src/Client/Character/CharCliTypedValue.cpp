// Typed agent values and states (messages 160/161 and 163/164) and the other per-agent view
// messages (158, 162, 165, 167, 168, 241, 242): the agent's state entry and record take the values
// first, then the agent view shows them unless the client flags say the view is not shown.
#include "AgentView/Character/AvChar.h"
#include "Base/rtl/Log.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliInternal.h"
#include "Client/CliRecord.h"

#include <bit>

namespace ICharCliTypedValue {

// Carries each typed value or state through three stages: the agent's state entry, its character
// record if it has one, and then the view through ShowValue or ShowState. Some messages only
// prepare a later one, so their order matters. Types 23 to 27 fill the five viewAction words that
// type 22 or 28 spends, and type 10 sets the barArgument that types 16 to 18, 55 and 56 use up.
// These words belong to the context, not to an agent. ViewShown gates only ShowValue and
// ShowState; the other handlers call the view directly.
constexpr uint32_t CLIENT_FLAG_NO_VIEW = 0x2;
constexpr uint32_t VIEW_ACTION_FLAG = 0x10;
constexpr float    EFFECT19_VALUE = 0.4f;

bool ViewShown() {
    // CharCliSkillRequest.cpp reads the same bit, 0x2, as leave to change bars inside instances,
    // so a single flag switches both behaviours.
    return !(CharCliGetContext()->skills.clientFlags & CLIENT_FLAG_NO_VIEW);
}

// The agent's state entry; null (logged) for ids outside the agent model's range.
CharCliAgentState * State(const char operation[], AgentId agent) {
    // Tested here because CharCliGetAgentState asserts on the id and sizes its table by it; a bad
    // id from a message is thus logged and dropped.
    if (agent >= AG_AGENT_ID_LIMIT) {
        LogPrintA(LOG_LEVEL_ERROR, "%s (agent %u): no such agent, ignored", operation, agent);
        return nullptr;
    }
    return CharCliGetAgentState(agent);
}

AgentKind KindOf(AgentId agent) {
    AgentKind kind = 0;
    void * record = nullptr;
    // Agent 0 and unknown agents give kind 0, which matches neither kind the callers test for, so
    // nothing is done for them.
    return agent && AgQueryAgentKind(agent, &kind, &record) ? kind : 0;
}

void ClearViewAction(CharCliContext * context) {
    for (uint32_t & word : context->viewAction)
        word = 0;
}

// The view's part of a typed value.
void ShowValue(uint32_t type, AgentId agent, uint32_t index, uint32_t value) {
    CharCliContext * context = CharCliGetContext();
    // Points at the context's own array, so writes through w last until a later message.
    uint32_t * w = context->viewAction;
    switch (type) {
    case 0:
        // The new appearance is stored before the model is refreshed. The refresh is asked for
        // even when the agent has no extra entry.
        if (CharCliAgentExtra * extra = CharCliGetExtra("AgentValue 0", agent))
            extra->compositeAppearance = value;
        AvCharRefreshModel(agent);
        break;
    case 1: AvCharAction0(agent); break;
    case 2: AvCharAction1(agent); break;
    case 3: AvCharAction2(agent); break;
    case 4: AvCharAction3(agent, index, 0); break;
    case 6: AvCharEffect0(agent, value, 1); break;
    case 7: AvCharEffect0(agent, value, 0); break;
    case 9: AvCharEffect1(agent); break;
    case 11: AvCharSetNpcLook(agent, value); break;
    case 12: AvCharSetFlags(agent); break;
    case 13: AvCharAction15(agent); break;
    case 14:
    case 15: {
        // The index comes from the message and is used to write into a fixed array, so it is
        // bounded first.
        if (index >= CHARCLI_COMPOSITE_WORDS) {
            LogPrintA(LOG_LEVEL_ERROR, "AgentValue %u (agent %u): composite index %u, ignored", type, agent, index);
            break;
        }
        // Type 14 writes the items array and type 15 the parts array, both at the same index.
        if (CharCliAgentExtra * extra = CharCliGetExtra("AgentValue composite", agent))
            (type == 14 ? extra->compositeItems : extra->compositeParts)[index] = value;
        AvCharRefreshModel(agent);
        break;
    }
    case 19: AvCharMarkDirty(agent); break;
    case 20: AvCharEffect9(agent, index, value); break;
    // Same as type 20, with the agent itself in the place of the index.
    case 21: AvCharEffect9(agent, agent, value); break;
    case 22:
        // The first non-zero word in the order 3, 4, 2 picks the action, and AvCharAction5 is used
        // when all three are zero. For example, type 26 with value 9 sets w[3] to 9, and type 22
        // with value 2 then calls AvCharAction7(agent, 2, 9).
        if (w[3])
            AvCharAction7(agent, value, w[3]);
        else if (w[4])
            AvCharAction8(agent, value, w[4]);
        else if (w[2])
            AvCharAction6(agent, value, w[2]);
        else
            AvCharAction5(agent, value, w[1], w[0]);
        // The words are used once; left in place, they would steer the next action, perhaps that
        // of another agent.
        ClearViewAction(context);
        break;
    case 23:
    case 24:
    case 25:
    case 26:
    // The type gives the word: 23 writes w[0] and 27 writes w[4].
    case 27: w[type - 23] = value; break;
    case 28:
        // Takes AvCharAction5 whatever words 2 to 4 hold, and adds the flag to word 0: 0x3 is
        // passed as 0x13.
        AvCharAction5(agent, value, w[1], w[0] | VIEW_ACTION_FLAG);
        ClearViewAction(context);
        break;
    case 29: AvCharSetGlow(agent, value); break;
    case 30: AvCharSetAttribute(agent, value); break;
    case 31: AvCharSetModelValue(agent, value); break;
    case 32:
        // Mirrors the state entry, where type 32 stops the energy rate and fills the pool. The
        // view counts energy as 1, while the state entry keeps it in pool 2.
        AvCharEffect15(agent, 1, 0.0f);
        AvCharSetEffectPair(agent, 1, 1.0f);
        break;
    case 35: AvCharEffect19(agent, EFFECT19_VALUE); break;
    case 36:
    case 37:
        // Types 36 and 37 both store the word; after that 36 sets a table byte, while 37 also
        // passes the value on as the hero's level.
        if (CharCliAgentExtra * extra = CharCliGetExtra("AgentValue info word 7", agent))
            extra->infoWord7 = value;
        if (type == 36) {
            AvCharSetTableByte(agent, value);
        } else {
            CharCliHeroSetLevel(agent, value);
            AvCharEffect6(agent, value);
        }
        break;
    case 38: AvCharEffect7(agent, index, value); break;
    case 39: AvCharAction13(agent, value); break;
    case 41:
    // The subtraction gives the view's index: 0 for health (41) and 1 for energy (42).
    case 42: AvCharEffect14(agent, type - 41, value); break;
    case 46: AvCharAction17(agent); break;
    case 47: AvCharAction18(agent); break;
    case 48: {
        const uint32_t payload[] = {agent, value};
        FrBroadcastMessage(UI_MSG_AGENT_VALUE_UPDATED, payload, 0);
        break;
    }
    case 49: AvCharAction19(agent); break;
    case 50: AvCharAction21(agent, index, value); break;
    case 54: AvCharEffect13(agent, 0, value); break;
    case 58: AvCharAction22(agent); break;
    case 59: AvCharAction23(agent); break;
    case 60: AvCharAction25(agent, index, value); break;
    case 65: AvCharSetEffectTimes(agent, value); break;
    case 66: AvCharSetEffectRange(agent, value); break;
    default: break;
    }
}

// The view's part of a typed state; the value is a float.
void ShowState(uint32_t type, AgentId agent, uint32_t c, float value) {
    // A reference, so setting it to 0 below clears the context's value and the number from type 10
    // serves a single message.
    uint32_t & argument = CharCliGetContext()->barArgument;
    switch (type) {
    case 16:
    case 17:
    case 18:
        AvCharSetBarValue(agent, c, value, argument, type - 16);
        argument = 0;
        break;
    case 33:
    // Types 33 and 34 become view indexes 0 and 1, health and energy; types 43 and 44 below follow
    // the same scheme.
    case 34: AvCharSetEffectPair(agent, type - 33, value); break;
    case 43:
    case 44: AvCharEffect15(agent, type - 43, value); break;
    case 52:
    case 53: AvCharSetMorale(agent, c, 0, value, 0, type - 52); break;
    case 55:
    case 56:
        AvCharSetMorale(agent, c, 1, value, argument, type - 55);
        argument = 0;
        break;
    case 61: AvCharAction24(agent, value); break;
    case 62: AvCharSetEffectValue(agent, 0, value); break;
    case 63: AvCharEffect19(agent, value); break;
    default: break;
    }
}

// Messages 241 and 242 share this path and differ in the view effect passed in. The state entry
// comes first, where a dead bit empties the pools, then the view, then the record if the agent has
// one. An id out of range stops all three.
void SetFlags(const char operation[], AgentId agent, uint32_t flags, void (*effect)(uint32_t, uint32_t)) {
    CharCliAgentState * state = State(operation, agent);
    if (!state)
        return;
    CharCliAgentStateSetFlags(state, flags);
    effect(agent, flags);
    if (CCharCliCharacter * record = CharCliFindCharacter(agent))
        record->SetControlFlags(flags);
}

} // namespace ICharCliTypedValue

using namespace ICharCliTypedValue;

void CharCliOnAgentValueUpdate(uint32_t type, uint32_t agent, uint32_t index, uint32_t value) {
    CCliCall("CharCliOnAgentValueUpdate").U(type).U(agent).U(index).U(value);
    CharCliAgentState * state = State("AgentValue", agent);
    if (!state)
        return;
    // The state entry takes the value even if no character record exists for the agent yet.
    CharCliAgentStateApplyValue(state, type, value);
    CCharCliCharacter * record = CharCliFindCharacter(agent);
    if (record)
        record->ApplyValue(type, index, value);
    CharCliContext * context = CharCliGetContext();
    // For these three types a non-zero index is the agent to turn towards. This happens before the
    // view test, so the record turns even while the view is not shown.
    if ((type == 4 || type == 50 || type == 60) && index && record)
        CharCliFaceAgent(record, index);
    else if (type == 10)
        context->barArgument = value;
    else if (type == 64)
        context->creationAgent = agent;
    if (ViewShown())
        ShowValue(type, agent, index, value);
}

void CharCliOnAgentStateUpdate(uint32_t type, uint32_t agent, uint32_t c, uint32_t value) {
    CCliCall("CharCliOnAgentStateUpdate").U(type).U(agent).U(c).U(value);
    CharCliAgentState * state = State("AgentState", agent);
    if (!state)
        return;
    // The float travels as its raw bits in an integer word: 0x3F000000 is 0.5. The record below is
    // given the raw word, while the state entry and the view get the float.
    CharCliAgentStateApplyState(state, type, std::bit_cast<float>(value));
    if (CCharCliCharacter * record = CharCliFindCharacter(agent))
        record->ApplyState(type, value);
    if (ViewShown())
        ShowState(type, agent, c, std::bit_cast<float>(value));
}

void CharCliOnCharacterMsg158(uint32_t agent, uint32_t a, uint32_t b) {
    CCliCall("CharCliOnCharacterMsg158").U(agent).U(a).U(b);
    CharCliAgentState * state = State("AgentMsg158", agent);
    if (!state)
        return;
    // Both words are fractions of the maximum. The state entry scales them; the view receives them
    // unscaled.
    CharCliAgentStateApply158(state, std::bit_cast<float>(a), std::bit_cast<float>(b));
    AvCharEffect12(agent, 0, std::bit_cast<float>(a), std::bit_cast<float>(b));
}

void CharCliOnAgentViewEffect10(const AgPosition * point, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    CCliCall("CharCliOnAgentViewEffect10").Pos(point).U(a).U(b).U(c).U(d);
    AvCharEffect10(point, a, b, c, d);
}

void CharCliOnAgentViewAction11(uint32_t agent, const AgPosition * point, uint32_t a, uint32_t b, uint32_t c,
                                uint32_t d) {
    CCliCall("CharCliOnAgentViewAction11").U(agent).Pos(point).U(a).U(b).U(c).U(d);
    AgentKind kind = 0;
    void * record = nullptr;
    // Unlike action 12, which ignores an unknown agent silently through KindOf, this one logs it.
    if (!agent || !AgQueryAgentKind(agent, &kind, &record)) {
        LogPrintA(LOG_LEVEL_ERROR, "AgentViewAction11 (agent %u): no such agent, ignored", agent);
        return;
    }
    // Kind 1 goes to the character view and kind 2 to the gadget view, with the same arguments;
    // other kinds are ignored.
    if (kind == 1)
        AvCharAction11(agent, point, a, b, c, d);
    else if (kind == 2)
        AvGadgetTriggerA(agent, point, a, b, c, d);
}

void CharCliOnAgentTableValue(uint32_t agent, uint32_t a, uint32_t b) {
    CCliCall("CharCliOnAgentTableValue").U(agent).U(a).U(b);
    AvCharSetTableValue(agent, a, b);
}

void CharCliOnAgentViewAction12(uint32_t agent, uint32_t a, uint32_t b) {
    CCliCall("CharCliOnAgentViewAction12").U(agent).U(a).U(b);
    const AgentKind kind = KindOf(agent);
    if (kind == 1)
        AvCharAction12(agent, a, b);
    else if (kind == 2)
        AvGadgetTriggerB(agent, a, b);
}

void CharCliOnCharacterMsg241(uint32_t agent, uint32_t flags) {
    CCliCall("CharCliOnCharacterMsg241").U(agent).U(flags);
    SetFlags("AgentMsg241", agent, flags, AvCharEffect17);
}

void CharCliOnCharacterMsg242(uint32_t agent, uint32_t flags) {
    CCliCall("CharCliOnCharacterMsg242").U(agent).U(flags);
    SetFlags("AgentMsg242", agent, flags, AvCharEffect18);
}

AgentId CharCliGetCreationAgent() {
    // Holds the agent of the latest type 64 value, stored whether or not the view is shown.
    return CharCliGetContext()->creationAgent;
}
