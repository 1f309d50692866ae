/*
 * Keeps item and holder pairs in an unordered vector and makes a holder's items appear by taking
 * out its pairs, then showing each item that still has a view. Add does not reject duplicates, so
 * removals scan the whole vector.
 */
#include "AgentView/Objects/AvItemPairs.h"
#include "AgentView/Objects/AvItemView.h"
#include "AgentView/AvManager.h"

#include <algorithm>

std::vector<AgentId> CAvItemPairs::TakeHeldBy(AgentId holder) {
    std::vector<AgentId> items;
    for (size_t i = 0; i < m_pairs.size();) {
        if (m_pairs[i].holder != holder) {
            ++i;
            continue;
        }
        items.push_back(m_pairs[i].item);
        // The index stays, as the pair moved here is untested: taking holder 7 from (1,7), (2,9),
        // (3,7) yields 1, 3.
        m_pairs[i] = m_pairs.back();
        m_pairs.pop_back();
    }
    return items;
}

bool CAvItemPairs::RemoveItem(AgentId item) {
    bool found = false;
    for (size_t i = 0; i < m_pairs.size();) {
        if (m_pairs[i].item != item) {
            ++i;
            continue;
        }
        found = true;
        m_pairs[i] = m_pairs.back();
        m_pairs.pop_back();
    }
    return found;
}

bool CAvItemPairs::HasItem(AgentId item) const {
    return std::any_of(m_pairs.begin(), m_pairs.end(), [item](const AvItemPair & p) { return p.item == item; });
}

void CAvItemPairs::Clear() {
    m_pairs.clear();
    m_pairs.shrink_to_fit();
}

void AvItemReleaseHeld(CAvItemPairs * pairs, AgentId holder) {
    // Taken first: showing an item may reach these lists again.
    for (AgentId item : pairs->TakeHeldBy(holder))
        if (CItemView * view = AvItemViewOf(AvManagerFindItemView(item)))
            AvItemShow(view, true);
}
