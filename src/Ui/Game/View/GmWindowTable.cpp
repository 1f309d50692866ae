// The window registry's constant table, one row per window kind in kind order.
#include "Ui/Game/View/GmWindow.h"
#include "Base/rtl/EdError.h"
#include "Ui/Game/GmHud.h"
#include "Ui/Game/Hud/GmAgentCmd.h"
#include "Ui/Items/UiItems.h"
#include "Ui/Map/UiMapPanels.h"
#include "Ui/Npc/UiNpc.h"
#include "Ui/Skill/UiSkill.h"
#include "Ui/Social/UiSocial.h"

namespace IGmWindowTable {
namespace {

// Describes the fixed properties of the registry windows as constant data, indexed directly by
// GmWindowKind. GmWindowGetDef hands out a reference to a row, and the two flag queries read
// through it, so its range assertion covers them too. The one-letter constants stand for the
// "none" values of the title, action, entry and placement columns. Nothing here changes at run
// time; open states and positions live in the window preferences named by the placement column.
constexpr uint32_t T = GM_WINDOW_NO_TITLE, A = GM_WINDOW_NO_ACTION, E = GM_WINDOW_NO_ENTRY,
                   P = GM_WINDOW_NO_PLACEMENT;

// Columns follow GmWindowDef: proc, name, dialog flags, style, flags, title, action, entry,
// placement. The Attributes row thus has dialog flags 0x59, style 0x20, flags 1, title 706, action
// 138, entry 1 and placement 54. A row with GM_WINDOW_KEEPS_OPEN needs a real placement, because
// its open state is stored under that id. Names and placements need not be unique: NPCInteract and
// NPCInteract2 share a name, and both template load windows share placement 85, so the last one
// saved sets the position for both. Identity is the row's index.
constexpr GmWindowDef TABLE[] = {
    {GmAgentCommanderProc, L"AgentCommander0", 0x63, 0x20, 1, T, 220, E, 51},
    {GmAgentCommanderProc, L"AgentCommander1", 0x63, 0x20, 1, T, 221, E, 52},
    {GmAgentCommanderProc, L"AgentCommander2", 0x63, 0x20, 1, T, 222, E, 53},
    {GmAgentCommanderProc, L"AgentCommander3", 0x63, 0x20, 1, T, 294, E, 94},
    {GmAgentCommanderProc, L"AgentCommander4", 0x63, 0x20, 1, T, 295, E, 95},
    {GmAgentCommanderProc, L"AgentCommander5", 0x63, 0x20, 1, T, 296, E, 96},
    {GmAgentCommanderProc, L"AgentCommander6", 0x63, 0x20, 1, T, 297, E, 97},
    {GmAnnouncementProc, L"Announcement", 0x59, 0x20, 0, 823, A, E, P},
    {AttribFrameProc, L"Attributes", 0x59, 0x20, 1, 706, 138, 1, 54},
    {AtnMainProc, L"AutoTourn", 0x59, 0x20, 0, T, A, E, 55},
    {GmDeckBuilderProc, L"DeckBuilder", 0x59, 0x20, 1, T, 143, 2, 56},
    {GmDyeProc, L"Dye", 0x59, 0x20, 0, 56399, A, E, 57},
    {FeatBoardProc, L"FeatBoard", 0x59, 0x20, 0, T, A, E, P},
    {GmFriendsListProc, L"Friends", 0x59, 0x20, 1, 1343, 185, 4, 58},
    {GuildWindowProc, L"Guild", 0x59, 0x20, 1, 1344, 186, 5, 59},
    {GmHairStyleProc, L"HairStyle", 0x41, 0x20, 0, 84433, A, E, 60},
    {GmHelpGuideProc, L"HelpGuide", 0x59, 0x20, 1, 69097, 228, 6, 61},
    {InvWindowProc, L"Inventory", 0x41, 0x20, 1, T, 139, 7, 62},
    {InvAccountProc, L"InvAccount", 0x41, 0x20, 0, 795, A, E, 63},
    {InvAggregateProc, L"InvAggregate", 0x59, 0x20, 1, 843, 184, 0, 64},
    {InvAuxProc, L"InvAuxiliary", 0x41, 0x00, 32, 802, A, E, 65},
    {InvEquipSetProc, L"InvEquipSet", 0x41, 0x20, 0, 1161, A, E, P},
    {InvUpgradeProc, L"InvUpgrade", 0x41, 0x30, 0, 39909, A, E, 91},
    {GmMapWindowProc, L"MapWindow", 0x59, 0x20, 1, T, 182, 9, 66},
    {GmMercenaryRosterProc, L"MercenaryRoster", 0x41, 0x20, 0, 93655, A, E, P},
    {GmNpcProc, L"NPCInteract", 0x01, 0x20, 0, T, A, E, P},
    {ObserveSelectProc, L"ObserveSelect", 0x59, 0x20, 1, 827, 194, 10, 68},
    {PtBattleGuideProc, L"PartyBattle", 0x59, 0x20, 0, T, A, E, 71},
    {PtMinionRosterProc, L"PartyMinions", 0x59, 0x20, 3, 88052, 253, E, 93},
    {PtSearchProc, L"PartySearch", 0x59, 0x20, 1, 52266, 191, 14, 73},
    {GmPetCommanderProc, L"PetCommanderPlayer", 0x63, 0x20, 0, T, 223, E, 74},
    {GmPetCommanderProc, L"PetCommanderHero0", 0x63, 0x20, 0, T, 224, E, 75},
    {GmPetCommanderProc, L"PetCommanderHero1", 0x63, 0x20, 0, T, 225, E, 76},
    {GmPetCommanderProc, L"PetCommanderHero2", 0x63, 0x20, 0, T, 226, E, 77},
    {GmPetCommanderProc, L"PetCommanderHero3", 0x63, 0x20, 0, T, 254, E, 98},
    {GmPetCommanderProc, L"PetCommanderHero4", 0x63, 0x20, 0, T, 255, E, 99},
    {GmPetCommanderProc, L"PetCommanderHero5", 0x63, 0x20, 0, T, 256, E, 100},
    {GmPetCommanderProc, L"PetCommanderHero6", 0x63, 0x20, 0, T, 257, E, 101},
    {PvpItemCreateProc, L"PvpItemCreate", 0x59, 0x20, 0, 50515, 218, E, 78},
    {QuestLogProc, L"Quest", 0x59, 0x20, 1, 1116, 142, 15, 79},
    {InvSalvageProc, L"Salvage", 0x41, 0x30, 0, 38526, A, E, 80},
    {ScoreChartTopProc, L"ScoreChart", 0x59, 0x20, 1, 1151, 189, 16, 81},
    {GmSelectMissionProc, L"SelectMission", 0x59, 0x20, 0, 836, A, E, 83},
    {GmSkCaptureProc, L"DlgSkillCapture", 0x59, 0x20, 0, 860, A, E, P},
    {GmSkPlaceProc, L"DlgSkillPlace", 0x01, 0x20, 0, T, A, E, P},
    {GmSkTomeProc, L"SkillTome", 0x59, 0x20, 0, T, A, E, 84},
    {TemplatesCodeProc, L"TempltCodeEquip", 0x41, 0x20, 0, 50525, 209, E, P},
    {TemplatesCodeProc, L"TempltCodeSkill", 0x41, 0x20, 0, 50526, 210, E, P},
    {TemplatesLoadProc, L"TempltLoadEquip", 0x59, 0x20, 0, 50525, 209, E, 85},
    {TemplatesLoadProc, L"TempltLoadSkill", 0x59, 0x20, 0, 50526, 210, E, 85},
    {TemplatesManageProc, L"TempltManage", 0x59, 0x20, 0, 54203, 211, E, 87},
    {TemplatesSaveProc, L"TempltSaveEquip", 0x59, 0x20, 0, 50530, 212, E, 88},
    {TemplatesSaveProc, L"TempltSaveSkill", 0x59, 0x20, 0, 50531, 213, E, 89},
    {GmTradeProc, L"DlgTrade", 0x41, 0x20, 0, T, A, E, 90},
    {VnFrameProc, L"Vendor", 0x59, 0x20, 0, T, A, E, P},
    {VnFrameProc, L"NPCInteract", 0x41, 0x20, 0, T, A, E, P},
    {GmVoteProc, L"Vote", 0x00, 0x30, 0, T, A, E, P},
};
// This catches a missing or extra row but not a wrong order: two swapped rows still compile, and
// each kind would then open the other's window. Add a kind and its row at the same position.
static_assert(std::size(TABLE) == GM_WINDOW_KINDS);

} // namespace
} // namespace IGmWindowTable

const GmWindowDef & GmWindowGetDef(uint32_t kind) {
    // Callers that start from a child id must check the range before subtracting, since a smaller
    // id would wrap to a huge unsigned kind.
    ASSERT(kind < GM_WINDOW_KINDS);
    return IGmWindowTable::TABLE[kind];
}

bool GmWindowKeepsOpenState(uint32_t kind) {
    // Tests the bit rather than the whole word: flags 1 and 3 both pass, while the 32 of
    // InvAuxiliary does not.
    return (GmWindowGetDef(kind).flags & GM_WINDOW_KEEPS_OPEN) != 0;
}

bool GmWindowReopenWithoutMenu(uint32_t kind) {
    // This bit matters to the reopen pass for kinds without an entry, and there only together with
    // GM_WINDOW_KEEPS_OPEN.
    return (GmWindowGetDef(kind).flags & GM_WINDOW_REOPEN_WITHOUT_MENU) != 0;
}
