// The scene of the agent view's loopback tests: a running agent view over a level map of 10,000
// units a side, its camera and focus on the place where the servers put their characters.
#pragma once
#include "AgentView/Av.h"
#include "AgentView/AvManager.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Map/Map.h"

inline void AvLoopbackSceneStart() {
    MapDevSetRect(0.0f, 0.0f, 10000.0f, 10000.0f);
    AgSetWorldBounds(0, 0, 10000, 10000);
    AvSetCamera({400.0f, 400.0f, -600.0f}, {401.0f, 400.0f, 0.0f});
    AvInitialize();
    AvManagerSetFocusPoint({400.0f, 400.0f, 0.0f});
}
