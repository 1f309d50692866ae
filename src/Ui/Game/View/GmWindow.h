// The in-game view's window registry: one constant row per window kind, the window of kind k
// always the view's child k + 18. It opens, closes and toggles them, keeps their placements and
// open states in the window preferences, and their captions in step with the key bindings.
#pragma once
#include "Engine/Frame/Frame.h"

enum GmWindowKind : uint32_t {
    AgentCommander0, AgentCommander1, AgentCommander2, AgentCommander3, AgentCommander4, AgentCommander5,
    AgentCommander6, Announcement, Attributes, AutoTourn, DeckBuilder, Dye, FeatBoard, Friends, Guild,
    HairStyle, HelpGuide, Inventory, InvAccount, InvAggregate, InvAuxiliary, InvEquipSet, InvUpgrade,
    MapWindow, MercenaryRoster, NPCInteract, ObserveSelect, PartyBattle, PartyMinions, PartySearch,
    PetCommanderPlayer, PetCommanderHero0, PetCommanderHero1, PetCommanderHero2, PetCommanderHero3,
    PetCommanderHero4, PetCommanderHero5, PetCommanderHero6, PvpItemCreate, Quest, Salvage, ScoreChart,
    SelectMission, DlgSkillCapture, DlgSkillPlace, SkillTome, TempltCodeEquip, TempltCodeSkill,
    TempltLoadEquip, TempltLoadSkill, TempltManage, TempltSaveEquip, TempltSaveSkill, DlgTrade, Vendor,
    NPCInteract2, Vote,
};
constexpr uint32_t GM_WINDOW_KINDS = 57;
constexpr uint32_t GM_WINDOW_CHILD_FIRST = 18;  // + kind
constexpr uint32_t GM_WINDOW_NO_TITLE = 100298, GM_WINDOW_NO_ACTION = 298, GM_WINDOW_NO_ENTRY = 17,
                   GM_WINDOW_NO_PLACEMENT = 102;

// Flag word: the open state is kept in the placement preference and the window reopened on
// create; it is reopened even without a start-menu entry.
constexpr uint32_t GM_WINDOW_KEEPS_OPEN = 0x1, GM_WINDOW_REOPEN_WITHOUT_MENU = 0x2;
// Dialog flags that keep the stored width and height when a placement is restored.
constexpr uint32_t GM_WINDOW_KEEP_WIDTH = 0x08, GM_WINDOW_KEEP_HEIGHT = 0x10;

struct GmWindowDef {
    FrameProc       proc;
    const wchar_t * name;
    uint32_t        dialogFlags;  // UiCtlDlgProc's flags
    uint32_t        style;
    uint32_t        flags;
    uint32_t        title;
    uint32_t        action;
    uint32_t        entry;
    uint32_t        placement;
};

// The row of a kind (asserted at most 56).
const GmWindowDef & GmWindowGetDef(uint32_t kind);
bool GmWindowKeepsOpenState(uint32_t kind);
bool GmWindowReopenWithoutMenu(uint32_t kind);

// Opens (the window comes to the front, or is made anew when data is given) or closes the
// window of a kind; returns it, 0 when closed.
// Whether a window preference's values can be laid out: stored records come from the servers'
// preference blobs, whose finite values may still lie far beyond any screen.
bool GmWindowPlacementUsable(uint32_t placement);
FrameId GmWindowToggle(FrameId view, uint32_t kind, bool open, uintptr_t param);
void    GmWindowRestorePlacement(FrameId window, bool keepWidth, bool keepHeight, uint32_t placement);
void    GmWindowSavePlacement(FrameId window, uint32_t placement);
// Opens the windows that were open when the player left (called once by the view's creation).
void GmViewReopenWindows(FrameId view);
// Opens a kind without data.
void GmViewOpenWindow(FrameId view, uint32_t kind);
// The captions and their key names again (the keys-changed broadcast).
void GmWindowRecaption(FrameId view);
// Asks every registry window but the trade window to close, then the chat panel to end its input.
void GmWindowCloseAll(FrameId view);
void GmWindowCloseNpc(FrameId view);
// What a start-menu entry does, when the start menu says it is available.
void GmWindowOpenMenuEntry(FrameId view, uint32_t entry);
// A dialog's placement changed: the view's own windows save theirs.
void GmWindowOnPlaced(FrameId view, FrameId window);
// The registry windows', the start-menu bar's and the shortcut icons' notifications; false for
// every other child.
bool GmWindowOnChildNotify(FrameId view, const FrNotify & note);
// A start-menu entry or a shortcut icon dragged over the view: it takes either.
void GmWindowOnDragOver(const FrDragTargetRecord & target);
