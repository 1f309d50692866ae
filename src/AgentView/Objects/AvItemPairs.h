// The item views' pair lists: items waiting for their holder (a gadget or a character) to let
// them go, and items on their way to the character that picked them up.
#pragma once
#include "Engine/Agent/Agent.h"

#include <vector>

struct AvItemPair {
    AgentId item;
    AgentId holder;
};

// A removed entry takes the last one's place.
class CAvItemPairs {
public:
    void   Add(AgentId item, AgentId holder) { m_pairs.push_back({item, holder}); }
    // Every pair of the holder, removed; their items in the order they leave.
    std::vector<AgentId> TakeHeldBy(AgentId holder);
    // True when the item had a pair.
    bool   RemoveItem(AgentId item);
    bool   HasItem(AgentId item) const;
    void   Clear();
    size_t Size() const { return m_pairs.size(); }

private:
    std::vector<AvItemPair> m_pairs;
};

// Shows every item view held by the holder with the drop animation and forgets their pairs.
void AvItemReleaseHeld(CAvItemPairs * pairs, AgentId holder);
