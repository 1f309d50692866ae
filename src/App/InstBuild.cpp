/*
 * Turns an installation into an ordered list of actions for folders, the program file, registry
 * values, shortcuts and game entries. InBuildActions reads the system with InGetSystem and passes
 * it to InBuildActionsFor, which appends to the caller's list. The actions run later: InRunActions
 * walks the list forwards and InUndoActions backwards, so the place of an action also fixes when
 * it is undone. Install and uninstall share the builder and are told apart by bytes and size.
 */
#include "App/Inst.h"
#include "App/InstAction.h"
#include "App/InstMediaCenter.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Str.h"
#include "Os/OsInstall.h"
#include "Os/OsPath.h"
#include "Os/OsSysInfo.h"

namespace IInstBuild {

constexpr wchar_t UNINSTALL_KEY[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr wchar_t UPGRADE_KEY_MACHINE[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\GameUX\\GamesToFindOnWindowsUpgrade";
constexpr wchar_t UPGRADE_KEY_USER[] =
    L"Software\\Classes\\Software\\Microsoft\\Windows\\CurrentVersion\\GameUX\\GamesToFindOnWindowsUpgrade";

enum : uint32_t {
    ENTRY_WEB_LINKS = 0x1,  // also the two web shortcuts
    ENTRY_SUBFOLDER = 0x2,  // the shortcuts go into a sub-folder named by the title
};

struct ShortcutFolder {
    uint32_t folder;
    uint32_t scope;
    uint32_t flags;
};
// The flags 0x3 set both ENTRY_ bits, so the programs folders get a sub-folder with web links,
// while the desktops get just the program's shortcut. Each COMMON folder stands before the user's
// own, in the same order as BothRoots.
constexpr ShortcutFolder NT_FOLDERS[] = {
    {OS_FOLDER_CREATE | OS_FOLDER_COMMON_PROGRAMS, 0x5, 0x3},
    {OS_FOLDER_CREATE | OS_FOLDER_PROGRAMS, 0x6, 0x3},
    {OS_FOLDER_CREATE | OS_FOLDER_COMMON_DESKTOP, 0xd, 0x0},
    {OS_FOLDER_CREATE | OS_FOLDER_DESKTOP, 0xe, 0x0},
};
constexpr ShortcutFolder WIN9X_FOLDERS[] = {
    {OS_FOLDER_PROGRAMS, 0x5, 0x3},
    {OS_FOLDER_DESKTOP, 0xd, 0x0},
};

// Both roots, machine first, with the scope that belongs to each.
template <class Add>
void BothRoots(Add add) {
    // InRunActions counts on this pairing: when the first scoped action fails for the machine, it
    // switches to the user scope and expects the twin next. When the machine's action works, the
    // twin is skipped.
    add(OsRegLocalMachine(), IN_SCOPE_MACHINE);
    add(OsRegCurrentUser(), IN_SCOPE_USER);
}

std::wstring Widen(const char text[]) {
    wchar_t wide[OS_PATH_CHARS * 2];
    OsToWide(wide, text, OS_PATH_CHARS * 2);
    return wide;
}

// The first three fields are stored low byte first, the last eight bytes in written order: the
// bytes 78 56 34 12 start the text with {12345678. The result has 38 characters, so 40 leave room
// for the terminator.
std::wstring GuidText(const OsGuid & guid) {
    const uint8_t * b = guid.bytes;
    wchar_t text[40];
    StrPrintfW(text, 40, L"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
               unsigned(b[0] | b[1] << 8 | b[2] << 16 | unsigned(b[3]) << 24), unsigned(b[4] | b[5] << 8),
               unsigned(b[6] | b[7] << 8), b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}

std::wstring FolderOf(const wchar_t path[]) {
    wchar_t folder[OS_PATH_CHARS];
    PathRemoveFilename(folder, path, OS_PATH_CHARS);
    size_t length = StrLenW(folder);
    if (length > 3 && folder[length - 1] == L'\\')
        folder[length - 1] = 0;
    return folder;
}

std::wstring WithExtension(const wchar_t path[], const wchar_t extension[]) {
    wchar_t out[OS_PATH_CHARS];
    PathSetExtension(out, path, extension, OS_PATH_CHARS);
    return out;
}

// Appends the folder action first and its links after it, for each folder the system can name.
// Undo in reverse thus deletes the links before it comes to the folder.
void AddShortcutFolders(const InSystem & system, InActionList & list, const wchar_t program[]) {
    const std::wstring title = InGetTitle();
    const ShortcutFolder * rows = system.win9x ? WIN9X_FOLDERS : NT_FOLDERS;
    const size_t count = system.win9x ? std::size(WIN9X_FOLDERS) : std::size(NT_FOLDERS);
    for (size_t i = 0; i < count; ++i) {
        const ShortcutFolder & row = rows[i];
        wchar_t found[OS_PATH_CHARS];
        if (!system.folder(row.folder, OS_PATH_CHARS, found))
            continue;
        std::wstring folder = found;
        // The shell's folder stays; the program's own sub-folder goes once it is empty.
        InActionKind kind = InActionKind::FolderKept;
        if (row.flags & ENTRY_SUBFOLDER) {
            folder += L"\\" + title;
            kind = InActionKind::FolderOwn;
        }
        list.push_back(InNewFolder(folder.c_str(), row.scope, kind));
        list.push_back(InNewShortcut(folder.c_str(), title.c_str(), program, nullptr, row.scope));
        if (row.flags & ENTRY_WEB_LINKS) {
            list.push_back(InNewWebShortcut(folder.c_str(), Widen(InGetText(IN_TEXT_WEB_NAME)).c_str(),
                                            InGetText(IN_TEXT_WEB_ADDRESS), row.scope));
            list.push_back(InNewWebShortcut(folder.c_str(), Widen(InGetText(IN_TEXT_SUPPORT_NAME)).c_str(),
                                            InGetText(IN_TEXT_SUPPORT_ADDRESS), row.scope));
        }
    }
}

// The actions here carry the machine scope, so an installation under the user root skips them.
// IN_SCOPE_TOLERATED lets one fail without rolling back the rest.
void AddMediaCenter(const InSystem & system, InActionList & list, const wchar_t program[]) {
    const uint32_t scope = IN_SCOPE_MACHINE | IN_SCOPE_TOLERATED;
    wchar_t base[OS_PATH_CHARS];
    std::wstring folder;
    if (system.beforeVista) {
        if (!system.folder(OS_FOLDER_CREATE | OS_FOLDER_COMMON_STARTMENU, OS_PATH_CHARS, base))
            return;
        folder = std::wstring(base) + L"\\Programs\\Accessories\\Media Center\\Media Center Programs";
    } else {
        if (!system.folder(OS_FOLDER_CREATE | OS_FOLDER_COMMON_APPDATA, OS_PATH_CHARS, base))
            return;
        folder = std::wstring(base) + L"\\Media Center Programs";
    }
    const std::wstring title = InGetTitle();
    const std::wstring programFolder = FolderOf(program);
    // Must equal the path LinkPath builds for the shortcut action below, because the .mcl file
    // starts the program through that link, which adds -mce.
    const std::wstring shortcut = programFolder + L"\\" + title + L".lnk";
    list.push_back(InNewFolder(folder.c_str(), scope, InActionKind::Folder));
    list.push_back(InNewShortcut(programFolder.c_str(), title.c_str(), program, L"-mce", scope));
    const std::string link = InMediaCenterLink(InGetText(IN_TEXT_TITLE), shortcut.c_str());
    list.push_back(InNewWriteFile((folder + L"\\" + title + L".mcl").c_str(), scope, link.data(), link.size()));
    // The .mcl text names its picture as the title plus .jpg without a folder, so the picture goes
    // beside it under that name.
    list.push_back(InNewWriteFile((folder + L"\\" + title + L".jpg").c_str(), scope, IN_MEDIA_CENTER_IMAGE,
                                  IN_MEDIA_CENTER_IMAGE_SIZE));
}

bool ShellFolder(uint32_t folder, size_t size, wchar_t out[]) {
    return OsGetSpecialFolder(folder, size, out);
}

} // namespace IInstBuild

InSystem InGetSystem() {
    // Static because runningPath only points to it and must stay valid after the return; a further
    // call fills the same buffer again.
    static wchar_t s_running[OS_PATH_CHARS];
    PathGetExeFile(s_running, OS_PATH_CHARS);
    uint8_t major = 0, minor = 0;
    OsGetNtVersion(&major, &minor);
    return {OsIsWin9x(), OsIsWin9x() || major < 6, OsIsMediaCenter(), IInstBuild::ShellFolder, s_running};
}

// Covers the Games Explorer tasks of both scopes, then Media Center, then the upgrade keys used
// before Vista. The task folders end in a separator already, which LinkPath does not double.
void InAddGameExplorerActions(const InSystem & system, InActionList & list, const wchar_t program[]) {
    using namespace IInstBuild;
    const std::wstring guid = GuidText(InGetInstanceGuid());
    struct Root {
        uint32_t folder;
        uint32_t scope;
    };
    constexpr Root ROOTS[] = {{OS_FOLDER_CREATE | OS_FOLDER_COMMON_APPDATA, 0xd},
                              {OS_FOLDER_CREATE | OS_FOLDER_LOCAL_APPDATA, 0xe}};
    for (const Root & root : ROOTS) {
        wchar_t found[OS_PATH_CHARS];
        if (!system.folder(root.folder, OS_PATH_CHARS, found))
            continue;
        const std::wstring base = std::wstring(found) + L"\\Microsoft\\Windows\\GameExplorer\\" + guid;
        if (!system.beforeVista)
            list.push_back(InNewGamesExplorer(InGetInstanceGuid(), program, root.scope));
        const std::wstring play = base + L"\\PlayTasks\\0\\";
        const std::wstring web = base + L"\\SupportTasks\\0\\";
        const std::wstring support = base + L"\\SupportTasks\\1\\";
        list.push_back(InNewFolder(play.c_str(), root.scope, InActionKind::Folder));
        list.push_back(InNewShortcut(play.c_str(), L"Play", program, nullptr, root.scope));
        list.push_back(InNewFolder(web.c_str(), root.scope, InActionKind::Folder));
        // The web address is the target of an ordinary .lnk here, unlike the .url files of
        // AddShortcutFolders.
        list.push_back(InNewShortcut(web.c_str(), Widen(InGetText(IN_TEXT_WEB_NAME)).c_str(),
                                     Widen(InGetText(IN_TEXT_WEB_ADDRESS)).c_str(), nullptr, root.scope));
        list.push_back(InNewFolder(support.c_str(), root.scope, InActionKind::Folder));
        list.push_back(InNewShortcut(support.c_str(), Widen(InGetText(IN_TEXT_SUPPORT_NAME)).c_str(),
                                     Widen(InGetText(IN_TEXT_SUPPORT_ADDRESS)).c_str(), nullptr, root.scope));
    }
    if (system.mediaCenter)
        AddMediaCenter(system, list, program);
    if (system.beforeVista) {
        const std::wstring folder = FolderOf(program);
        const std::wstring machineKey = std::wstring(UPGRADE_KEY_MACHINE) + L"\\" + guid;
        const std::wstring userKey = std::wstring(UPGRADE_KEY_USER) + L"\\" + guid;
        BothRoots([&](OsRegKey root, uint32_t scope) {
            // The two roots need different paths: under the user root the key lies below
            // Software\Classes.
            const std::wstring & key = scope == IN_SCOPE_MACHINE ? machineKey : userKey;
            list.push_back(InNewRegString(root, key.c_str(), L"GDFBinaryPath", program, scope));
            list.push_back(InNewRegString(root, key.c_str(), L"GameInstallPath", folder.c_str(), scope));
        });
    }
}

// The registry values and shortcuts name program, while bytes go into written; the two differ when
// the running program replaces itself. An uninstall passes null bytes and size 0, and the list
// then describes what has to go.
void InBuildActionsFor(const InSystem & system, InActionList & list, const wchar_t program[],
                       const wchar_t written[], const void * bytes, size_t size) {
    using namespace IInstBuild;
    ASSERT(program && written);
    const std::wstring folder = FolderOf(program);
    // First in the list and so last to be undone, after the actions for the files inside. With
    // scope 0 these two are not skipped for either root, and a failure of one stops the run.
    list.push_back(InNewFolder(folder.c_str(), 0, InActionKind::Folder));
    list.push_back(InNewProgramFile(written, 0, bytes, size));

    const wchar_t * productKey = InGetProductKey();
    // The null name creates the key alone. As the first actions with a scope, this pair decides
    // between machine and user for the rest of the list.
    BothRoots([&](OsRegKey root, uint32_t scope) {
        list.push_back(InNewRegString(root, InGetVendorKey(), nullptr, nullptr, scope));
    });
    BothRoots([&](OsRegKey root, uint32_t scope) {
        list.push_back(InNewRegString(root, productKey, L"Path", program, scope));
    });
    BothRoots([&](OsRegKey root, uint32_t scope) {
        list.push_back(InNewRegString(root, productKey, L"Src", system.runningPath, scope));
    });

    // An update that brings bytes leaves the game entries out; InUninstall passes 0 and so covers
    // their removal.
    if (size == 0)
        InAddGameExplorerActions(system, list, program);
    AddShortcutFolders(system, list, program);

    const std::wstring uninstallKey = std::wstring(UNINSTALL_KEY) + AppGetDisplayName();
    wchar_t uninstall[OS_PATH_CHARS + 16];
    // Quoted because the path may hold blanks. The quotes, the blank and -uninstall take 13
    // characters, which the 16 extra ones cover.
    StrPrintfW(uninstall, std::size(uninstall), L"\"%ls\" -uninstall", program);
    BothRoots([&](OsRegKey root, uint32_t scope) {
        list.push_back(InNewRegString(root, uninstallKey.c_str(), nullptr, nullptr, scope));
    });
    BothRoots([&](OsRegKey root, uint32_t scope) {
        list.push_back(InNewRegString(root, uninstallKey.c_str(), L"DisplayName", InGetTitle(), scope));
    });
    BothRoots([&](OsRegKey root, uint32_t scope) {
        list.push_back(InNewRegString(root, uninstallKey.c_str(), L"UninstallString", uninstall, scope));
    });

    // Last in the list, so undone before the program file and its folder. For C:\G\x.exe the names
    // are C:\G\x.dat, C:\G\x.tmp and C:\G\*.log; the .tmp is the one InRunSelfUpdate writes beside
    // a running program.
    if (!bytes) {
        list.push_back(InNewDeleteFiles(WithExtension(program, L".dat").c_str(), 0));
        list.push_back(InNewDeleteFiles(WithExtension(program, L".tmp").c_str(), 0));
        list.push_back(InNewDeleteFiles((folder + L"\\*.log").c_str(), 0));
    }
}

void InBuildActions(InActionList & list, const wchar_t program[], const wchar_t written[], const void * bytes,
                    size_t size) {
    InBuildActionsFor(InGetSystem(), list, program, written, bytes, size);
}

// The title fills Title, Name and both image names, the path only Run, so the arguments must keep
// the order of the placeholders. The path is turned into 8-bit text first, as the whole link is.
std::string InMediaCenterLink(const char title[], const wchar_t shortcut[]) {
    char path[OS_PATH_CHARS * 2];
    OsToAnsi(path, shortcut, int(sizeof(path)));
    char text[1024];
    StrPrintfA(text, sizeof(text),
               "<application\r\n\tTitle = \"%s\"\r\n\tID = \"\"\r\n\tRun = \"%s\"\r\n\tBGColor = \"RGB(0,0,0)\" \r\n"
               "\tName = \"%s\"\r\n\tCompanyName = \"Tallomer\"\r\n\tStartImage = \"%s.jpg\" \r\n"
               "\tThumbnailImage = \"%s.jpg\" \r\n\tSharedViewport = \"\"\r\n\tNowPlayingDirective = \"\"\r\n>\r\n"
               "    <capabilitiesRequired\r\n        directX=\"True\"\r\n        audio=\"False\"\r\n"
               "        video=\"False\"\r\n        intensiveRendering=\"True\"\r\n        console=\"False\"\r\n"
               "    />\r\n</application>\r\n",
               title, path, title, title, title);
    return text;
}
