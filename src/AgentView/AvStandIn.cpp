// Stand-in of the agent view until it is built: the frame update drives the agent model.
#include "AgentView/Av.h"
#include "Engine/Agent/Agent.h"

void AvUpdate(int32_t elapsedMs) {
    AgAdvanceTime(elapsedMs);
}
