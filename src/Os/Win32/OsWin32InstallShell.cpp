/*
 * Shell services for the installer: finding special folders, creating program and web shortcuts,
 * announcing folder changes and removing a Games Explorer entry. The shortcut functions follow one
 * path: open a COM scope, create the shell object, set its target, then store it through Save. Any
 * failed step returns false.
 */
#include "Os/OsInstall.h"
#include "Os/Win32/OsWin32Com.h"
#include "Os/Win32/OsWin32Str.h"
#include "Base/rtl/EdError.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <intshcut.h>
#include <isguids.h>

#include <cwchar>

namespace IOsInstallShell {

// Saves a shell object to its file through its persist-file interface.
template <class Interface>
bool Save(Interface * object, const wchar_t path[]) {
    // The object is asked for a second interface to itself; file holds that reference and drops it
    // on return.
    COsComPtr<IPersistFile> file;
    return SUCCEEDED(object->QueryInterface(IID_IPersistFile, file.Out())) && SUCCEEDED(file->Save(path, TRUE));
}

// The Games Explorer object's interface (no system header declares it here).
const CLSID CLSID_GAME_EXPLORER = {0x9A5EA990, 0x3034, 0x4D6F, {0x91, 0x28, 0x01, 0xF3, 0xC6, 0x10, 0x22, 0xBC}};
const IID IID_GAME_EXPLORER = {0xE7B2FB72, 0xD728, 0x49B3, {0xA5, 0xF2, 0x18, 0xEB, 0xF5, 0xF1, 0x34, 0x9E}};

// COM calls go by position in the method table, so the order and signatures must stay as they are.
// AddGame is not called here but keeps RemoveGame in its slot.
struct IGameExplorerV : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE AddGame(BSTR binaryPath, BSTR installFolder, int scope, GUID * instance) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveGame(GUID instance) = 0;
};

} // namespace IOsInstallShell

bool OsGetSpecialFolder(uint32_t folder, size_t size, wchar_t out[]) {
    ASSERT(out && size);
    // On failure the caller is left with an empty string.
    out[0] = 0;
    wchar_t path[MAX_PATH] = {};
    bool ok;
    if (OsIsWin9x()) {
        char ansi[MAX_PATH] = {};
        ok = SUCCEEDED(SHGetFolderPathA(nullptr, int(folder), nullptr, 0, ansi));
        IOsStr::ToWideResult(path, MAX_PATH, ansi, ok);
    } else {
        ok = SUCCEEDED(SHGetFolderPathW(nullptr, int(folder), nullptr, 0, path));
    }
    if (!ok) {
        // Older shells: the folder's item list turned into a path.
        LPITEMIDLIST items = nullptr;
        // The create flag is not part of the folder number, and this older call does not take it.
        // The fallback therefore only finds a folder's path and does not create the folder.
        if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, int(folder & ~OS_FOLDER_CREATE), &items))) {
            ok = SHGetPathFromIDListW(items, path) != FALSE;
            CoTaskMemFree(items);
        }
    }
    // The terminator needs room too: a size of 10 admits at most 9 characters.
    if (!ok || !path[0] || wcslen(path) >= size)
        return false;
    wcscpy(out, path);
    return true;
}

bool OsCreateShellLink(const wchar_t path[], const wchar_t target[], const wchar_t arguments[]) {
    using namespace IOsInstallShell;
    ASSERT(path && target);
    // Declared before the pointer, so it is destroyed after it: COM objects have to be released
    // while COM is still initialised.
    COsComScope com;
    COsComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.Out())))
        return false;
    // Null arguments are allowed and leave the link without any.
    if (FAILED(link->SetPath(target)) || (arguments && FAILED(link->SetArguments(arguments))))
        return false;
    return Save(link.Get(), path);
}

bool OsCreateUrlLink(const wchar_t path[], const char address[]) {
    using namespace IOsInstallShell;
    ASSERT(path && address);
    COsComScope com;
    COsComPtr<IUniformResourceLocatorA> link;
    if (FAILED(CoCreateInstance(CLSID_InternetShortcut, nullptr, CLSCTX_INPROC_SERVER, IID_IUniformResourceLocatorA,
                                link.Out())))
        return false;
    if (FAILED(link->SetURL(address, 0)))
        return false;
    // Nothing reaches the disk until this call; before it the address is held only by the object.
    return Save(link.Get(), path);
}

void OsNotifyFolderChanged(const wchar_t folder[]) {
    ASSERT(folder);
    SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHW, folder, nullptr);
}

bool OsGamesExplorerRemove(const OsGuid & instance) {
    using namespace IOsInstallShell;
    COsComScope com;
    COsComPtr<IGameExplorerV> explorer;
    if (FAILED(CoCreateInstance(CLSID_GAME_EXPLORER, nullptr, CLSCTX_INPROC_SERVER, IID_GAME_EXPLORER,
                                explorer.Out())))
        return false;
    GUID guid;
    static_assert(sizeof(guid) == sizeof(instance.bytes));
    // The identifier is copied byte for byte, so instance must already have the memory layout of a
    // Windows GUID.
    memcpy(&guid, instance.bytes, sizeof(guid));
    return SUCCEEDED(explorer->RemoveGame(guid));
}

bool OsIsMediaCenter() {
    return GetSystemMetrics(SM_MEDIACENTER) != 0;
}
