// Path services over UTF-16 paths of at most OS_PATH_CHARS characters. Both '\' and '/'
// separate components; paths that are built get '\'. Outputs are always terminated.
#pragma once
#include "Base/rtl/Array.h"
#include "Os/OsStrFile.h"

#include <cstddef>
#include <cstdint>

// Kinds of find results, find flags, and the folder flag of PathMakeRelative.
enum : uint32_t {
    PATH_FILE    = 0x1,
    PATH_FOLDER  = 0x2,
    PATH_HIDDEN  = 0x4,
    PATH_SYSTEM  = 0x8,
    PATH_RECURSE = 0x10,  // find flag: search every subfolder too (also when the pattern holds "**")
};

enum : uint32_t {
    PATH_CREATE_PARENTS   = 0x1,  // create every missing parent
    PATH_CREATE_NEW       = 0x2,  // an existing folder is an error
    PATH_CREATE_WIN32     = 0x4,  // return Windows error codes
    PATH_CREATE_FILE_PATH = 0x8,  // the path names a file: create its folder
};

// PathCreateDirectory results without PATH_CREATE_WIN32.
enum : uint32_t {
    PATH_CREATE_OK            = 0,
    PATH_CREATE_FAILED        = 1,
    PATH_CREATE_ACCESS_DENIED = 2,
    PATH_CREATE_FILE_EXISTS   = 3,
    PATH_CREATE_FOLDER_EXISTS = 4,  // only with PATH_CREATE_NEW
};

enum : uint32_t {
    PATH_REMOVE_PARENTS   = 0x1,  // also remove parents that become empty
    PATH_REMOVE_FILE_PATH = 0x8,  // the path names a file: remove its folder
};

// One match of PathFindFiles (kept in an array growing by at least 64).
struct PathFindEntry {
    uint32_t kind;       // PATH_FILE or PATH_FOLDER, plus PATH_HIDDEN and PATH_SYSTEM
    uint32_t unused;
    uint64_t size;
    uint64_t lastWriteTime;  // file time
    wchar_t  path[OS_PATH_CHARS];  // the pattern's folder joined with the found name
};
static_assert(sizeof(PathFindEntry) == 544);

// Program and module files; failures are logged and leave out empty.
bool PathGetModuleFile(OsModule module, wchar_t out[], size_t size);
bool PathGetExeFile(wchar_t out[], size_t size);
// The same file, under the name the relaunch knows it by.
inline bool PathGetInstanceFile(wchar_t out[], size_t size) {
    return PathGetExeFile(out, size);
}

// Full path (out may be path); false and empty when it fails or does not fit.
bool PathGetFullPath(wchar_t out[], const wchar_t path[], size_t size);
// The same with path taken relative to folder (the current folder is switched for the call).
bool PathGetFullPathFrom(wchar_t out[], const wchar_t path[], size_t size, const wchar_t folder[]);

// Splits into drive (letter and colon, or the UNC root "\\server\share"), folder (up to and including
// the last separator), name and extension (from the name's last '.'). Each output is optional and
// holds OS_PATH_CHARS characters; name and extension are cut to 255.
void PathSplit(const wchar_t path[], wchar_t drive[], wchar_t folder[], wchar_t name[], wchar_t extension[]);
// Joins the parts that are given and not empty: drive (no trailing separator), folder (a '\' is
// added), name (one leading separator dropped), extension (a '.' is added); cut at size - 1.
void PathMake(wchar_t out[], size_t size, const wchar_t drive[], const wchar_t folder[], const wchar_t name[],
              const wchar_t extension[]);
// Past the two leading separators, the server and the share name of a UNC path; other paths unchanged.
const wchar_t * PathSkipUncRoot(const wchar_t path[]);
// Past the next separator, or at the end.
const wchar_t * PathNextComponent(const wchar_t path[]);
// Characters of the leading components a and b share (ASCII case ignored), without the separator
// after them; a shared drive alone counts 3 (with its separator). 0 when the first differs.
size_t PathCommonPrefix(const wchar_t a[], const wchar_t b[]);
// The relative path from from's folder (from itself with PATH_FOLDER in fromFlags) to to; false and
// empty when the paths share no leading component or the result does not fit. toFlags is not needed.
bool PathMakeRelative(wchar_t out[], uint32_t fromFlags, const wchar_t from[], uint32_t toFlags,
                      const wchar_t to[], size_t size);
// True for "" and for a path that starts neither with a separator nor with a drive letter.
bool PathIsRelative(const wchar_t path[]);
// After the last separator or ':'; the last component's last '.' (or the end).
const wchar_t * PathFindFileName(const wchar_t path[]);
const wchar_t * PathFindExtension(const wchar_t path[]);

// Current, temporary and documents folders.
bool   GetDir(wchar_t out[], size_t size);
bool   PathSetCurrentDir(const wchar_t path[]);
bool   PathSetCurrentToExeFolder();
// The temporary folder's length; on failure "C:\temp\" (cut to size) and 0.
size_t PathGetTempDir(wchar_t out[], size_t size);
bool   GetPersonalDir(wchar_t out[], size_t size);

// Appends the matches of pattern; flags PATH_FILE and PATH_FOLDER choose the kinds ("." and ".."
// never), PATH_HIDDEN and PATH_SYSTEM admit such entries, PATH_RECURSE searches subfolders.
void PathFindFiles(TArray<PathFindEntry> & list, const wchar_t pattern[], uint32_t flags);

// PATH_CREATE_* flags; returns PATH_CREATE_* results, or Windows error codes with PATH_CREATE_WIN32.
uint32_t PathCreateDirectory(const wchar_t path[], uint32_t flags);
// Removes an empty folder (never a reparse point), with PATH_REMOVE_PARENTS its emptied parents too.
void     PathRemoveDirectory(const wchar_t path[], uint32_t flags);
bool     PathFileExists(const wchar_t path[]);  // an existing file, not a folder
bool     PathDeleteFile(const wchar_t path[]);

// Bytes free for the caller on the folder's volume (0 when unknown).
uint64_t OsGetDiskFreeSpace(const wchar_t folder[]);
