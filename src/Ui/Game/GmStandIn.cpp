// Stands in for the in-game view's later parts until they are built: logs each call (level 0).
#include "Ui/Game/GmHud.h"
#include "Ui/Game/UiGame.h"
#include "Base/rtl/Log.h"

void DnStatEnable(bool enable) {
    LogPrintA(0, "DnStatEnable(%d)", int(enable));
}

void GmLabelShowMapTitle() {
    LogPrintA(0, "GmLabelShowMapTitle()");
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

void GmViewOpenWindow(FrameId, uint32_t kind) {
    LogPrintA(0, "GmViewOpenWindow(%u)", kind);
}

void GmWindowCloseNpc(FrameId) {
    LogPrintA(0, "GmWindowCloseNpc()");
}

void GmViewToggleWorldMap(FrameId) {
    LogPrintA(0, "GmViewToggleWorldMap()");
}

// No developer key is taken until they are built.
bool GmViewOnDevKey(FrameId, uint32_t key, uint32_t data) {
    LogPrintA(0, "GmViewOnDevKey(%u, %u)", key, data);
    return false;
}

bool GmViewOnDevKeyEnd(FrameId, uint32_t key, uint32_t data) {
    LogPrintA(0, "GmViewOnDevKeyEnd(%u, %u)", key, data);
    return false;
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

// No entry has a shortcut icon until the start menu is built.
bool GmStartMenuEntryShown(uint32_t) {
    return false;
}

bool GmStartMenuHasIcon(uint32_t) {
    return false;
}

// No key action has an entry until the start menu is built.
uint32_t GmStartMenuEntryForKey(uint32_t, uint32_t *) {
    return GM_START_MENU_ENTRIES;
}

bool GmStartMenuCanOpen(uint32_t) {
    return false;
}

void GmStartMenuIconRestore(FrameId, uint32_t entry) {
    LogPrintA(0, "GmStartMenuIconRestore(%u)", entry);
}
