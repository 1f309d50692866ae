// The window registry's operations: toggling a kind, placements, the reopen pass, captions,
// closing, the start-menu entries' actions and the saving of moved windows.
#include "Ui/Game/View/GmWindow.h"
#include "Ui/Game/View/GmViewWorldMap.h"
#include "App/PrApi.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Const/ConstKey.h"
#include "Text/Text.h"
#include "Ui/Controls/Dialogs/UiCtlDlg.h"
#include "Ui/Game/GmHud.h"
#include "Ui/Game/Hud/GmStartMenu.h"
#include "Ui/Game/View/GmViewState.h"
#include "Ui/Pregame/Login/ActLoginDev.h"
#include "Ui/Shell/Root/UiRoot.h"
#include "Ui/Shell/Root/UiScreen.h"

#include <cmath>

namespace IGmWindow {
namespace {

// Opens, closes, places and captions the view's registry windows, finding a window by its kind
// through the child id GM_WINDOW_CHILD_FIRST + kind. GmWindowToggle is the centre: the reopen
// pass, the plain start-menu entries and the NPC closing go through it, and it reads the kind's
// row, records the open state, makes the frame and then lays the stored placement over it.
// Placements travel back when GmWindowOnPlaced works out which preference a moved window belongs
// to. No window handle is kept here; the live child is looked up again, and 0 means closed.
constexpr wchar_t DIALOG_FORM[] = L"GmView-Dialog";
constexpr uint32_t CHAT_END_INPUT = 70;
// These ids are not in the table: the Vendor row has no placement, and the party window is not a
// registry kind. GmWindowOnPlaced saves both by name, while GmWindowToggle restores neither.
constexpr uint32_t VENDOR_PLACEMENT = 92, PARTY_PLACEMENT = 72;
// Far beyond any screen in UI units, well inside what the layout rounds to whole pixels.
constexpr float PLACEMENT_LIMIT = 65536;

FrameId Child(FrameId view, uint32_t kind) {
    return FrGetChild(view, GM_WINDOW_CHILD_FIRST + kind);
}

// The title, then the name of the first key bound to the row's action.
void Caption(FrameId window, const GmWindowDef & def) {
    if (def.title < GM_WINDOW_NO_TITLE)
        FrSetCaption(window, TextEncodeId(def.title));
    uint32_t cursor = 0, key = 0;
    if (def.action != GM_WINDOW_NO_ACTION && FrFindKeyForAction(def.action, &cursor, &key))
        FrSetCaptionKey(window, ConstGetKeyText(key));
}

// Whether this opens or closes depends on the live child, not on the stored open state.
void ToggleEntryWindow(FrameId view, uint32_t kind) {
    GmWindowToggle(view, kind, Child(view, kind) == 0, 0);
}

} // namespace
} // namespace IGmWindow

FrameId GmWindowToggle(FrameId view, uint32_t kind, bool open, uintptr_t param) {
    using namespace IGmWindow;
    const GmWindowDef & def = GmWindowGetDef(kind);
    // Written ahead of the early returns, so closing a window that does not exist still records it
    // as closed.
    if (GmWindowKeepsOpenState(kind))
        PrefSetWindowVisible(def.placement, open);
    const uint32_t childId = GM_WINDOW_CHILD_FIRST + kind;
    if (const FrameId existing = FrGetChild(view, childId)) {
        if (!open) {
            FrDestroy(existing);
            return 0;
        }
        // Without new data an open window keeps its content and just comes to the front.
        if (!param) {
            FrBringToFront(existing);
            return existing;
        }
        // New data: the window is made anew around it.
        FrDestroy(existing);
    } else if (!open)
        return 0;
    const FrameId window = FrCreate(view, def.style, childId, def.proc, param, def.name);
    ActLoginDevName("GmView", def.name, window);
#ifdef OV_DEV
    LogPrintA(0, "GmView: window kind %u is child %u", kind, childId);
#endif
    if (!GmViewIsChildShown(childId))
        FrEnable(window, 0);
    FrAttachProc(window, UiCtlDlgProc, def.dialogFlags);
    Caption(window, def);
    // The form supplies the default rectangle, so it comes before the stored placement; the other
    // way round, the default would replace the player's own position.
    FrApplyForm(view, DIALOG_FORM);
    // The flag tests become bools: 0x59 holds both 0x08 and 0x10, so the stored width and height
    // stay, while 0x41 holds neither and both are cleared.
    if (def.placement != GM_WINDOW_NO_PLACEMENT)
        GmWindowRestorePlacement(window, def.dialogFlags & GM_WINDOW_KEEP_WIDTH,
                                 def.dialogFlags & GM_WINDOW_KEEP_HEIGHT, def.placement);
    return window;
}

bool GmWindowPlacementUsable(uint32_t placement) {
    PrefWindowPlacement stored{};
    PrefGetWindow(placement, &stored);
    // The negated <= also refuses NaN, which fails every comparison. A value of exactly 65536 in
    // either direction still passes, and one bad value rejects the whole record.
    for (const float value : {stored.h1, stored.v1, stored.h2, stored.v2})
        if (!(std::fabs(value) <= IGmWindow::PLACEMENT_LIMIT))
            return false;
    return true;
}

