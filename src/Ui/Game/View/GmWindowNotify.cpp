// What the registry windows, the start-menu bar and the shortcut icons report to the in-game
// view: a window closing, an entry chosen or dropped, an icon clicked, dropped on the bar or moved.
#include "Ui/Game/View/GmWindow.h"
#include "Ui/Game/Hud/GmStartMenu.h"
#include "Ui/Game/View/GmViewState.h"

namespace IGmWindowNotify {
namespace {

// Sorts the view's child notifications by child id and turns them into window, menu or icon
// operations. GmWindowOnChildNotify tests the registry range, then the shortcut icons, then the
// bar, and its result tells the caller whether the child was one of these, even when the code was
// ignored. Bar choices and icon clicks meet in GmWindowOpenMenuEntry, which checks availability.
// Dropped and moved icons need a position in the note's data and are ignored without one.
void OnBar(FrameId view, const FrNotify & note) {
    if (note.code == GM_MENU_DROPPED && note.value < GM_START_MENU_ENTRIES && note.data)
        GmStartMenuIconPlace(note.value, view, GM_CHILD_START_MENU_ICON + note.value,
                             *reinterpret_cast<const Vec2 *>(note.data));
    else if (note.code == GM_MENU_CHOSEN)
        GmWindowOpenMenuEntry(view, note.value);
}

void OnIcon(FrameId view, const FrNotify & note) {
    const uint32_t entry = note.childId - GM_CHILD_START_MENU_ICON;
    switch (note.code) {
    case GM_ICON_CLICKED: GmWindowOpenMenuEntry(view, entry); break;
    case GM_ICON_ON_BAR: GmStartMenuIconRemove(entry, view, note.childId); break;
    case GM_ICON_MOVED:
        if (note.data)
            GmStartMenuIconPlace(entry, view, note.childId, *reinterpret_cast<const Vec2 *>(note.data));
        break;
    default: break;
    }
}

} // namespace
} // namespace IGmWindowNotify

bool GmWindowOnChildNotify(FrameId view, const FrNotify & note) {
    using namespace IGmWindowNotify;
    if (note.childId >= GM_WINDOW_CHILD_FIRST && note.childId < GM_WINDOW_CHILD_FIRST + GM_WINDOW_KINDS) {
        // Goes through GmWindowToggle so that the closed state is also recorded for kinds that
        // keep it.
        if (note.code == FR_NOTIFY_CLOSING)
            GmWindowToggle(view, note.childId - GM_WINDOW_CHILD_FIRST, false, 0);
        return true;
    }
    if (note.childId >= GM_CHILD_START_MENU_ICON && note.childId < GM_CHILD_START_MENU_ICON + GM_START_MENU_ENTRIES) {
        OnIcon(view, note);
        return true;
    }
    if (note.childId == GM_CHILD_START_MENU_BAR) {
        OnBar(view, note);
        return true;
    }
    return false;
}

void GmWindowOnDragOver(const FrDragTargetRecord & target) {
    // The answer is the drag value itself; for other kinds of drag the accept field is left
    // untouched.
    if (target.value == GM_DRAG_ENTRY || target.value == GM_DRAG_ICON)
        *target.accept = target.value;
}
