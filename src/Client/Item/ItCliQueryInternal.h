// The argument checks the queries and requests share: each asserts what its name says.
#pragma once
#include "Client/Item/ItCliModel.h"

ItCliItem *      ItCliQueryExisting(uint32_t id);
// Existing, and its details have arrived.
ItCliItem *      ItCliQueryKnown(uint32_t id);
ItCliInventory * ItCliQueryOwn();
// The inventory of an agent that has one.
ItCliInventory * ItCliQueryAgentInventory(AgentId agent);
// An empty customisation name stores its terminator only and names nothing.
bool             ItCliItemHasCustomName(const ItCliItem * item);
