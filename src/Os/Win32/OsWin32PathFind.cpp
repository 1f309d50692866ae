/*
 * Lists the files and folders that match a wildcard pattern, on request in subfolders too. FindIn
 * splits the pattern into folder and last component, lets FindMatches append what matches there,
 * then scans the same folder with * and calls itself for the subfolders. Matches of a folder thus
 * come before those of its subfolders. The list is appended to, not cleared.
 */
#include "Os/Win32/OsWin32Path.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Str.h"

#include <windows.h>

namespace IOsPath {

// The kind of a found entry, or 0 when the flags leave it out. Folders are admitted by
// PATH_FOLDER in flags, files by PATH_FILE.
uint32_t KindOf(const OsFindData & found, uint32_t flags) {
    const wchar_t * name = found.name;
    // Without this the recursion would enter the same folder again through its . entry. Names such
    // as .git or ..a pass.
    if (name[0] == L'.' && (!name[1] || (name[1] == L'.' && !name[2])))
        return 0;
    // A hidden folder becomes PATH_FOLDER plus PATH_HIDDEN, so flags with PATH_FOLDER alone leave
    // it out.
    uint32_t kind = (found.attributes & FILE_ATTRIBUTE_DIRECTORY) ? PATH_FOLDER : PATH_FILE;
    if (found.attributes & FILE_ATTRIBUTE_HIDDEN)
        kind |= PATH_HIDDEN;
    if (found.attributes & FILE_ATTRIBUTE_SYSTEM)
        kind |= PATH_SYSTEM;
    // Every bit of the kind must be admitted.
    return (kind & ~flags) ? 0 : kind;
}

// folder + name (+ '\' + last) into OS_PATH_CHARS; false when it would be cut.
bool Join(wchar_t out[], const wchar_t folder[], const wchar_t name[], const wchar_t last[]) {
    size_t length = StrLenW(folder) + StrLenW(name) + (last ? 1 + StrLenW(last) : 0);
    if (length >= OS_PATH_CHARS)
        return false;
    wchar_t joined[OS_PATH_CHARS];
    PathMake(joined, OS_PATH_CHARS, nullptr, folder, name, nullptr);
    if (last)
        PathMake(out, OS_PATH_CHARS, nullptr, joined, last, nullptr);
    else
        StrCopyW(out, joined, OS_PATH_CHARS);
    return true;
}

void FindMatches(std::vector<PathFindEntry> & list, const wchar_t pattern[], const wchar_t folder[], uint32_t flags) {
    OsFindData found;
    OsHandle find = OsFindFirstFile(pattern, &found);
    if (find == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        // Finding nothing is a normal, empty result and is not logged.
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
            LogWarning(L"PathFindFiles(%ls) failed %#x", pattern, unsigned(error));
            SetLastError(error);
        }
        return;
    }
    do {
        uint32_t kind = KindOf(found, flags);
        PathFindEntry entry{};
        // In a do loop, continue still evaluates the condition, so the search moves on. An entry
        // whose path would be too long is dropped.
        if (!kind || !Join(entry.path, folder, found.name, nullptr))
            continue;
        entry.kind = kind;
        entry.size = uint64_t(found.sizeHigh) << 32 | found.sizeLow;
        entry.lastWriteTime = uint64_t(found.lastWriteTime.high) << 32 | found.lastWriteTime.low;
        list.push_back(entry);
    } while (OsFindNextFile(find, &found));
    OsFindClose(find);
}

void FindIn(std::vector<PathFindEntry> & list, const wchar_t pattern[], uint32_t flags, bool recurse) {
    wchar_t folder[OS_PATH_CHARS];
    StrCopyW(folder, pattern, OS_PATH_CHARS);
    CutToFolder(folder);
    FindMatches(list, pattern, folder, flags);
    if (!recurse)
        return;

    // Every subfolder that the hidden and system rules admit gets the same last component.
    wchar_t all[OS_PATH_CHARS];
    if (!Join(all, folder, L"*", nullptr))
        return;
    const wchar_t * last = PathFindFileName(pattern);
    OsFindData found;
    OsHandle find = OsFindFirstFile(all, &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        wchar_t subPattern[OS_PATH_CHARS];
        // PATH_FOLDER is added so that a search for files alone still descends. The find handle of
        // each level stays open until its subfolders are done.
        if (KindOf(found, PATH_FOLDER | (flags & (PATH_HIDDEN | PATH_SYSTEM))) &&
            Join(subPattern, folder, found.name, last))
            FindIn(list, subPattern, flags, recurse);
    } while (OsFindNextFile(find, &found));
    OsFindClose(find);
}

} // namespace IOsPath

void PathFindFiles(std::vector<PathFindEntry> & list, const wchar_t pattern[], uint32_t flags) {
    ASSERT(pattern);
    // A ** in the pattern asks for recursion even without the flag.
    bool recurse = (flags & PATH_RECURSE) || StrStrW(pattern, L"**");
    IOsPath::FindIn(list, pattern, flags, recurse);
}
