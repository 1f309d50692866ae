// The character record of every agent of kind 1: its identity, equipment and the events of
// its agent.
#include "AgentView/Av.h"
#include "AgentView/Character/AvChar.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Client/Character/CharCliInternal.h"
#include "Client/Character/CharCliPeers.h"
#include "Client/Character/CharData.h"
#include "Text/TextDecode.h"

#include <algorithm>

// Creates the record of an agent and routes the agent's events to it. The factory hands back the
// record with its callback, and the callback passes events to OnEvent, which sets up views,
// ownership and movement state. Records enter the context's character list on construction and
// leave it on destruction. The context's ownCharacter pointer is set on creation or by a later
// server notice. The removal event deletes the record, so nothing may use it afterwards.
void CharCliCharacterFactory(AgentId id, uint32_t identity, uint32_t, AgKindEventFn * callback, void ** record) {
    ASSERT(callback && record);
    *record = new CCharCliCharacter(CharCliGetContext(), id, identity);
    *callback = CharCliCharacterOnEvent;
}

// The cast is unchecked, so this callback must only be paired with records made by the factory
// above.
void CharCliCharacterOnEvent(const AgEvent * event) {
    ASSERT(event && event->record);
    static_cast<CCharCliCharacter *>(event->record)->OnEvent(event);
}

CCharCliCharacter::CCharCliCharacter(CharCliContext * context, AgentId id, uint32_t identityValue)
    : CAgTimerObject(0), agent(id), identity(identityValue), m_context(context) {
    ClearWaypoints();
    focus = CHARCLI_NO_POSITION;
    // Control flags can be known before the record exists. They are taken over from the context
    // here; an agent id beyond the table keeps the default 0.
    if (agent < context->agentStates.size())
        controlFlags = context->agentStates[agent].controlFlags;
    context->characters.push_back(this);
}

// Clears each reference the context holds in its character list and ownCharacter, which would
// otherwise dangle after the delete.
CCharCliCharacter::~CCharCliCharacter() {
    std::vector<CCharCliCharacter *> & list = m_context->characters;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (m_context->ownCharacter == this)
        m_context->ownCharacter = nullptr;
}

bool CCharCliCharacter::IsOwn() const {
    return m_context->ownCharacter == this;
}

void CCharCliCharacter::OnEvent(const AgEvent * event) {
    // The creation event is exempt from the agent check; the others must be meant for this
    // record's agent.
    ASSERT(event->type == AG_EVENT_CREATED || event->agent == agent);
    switch (event->type) {
    case AG_EVENT_CREATED: OnCreated(); break;
    case AG_EVENT_REMOVED: OnRemoved(); break;  // the record is gone
    case AG_EVENT_SERVER_NOTICE: OnOwnerFlags(event->argument); break;
    case AG_EVENT_TEAM_CHANGED:
        if (AvCharView * view = AvManagerFindCharView(agent))
            AvCharViewSetAllegiance(view, CharCliGetAgentAllegiance(agent));
        break;
    case AG_EVENT_MOVE_ENDED_SHORT:
        // Dropping the rest of the route keeps a later arrival from continuing it. The clear comes
        // with a new steer tick, so the character can turn once it stands.
        ClearWaypoints();
        ArmSteer();
        break;
    case AG_EVENT_ARRIVED: OnArrived(event->argument); break;
    default: break;
    }
}

// The server gives every character agent its owner's team; a mismatch is its fault and only logged.
static void CheckOwnTeam(const CharCliContext * context, AgentId agent) {
    const uint32_t team = AgGetAgentTeam(agent);
    if (team != context->ownTeam)
        LogPrintA(LOG_LEVEL_ERROR, "Own character %u: team %#x differs from the own team %#x", agent, team,
                  context->ownTeam);
}

void CCharCliCharacter::OnCreated() {
    steering = AgGetAgentDirection(agent);
    const uint32_t n = identity & CHARCLI_IDENTITY_INDEX;
    if (CharCliIsPlayerIdentity(identity)) {
        // Index 0 never counts as the own player, so an unset ownPlayer of 0 cannot match a player
        // identity with index 0.
        if (n == m_context->ownPlayer && n) {
            m_context->ownCharacter = this;
            flags |= CHARCLI_CHAR_OWN;
            CheckOwnTeam(m_context, agent);
        }
        AvRecreateCharView(agent, identity, n);
        return;
    }
    // An unknown identity is only logged; the record then goes on along the NPC path.
    if (!CharCliIsNpcIdentity(identity))
        LogPrintA(LOG_LEVEL_ERROR, "Character %u: identity %#x is neither an NPC nor a player", agent, identity);
    AvCreateCharView(agent, identity);
    const uint32_t npcFlags = CharCliFindInfo(identity)->Flags();
    // Moves three NPC bits into the record's flags: 0x10 to 0x08, 0x20 to 0x10 and 0x1000 to 0x20.
    // For example 0x1010 gives (0x40 | 0x10) >> 1 = 0x28.
    flags |= (((npcFlags >> 6) & 0x40) | (npcFlags & 0x30)) >> 1;
    if (CharCliPeerInstanceKind() == 1 && CharCliIsMinionAgent(agent))
        flags |= CHARCLI_CHAR_MINION;
}

