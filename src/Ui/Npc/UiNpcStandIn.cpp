// Stands in for the NPC, trade and notice windows until they are built: the tournament window's
// mapping table; the contexts' creation is logged (level 0).
#include "Ui/Npc/UiNpc.h"
#include "Base/rtl/Log.h"

namespace IUiNpc {

const uint32_t PARTY_SORT[] = {1, 0, 0, 1};

} // namespace IUiNpc

void UiQueryTableType0(uint32_t flag, const uint32_t ** pairs, uint32_t * count) {
    if (flag)
        return;
    *pairs = IUiNpc::PARTY_SORT;
    *count = 2;
}

void AtnContextCreate() {
    LogPrintA(0, "AtnContextCreate()");
}

void GmHelpGuideInit() {
    LogPrintA(0, "GmHelpGuideInit()");
}
