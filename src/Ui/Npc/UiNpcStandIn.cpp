// Stands in for the NPC, trade and notice windows until they are built: the tournament window's
// mapping table; the contexts' and the persons' calls are logged (level 0), the HUD elements are
// empty frames.
#include "Ui/Npc/UiNpc.h"
#include "Base/rtl/Log.h"
#include "Ui/UiStandInFrame.h"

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

void AtnContextReset() {
    LogPrintA(0, "AtnContextReset()");
}

void AtnContextDestroy() {
    LogPrintA(0, "AtnContextDestroy()");
}

void GmHelpGuideReset() {
    LogPrintA(0, "GmHelpGuideReset()");
}

void GmHelpGuideDestroy() {
    LogPrintA(0, "GmHelpGuideDestroy()");
}

void GmHelpGuideNoteMap(uint32_t map, uint32_t instanceKind) {
    LogPrintA(0, "GmHelpGuideNoteMap(%u, %u)", map, instanceKind);
}

void GmPersonInit() {
    LogPrintA(0, "GmPersonInit()");
}

void GmPersonClear() {
    LogPrintA(0, "GmPersonClear()");
}

void GmPersonDestroyAll() {
    LogPrintA(0, "GmPersonDestroyAll()");
}

void GmMatchShow(FrameId view) {
    LogPrintA(0, "GmMatchShow(%s)", view ? "view" : "none");
}

void GmBundleProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("GmBundleProc", msg, data, result);
}

void GmCinematicEffectsProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("GmCinematicEffectsProc", msg, data, result);
}
