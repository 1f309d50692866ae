// Agent model: the services the application shell calls.
#pragma once
#include <cstdint>

// Removes every agent from both agent tables, last to first.
void AgRemoveAllAgents(uint32_t flag);
