/*
 * Edits paths by splitting them into drive, folder, name and extension and building a new path
 * from the parts wanted, with null for those left out. The split copies the parts into local
 * buffers before the output is written, so the output may be the input path's own buffer. The last
 * functions return the program's fixed names and build number.
 */
#include "Base/rtl/Path.h"
#include "Base/rtl/EdError.h"
#include "Os/OsPath.h"

#include <cwchar>

namespace IPath {

constexpr size_t PART_CHARS = 256;

// A path split into its four parts.
struct Parts {
    wchar_t drive[OS_PATH_CHARS];
    wchar_t folder[OS_PATH_CHARS];
    wchar_t name[PART_CHARS];
    wchar_t extension[PART_CHARS];

    // The buffers are filled once and then only read, so a Parts stays valid after the source path
    // is overwritten.
    explicit Parts(const wchar_t path[]) {
        ASSERT(path);
        PathSplit(path, drive, folder, name, extension);
    }
};

void CheckOut(const wchar_t out[], size_t size) {
    ASSERT(out);
    ASSERT(size);
}

} // namespace IPath

// Uses a full-size local buffer for the program's path, so a small out has to hold only the
// folder.
void PathGetExeFolder(wchar_t out[], size_t size) {
    IPath::CheckOut(out, size);
    wchar_t exe[OS_PATH_CHARS];
    PathGetExeFile(exe, OS_PATH_CHARS);
    PathRemoveFilename(out, exe, size);
}

void PathCombine(wchar_t out[], const wchar_t folder[], const wchar_t name[], size_t size) {
    IPath::CheckOut(out, size);
    ASSERT(folder && name);
    wchar_t folderCopy[OS_PATH_CHARS];
    wchar_t nameCopy[OS_PATH_CHARS];
    // PathMake would otherwise read the folder from the buffer it is writing. Only an identical
    // pointer is noticed, so out must not overlap an input in any other way.
    if (out == folder) {
        std::wcsncpy(folderCopy, folder, OS_PATH_CHARS - 1);
        // wcsncpy leaves no terminator when the source fills the count; a longer folder is cut to
        // OS_PATH_CHARS - 1 characters.
        folderCopy[OS_PATH_CHARS - 1] = 0;
        folder = folderCopy;
    }
    if (out == name) {
        std::wcsncpy(nameCopy, name, OS_PATH_CHARS - 1);
        nameCopy[OS_PATH_CHARS - 1] = 0;
        name = nameCopy;
    }
    PathMake(out, size, nullptr, folder, name, nullptr);
}

void PathRemoveFilename(wchar_t out[], const wchar_t path[], size_t size) {
    IPath::CheckOut(out, size);
    const IPath::Parts parts(path);
    PathMake(out, size, parts.drive, parts.folder, nullptr, nullptr);
}

void PathRemoveExtension(wchar_t out[], const wchar_t path[], size_t size) {
    IPath::CheckOut(out, size);
    const IPath::Parts parts(path);
    PathMake(out, size, parts.drive, parts.folder, parts.name, nullptr);
}

void PathSetExtension(wchar_t out[], const wchar_t path[], const wchar_t extension[], size_t size) {
    IPath::CheckOut(out, size);
    // The extension goes to PathMake uncopied, unlike the path, so it must not be the output
    // buffer.
    ASSERT(extension && out != extension);
    const IPath::Parts parts(path);
    PathMake(out, size, parts.drive, parts.folder, parts.name, extension);
}

void PathSetDefaultExtension(wchar_t out[], const wchar_t path[], const wchar_t extension[], size_t size) {
    IPath::CheckOut(out, size);
    ASSERT(extension && out != extension);
    const IPath::Parts parts(path);
    // An empty extension starts with the terminator, which selects the default: a.txt keeps its
    // own, while a gets the one passed in.
    PathMake(out, size, parts.drive, parts.folder, parts.name, parts.extension[0] ? parts.extension : extension);
}

void PathGetFilename(wchar_t out[], const wchar_t path[], size_t size) {
    IPath::CheckOut(out, size);
    const IPath::Parts parts(path);
    PathMake(out, size, nullptr, nullptr, parts.name, parts.extension);
}

// Like the two names below, a string literal: callers may keep the pointer but must not free or
// change it.
const wchar_t * AppGetShortName() {
    return L"Ov";
}

const wchar_t * AppGetDisplayName() {
    return L"Orvalis";
}

const wchar_t * AppGetProductCode() {
    return L"ov1";
}

uint32_t AppGetBuild() {
    return 36879;
}
