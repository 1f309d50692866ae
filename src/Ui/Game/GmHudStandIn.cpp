// Stands in for the in-game view's own HUD elements until they are built: empty frames tracing
// their parameter and commands.
#include "Ui/Game/GmHud.h"
#include "Ui/Game/UiGame.h"
#include "Ui/UiStandInFrame.h"

void GmDmgMonitorProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("GmDmgMonitorProc", msg, data, result);
}

void StClockProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("StClockProc", msg, data, result);
}

void GmPerfProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("GmPerfProc", msg, data, result);
}

void GmSkMonitorProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("GmSkMonitorProc", msg, data, result);
}

void GmBlurbProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("GmBlurbProc", msg, data, result);
}

// The pre-game screen has one too: a plain frame, unlogged.
void DnStatProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    FrDefaultProc(msg, data, result);
}

