// The character record of an agent of kind 1: its moves, steering and the server's values.
#pragma once
#include "Client/Character/CharCliAgentRecords.h"
#include "Engine/Agent/Agent.h"

#include <cstdint>

// Holds what the client knows of one character agent and declares the operations that move, turn
// and update it. Agent events and server values change the fields, while one inherited timer
// drives the delayed steer and sync work. The object deletes itself when its agent is removed, so
// outside pointers must not outlive that event.
struct CharCliContext;

class CCharCliCharacter : public CAgTimerObject {
public:
    CCharCliCharacter(CharCliContext * context, AgentId agent, uint32_t identity);
    ~CCharCliCharacter() override;
    void OnTimer() override;

    void OnEvent(const AgEvent * event);
    uint32_t MoveByDirection(const AgPosition & position, AgVector direction, AgVector move, uint32_t mode);
    uint32_t MoveToPoint(const AgPosition & point);
    void Steer(float input);
    void Stop();
    void ResetAction();
    void SetSteerDirection(AgVector vector);
    void SetAutoFace(bool on);
    void SetControlFlags(uint32_t flags);
    void ApplyValue(uint32_t type, uint32_t value, uint32_t extra);
    void ApplyState(uint32_t type, uint32_t value);
    void SetEquipment(uint32_t slot, uint32_t item);

    bool IsOwn() const;
    // An override of 0 means none, and the agent's own identity applies.
    uint32_t EffectiveIdentity() const { return identityOverride ? identityOverride : identity; }

    AgentId    agent;
    uint32_t   identity;
    uint32_t   identityOverride = 0;
    uint32_t   compositeMask = 0;
    uint32_t   equipment[CHARCLI_EQUIPMENT_SLOTS] = {};
    uint32_t   weaponType = CHARCLI_WEAPON_NONE;
    AgVector   steering{};
    AgVector   lastMove{};
    uint32_t   lastFacingMode = 1;
    uint32_t   legFacingMode = 1;
    uint32_t   flags = 0;
    // Raised for each leg issued; an arrival with another token does not continue the route.
    uint32_t   moveToken = 0;
    float      speedFactor = 1.0f;
    // Legs still to come after the one under way, filled from the front. An infinite x marks an
    // unused slot.
    AgPosition waypoints[CHARCLI_WAYPOINTS];
    AgPosition focus;
    float      steeringInput = 0.0f;
    float      lastTurnAngle = 0.0f;
    float      lastTurnFactor = 0.0f;
    uint32_t   controlFlags = 0;
    // Bits of the pending ticks. steerDue and syncDue count only while their bit is set.
    uint32_t   tickFlags = 0;
    uint32_t   steerDue = 0;
    uint32_t   syncDue = 0;
    uint32_t   focusTime = 0;
    uint32_t   velocityTime = 0;
    uint32_t   actionValue = 0;

private:
    void OnCreated();
    void OnRemoved();
    void OnOwnerFlags(uint32_t bits);
    void OnArrived(uint32_t token);
    void ClearWaypoints();
    void TakeWaypoints(const AgPosition points[], uint32_t first, uint32_t count);
    void ArmSteer();
    void ArmSync();
    void NoteVelocity();
    void RunSteer();
    void RunSync();
    void Schedule();
    void SendTurn(float angle, float factor);

    // Not owned; it must outlive the record, whose destructor still uses it.
    CharCliContext * m_context;
};
