// Installation and uninstallation: the program registers itself with Windows (program folder,
// registry keys under both roots, shortcuts, the uninstall entry) as one list of reversible
// actions, and removes everything by undoing the same list backwards. Runs on one thread.
#pragma once
#include "Base/rtl/InText.h"
#include "Os/OsReg.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Scope bits of an action.
enum : uint32_t {
    IN_SCOPE_MACHINE   = 0x1,
    IN_SCOPE_USER      = 0x2,
    IN_SCOPE_TOLERATED = 0x4,  // failure does not stop the run
    IN_SCOPE_NOTIFY    = 0x8,  // tell the shell after creating a shortcut
};

enum class InActionKind {
    Folder,      // removed with its emptied parents
    FolderKept,  // a shell folder: never removed
    FolderOwn,   // the program's sub-folder of a shell folder: removed when empty, parents kept
    WriteFile,
    ProgramFile,
    Shortcut,
    WebShortcut,
    RegString,
    RegNumber,
    DeleteFiles,
    GamesExplorer,
};

// What an action works on, for traces and tests: a path or key, and its content.
struct InActionInfo {
    InActionKind kind;
    std::wstring target;  // file or folder path, pattern, or root ("HKLM"/"HKCU") "\" key
    std::wstring name;    // registry value name
    std::wstring value;   // shortcut target and arguments, registry text or number
};

class InAction {
public:
    explicit InAction(uint32_t scope) : m_scope(scope) {}
    virtual ~InAction() = default;
    InAction(const InAction &) = delete;
    InAction & operator=(const InAction &) = delete;

    virtual bool Do() = 0;
    // False when something that should have been removed is still there.
    virtual bool Undo() = 0;
    virtual InActionInfo Info() const = 0;

    uint32_t Scope() const { return m_scope; }
    // Set by a successful Do; uninstalling sets it on every action of the rebuilt list.
    bool Done() const { return m_done; }
    void SetDone() { m_done = true; }

private:
    uint32_t m_scope;
    bool m_done = false;
};

using InActionList = std::vector<std::unique_ptr<InAction>>;

// What the list depends on besides its arguments (tests give their own).
struct InSystem {
    bool win9x;
    bool beforeVista;  // before Windows 6
    bool mediaCenter;
    bool (*folder)(uint32_t shellFolder, size_t size, wchar_t out[]);
    const wchar_t * runningPath;  // the program file that performs the install
};
InSystem InGetSystem();

// The install list: P the installed program file, W the file the bytes go to (without bytes the
// list serves uninstalling).
void InBuildActions(InActionList & list, const wchar_t programPath[], const wchar_t writtenPath[],
                    const void * bytes, size_t size);
void InBuildActionsFor(const InSystem & system, InActionList & list, const wchar_t programPath[],
                       const wchar_t writtenPath[], const void * bytes, size_t size);
void InAddGameExplorerActions(const InSystem & system, InActionList & list, const wchar_t programPath[]);
// Runs the list in order (machine or user scope, whichever works first); on a failure that stops
// it, undoes what was done backwards. The list is emptied either way.
bool InRunActions(InActionList & list);
// Undoes every action, last first, as if all were done; with one root (IN_ROOT_*) the other
// root's actions are left out. False when something could not be removed; the list is emptied.
bool InUndoActions(InActionList & list, uint32_t roots, std::wstring * firstFailed = nullptr);

// Rights and elevation.
bool InIsAdmin();
bool InIsUacEnabled();
// True with administrator rights; else arranges an elevated restart or shows the error box.
bool InRequireAdmin();
bool InRelaunchRequested();
// At the very end of the process: starts the program again elevated when that was asked for.
void InRelaunchElevated();
// Roots an installation's path is taken from: the machine root only in an elevated run.
uint32_t InTrustedRoots();
// True when path names an existing ".exe" file in a folder that holds the program's own files.
bool InIsOwnProgramFile(const wchar_t path[]);

// Installs a downloaded program file and starts it; false when the install failed.
bool InRunSelfUpdate(const void * bytes, size_t size, const wchar_t targetPath[], bool imageFlag);
// Removes the installation; false when something could not be deleted.
bool InUninstall();
// The folder for logs and reports: the user's documents folder plus the title from Windows 6 on.
void InGetDocumentsPath(wchar_t out[], size_t size);

// Start-up: the installer's texts, and the check whether this copy is the installed one.
void MainInitInstaller();
// 1 to continue, 0 to end the run.
int  MainCheckInstall(uint32_t flag);
bool MainIsInstalledCopy();

#ifdef OV_DEV
// Test seams: fail matching actions' Do without running it, and watch every Do and Undo
// (op 'D' or 'U', the action, its result).
void InDevSetFailHook(bool (*fail)(const InAction & action));
void InDevSetTraceHook(void (*trace)(char op, const InAction & action, bool result));
// Forces the administrator answer (-1: the system's again).
void InDevForceAdmin(int admin);
#endif