// Cleans up the context and the view, then deletes the record. The delete must stay last, since
// the steps before it read the members.
void CCharCliCharacter::OnRemoved() {
    if (IsOwn()) {
        m_context->ownCharacter = nullptr;
        m_context->pendingClick = CHARCLI_NO_POSITION;
    }
    // The extras survive for players, for minions, and for records with CHARCLI_CHAR_NPC_10 while
    // the instance kind is 0. The size check covers agents that have no entry.
    if (agent < m_context->agentExtras.size() && !CharCliIsPlayerIdentity(identity) &&
        (!(flags & CHARCLI_CHAR_NPC_10) || CharCliPeerInstanceKind() != 0) && !CharCliIsMinionAgent(agent))
        m_context->agentExtras[agent] = {};
    if (CharCliIsPlayerIdentity(identity) && AgGetAgentTeam(agent) != m_context->ownTeam)
        AvCharResetData(agent);
    AvDestroyCharView(agent);
    delete this;
}

// Bit 2 resets per-session state and bit 1 makes this the own character; a value of 3 does both.
// All state is set before the first broadcast, so listeners already find the new ownCharacter and
// ownPlayer.
void CCharCliCharacter::OnOwnerFlags(uint32_t bits) {
    const bool player = CharCliIsPlayerIdentity(identity);
    const uint32_t n = identity & CHARCLI_IDENTITY_INDEX;
    if (bits & 2) {
        m_context->missions = {};
        m_context->pendingClick = CHARCLI_NO_POSITION;
        if (player && n < m_context->players.size())
            TextSetPlayerGender(
                CharDataGetAppearanceField(CHAR_APPEARANCE_SEX, m_context->players[n].info.Appearance()));
    }
    const bool own = (bits & 1) && player;
    if ((bits & 1) && !player)
        LogPrintA(LOG_LEVEL_ERROR, "Character %u: marked as the player's own with identity %#x, ignored", agent,
                  identity);
    if (own) {
        flags |= CHARCLI_CHAR_OWN;
        m_context->ownPlayer = n;
        m_context->ownCharacter = this;
        CheckOwnTeam(m_context, agent);
    }
    if (bits & 2)
        FrBroadcastMessage(UI_MSG_AGENT_INIT_REPORTING, nullptr, 0);
    if (own)
        FrBroadcastMessage(UI_MSG_PLAYER_CHARACTER_SET, reinterpret_cast<const void *>(uintptr_t(n)), 0);
    AvSetPlayerAgent(agent);
}

void CCharCliCharacter::ApplyValue(uint32_t type, uint32_t value, uint32_t extra) {
    switch (type) {
    case 4:
    case 50:
        if (AgIsAgentPresent(value)) {
            focus = AgGetAgentPosition(value);
            // A clock reading of 0 is stored as 1, which keeps it distinct from the initial
            // focusTime of 0.
            focusTime = std::max<uint32_t>(AgGetTime(), 1);
        }
        actionValue = 0;
        break;
    case 60: actionValue = 0; break;
    case 8:
        if (extra) {
            // The flag goes up before Steer, which then takes its early exit and just zeroes the
            // steering input. On release it must be cleared first, or ArmSteer would refuse.
            flags |= CHARCLI_CHAR_HELD;
            Steer(0.0f);
        } else {
            flags &= ~CHARCLI_CHAR_HELD;
            ArmSteer();
        }
        break;
    case 13: compositeMask = extra; break;
    default: break;
    }
}

// Counterpart of ApplyValue: types 5, 51 and 61 set the action value that 4, 50 and 60 reset to 0.
void CCharCliCharacter::ApplyState(uint32_t type, uint32_t value) {
    if (type == 5 || type == 51 || type == 61)
        actionValue = value;
}

void CCharCliCharacter::SetEquipment(uint32_t slot, uint32_t item) {
    ASSERT(slot < CHARCLI_EQUIPMENT_SLOTS);
    equipment[slot] = item;
    // Only slot 0 decides the weapon type, and item 0 means that the slot is empty.
    if (slot == 0)
        weaponType = item ? CharCliPeerItemType(item) : CHARCLI_WEAPON_NONE;
}
