/*
 * Shows a modal dialog in which the user picks a folder from a tree of the shell's folders or
 * types a path. OsFolderDialogRun builds the template in memory and passes a State to DialogProc,
 * which keeps it in the dialog's user data. Init fills the top level of the tree, Expand adds a
 * folder's children when it is first opened, and Selected puts the chosen path plus the product
 * folder into the edit field. OK copies that field to the caller if the caller's check accepts it.
 */
#include "Os/OsFolderDialog.h"
#include "Os/OsWindow.h"
#include "Os/Win32/OsWin32Com.h"
#include "Os/Win32/OsWin32DialogTemplate.h"
#include "Base/rtl/EdError.h"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string>

namespace IOsFolderDialog {

enum : WORD { ID_LOCATION = 101, ID_FOLDERS = 102, ID_EDIT = 103, ID_TREE = 104 };

// Drives and network items the tree leaves out (description ids 5-17 but fixed, RAM and other).
bool SkippedDescription(DWORD id) {
    return id >= SHDID_COMPUTER_DRIVE35 && id <= SHDID_NET_OTHER && id != SHDID_COMPUTER_FIXED &&
           id != SHDID_COMPUTER_RAMDISK && id != SHDID_COMPUTER_OTHER;
}

// The dialog's layout in dialog units (313 x 178, "MS Sans Serif" 8), built in memory.
void Header(COsDialogTemplate & t, DWORD style, short cx, short cy, WORD items) {
    // The order of these writes is the DLGTEMPLATE format. The point size and font name at the end
    // belong there because the style has DS_SETFONT.
    t.Dword(style);
    t.Dword(0);  // extended style
    t.Word(items);
    t.Word(0), t.Word(0), t.Word(WORD(cx)), t.Word(WORD(cy));
    t.Word(0);  // no menu
    t.Word(0);  // the default class
    t.Text(L"");
    t.Word(8);
    t.Text(L"MS Sans Serif");
}

void Item(COsDialogTemplate & t, DWORD style, short x, short y, short cx, short cy, WORD id, WORD atom,
          const wchar_t className[]) {
    t.Align();  // items start on a DWORD
    t.Dword(style | WS_CHILD | WS_VISIBLE);
    t.Dword(0);
    t.Word(WORD(x)), t.Word(WORD(y)), t.Word(WORD(cx)), t.Word(WORD(cy));
    t.Word(id);
    if (atom) {
        // 0xFFFF says that the next word is the number of a predefined class, not the start of a
        // class name.
        t.Word(0xFFFF);
        t.Word(atom);
    } else {
        t.Text(className);
    }
    t.Text(L"");
    t.Word(0);  // no creation data
}

// One tree item: its absolute item list (shell allocator) and its parent folder (held).
struct TreeItem {
    // The tree item's lParam owns this record; DialogProc frees the list, the folder reference and
    // the record when the item is deleted.
    LPITEMIDLIST absolute;
    IShellFolder * parent;
};

// Lives on the stack of OsFolderDialogRun while the modal dialog runs. The members without a
// default are set there by position, so their order matters.
struct State {
    const OsFolderDialogTexts * texts;
    const wchar_t * product;
    OsFolderDialogCheck check;
    std::wstring initial;
    wchar_t * result;
    size_t size;
    HWND dialog = nullptr;
    HWND tree = nullptr;
    HWND edit = nullptr;
    HFONT font = nullptr;
    bool ownFont = false;
    IMalloc * malloc = nullptr;
    IShellFolder * desktop = nullptr;
};

// The shell may return the name in three forms; a failure gives an empty name.
std::wstring DisplayName(IShellFolder * folder, LPCITEMIDLIST child) {
    STRRET name{};
    if (FAILED(folder->GetDisplayNameOf(child, SHGDN_INFOLDER, &name)))
        return {};
    switch (name.uType) {
    case STRRET_WSTR: {
        // The shell allocated this string, so it is freed once copied.
        std::wstring text = name.pOleStr;
        CoTaskMemFree(name.pOleStr);
        return text;
    }
    case STRRET_OFFSET:
    case STRRET_CSTR: {
        // An offset counts from the start of the child's own item list.
        const char * ansi = name.uType == STRRET_CSTR ? name.cStr : reinterpret_cast<const char *>(child) + name.uOffset;
        wchar_t text[MAX_PATH];
        OsToWide(text, ansi, MAX_PATH);
        return text;
    }
    }
    return {};
}

int Icon(LPCITEMIDLIST absolute, UINT flags) {
    // SHGFI_PIDL makes the shell read the first argument as an item list instead of a path. The
    // result is an index into the system image list that Init gives the tree.
    SHFILEINFOW info{};
    SHGetFileInfoW(reinterpret_cast<LPCWSTR>(absolute), 0, &info, sizeof(info),
                   SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | flags);
    return info.iIcon;
}

// Adds one folder item, or returns false when it is filtered out or fails. The child list stays
// the caller's; the record gets its own combined copy.
bool AddChild(State & state, IShellFolder * folder, HTREEITEM parent, LPCITEMIDLIST parentAbsolute,
              LPCITEMIDLIST child) {
    // Goes in as the set of attributes to ask for and comes back as those that the item has.
    SFGAOF attributes = SFGAO_HASSUBFOLDER | SFGAO_FILESYSTEM | SFGAO_FOLDER | SFGAO_FILESYSANCESTOR |
                        SFGAO_COMPRESSED | SFGAO_GHOSTED | SFGAO_LINK;
    if (FAILED(folder->GetAttributesOf(1, &child, &attributes)))
        return false;
    // An ancestor has no path of its own but leads to folders that do, so it must stay for the
    // drives below it to be reachable.
    if ((attributes & (SFGAO_COMPRESSED | SFGAO_GHOSTED)) || !(attributes & (SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR)))
        return false;
    SHDESCRIPTIONID description{};
    if (SUCCEEDED(SHGetDataFromIDListW(folder, child, SHGDFIL_DESCRIPTIONID, &description, sizeof(description))) &&
        SkippedDescription(description.dwDescriptionId))
        return false;
    // At the top level the parent is the desktop, where a child's list is already absolute.
    LPITEMIDLIST absolute = parentAbsolute ? ILCombine(parentAbsolute, child) : ILClone(child);
    if (!absolute)
        return false;
    std::wstring name = DisplayName(folder, child);
    const UINT link = (attributes & SFGAO_LINK) ? SHGFI_LINKOVERLAY : 0;
    const bool isFolder = (attributes & SFGAO_FOLDER) != 0;
    // The record keeps the folder beyond this call, so it needs its own reference.
    folder->AddRef();
    auto * record = new TreeItem{absolute, folder};
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN;
    insert.item.pszText = name.data();
    insert.item.iImage = Icon(absolute, link);
    insert.item.iSelectedImage = isFolder ? Icon(absolute, link | SHGFI_OPENICON) : insert.item.iImage;
    // A count of 1 shows the expand button without listing the folder; Expand does that later.
    insert.item.cChildren = isFolder && (attributes & SFGAO_HASSUBFOLDER) ? 1 : 0;
    insert.item.lParam = reinterpret_cast<LPARAM>(record);
    // Without an item no delete notice will come, so the record is undone here.
    if (!SendMessageW(state.tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert))) {
        folder->Release();
        state.malloc->Free(absolute);
        delete record;
        return false;
    }
    return true;
}

