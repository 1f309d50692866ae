// Stands in for the NPC, trade and notice windows until they are built: the tournament window's
// mapping table; the contexts' and the persons' calls are logged (level 0), the HUD elements are
// empty frames.
#include "Ui/Npc/UiNpc.h"
#include "Base/rtl/Log.h"
#include "Ui/UiStandInFrame.h"

namespace IUiNpc {

// Answers the module's calls without any windows behind them. Context, help guide and person calls
// end in a single log line, and the window procedures pass their messages to UiStandInFrame with
// their own name as the label. The exception is the table query, which hands out this constant
// array. Nothing is stored between calls, so create, reset and destroy have no order to keep here.
// The array is flattened: {1, 0} then {0, 1}, so value 1 has stored code 0 and value 0 has stored
// code 1.
const uint32_t PARTY_SORT[] = {1, 0, 0, 1};

// The texts are players' names and free text: only whether they were given.
void LogPersonText(const char call[], const uint16_t * name, const uint16_t * text) {
    // The pointers are tested but not read, so null is accepted for either and no player's text
    // reaches the log. A call with a name and a null text logs "GmPersonAddText0A(name, none)".
    LogPrintA(0, "%s(%s, %s)", call, name ? "name" : "none", text ? "text" : "none");
}

} // namespace IUiNpc

// A non-zero flag returns before either out is written, so a caller that may pass one has to
// initialise both first. With flag 0 the pointer leads to static storage: it stays valid for the
// whole run and must not be freed. The count is 2 because it counts pairs, although the array has
// four elements.
void UiQueryTableType0(uint32_t flag, const uint32_t ** pairs, uint32_t * count) {
    if (flag)
        return;
    *pairs = IUiNpc::PARTY_SORT;
    *count = 2;
}

void AtnContextCreate() {
    LogPrintA(0, "AtnContextCreate()");
}

void GmHelpGuideInit() {
    LogPrintA(0, "GmHelpGuideInit()");
}

void AtnContextReset() {
    LogPrintA(0, "AtnContextReset()");
}

void AtnContextDestroy() {
    LogPrintA(0, "AtnContextDestroy()");
}

void GmHelpGuideReset() {
    LogPrintA(0, "GmHelpGuideReset()");
}

void GmHelpGuideDestroy() {
    LogPrintA(0, "GmHelpGuideDestroy()");
}

// Both numbers are logged as given; no list of recent maps is kept here.
void GmHelpGuideNoteMap(uint32_t map, uint32_t instanceKind) {
    LogPrintA(0, "GmHelpGuideNoteMap(%u, %u)", map, instanceKind);
}

// The skill is logged without a range check or any reordering, so noting the same one twice simply
// gives two lines.
void GmHelpGuideNoteSkill(uint32_t skill) {
    LogPrintA(0, "GmHelpGuideNoteSkill(%u)", skill);
}

void GmPersonInit() {
    LogPrintA(0, "GmPersonInit()");
}

void GmPersonClear() {
    LogPrintA(0, "GmPersonClear()");
}

void GmPersonDestroyAll() {
    LogPrintA(0, "GmPersonDestroyAll()");
}

// No person is aged here. The time is logged to three decimals, so 0.0166 seconds appears as
// 0.017, and every call adds a line.
void GmPersonTick(float elapsed) {
    LogPrintA(0, "GmPersonTick(%.3f)", elapsed);
}

// The four text setters differ only in the call name they hand to LogPersonText, which is what
// tells kind and text slot apart in the log.
void GmPersonAddText0A(const uint16_t * name, const uint16_t * text) {
    IUiNpc::LogPersonText("GmPersonAddText0A", name, text);
}

void GmPersonAddText0B(const uint16_t * name, const uint16_t * text) {
    IUiNpc::LogPersonText("GmPersonAddText0B", name, text);
}

void GmPersonAddText1A(const uint16_t * name, const uint16_t * text) {
    IUiNpc::LogPersonText("GmPersonAddText1A", name, text);
}

void GmPersonAddText1B(const uint16_t * name, const uint16_t * text) {
    IUiNpc::LogPersonText("GmPersonAddText1B", name, text);
}

// Logs whether a view was given rather than its id; a zero id counts as none.
void GmMatchShow(FrameId view) {
    LogPrintA(0, "GmMatchShow(%s)", view ? "view" : "none");
}

// The label is a plain string that the compiler does not tie to the function, so renaming a
// procedure means changing its string as well. The same holds for the procedures that follow.
void GmBundleProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("GmBundleProc", msg, data, result);
}

void GmCinematicEffectsProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("GmCinematicEffectsProc", msg, data, result);
}

void GmAnnouncementProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("GmAnnouncementProc", msg, data, result);
}

void AtnMainProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("AtnMainProc", msg, data, result);
}

void GmDyeProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("GmDyeProc", msg, data, result);
}

void FeatBoardProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("FeatBoardProc", msg, data, result);
}

void GmFriendsListProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("GmFriendsListProc", msg, data, result);
}

void GmHairStyleProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("GmHairStyleProc", msg, data, result);
}

void GmHelpGuideProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("GmHelpGuideProc", msg, data, result);
}

void GmMercenaryRosterProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("GmMercenaryRosterProc", msg, data, result);
}

void GmNpcProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("GmNpcProc", msg, data, result);
}

void GmSelectMissionProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("GmSelectMissionProc", msg, data, result);
}

void GmTradeProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("GmTradeProc", msg, data, result);
}

void GmVoteProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("GmVoteProc", msg, data, result);
}

void GmAgentDialogueProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("GmAgentDialogueProc", msg, data, result);
}

void GmHintProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("GmHintProc", msg, data, result);
}

void GmNotifyTextProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("GmNotifyTextProc", msg, data, result);
}

void GmUnlockBlurbProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("GmUnlockBlurbProc", msg, data, result);
}

void GmPromotionProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("GmPromotionProc", msg, data, result);
}

void GmQuestCompleteProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("GmQuestCompleteProc", msg, data, result);
}

// The split dialogs also go through UiStandInFrame, not the UiStandInDialog used for the map
// window, quest log and score chart.
void GmGoldSplitProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("GmGoldSplitProc", msg, data, result);
}

void GmItemSplitProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("GmItemSplitProc", msg, data, result);
}

void CreditsProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("CreditsProc", msg, data, result);
}

void BkMainProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiStandInFrame("BkMainProc", msg, data, result);
}
