// Stands in for the downloader's archive opening: one attempt, no installation check, no repair or error window.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Str.h"
#include "Net/Game/DnArchive.h"
#include "Os/OsPath.h"

namespace IDnArchive {

uint32_t s_refs;
HArchive s_archive;

} // namespace IDnArchive

bool DnArchiveOpen(bool open) {
    using namespace IDnArchive;
    // Counts the call even if it opens nothing or returns false, so each call needs its own
    // DnArchiveClose.
    ++s_refs;
    if (s_archive || !open)
        return true;
    wchar_t name[OS_PATH_CHARS], path[OS_PATH_CHARS];
    StrPrintfW(name, OS_PATH_CHARS, L"%ls.dat", AppGetShortName());
    PathGetExeFolder(path, OS_PATH_CHARS);
    PathCombine(path, path, name, OS_PATH_CHARS);
    uint32_t error = 0;
    s_archive = FileOpenArchive(path, FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    if (!s_archive) {
        LogPrintW(LOG_LEVEL_ERROR, L"Unable to open archive file %ls [%u]", path, error);
        return false;
    }
    FileSetDefaultArchive(s_archive);
    return true;
}

void DnArchiveClose() {
    using namespace IDnArchive;
    ASSERT(s_refs);
    // Only the last user goes on: after two opens, the first close leaves the count at 1 and
    // returns here.
    if (--s_refs || !s_archive)
        return;
    FileArchiveSetWriteThrough(s_archive, true);
    // The default is withdrawn before the handle is closed, so file lookups are not left with a
    // closed archive.
    FileSetDefaultArchive(nullptr);
    HandleClose(s_archive);
    s_archive = nullptr;
}

// Valid only between a successful DnArchiveOpen(true) and the last close.
HArchive DnArchiveGet() {
    ASSERT(IDnArchive::s_archive);
    return IDnArchive::s_archive;
}
