// What installing and uninstalling need of Windows: shell folders, shortcuts, Games Explorer,
// Media Center, administrator rights, file access for the installing user and program starts.
#pragma once
#include "Os/OsStr.h"
#include "Os/OsSystem.h"

#include <cstddef>
#include <cstdint>

constexpr uint32_t OS_FOLDER_CREATE = 0x8000;  // with a shell folder id: create the folder when missing

// Shell folder ids the installer uses.
enum : uint32_t {
    OS_FOLDER_PROGRAMS              = 0x02,
    OS_FOLDER_PERSONAL              = 0x05,
    OS_FOLDER_DESKTOP               = 0x10,
    OS_FOLDER_COMMON_STARTMENU      = 0x16,
    OS_FOLDER_COMMON_PROGRAMS       = 0x17,
    OS_FOLDER_COMMON_DESKTOP        = 0x19,
    OS_FOLDER_LOCAL_APPDATA         = 0x1c,
    OS_FOLDER_COMMON_APPDATA        = 0x23,
    OS_FOLDER_PROGRAM_FILES         = 0x26,
};

// A shell folder's path (8-bit shell call on Windows 9x); false when the shell has none.
bool OsGetSpecialFolder(uint32_t folder, size_t size, wchar_t out[]);

// A ".lnk" file through the shell-link object; arguments may be null.
bool OsCreateShellLink(const wchar_t path[], const wchar_t target[], const wchar_t arguments[]);
// A ".url" file through the internet-shortcut object.
bool OsCreateUrlLink(const wchar_t path[], const char address[]);
// Tells the shell that a folder's contents changed.
void OsNotifyFolderChanged(const wchar_t folder[]);
// Removes a game from Windows Games Explorer; false when Games Explorer is missing or refuses.
bool OsGamesExplorerRemove(const OsGuid & instance);
bool OsIsMediaCenter();

// True when the process token is in the built-in Administrators group (false when that cannot
// be checked).
bool OsIsAdminMember();

struct OsShellRun {
    const wchar_t * verb;
    const wchar_t * file;
    const wchar_t * parameters;  // may be null
    const wchar_t * folder;      // may be null
    bool hidden;                 // no window, no error interface
    bool idle;                   // the started process runs at idle priority
};
// Starts a program or document through the shell (8-bit call on Windows 9x).
bool OsShellExecute(const OsShellRun & run);

// Message box over a window (or none); flags as the Windows call takes them.
enum : uint32_t { OS_MB_OK = 0x0, OS_MB_ICON_ERROR = 0x10 };
void OsMessageBox(OsWindow owner, const char text[], const char caption[], uint32_t flags);
#ifdef OV_DEV
// Test seam: message boxes go to this function instead of the screen (null: the screen again).
void OsMessageBoxSetHookForTest(void (*hook)(const char text[], const char caption[]));
#endif

// Writes a program file: opened or created for writing, written, cut at the end and flushed. A file
// that cannot be opened is first moved aside to the name with the extension ".000" ... ".099".
bool OsInstallWriteProgram(const wchar_t path[], const void * bytes, size_t size);
