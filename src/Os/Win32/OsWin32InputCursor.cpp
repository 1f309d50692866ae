/*
 * Switches the game window's mouse into and out of relative mode. Capture saves the cursor
 * position, centres the cursor in the clip rectangle and hides it; release undoes this. The
 * relative flag makes a repeated call do nothing, which keeps the ShowCursor count balanced.
 */
#include "Os/OsInput.h"
#include "Base/rtl/EdError.h"
#include "Os/Win32/OsWin32Input.h"

bool OsInputCenterCursor(OsPoint * point) {
    ASSERT(point);
    RECT clip;
    if (!GetClipCursor(&clip))
        return false;
    point->x = (clip.left + clip.right) / 2;
    point->y = (clip.top + clip.bottom) / 2;
    SetCursorPos(point->x, point->y);
    return true;
}

bool OsInputCaptureCursor() {
    IOsInput::MouseState & mouse = IOsInput::GameMouse();
    if (mouse.relative)
        return true;
    // Read before the centring below, which moves the cursor.
    GetCursorPos(&mouse.saved);
    OsPoint centre;
    if (!OsInputCenterCursor(&centre))
        return false;
    mouse.centre = {centre.x, centre.y};
    ShowCursor(FALSE);
    mouse.relative = true;
    return true;
}

void OsInputReleaseCursor() {
    IOsInput::MouseState & mouse = IOsInput::GameMouse();
    if (!mouse.relative)
        return;
    SetCursorPos(mouse.saved.x, mouse.saved.y);
    mouse.relative = false;
    ShowCursor(TRUE);
}
