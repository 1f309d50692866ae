// Stands in for the guild and observer windows until they are built: logs each call (level 0);
// the observer HUD elements are empty frames.
#include "Ui/Social/UiSocial.h"
#include "Base/rtl/Log.h"
#include "Ui/UiStandInFrame.h"

// Every guild and observer context call writes its own name to the log and returns, and every
// frame procedure forwards its arguments unchanged to UiStandInFrame under its name. No context is
// created, so nothing here needs create, reset and destroy to come in that order.
void GuildContextCreate() {
    LogPrintA(0, "GuildContextCreate()");
}

void ObContextCreate() {
    LogPrintA(0, "ObContextCreate()");
}

void GuildContextReset() {
    LogPrintA(0, "GuildContextReset()");
}

// There is no context to free, so a destroy without a create, or a second one, just logs again.
void GuildContextDestroy() {
    LogPrintA(0, "GuildContextDestroy()");
}

void ObContextReset() {
    LogPrintA(0, "ObContextReset()");
}

void ObContextDestroy() {
    LogPrintA(0, "ObContextDestroy()");
}

// The string is what tells UiStandInFrame which procedure called, and it is typed by hand, so keep
// it equal to the function's name.
void ObserveAutoProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("ObserveAutoProc", msg, data, result);
}

void ObservedPartiesHudProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("ObservedPartiesHudProc", msg, data, result);
}

void GuildWindowProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("GuildWindowProc", msg, data, result);
}

void ObserveSelectProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("ObserveSelectProc", msg, data, result);
}

void PtBattleGuideProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("PtBattleGuideProc", msg, data, result);
}

void PtMinionRosterProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("PtMinionRosterProc", msg, data, result);
}

void PtSearchProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("PtSearchProc", msg, data, result);
}

void PtFrameProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("PtFrameProc", msg, data, result);
}

void PtRedirectProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("PtRedirectProc", msg, data, result);
}
