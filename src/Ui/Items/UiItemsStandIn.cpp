// Stands in for the items and trade panels until they are built: empty frames that log (level 0)
// their creation parameter and commands; the registry gives them their dialog dressing.
#include "Ui/Items/UiItems.h"
#include "Ui/UiStandInFrame.h"

// Forwards the messages of the inventory, template and vendor frames to one shared handler,
// UiStandInDialog. Each procedure passes its own name as a string and hands on the message, data
// and result unchanged, so the procedures keep no state and differ only in that name. A procedure
// added by copying needs its string changed too, or the handler gets the same name for two
// windows. Because none calls another, one can be replaced by a real window without touching the
// rest.
void InvWindowProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInDialog("InvWindowProc", msg, data, result);
}

void InvAccountProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInDialog("InvAccountProc", msg, data, result);
}

void InvAggregateProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInDialog("InvAggregateProc", msg, data, result);
}

void InvAuxProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInDialog("InvAuxProc", msg, data, result);
}

void InvEquipSetProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInDialog("InvEquipSetProc", msg, data, result);
}

void InvUpgradeProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInDialog("InvUpgradeProc", msg, data, result);
}

void PvpItemCreateProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInDialog("PvpItemCreateProc", msg, data, result);
}

void InvSalvageProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInDialog("InvSalvageProc", msg, data, result);
}

void TemplatesCodeProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInDialog("TemplatesCodeProc", msg, data, result);
}

void TemplatesLoadProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInDialog("TemplatesLoadProc", msg, data, result);
}

void TemplatesManageProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInDialog("TemplatesManageProc", msg, data, result);
}

void TemplatesSaveProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInDialog("TemplatesSaveProc", msg, data, result);
}

void VnFrameProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInDialog("VnFrameProc", msg, data, result);
}

// The parameter is unnamed because the answer doesn't depend on it: bag kinds 0 and 5 both give
// 93.
uint32_t VnKindToCode(uint32_t) {
    return VN_KIND_CODE_NONE;
}
