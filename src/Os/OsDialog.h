// Modal dialogs of the system's own controls, from an in-memory template.
#pragma once
#include "Os/OsStr.h"

#include <cstdint>

enum : uint16_t {
    OS_DIALOG_BUTTON = 0x80,
    OS_DIALOG_STATIC = 0x82,
};

struct OsDialogItem {
    uint32_t id;
    uint16_t windowClass;  // OS_DIALOG_BUTTON or OS_DIALOG_STATIC
    uint32_t style;
    int16_t  x, y, cx, cy;  // dialog units
    const wchar_t * text;
};

struct OsDialogLayout {
    uint32_t style;
    int16_t  cx, cy;
    const wchar_t * title;
    const wchar_t * font;
    uint16_t fontPoints;
    uint16_t icon;  // resource number of the program's icon, 0 for none
    const OsDialogItem * items;
    unsigned count;
};

// The messages the dialog procedure is given, with the system's numbers.
enum : uint32_t {
    OS_DIALOG_MSG_DESTROY = 0x0002,
    OS_DIALOG_MSG_INIT    = 0x0110,
    OS_DIALOG_MSG_COMMAND = 0x0111,  // wparam: the command id
    OS_DIALOG_MSG_APP     = 0x8000,  // first private message
};
constexpr uint32_t OS_DIALOG_ID_CANCEL = 2;  // also the window's close command

// True when it handled the message.
using OsDialogProc = bool (*)(OsWindow dialog, uint32_t message, uintptr_t wparam, intptr_t lparam, void * user);

// Shows the dialog until OsDialogEnd; its result, or -1 when it could not be shown. A template
// of more than 1,024 bytes is a programming error.
intptr_t OsDialogRun(const OsDialogLayout & layout, OsWindow parent, OsDialogProc proc, void * user);
void     OsDialogEnd(OsWindow dialog, intptr_t result);
void     OsDialogSetItemText(OsWindow dialog, uint32_t id, const wchar_t text[]);
void     OsDialogEnableItem(OsWindow dialog, uint32_t id, bool enable);
void     OsDialogFocusItem(OsWindow dialog, uint32_t id);
// From any thread.
bool     OsDialogPost(OsWindow dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);

// The calling thread's active window (null when none), and showing or hiding a window.
OsWindow OsDialogGetActiveWindow();
void     OsDialogShowWindow(OsWindow window, bool show);
