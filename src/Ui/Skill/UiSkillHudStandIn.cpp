// Stands in for the skill and status HUD elements until they are built: empty frames tracing
// their parameter and commands; the skill-list context's calls are logged (level 0).
#include "Ui/Skill/UiSkill.h"
#include "Ui/UiStandInFrame.h"

// Each frame procedure passes its message, data and result unchanged to UiStandInFrame together
// with its own name; the context and mission status functions write one log line and return. The
// functions keep no state of their own here, so no call in this group prepares anything for
// another. The name is a plain string that nothing ties to the function, so a rename has to change
// both.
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

// Start and reset may come in any order or repeatedly, since nothing is set up or torn down here.
void GmSkListContextStart() {
    LogPrintA(0, "GmSkListContextStart()");
}

void GmSkListContextReset() {
    LogPrintA(0, "GmSkListContextReset()");
}

void GmSkListContextLookup(uint32_t a, uint32_t b) {
    LogPrintA(0, "GmSkListContextLookup(%u, %u)", a, b);
}

// Reads the first two words without a check, so record must not be null and must hold at least the
// agent and player number.
void GmSkListContextUpdate(const uint32_t * record) {
    LogPrintA(0, "GmSkListContextUpdate(agent %u, player %u)", record[0], record[1]);
}

void AttribFrameProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("AttribFrameProc", msg, data, result);
}

void GmDeckBuilderProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("GmDeckBuilderProc", msg, data, result);
}

void GmSkCaptureProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("GmSkCaptureProc", msg, data, result);
}

void GmSkPlaceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("GmSkPlaceProc", msg, data, result);
}

void GmSkTomeProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("GmSkTomeProc", msg, data, result);
}

void GmCtlSkProgressProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("GmCtlSkProgressProc", msg, data, result);
}

void GmEffectFloaterProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("GmEffectFloaterProc", msg, data, result);
}

void GmTipSkillProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("GmTipSkillProc", msg, data, result);
}

void GmAgentDollProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("GmAgentDollProc", msg, data, result);
}

// The panel is ignored; the line shows words 0 and 4, the timer's kind and duration, so kind 1
// with duration 60 logs (1, 60).
void GmMissionStatusSetTimer(FrameId, const GmMissionStatusRecord & record) {
    LogPrintA(0, "GmMissionStatusSetTimer(%u, %u)", record.words[0], record.words[4]);
}

// Logs 1 when a second text is given and 0 for null; the pointer is only compared, so the text
// itself is never read.
void GmMissionStatusSetSubtitle(FrameId, const GmMissionStatusRecord & record) {
    LogPrintA(0, "GmMissionStatusSetSubtitle(%d)", int(record.subtitle != nullptr));
}