int AddChildren(State & state, IShellFolder * folder, HTREEITEM parent, LPCITEMIDLIST parentAbsolute) {
    COsComPtr<IEnumIDList> children;
    // S_FALSE is a success code that comes without an enumerator, so the test is for S_OK itself.
    if (folder->EnumObjects(state.dialog, SHCONTF_FOLDERS, children.Address()) != S_OK || !children.Get())
        return 0;
    int added = 0;
    LPITEMIDLIST child = nullptr;
    while (children->Next(1, &child, nullptr) == S_OK) {
        // A bool adds 0 or 1, so the sum counts the items really inserted.
        added += AddChild(state, folder, parent, parentAbsolute, child);
        state.malloc->Free(child);
    }
    return added;
}

int CALLBACK CompareItems(LPARAM a, LPARAM b, LPARAM folder) {
    const auto * first = reinterpret_cast<const TreeItem *>(a);
    const auto * second = reinterpret_cast<const TreeItem *>(b);
    HRESULT result = reinterpret_cast<IShellFolder *>(folder)->CompareIDs(0, ILFindLastID(first->absolute),
                                                                         ILFindLastID(second->absolute));
    // The order is a signed 16-bit number in the low word: 0xFFFF must become -1, not 65535.
    return short(HRESULT_CODE(result));
}

