/*
 * Keeps one data archive open for the downloader and shares it between users counted in s_refs.
 * The first DnArchiveOpen that asks for the file works out its path, tries to open it, tries again
 * after a failure, and makes the result the default archive. The DnArchiveClose that brings the
 * count to zero commits and releases it. While an open repairs the file, it calls back into
 * RepairProgress, which runs a window held in s_repair. Opens and closes have to be paired.
 */
#include "Net/Game/Download/DnArchive.h"
#include "Net/Game/Download/DnDlg.h"
#include "Net/Game/Download/Dn.h"
#include "App/Inst.h"
#include "App/Param.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Str.h"
#include "Os/OsPath.h"
#include "Os/OsStrFile.h"
#include "Os/OsSystem.h"
#include "Os/OsThread.h"

#include <memory>
#include <string>

namespace IDnArchive {

constexpr uint32_t ATTEMPTS = 10;
constexpr uint32_t RETRY_MS = 500;
constexpr uint32_t TEXT_REPAIRING = 7;
constexpr uint32_t TEXT_OPEN_FAILED = 10;
constexpr uint32_t ID_BAR = 1;

// Raised by each DnArchiveOpen, even one that opens nothing or fails, so DnArchiveClose can reach
// zero with no archive to release.
uint32_t s_refs;
HArchive s_archive;
std::unique_ptr<CDnDialog> s_repair;
#ifdef OV_DEV
// Empty means the normal place beside the program.
std::wstring s_testPath;
DnArchiveTestRepairProc s_repairHook;
#endif

void ArchivePath(wchar_t path[OS_PATH_CHARS]) {
#ifdef OV_DEV
    if (!s_testPath.empty()) {
        StrCopyW(path, s_testPath.c_str(), OS_PATH_CHARS);
        return;
    }
#endif
    wchar_t name[OS_PATH_CHARS];
    StrPrintfW(name, OS_PATH_CHARS, L"%ls.dat", AppGetShortName());
    PathGetExeFolder(path, OS_PATH_CHARS);
    // The folder goes in through path and the full file name comes back in it.
    PathCombine(path, path, name, OS_PATH_CHARS);
}

// The open's repair walk reports its steps; the window shows them while it lasts.
void RepairProgress(uint32_t step, uint32_t total) {
    // The window is made at the first unfinished step, so a walk that reports nothing but its end
    // shows none.
    if (step < total && !s_repair) {
        s_repair = std::make_unique<CDnDialog>();
        if (!s_repair->Create()) {
            s_repair.reset();
            return;
        }
        s_repair->AddPageBase();
        s_repair->Add({DnText(0, {80, 298, 404, 326}, DN_GREY, ALERT_TEXT_HEIGHT_22,
                              ConstGetEmbeddedText(TEXT_REPAIRING)),
                       DnBar(ID_BAR, {80, 330, 404, 334}, DN_GREY)});
    }
    if (!s_repair)
        return;
    // The product is taken in 64 bits so that a large step cannot overflow it. A total of zero
    // counts as full.
    s_repair->SetValue(ID_BAR, total ? uint32_t(uint64_t(step) * DN_PROGRESS_FULL / total) : DN_PROGRESS_FULL);
    s_repair->Pump();
#ifdef OV_DEV
    if (s_repairHook)
        s_repairHook(*s_repair, step, total);
#endif
    if (step >= total) {
        s_repair->Destroy();
        s_repair.reset();
    }
}

HArchive TryOpen(const wchar_t path[]) {
    uint32_t error = 0;
    // -repair also checks every stored file, dropping the damaged ones.
    const uint32_t check = ParamGetFlag(PARAM_REPAIR) ? uint32_t(FILE_OPEN_CHECK) : 0u;
    HArchive archive = FileOpenArchive(path, FILE_OPEN_READ | FILE_OPEN_WRITE | check, &error, RepairProgress);
    // An open that ends before reporting its last step leaves the window up. It is taken down
    // here, so the next attempt starts without one.
    if (s_repair) {
        s_repair->Destroy();
        s_repair.reset();
    }
    if (!archive)
        LogPrintW(LOG_LEVEL_ERROR, L"Unable to open archive file %ls [%u]", path, error);
    return archive;
}

} // namespace IDnArchive

bool DnArchiveOpen(bool open) {
    using namespace IDnArchive;
    ++s_refs;
    if (s_archive || !open)
        return true;
    wchar_t path[OS_PATH_CHARS];
    ArchivePath(path);
    // A read-only archive was made so on purpose: refused with the reason, and left as it is.
    const uint32_t attributes = OsGetFileAttributes(path);
    const bool readOnly = attributes != OS_INVALID_FILE_ATTRIBUTES && (attributes & OS_FILE_ATTRIBUTE_READONLY);
    if (readOnly)
        LogPrintW(LOG_LEVEL_ERROR, L"Archive file %ls is read-only: not opened, and left as it is", path);
    else
        s_archive = TryOpen(path);
    if (!s_archive && !readOnly) {
        // The installation check reports its own failure.
        if (!InRequireAdmin())
            return false;
        // With the try above this makes up to 10 attempts, separated by 9 waits of 500 ms, or 4.5
        // seconds in all.
        for (uint32_t attempt = 1; attempt < ATTEMPTS && !s_archive; ++attempt) {
            OsSleep(RETRY_MS);
            s_archive = TryOpen(path);
        }
    }
    if (!s_archive) {
        std::string text = ConstGetEmbeddedText(TEXT_OPEN_FAILED);
        // A UTF-16 unit takes at most three bytes in UTF-8, hence the factor.
        char utf8[OS_PATH_CHARS * 3];
        StrWideToUtf8(utf8, path, sizeof(utf8));
        const size_t at = text.find("%S");
        if (at != std::string::npos)
            text.replace(at, 2, utf8);
        DnErrorBox(text.c_str());
        return false;
    }
    // The installing user's, not everybody's.
    OsSetFileUserAccess(path, false);
    FileSetDefaultArchive(s_archive);
    return true;
}

void DnArchiveClose() {
    using namespace IDnArchive;
    ASSERT(s_refs);
    if (--s_refs || !s_archive)
        return;
    // The commit needs the handle still open, and the default is cleared before the handle closes
    // so that it does not name a closed archive.
    FileArchiveSetWriteThrough(s_archive, true);
    FileSetDefaultArchive(nullptr);
    HandleClose(s_archive);
    s_archive = nullptr;
}

HArchive DnArchiveGet() {
    ASSERT(IDnArchive::s_archive);
    return IDnArchive::s_archive;
}

bool DnArchiveIsOpen() {
    return IDnArchive::s_archive != nullptr;
}

// Needs an open archive, which DnArchiveGet asserts.
void DnArchiveSetWriteThrough(bool on) {
    FileArchiveSetWriteThrough(DnArchiveGet(), on);
}

#ifdef OV_DEV
void DnArchiveTestSetPath(const wchar_t path[]) {
    IDnArchive::s_testPath = path ? path : L"";
}

void DnArchiveTestSetRepairHook(DnArchiveTestRepairProc hook) {
    IDnArchive::s_repairHook = hook;
}
#endif
