// Stands in for the in-game view's later parts until they are built: logs each call (level 0).
#include "Ui/Game/GmHud.h"
#include "Ui/Game/UiGame.h"
#include "App/PrApi.h"
#include "Base/rtl/Log.h"
#include "Text/Text.h"
#include "Ui/UiStandInFrame.h"

void DnStatEnable(bool enable) {
    LogPrintA(0, "DnStatEnable(%d)", int(enable));
}

void AtModelNumberProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("AtModelNumberProc", msg, data, result);
}

void AtModelTextProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("AtModelTextProc", msg, data, result);
}

void GmViewCreatePartyMarkers(FrameId) {
    LogPrintA(0, "GmViewCreatePartyMarkers()");
}

// The free developer camera takes no key until it is built.
void GmCamFreeKeyDown(uint32_t key, int * handled) {
    LogPrintA(0, "GmCamFreeKeyDown(%u)", key);
    *handled = 0;
}

void GmCamFreeKeyUp(uint32_t key, int * handled) {
    LogPrintA(0, "GmCamFreeKeyUp(%u)", key);
    *handled = 0;
}

void GmCamRegisterFreeKeys(FrameId) {
    LogPrintA(0, "GmCamRegisterFreeKeys()");
}

void GmViewTogglePartyWindow(FrameId) {
    LogPrintA(0, "GmViewTogglePartyWindow()");
}

const uint16_t * GmFormatAgentProfessions(uint32_t agent, bool withLevel) {
    LogPrintA(0, "GmFormatAgentProfessions(%u, %d)", agent, int(withLevel));
    return TextEncodeId(TEXT_ID_NONE);
}
