// The ghost module's records and lists, shared by its lifecycle and its draw pass.
#pragma once
#include "AgentView/Effects/AvGhost.h"

#include <memory>
#include <utility>
#include <vector>

namespace IAvGhost {

struct State {
    TList<CGhost> active{&CGhost::listLink};
    TList<CGhost> dying{&CGhost::listLink};
    TList<CGhost> free{&CGhost::listLink};
    // Every record ever made, by index: triggers name their ghost by it.
    std::vector<std::unique_ptr<CGhost>> records;
    // The owner registry: (agent, ghost) of ghosts with flag 0x8 attached to the agent.
    std::vector<std::pair<AgentId, CGhost *>> registry;
};

State & Ghosts();

} // namespace IAvGhost
