// The agent view: the services the game model calls.
#pragma once
#include <cstdint>

// The per-frame update with the frame's elapsed ms: runs the agent model's display clock.
void AvUpdate(int32_t elapsedMs);
