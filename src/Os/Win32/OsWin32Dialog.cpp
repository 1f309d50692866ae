/*
 * Runs modal dialogs described by a portable layout. The layout is written into an in-memory
 * template, and a Windows dialog procedure forwards messages to the caller's own procedure along
 * with its user pointer. The link between the two is a Context on the stack of OsDialogRun, which
 * remains valid because that call returns only after the dialog has ended. The remaining functions
 * are thin calls on a dialog or its items.
 */
#include "Os/OsDialog.h"
#include "Os/Win32/OsWin32DialogTemplate.h"
#include "Base/rtl/EdError.h"

namespace IOsDialog {

struct Context {
    OsDialogProc proc;
    void * user;
    uint16_t icon;
};

void Build(COsDialogTemplate & t, const OsDialogLayout & layout) {
    t.Word(1);       // version
    t.Word(0xffff);  // extended template
    t.Dword(0);      // help id
    t.Dword(0);      // extended style
    t.Dword(layout.style);
    t.Word(WORD(layout.count));
    t.Word(0), t.Word(0), t.Word(WORD(layout.cx)), t.Word(WORD(layout.cy));
    t.Word(0);  // no menu
    t.Word(0);  // standard dialog class
    t.Text(layout.title);
    t.Word(layout.fontPoints);
    t.Word(FW_NORMAL);
    t.Word(0);  // not italic, default character set
    t.Text(layout.font);
    for (unsigned i = 0; i < layout.count; ++i) {
        const OsDialogItem & item = layout.items[i];
        // Each item has to start on a 4-byte boundary, and title, font and item texts of odd
        // lengths can end off one.
        t.Align();
        t.Dword(0);  // help id
        t.Dword(0);  // extended style
        t.Dword(item.style);
        t.Word(WORD(item.x)), t.Word(WORD(item.y)), t.Word(WORD(item.cx)), t.Word(WORD(item.cy));
        t.Dword(item.id);
        t.Word(0xffff), t.Word(item.windowClass);
        // Text measures its argument with wcslen, so a null text is replaced by an empty string.
        t.Text(item.text ? item.text : L"");
        t.Word(0);  // no creation data
    }
}

INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) {
        // Stored before anything else, since the WM_SETICON messages below re-enter this
        // procedure. The caller's procedure can therefore see them before its WM_INITDIALOG.
        SetWindowLongPtrW(window, DWLP_USER, lparam);
        const auto * context = reinterpret_cast<const Context *>(lparam);
        if (context->icon) {
            HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(context->icon));
            if (icon) {
                SendMessageW(window, WM_SETICON, ICON_BIG, LPARAM(icon));
                SendMessageW(window, WM_SETICON, ICON_SMALL, LPARAM(icon));
            }
        }
    }
    const auto * context = reinterpret_cast<const Context *>(GetWindowLongPtrW(window, DWLP_USER));
    // Some messages come before WM_INITDIALOG, when no context is stored yet; they get the default
    // handling.
    if (!context)
        return FALSE;
    bool handled = context->proc(window, message, wparam, lparam, context->user);
    // The procedure sets the focus itself.
    return message == WM_INITDIALOG ? FALSE : handled;
}

} // namespace IOsDialog

intptr_t OsDialogRun(const OsDialogLayout & layout, OsWindow parent, OsDialogProc proc, void * user) {
    COsDialogTemplate dialog;
    IOsDialog::Build(dialog, layout);
    // Data that did not fit was left out of the buffer, so the template would be incomplete.
    ASSERTMSG(dialog.Fits(), "dialog template too large");
    IOsDialog::Context context{proc, user, layout.icon};
    return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog.Get(), parent, IOsDialog::Procedure,
                                   reinterpret_cast<LPARAM>(&context));
}

// The result becomes the return value of OsDialogRun. The dialog closes only after the current
// message has been handled.
void OsDialogEnd(OsWindow dialog, intptr_t result) {
    EndDialog(dialog, result);
}

void OsDialogSetItemText(OsWindow dialog, uint32_t id, const wchar_t text[]) {
    SetDlgItemTextW(dialog, int(id), text);
}

void OsDialogEnableItem(OsWindow dialog, uint32_t id, bool enable) {
    EnableWindow(GetDlgItem(dialog, int(id)), enable);
}

void OsDialogFocusItem(OsWindow dialog, uint32_t id) {
    SetFocus(GetDlgItem(dialog, int(id)));
}

// Only queues the message and returns at once, so anything that wparam or lparam points to has to
// outlive this call.
bool OsDialogPost(OsWindow dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    return PostMessageW(dialog, message, wparam, lparam) != 0;
}

OsWindow OsDialogGetActiveWindow() {
    return GetActiveWindow();
}

void OsDialogShowWindow(OsWindow window, bool show) {
    ShowWindow(window, show ? SW_SHOW : SW_HIDE);
}
