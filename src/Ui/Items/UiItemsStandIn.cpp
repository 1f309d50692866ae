// Stands in for the items and trade panels until they are built: empty frames that log (level 0)
// their creation parameter and commands; the registry gives them their dialog dressing.
#include "Ui/Items/UiItems.h"
#include "Ui/UiStandInFrame.h"

void InvWindowProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("InvWindowProc", msg, data, result);
}

void InvAccountProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("InvAccountProc", msg, data, result);
}

void InvAggregateProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("InvAggregateProc", msg, data, result);
}

void InvAuxProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("InvAuxProc", msg, data, result);
}

void InvEquipSetProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("InvEquipSetProc", msg, data, result);
}

void InvUpgradeProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("InvUpgradeProc", msg, data, result);
}

void PvpItemCreateProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("PvpItemCreateProc", msg, data, result);
}

void InvSalvageProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("InvSalvageProc", msg, data, result);
}

void TemplatesCodeProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("TemplatesCodeProc", msg, data, result);
}

void TemplatesLoadProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("TemplatesLoadProc", msg, data, result);
}

void TemplatesManageProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("TemplatesManageProc", msg, data, result);
}

void TemplatesSaveProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("TemplatesSaveProc", msg, data, result);
}

void VnFrameProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("VnFrameProc", msg, data, result);
}

uint32_t VnKindToCode(uint32_t) {
    return VN_KIND_CODE_NONE;
}
