// Stands in for the guild and observer windows until they are built: logs each call (level 0);
// the observer HUD elements are empty frames.
#include "Ui/Social/UiSocial.h"
#include "Base/rtl/Log.h"
#include "Ui/UiStandInFrame.h"

void GuildContextCreate() {
    LogPrintA(0, "GuildContextCreate()");
}

void ObContextCreate() {
    LogPrintA(0, "ObContextCreate()");
}

void GuildContextReset() {
    LogPrintA(0, "GuildContextReset()");
}

void GuildContextDestroy() {
    LogPrintA(0, "GuildContextDestroy()");
}

void ObContextReset() {
    LogPrintA(0, "ObContextReset()");
}

void ObContextDestroy() {
    LogPrintA(0, "ObContextDestroy()");
}

void ObserveAutoProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("ObserveAutoProc", msg, data, result);
}

void ObservedPartiesHudProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("ObservedPartiesHudProc", msg, data, result);
}
