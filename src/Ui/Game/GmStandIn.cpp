// Stands in for the in-game view's later parts until they are built: logs each call (level 0).
#include "Ui/Game/GmHud.h"
#include "Ui/Game/UiGame.h"
#include "Base/rtl/Log.h"

void DnStatEnable(bool enable) {
    LogPrintA(0, "DnStatEnable(%d)", int(enable));
}

void GmWalkEnable(uint32_t playerNumber) {
    LogPrintA(0, "GmWalkEnable(%u)", playerNumber);
}

void GmWalkShutdown() {
    LogPrintA(0, "GmWalkShutdown()");
}

void GmWalkSetDoubleTap(uint32_t value) {
    LogPrintA(0, "GmWalkSetDoubleTap(%u)", value);
}

// Called every frame: the view's step trace records them.
void GmWalkTick(float) {}
void AtUpdate(float) {}
void MapEnvSetLightMode(uint32_t) {}

uint32_t AvCharGetStatus(uint32_t) {
    return 7;
}

void AtInitialize() {
    LogPrintA(0, "AtInitialize()");
}

void AtShutdown() {
    LogPrintA(0, "AtShutdown()");
}

void GmLabelShowMapTitle() {
    LogPrintA(0, "GmLabelShowMapTitle()");
}

void GmViewRegisterKeyActions(FrameId) {
    LogPrintA(0, "GmViewRegisterKeyActions()");
}

void GmViewSubscribe(FrameId) {
    LogPrintA(0, "GmViewSubscribe()");
}

void GmViewReopenWindows(FrameId) {
    LogPrintA(0, "GmViewReopenWindows()");
}

void GmViewCreatePartyMarkers(FrameId) {
    LogPrintA(0, "GmViewCreatePartyMarkers()");
}

void GmViewApplyLabelFlags() {
    LogPrintA(0, "GmViewApplyLabelFlags()");
}

void GmViewOpenWindow(FrameId, uint32_t kind) {
    LogPrintA(0, "GmViewOpenWindow(%u)", kind);
}

// No entry has a shortcut icon until the start menu is built.
bool GmStartMenuEntryShown(uint32_t) {
    return false;
}

bool GmStartMenuHasIcon(uint32_t) {
    return false;
}

void GmStartMenuIconRestore(FrameId, uint32_t entry) {
    LogPrintA(0, "GmStartMenuIconRestore(%u)", entry);
}
