// Stands in for the skill and status HUD elements until they are built: empty frames tracing
// their parameter and commands; the skill-list context's calls are logged (level 0).
#include "Ui/Skill/UiSkill.h"
#include "Ui/UiStandInFrame.h"

void GmEffectProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("GmEffectProc", msg, data, result);
}

void GmLevelProgressProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("GmLevelProgressProc", msg, data, result);
}

void GmMissionProgressProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("GmMissionProgressProc", msg, data, result);
}

void GmSkBarProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("GmSkBarProc", msg, data, result);
}

void GmSkWarmupProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("GmSkWarmupProc", msg, data, result);
}

void GmAgentStatusProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("GmAgentStatusProc", msg, data, result);
}

void GmWeaponBarProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("GmWeaponBarProc", msg, data, result);
}

void GmSkListContextStart() {
    LogPrintA(0, "GmSkListContextStart()");
}

void GmSkListContextReset() {
    LogPrintA(0, "GmSkListContextReset()");
}
