// Stands in for the NPC, trade and notice windows until they are built: the tournament window's mapping table.
#include "Ui/Npc/UiNpc.h"

namespace IUiNpc {

const uint32_t PARTY_SORT[] = {1, 0, 0, 1};

} // namespace IUiNpc

void UiQueryTableType0(uint32_t flag, const uint32_t ** pairs, uint32_t * count) {
    if (flag)
        return;
    *pairs = IUiNpc::PARTY_SORT;
    *count = 2;
}