void Expand(State & state, const NMTREEVIEWW & notice) {
    HTREEITEM item = notice.itemNew.hItem;
    // Children that are already there mean an earlier expansion filled the item; filling it again
    // would double them.
    if (notice.action != TVE_EXPAND || TreeView_GetChild(state.tree, item))
        return;
    const auto * record = reinterpret_cast<const TreeItem *>(notice.itemNew.lParam);
    COsComPtr<IShellFolder> folder;
    int added = 0;
    // The list is absolute, so it is bound from the desktop and not from the item's parent.
    if (SUCCEEDED(state.desktop->BindToObject(record->absolute, nullptr, IID_IShellFolder, folder.Out()))) {
        added = AddChildren(state, folder.Get(), item, record->absolute);
        TVSORTCB sort{item, CompareItems, reinterpret_cast<LPARAM>(folder.Get())};
        SendMessageW(state.tree, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort));
    }
    // The filters may have dropped every subfolder; the expand button then goes.
    if (!added) {
        TVITEMW update{};
        update.mask = TVIF_CHILDREN;
        update.hItem = item;
        update.cChildren = 0;
        SendMessageW(state.tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&update));
    }
}

void Selected(State & state, const NMTREEVIEWW & notice) {
    const auto * record = reinterpret_cast<const TreeItem *>(notice.itemNew.lParam);
    wchar_t path[MAX_PATH];
    // An item without a file system path brings back the text that the dialog opened with.
    if (!record || !SHGetPathFromIDListW(record->absolute, path)) {
        SetWindowTextW(state.edit, state.initial.c_str());
        return;
    }
    std::wstring shown = path;
    // A drive root already ends in a backslash: with product "Demo", "C:\" gives "C:\Demo" and
    // "D:\Tools" gives "D:\Tools\Demo".
    if (!shown.empty() && shown.back() != L'\\')
        shown += L'\\';
    shown += state.product;
    SetWindowTextW(state.edit, shown.c_str());
}

