/*
 * Tests a folder by doing what an installation would do: it creates the folder, writes a file in
 * it and, on request, takes back what it created. InFolderValidate is the core; the message and
 * the default choice both call it with remove set, so that probing a folder leaves no new one
 * behind. The title from InText names the product folder, so InInit has to run before a default is
 * chosen.
 */
#include "Base/rtl/InFolder.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/InText.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Str.h"
#include "Os/OsInstall.h"
#include "Os/OsPath.h"
#include "Os/OsReg.h"
#include "Os/OsThread.h"
#include "Os/OsWindow.h"

namespace IInFolder {

constexpr uint32_t ERROR_PATH_NOT_FOUND = 3;
constexpr uint32_t GENERIC_WRITE = 0x40000000;
constexpr uint32_t CREATE_ALWAYS = 2;
constexpr uint32_t FILE_FLAG_DELETE_ON_CLOSE = 0x04000000;
constexpr uint64_t MEGABYTE = 1000000;

#ifdef OV_DEV
uint64_t s_freeSpace = ~uint64_t(0);
const wchar_t * s_program;
#endif

bool IsSeparator(wchar_t ch) {
    return ch == L'\\' || ch == L'/';
}

bool IsFolder(const wchar_t path[]) {
    uint32_t attributes = OsGetFileAttributes(path);
    return attributes != OS_INVALID_FILE_ATTRIBUTES && (attributes & OS_FILE_ATTRIBUTE_DIRECTORY);
}

// Cuts the last component and its separator (a drive root keeps its own); false when nothing is
// left to cut.
bool CutLast(wchar_t path[]) {
    size_t end = StrLenW(path);
    while (end && IsSeparator(path[end - 1]))
        --end;
    while (end && !IsSeparator(path[end - 1]))
        --end;
    if (!end)
        return false;
    // "C:\Games\Ov" is cut to "C:\Games" and then to "C:\", which keeps its separator because "C:"
    // alone means the drive's current folder. A further call finds no component and returns false,
    // which ends the callers' loops.
    const size_t keep = end >= 2 && path[end - 2] == L':' ? end : end - 1;
    if (!keep || keep >= StrLenW(path))
        return false;
    path[keep] = 0;
    return true;
}

// Length of the longest leading part of path that is an existing folder.
size_t ExistingLength(const wchar_t path[]) {
    wchar_t part[OS_PATH_CHARS];
    StrCopyW(part, path, OS_PATH_CHARS);
    while (!IsFolder(part)) {
        if (!CutLast(part))
            return 0;
    }
    return StrLenW(part);
}

// Removes the empty folders below the first existing characters of path, deepest first.
void RemoveCreated(const wchar_t path[], size_t existing) {
    wchar_t part[OS_PATH_CHARS];
    StrCopyW(part, path, OS_PATH_CHARS);
    // If only "C:\" existed (length 3), "C:\Games\Ov" goes first, then "C:\Games", and the loop
    // stops at the root.
    while (StrLenW(part) > existing) {
        PathRemoveDirectory(part, 0);
        // A folder that is still there was not removed, so its parents cannot be empty either. One
        // that was never created is simply passed over, which lets a half-finished creation be
        // undone.
        if (IsFolder(part) || !CutLast(part))
            return;
    }
}

uint64_t FreeSpace(const wchar_t folder[]) {
#ifdef OV_DEV
    if (s_freeSpace != ~uint64_t(0))
        return s_freeSpace;
#endif
    return OsGetDiskFreeSpace(folder);
}

bool GetProgram(wchar_t out[]) {
#ifdef OV_DEV
    if (s_program) {
        StrCopyW(out, s_program, OS_PATH_CHARS);
        return true;
    }
#endif
    return PathGetExeFile(out, OS_PATH_CHARS);
}

// The folder joined with the product folder name, when it validates.
bool Candidate(const wchar_t folder[], size_t size, wchar_t out[]) {
    if (!folder[0])
        return false;
    wchar_t path[OS_PATH_CHARS];
    // Validation replaces path with its full form, and that is what the caller receives.
    PathCombine(path, folder, InGetTitle(), OS_PATH_CHARS);
    if (InFolderValidate(OS_PATH_CHARS, path, true) != 0)
        return false;
    StrCopyW(out, path, size);
    return true;
}

} // namespace IInFolder