void GmWindowRestorePlacement(FrameId window, bool keepWidth, bool keepHeight, uint32_t placement) {
    // Such a window stays at the form's default rectangle.
    if (!GmWindowPlacementUsable(placement))
        return;
    PrefWindowPlacement stored{};
    PrefGetWindow(placement, &stored);
    FrPlacement record{};
    PrefWindowToPlacement(stored, &record);
    // The record brings a size with it, so the width and height are cleared after it is set, not
    // before.
    FrSetPlacementRecord(window, record);
    // Such windows take that size from their content.
    if (!keepWidth)
        FrSetWidth(window, 0);
    if (!keepHeight)
        FrSetHeight(window, 0);
}

void GmWindowSavePlacement(FrameId window, uint32_t placement) {
    FrPlacement record{};
    FrGetPlacementRecord(window, &record);
    PrefWindowPlacement stored{};
    PrefWindowFromPlacement(placement, record, &stored);
    PrefSetWindow(placement, stored);
#ifdef OV_DEV
    LogPrintA(0, "GmView: frame %u saved to window preference %u", window, placement);
#endif
}

void GmViewReopenWindows(FrameId view) {
    for (uint32_t kind = 0; kind < GM_WINDOW_KINDS; ++kind) {
        const GmWindowDef & def = GmWindowGetDef(kind);
        if (!GmWindowKeepsOpenState(kind))
            continue;
        const bool hasEntry = def.entry != GM_WINDOW_NO_ENTRY;
        // PartyMinions has no entry but flags 3, so it goes on; AgentCommander0 has no entry and
        // flags 1, so it is skipped.
        if (!hasEntry && !GmWindowReopenWithoutMenu(kind))
            continue;
        // An entry the start menu refuses leaves the window closed but its preference untouched,
        // because GmWindowToggle is not reached.
        if (PrefIsWindowVisible(def.placement) && (!hasEntry || GmStartMenuCanOpen(def.entry)))
            GmWindowToggle(view, kind, true, 0);
    }
}

void GmViewOpenWindow(FrameId view, uint32_t kind) {
    GmWindowToggle(view, kind, true, 0);
}

void GmWindowRecaption(FrameId view) {
    for (uint32_t kind = 0; kind < GM_WINDOW_KINDS; ++kind)
        if (const FrameId window = IGmWindow::Child(view, kind))
            IGmWindow::Caption(window, GmWindowGetDef(kind));
}

void GmWindowCloseAll(FrameId view) {
    using namespace IGmWindow;
    for (uint32_t kind = 0; kind < GM_WINDOW_KINDS; ++kind)
        if (kind != DlgTrade)
            if (const FrameId window = Child(view, kind))
                FrClose(window);
    if (const FrameId chat = FrGetChild(view, GM_CHILD_CHAT)) {
        const uint32_t zero = 0;
        FrSendMessage(chat, CHAT_END_INPUT, reinterpret_cast<uintptr_t>(&zero), 0);
    }
}

void GmWindowCloseNpc(FrameId view) {
    for (const uint32_t kind : {NPCInteract, NPCInteract2})
        GmWindowToggle(view, kind, false, 0);
}

void GmWindowOpenMenuEntry(FrameId view, uint32_t entry) {
    using namespace IGmWindow;
    // The range test must come first, since the entry later indexes KINDS.
    if (entry >= GM_START_MENU_ENTRIES || !GmStartMenuCanOpen(entry))
        return;
    switch (entry) {
    case GM_ENTRY_QUIT: FrBroadcastMessage(UI_MSG_REQUEST_QUIT, nullptr, 0); break;
    case GM_ENTRY_WORLD_MAP: GmViewToggleWorldMap(view); break;
    case GM_ENTRY_LEAVE_OBSERVER: GmViewOpenLeaveObserverPrompt(view); break;
    case GM_ENTRY_OPTIONS: FrBroadcastMessage(UI_MSG_REQUEST_OPTIONS, nullptr, 0); break;
    case GM_ENTRY_PARTY: GmViewTogglePartyWindow(view); break;
    default: {
        // Indexed by entry, in agreement with the table's entry column: entry 9 gives MapWindow,
        // whose row names entry 9. A 0 is also the value of AgentCommander0, so an entry with a 0
        // here needs its own case above.
        static constexpr uint32_t KINDS[GM_START_MENU_ENTRIES] = {
            InvAggregate, Attributes, DeckBuilder, 0, Friends, Guild, HelpGuide, Inventory, 0, MapWindow,
            ObserveSelect, 0, 0, 0, PartySearch, Quest, ScoreChart};
        ToggleEntryWindow(view, KINDS[entry]);
        break;
    }
    }
}

void GmWindowOnPlaced(FrameId view, FrameId window) {
    using namespace IGmWindow;
    if (!FrIsValid(window) || FrGetParent(window) != view)
        return;
    const uint32_t childId = FrGetChildId(window);
    if (childId == GM_CHILD_PARTY) {
        GmWindowSavePlacement(window, PARTY_PLACEMENT);
        return;
    }
    // Keeps other children away from the row lookup, which asserts on its kind. Child 26 passes as
    // kind 8, Attributes, and is saved to placement 54.
    if (childId < GM_WINDOW_CHILD_FIRST || childId >= GM_WINDOW_CHILD_FIRST + GM_WINDOW_KINDS)
        return;
    const uint32_t kind = childId - GM_WINDOW_CHILD_FIRST;
    const uint32_t placement = GmWindowGetDef(kind).placement;
    if (placement != GM_WINDOW_NO_PLACEMENT)
        GmWindowSavePlacement(window, placement);
    else if (kind == Vendor)
        GmWindowSavePlacement(window, VENDOR_PLACEMENT);
}