void Init(State & state, HWND dialog) {
    state.dialog = dialog;
    state.tree = GetDlgItem(dialog, ID_TREE);
    state.edit = GetDlgItem(dialog, ID_EDIT);
    OsWindowCenter(dialog);
    SetWindowTextA(dialog, state.texts->caption);
    SetDlgItemTextA(dialog, IDOK, state.texts->ok);
    SetDlgItemTextA(dialog, IDCANCEL, state.texts->cancel);
    SetDlgItemTextA(dialog, ID_LOCATION, state.texts->location);
    SetDlgItemTextA(dialog, ID_FOLDERS, state.texts->folders);
    if (OsIsWin9x()) {
        // A stock font isn't the program's to delete, so ownFont stays false.
        state.font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    } else {
        state.font = CreateFontA(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS,
                                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS | VARIABLE_PITCH, "MS Shell Dlg");
        state.ownFont = true;
    }
    for (int id : {int(ID_EDIT), int(ID_LOCATION), int(ID_FOLDERS), IDOK, IDCANCEL})
        SendDlgItemMessageW(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(state.font), FALSE);
    SetWindowTextW(state.edit, state.initial.c_str());

    SHFILEINFOW info{};
    // Any path gives the same system image list, which belongs to the shell; Destroy therefore
    // leaves it alone.
    auto images = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoW(L"C:\\", 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    if (images)
        TreeView_SetImageList(state.tree, images, TVSIL_NORMAL);
    // The allocator must come first, as AddChildren frees through it. If either call fails the
    // tree stays empty, but a path can still be typed.
    if (SUCCEEDED(SHGetMalloc(&state.malloc)) && SUCCEEDED(SHGetDesktopFolder(&state.desktop)))
        AddChildren(state, state.desktop, TVI_ROOT, nullptr);
}

void Destroy(State & state) {
    // Deleting the items sends TVN_DELETEITEMW to DialogProc, which frees through state.malloc, so
    // this must precede the releases below.
    if (state.tree)
        TreeView_DeleteAllItems(state.tree);
    if (state.ownFont)
        DeleteObject(state.font);
    if (state.desktop)
        state.desktop->Release();
    if (state.malloc)
        state.malloc->Release();
    state.desktop = nullptr;
    state.malloc = nullptr;
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    // Null for messages that arrive before WM_INITDIALOG, hence the checks below.
    auto * state = reinterpret_cast<State *>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        // Stored before Init runs, so that notices sent while it fills the controls find the
        // state.
        SetWindowLongPtrW(dialog, DWLP_USER, lparam);
        Init(*reinterpret_cast<State *>(lparam), dialog);
        return TRUE;
    case WM_NOTIFY: {
        const auto * header = reinterpret_cast<const NMHDR *>(lparam);
        if (!state || header->idFrom != ID_TREE)
            return FALSE;
        const auto & notice = *reinterpret_cast<const NMTREEVIEWW *>(lparam);
        if (header->code == TVN_ITEMEXPANDINGW) {
            Expand(*state, notice);
        } else if (header->code == TVN_SELCHANGEDW) {
            Selected(*state, notice);
        } else if (header->code == TVN_DELETEITEMW) {
            // A delete notice carries the item in itemOld, unlike the other two.
            auto * record = reinterpret_cast<TreeItem *>(notice.itemOld.lParam);
            if (record) {
                record->parent->Release();
                state->malloc->Free(record->absolute);
                delete record;
            }
        }
        // TRUE would forbid the expansion.
        return FALSE;
    }
    case WM_COMMAND:
        if (!state)
            return FALSE;
        if (LOWORD(wparam) == IDOK) {
            wchar_t path[MAX_PATH] = {};
            GetWindowTextW(state->edit, path, MAX_PATH);
            // A refused path leaves the dialog open for another try.
            if (state->check(dialog, path)) {
                // wcsncpy adds no terminator when it fills its range: a size of 10 takes up to 9
                // characters, and the last place is set to 0.
                wcsncpy(state->result, path, state->size - 1);
                state->result[state->size - 1] = 0;
                EndDialog(dialog, IDOK);
            }
            return TRUE;
        }
        if (LOWORD(wparam) == IDCANCEL) {
            // Differs from IDOK, so OsFolderDialogRun returns false and inOut keeps its text.
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    case WM_DESTROY:
        if (state)
            Destroy(*state);
        return FALSE;
    }
    return FALSE;
}

} // namespace IOsFolderDialog

bool OsFolderDialogRun(OsWindow parent, const OsFolderDialogTexts & texts, const wchar_t productFolder[],
                       OsFolderDialogCheck check, size_t size, wchar_t inOut[]) {
    using namespace IOsFolderDialog;
    ASSERT(productFolder && check && inOut && size);
    // Registers the tree view class; without it the dialog couldn't be created.
    InitCommonControls();
    COsComScope com;
    COsDialogTemplate layout;
    // The last argument must equal the number of Item calls that follow.
    Header(layout, DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU, 313, 178, 6);
    Item(layout, SS_LEFT, 7, 7, 299, 9, ID_LOCATION, 0x0082, nullptr);
    Item(layout, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 7, 18, 299, 13, ID_EDIT, 0x0081, nullptr);
    Item(layout, SS_LEFT, 7, 37, 299, 9, ID_FOLDERS, 0x0082, nullptr);
    Item(layout, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 7, 48,
         299, 101, ID_TREE, 0, WC_TREEVIEWW);
    Item(layout, BS_DEFPUSHBUTTON | WS_TABSTOP, 199, 157, 50, 14, IDOK, 0x0080, nullptr);
    Item(layout, BS_PUSHBUTTON | WS_TABSTOP, 256, 157, 50, 14, IDCANCEL, 0x0080, nullptr);
    ASSERTMSG(layout.Fits(), "dialog template too large");
    // inOut appears twice: its text is copied as the initial path, and its buffer takes the
    // result.
    State state{&texts, productFolder, check, inOut, inOut, size};
    INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), layout.Get(), parent, DialogProc,
                                             reinterpret_cast<LPARAM>(&state));
    ASSERT(result != -1);
    return result == IDOK;
}
