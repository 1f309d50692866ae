// Character messages that the agent view carries out: a character's scale and visibility, the
// own character's effect 3 and the mannequins (messages 54, 72, 92, 135-137).
#include "AgentView/Character/AvChar.h"
#include "AgentView/Character/AvMannequin.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliInternal.h"
#include "Client/CliRecord.h"

// Hands character and mannequin messages to the agent view, keeping no state here. Each handler
// notes its arguments through CCliCall before it calls the view, and agent ids go on unchecked
// except in CharCliOnOwnEffect3, which filters for the player's agent.
void CharCliOnAgentScale(uint32_t agent, uint32_t s1, uint32_t s2) {
    CCliCall("CharCliOnAgentScale").U(agent).U(s1).U(s2);
    AvCharSetScale(agent, s1, s2);
}

void CharCliOnMsg72(uint32_t agent, uint32_t flag) {
    CCliCall("CharCliOnMsg72").U(agent).U(flag);
    AvCharSetVisible(agent, flag);
}

void CharCliOnOwnEffect3(uint32_t agent, uint32_t a, uint32_t b) {
    CCliCall("CharCliOnOwnEffect3").U(agent).U(a).U(b);
    // Agent 0 is ruled out first, so it cannot match even if the player's id reads as 0. The
    // effect itself takes no agent, hence the test here.
    if (agent && agent == CharCliGetPlayerAgentId())
        AvCharEffect3(a, b);
}

void CharCliOnMannequinSet(uint32_t n, uint32_t a, uint32_t b, const uint32_t * g1, const uint32_t * g2,
                           const uint32_t * g3) {
    // Each group is read as five words, so the caller must supply at least five in each.
    CCliCall("CharCliOnMannequinSet").U(n).U(a).U(b).Words(g1, 5).Words(g2, 5).Words(g3, 5);
    AvMannequinSet(n, a, b, g1, g2, g3);
}

void CharCliOnMannequinClear(uint32_t n) {
    CCliCall("CharCliOnMannequinClear").U(n);
    AvMannequinClear(n);
}

void CharCliOnMannequinInit(uint32_t n, const uint32_t * words, const float * point) {
    // Needs at least three words and two floats behind the pointers.
    CCliCall("CharCliOnMannequinInit").U(n).Words(words, 3).Floats(point, 2);
    AvMannequinInit(n, words, point);
}
