// The local player's moves and skill use: the own record predicts the result at once, then the
// request goes out; a refused prediction drops the pending movement and, off the walkable area,
// resynchronises the agents.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliInternal.h"
#include "Client/Character/CharCliPeers.h"
#include "Const/ConstSkill.h"
#include "Engine/Map/MapNav.h"
#include "Net/Game/Protocol/CharMsg.h"

#include <cmath>

namespace ICharCliOwnMove {

// Carries out the local player's commands on the own character record and sends the matching
// requests. A missing or dead character stops a command early. For the two moves a refused
// prediction goes through Refused, yet the request is still sent. Skill use makes its checks
// first, then stops the movement if the skill requires it, notes the skill as pending and sends
// one of two messages.
constexpr uint32_t SKILL_TYPE_NONE = 0;
constexpr uint32_t SKILL_TYPE_NOT_USED = 17;
constexpr uint32_t SKILL_TYPE_REQUEST45 = 14;
constexpr uint32_t SKILL_FLAG_KEEPS_MOVING = 0x800000;

// Gives null both for no character and for a dead one, so callers need a single test.
CCharCliCharacter * OwnAlive() {
    CCharCliCharacter * own = CharCliGetContext()->ownCharacter;
    return own && !(own->controlFlags & CHARCLI_CONTROL_DEAD) ? own : nullptr;
}

int Sign(float value) {
    return value > 0 ? 1 : value < 0 ? -1 : 0;
}

// Rows f > 0, f = 0, f < 0; columns s < 0, s = 0, s > 0.
uint32_t DirectionCode(float f, float s) {
    static const uint32_t CODES[3][3] = {{2, 1, 3}, {7, 1, 8}, {5, 4, 6}};
    // Only the signs count: f = 1, s = -1 reads row 0, column 0 and gives 2; f = -1, s = 1 gives
    // 6. Standing still gives 1, the same code as straight ahead.
    return CODES[1 - Sign(f)][Sign(s) + 1];
}

void Refused(CCharCliCharacter * own) {
    own->ResetAction();
    const AgPosition position = AgGetAgentPosition(own->agent);
    // A position still on the path needs no resync; dropping the action is enough.
    if (!MapIsPointOnPath(&position))
        AgResyncAgents();
}

// Skills of these types leave the movement alone.
bool KeepsMoving(const ConstSkill * skill) {
    const uint32_t type = skill->type;
    // The flag lets a skill of any other type keep the movement too.
    return type == 3 || type == 15 || type == 16 || type == 20 || (skill->flags & SKILL_FLAG_KEEPS_MOVING);
}

} // namespace ICharCliOwnMove

using namespace ICharCliOwnMove;

void CharCliMoveOwnCharacter(AgVector direction, float f, float speed, float s, bool send) {
    CCharCliCharacter * own = OwnAlive();
    if (!own)
        return;
    // Read before the prediction, so the request names the point where the move began.
    const AgPosition position = AgGetAgentPosition(own->agent);
    const AgVector velocity = {direction.x * speed, direction.y * speed};
    const uint32_t code = DirectionCode(f, s);
    if (!own->MoveByDirection(position, direction, velocity, code))
        Refused(own);
    // Without send the move is only predicted locally.
    if (!send)
        return;
    // This position carries the velocity, not a place; its plane stays 0.
    AgPosition move{};
    move.x = velocity.x;
    move.y = velocity.y;
    CharMsgSend67(&position, &move, code);
}

void CharCliMoveOwnCharacterToPoint(const AgPosition * point) {
    ASSERT(point);
    // A point outside the map is dropped before it can change the prediction.
    if (!CharCliInMapRect(point->x, point->y))
        return;
    CCharCliCharacter * own = OwnAlive();
    if (!own)
        return;
    if (!own->MoveToPoint(*point))
        Refused(own);
    CharMsgSend68(point);
}

// Only steers the own record; no request is sent from here.
void CharCliRotateOwnCharacter(float input) {
    ASSERT(input >= -1.0f && input <= 1.0f);
    if (CCharCliCharacter * own = OwnAlive())
        own->Steer(input);
}

// Returns 0 except for a dead character, which gives its inverted flags.
uint32_t CharCliOwnCharacterRequest77() {
    CharCliContext * context = CharCliGetContext();
    CCharCliCharacter * own = context->ownCharacter;
    if (!own)
        return 0;
    if (own->controlFlags & CHARCLI_CONTROL_DEAD)
        return ~own->flags;
    const AgPosition position = AgGetAgentPosition(own->agent);
    AgPosition & cached = context->ownReported;
    // Less than 1 unit from the last report on both axes and on the same plane counts as already
    // reported: after (100, 100), a call at (100.5, 99.2) neither stops nor sends.
    if (std::fabs(position.x - cached.x) < 1.0f && std::fabs(position.y - cached.y) < 1.0f &&
        position.plane == cached.plane)
        return 0;
    cached = position;
    own->Stop();
    CharMsgSend77(&position);
    return 0;
}

// A non-zero result tells why nothing was sent: the instance kind, the dead character's inverted
// flags or the remaining recharge. 0 is no proof of success, since an empty slot or an unusable
// skill returns it as well.
uint32_t CharCliUseSkill(uint32_t agent, uint32_t slot, uint32_t target, uint32_t value) {
    ASSERT(slot <= 7);
    const uint32_t kind = CharCliPeerInstanceKind();
    if (kind != 1)
        return kind;
    CCharCliCharacter * own = CharCliGetContext()->ownCharacter;
    if (!own)
        return 0;
    if (own->controlFlags & CHARCLI_CONTROL_DEAD)
        return ~own->flags;
    uint32_t copy = 0;
    const uint32_t skill = CharCliSkillBarGetSkill(agent, slot, &copy);
    if (!skill)
        return 0;
    if (const uint32_t recharge = CharCliSkillBarGetRecharge(agent, slot))
        return recharge;
    // Has to precede the table lookup, which takes the number as its key.
    if (skill >= CONST_SKILL_NONE) {
        LogPrintA(LOG_LEVEL_ERROR, "UseSkill (agent %u, slot %u): skill %u outside the table", agent, slot, skill);
        return 0;
    }
    const ConstSkill * row = ConstGetSkill(skill);
    if (row->type == SKILL_TYPE_NONE || row->type == SKILL_TYPE_NOT_USED)
        return 0;
    if (!KeepsMoving(row))
        own->ResetAction();
    CharCliSkillPendingAdd(agent, skill, copy);
    // Both requests carry the same four fields; the skill's type only picks the message.
    if (row->type == SKILL_TYPE_REQUEST45)
        CharMsgSend45(skill, copy, target, value);
    else
        CharMsgSend76(skill, copy, target, value);
    return 0;
}