uint32_t InFolderValidate(size_t size, wchar_t path[], bool remove) {
    using namespace IInFolder;
    ASSERT(path && size);
    if (!path[0])
        return ERROR_PATH_NOT_FOUND;
    wchar_t full[OS_PATH_CHARS];
    if (!PathGetFullPath(full, path, OS_PATH_CHARS)) {
        // A failure without an error code must not return 0, which means success.
        uint32_t error = OsGetLastError();
        return error ? error : ERROR_PATH_NOT_FOUND;
    }
    // Measured before anything is created; afterwards the new folders could not be told from the
    // old ones.
    const size_t existing = ExistingLength(full);
    uint32_t error = PathCreateDirectory(full, PATH_CREATE_PARENTS | PATH_CREATE_WIN32);
    if (!error) {
        wchar_t test[OS_PATH_CHARS];
        PathCombine(test, full, L"_temp$.dat", OS_PATH_CHARS);
        // The file is deleted when its handle closes, so a newly created folder is empty again and
        // can be removed below.
        OsHandle file = OsCreateFile(test, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_FLAG_DELETE_ON_CLOSE | OS_FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == OS_INVALID_HANDLE)
            error = OsGetLastError();
        else
            OsCloseHandle(file);
    }
    // This also runs after an error, since some parents may have been created before the failing
    // step.
    if (remove)
        RemoveCreated(full, existing);
    // On failure the caller's path stays as it was passed in.
    if (!error)
        StrCopyW(path, full, size);
    return error;
}

std::string InFolderCheckMessage(const wchar_t path[]) {
    using namespace IInFolder;
    ASSERT(path);
    wchar_t full[OS_PATH_CHARS];
    // Validation writes the full path back, so it works on a copy.
    StrCopyW(full, path, OS_PATH_CHARS);
    char message[1024];
    const uint32_t error = InFolderValidate(OS_PATH_CHARS, full, true);
    if (error) {
        wchar_t reason[256];
        OsFormatError(error, reason, 256);
        const char * text = InGetText(error == ERROR_PATH_NOT_FOUND ? IN_TEXT_INVALID_FOLDER : IN_TEXT_CREATE_FAILED);
        StrPrintfA(message, sizeof(message), "%s %ls (%u)", text, reason, unsigned(error));
        return message;
    }
    const uint32_t required = OsIsWin9x() ? IN_FOLDER_REQUIRED_MB_WIN9X : IN_FOLDER_REQUIRED_MB_NT;
    // The division drops the fraction: with 3600 required, 3,600,000,000 bytes pass and
    // 3,599,999,999 count as 3599 and fail.
    const uint64_t available = FreeSpace(full) / MEGABYTE;
    if (available >= required)
        return {};
    StrPrintfA(message, sizeof(message), InGetText(IN_TEXT_NO_SPACE), unsigned(required), unsigned(available));
    return message;
}

bool InFolderCheck(OsWindow window, size_t size, const wchar_t path[]) {
    ASSERT(size);
    const std::string message = InFolderCheckMessage(path);
    if (message.empty())
        return true;
    OsMessageBox(window ? window : OsWindowGetMainHandle(), message.c_str(), InGetText(IN_TEXT_INVALID_FOLDER),
                 OS_MB_OK);
    return false;
}

void InFolderChooseDefault(size_t size, wchar_t out[]) {
    using namespace IInFolder;
    ASSERT(out && size);
    ASSERT(InGetTitle()[0]);
    wchar_t path[OS_PATH_CHARS];
    InGetInstallPath(OS_PATH_CHARS, path);
    // The registered path names the program file, so its last component is dropped. Neither this
    // folder nor the running program's is validated here.
    if (path[0]) {
        PathRemoveFilename(out, path, size);
        return;
    }
    if (GetProgram(path)) {
        const wchar_t * name = PathFindFileName(path);
        if (StrCmpW(name, L"OvSetup.exe") != 0 && StrCmpW(name, L"OvSetupFull.exe") != 0) {
            PathRemoveFilename(out, path, size);
            return;
        }
    }
    // The first folder in which the product folder can be created and written wins.
    for (uint32_t folder : {OS_FOLDER_PROGRAM_FILES, OS_FOLDER_PERSONAL}) {
        if (OsGetSpecialFolder(folder, OS_PATH_CHARS, path) && Candidate(path, size, out))
            return;
    }
    OsRegKey key = OsRegOpenKey(OsRegLocalMachine(), L"Software\\Microsoft\\Windows\\CurrentVersion", OS_REG_READ);
    OsRegQueryString(key, L"ProgramFilesDir", OS_PATH_CHARS, path);
    OsRegCloseKey(key);
    if (Candidate(path, size, out))
        return;
    // The last resort is returned without validation, so the caller always gets a folder.
    PathCombine(out, L"C:\\", InGetTitle(), size);
}

#ifdef OV_DEV
void InFolderSetFreeSpaceForTest(uint64_t bytes) {
    IInFolder::s_freeSpace = bytes;
}

// Only the pointer is kept, so the string must stay alive while the override is in use.
void InFolderSetProgramForTest(const wchar_t path[]) {
    IInFolder::s_program = path;
}
#endif
