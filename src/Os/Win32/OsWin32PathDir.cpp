/*
 * Creates and removes chains of folders and measures free disk space. Creation and removal first
 * resolve the path into a local buffer, then edit that buffer in place so that it names one
 * ancestor after another: creation goes down from the root, removal goes up from the deepest
 * folder until something stops it. RootLength gives the part that neither walk cuts into. The free
 * space query stands apart and works on the folder as it was passed.
 */
#include "Os/Win32/OsWin32Path.h"
#include "Os/Win32/OsWin32Str.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Str.h"

namespace IOsPath {

inline bool IsSeparator(wchar_t ch) { return ch == L'\\' || ch == L'/'; }

// Length of the root that is never created or removed: "C:\" or "\\server\share\".
size_t RootLength(const wchar_t path[]) {
    // A pointer that has not moved is taken as no UNC root, and then a drive letter with its colon
    // is skipped. The separators that follow count as root: C:\a gives 3, C: gives 2.
    const wchar_t * root = PathSkipUncRoot(path);
    if (root == path && path[0] && path[1] == L':')
        root = path + 2;
    while (IsSeparator(*root))
        ++root;
    return size_t(root - path);
}

// The full path, cut to its folder when it names a file; false when it cannot be made.
bool FullPath(wchar_t full[], const wchar_t path[], bool namesFile) {
    if (!PathGetFullPath(full, path, OS_PATH_CHARS))
        return false;
    if (namesFile)
        CutToFolder(full);
    return true;
}

bool IsFolder(uint32_t attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace IOsPath

// With PATH_CREATE_WIN32 a failure comes back as a Windows error code, without it as one of the
// PATH_CREATE_ values.
uint32_t PathCreateDirectory(const wchar_t path[], uint32_t flags) {
    ASSERT(path);
    wchar_t full[OS_PATH_CHARS];
    if (!IOsPath::FullPath(full, path, flags & PATH_CREATE_FILE_PATH)) {
        DWORD error = GetLastError();
        if (!(flags & PATH_CREATE_WIN32))
            return PATH_CREATE_FAILED;
        // A last error of 0 is replaced, since 0 is also the answer for a folder that already
        // exists.
        return error ? error : ERROR_BAD_PATHNAME;
    }

    if (flags & PATH_CREATE_PARENTS) {
        // Each parent in turn, from below the root; whether they are created does not matter.
        size_t length = StrLenW(full);
        for (size_t i = IOsPath::RootLength(full); i + 1 < length; ++i) {
            if (!IOsPath::IsSeparator(full[i]))
                continue;
            // The character after the separator is put back once the parent is made, or the rest
            // of the path would be lost.
            wchar_t next = full[i + 1];
            full[i + 1] = 0;
            OsCreateDirectory(full, nullptr);
            full[i + 1] = next;
        }
    }
    if (OsCreateDirectory(full, nullptr))
        return PATH_CREATE_OK;

    // Read before the attributes are fetched, because that call can overwrite the last error.
    DWORD error = GetLastError();
    uint32_t attributes = OsGetFileAttributes(full);
    if (flags & PATH_CREATE_WIN32) {
        if (IOsPath::IsFolder(attributes) && !(flags & PATH_CREATE_NEW))
            return 0;
        return error;
    }
    // Tested before the attributes are looked at, so an existing folder that answered with access
    // denied is reported as denied here.
    if (error == ERROR_ACCESS_DENIED)
        return PATH_CREATE_ACCESS_DENIED;
    if (error != ERROR_ALREADY_EXISTS || attributes == INVALID_FILE_ATTRIBUTES)
        return PATH_CREATE_FAILED;
    if (IOsPath::IsFolder(attributes))
        return (flags & PATH_CREATE_NEW) ? PATH_CREATE_FOLDER_EXISTS : PATH_CREATE_OK;
    return PATH_CREATE_FILE_EXISTS;
}

void PathRemoveDirectory(const wchar_t path[], uint32_t flags) {
    ASSERT(path);
    wchar_t full[OS_PATH_CHARS];
    if (!IOsPath::FullPath(full, path, flags & PATH_REMOVE_FILE_PATH))
        return;
    size_t root = IOsPath::RootLength(full);
    size_t length = StrLenW(full);
    for (;;) {
        uint32_t attributes = OsGetFileAttributes(full);
        // Windows refuses to remove a folder that still has content, and this is what normally
        // ends the climb. Junctions and symbolic links to folders are reparse points and stay.
        if (!IOsPath::IsFolder(attributes) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) || !OsRemoveDirectory(full))
            return;
        if (!(flags & PATH_REMOVE_PARENTS))
            return;
        // Up to the parent, never above the root.
        size_t end = length;
        while (end > root && IOsPath::IsSeparator(full[end - 1]))
            --end;
        while (end > root && !IOsPath::IsSeparator(full[end - 1]))
            --end;
        while (end > root && IOsPath::IsSeparator(full[end - 1]))
            --end;
        if (end <= root || end == length)
            return;
        full[end] = 0;
        length = end;
    }
}

uint64_t OsGetDiskFreeSpace(const wchar_t folder[]) {
    ASSERT(folder);
    wchar_t root[OS_PATH_CHARS];
    // One character less than the buffer holds, to leave room for the separator added below.
    StrCopyW(root, folder, OS_PATH_CHARS - 1);
    size_t length = StrLenW(root);
    if (!length || !IOsPath::IsSeparator(root[length - 1]))
        StrCatW(root, L"\\", OS_PATH_CHARS);

    bool win9x = OsIsWin9x();
    IOsStr::CAnsiPath ansiRoot(win9x ? root : nullptr);
    if (win9x && !ansiRoot.Ok())
        return 0;
    // The extended call is missing from the first Windows 95 release.
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    FARPROC extended = kernel ? GetProcAddress(kernel, win9x ? "GetDiskFreeSpaceExA" : "GetDiskFreeSpaceExW") : nullptr;
    ULARGE_INTEGER callerFree, total, totalFree;
    if (extended) {
        bool ok;
        if (win9x) {
            auto call = reinterpret_cast<decltype(&GetDiskFreeSpaceExA)>(reinterpret_cast<void *>(extended));
            ok = call(ansiRoot.Get(), &callerFree, &total, &totalFree);
        } else {
            auto call = reinterpret_cast<decltype(&GetDiskFreeSpaceExW)>(reinterpret_cast<void *>(extended));
            ok = call(root, &callerFree, &total, &totalFree);
        }
        // A disk quota can leave the caller less than the volume has free, so the smaller number
        // counts.
        if (ok)
            return callerFree.QuadPart < totalFree.QuadPart ? callerFree.QuadPart : totalFree.QuadPart;
    }
    // Reached when the extended call is missing and also when it failed.
    DWORD sectorsPerCluster, bytesPerSector, freeClusters, clusters;
    bool ok = win9x ? GetDiskFreeSpaceA(ansiRoot.Get(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters)
                    : GetDiskFreeSpaceW(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters);
    // The cast makes the whole product 64 bits wide: 8 sectors of 512 bytes times 2,000,000
    // clusters is 8,192,000,000, too much for 32 bits. A result of 0 can mean a failure or a full
    // disk.
    return ok ? uint64_t(sectorsPerCluster) * bytesPerSector * freeClusters : 0;
}
