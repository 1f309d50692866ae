// The keyboard's state at this moment, independent of any window's messages.
#pragma once

// True while Alt, Control and Shift are all held down.
bool OsKeyAltControlShiftHeld();
// The Shift key's state as of the window message being handled.
bool OsKeyShiftDown();
