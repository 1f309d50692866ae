/*
 * Replaces the program's executable in two generations. OsPatchRun writes the new image under a
 * sibling name and starts it; that copy, in OsPatchCleanup, writes itself over the .exe and starts
 * it, and the .exe in turn removes numbered leftovers. The generations are told apart only by the
 * extension of the running file. Both functions take the self-update mutex first and keep it when
 * they hand over to the next process.
 */
#include "Os/OsPatch.h"
#include "Os/OsPath.h"
#include "Os/OsSystem.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"

#include <cwchar>

namespace IOsPatch {

constexpr unsigned IMAGE_NAMES = 1000;     // ".000" to ".999" after ".tmp"
constexpr unsigned LEFTOVER_NAMES = 100;   // numbered names cleared by the real executable
constexpr uint32_t COPY_RETRY_MS = 2000;

std::wstring s_installFolder;

std::wstring OwnFile() {
    wchar_t own[OS_PATH_CHARS];
    PathGetExeFile(own, OS_PATH_CHARS);
    return own;
}

std::wstring FolderOf(const wchar_t path[]) {
    return std::wstring(path, PathFindFileName(path));
}

[[noreturn]] void Fatal(const char format[], const wchar_t path[]) {
    // One UTF-16 unit becomes at most three bytes of UTF-8, hence the factor; the 64 more leave
    // room for the message around the path.
    char text[OS_PATH_CHARS * 3 + 64];
    char pathText[OS_PATH_CHARS * 3];
    OsWideToMultiByte(pathText, path, sizeof(pathText), OS_CP_UTF8);
    StrPrintfA(text, sizeof(text), format, pathText);
    FATAL(text);
}

} // namespace IOsPatch

// The extension is passed without its dot: C:\g\run.exe with tmp gives C:\g\run.tmp. A path
// without an extension gets one appended.
std::wstring OsPatchSibling(const wchar_t path[], const wchar_t extension[]) {
    std::wstring name(path, PathFindExtension(path));
    return name + L"." + extension;
}

std::wstring OsPatchNumbered(const wchar_t path[], unsigned number) {
    wchar_t extension[16];
    StrPrintfW(extension, 16, L"%03u", number);
    return OsPatchSibling(path, extension);
}

bool OsPatchMayTouch(const wchar_t path[]) {
    if (!OsProcessIsElevated())
        return true;
    wchar_t full[OS_PATH_CHARS];
    if (!PathGetFullPath(full, path, OS_PATH_CHARS))
        return false;
    // The folders must be equal apart from case; a subfolder of an allowed folder does not pass.
    const std::wstring folder = IOsPatch::FolderOf(full);
    if (!IOsPatch::s_installFolder.empty() && StrCmpIW(folder.c_str(), IOsPatch::s_installFolder.c_str()) == 0)
        return true;
    std::wstring own = IOsPatch::OwnFile();
    return !own.empty() && StrCmpIW(folder.c_str(), IOsPatch::FolderOf(own.c_str()).c_str()) == 0;
}

void OsPatchAllowInstallFolder(const wchar_t path[]) {
    wchar_t full[OS_PATH_CHARS];
    if (PathGetFullPath(full, path, OS_PATH_CHARS))
        IOsPatch::s_installFolder = IOsPatch::FolderOf(full);
}

std::wstring OsPatchWriteImage(const wchar_t target[], const void * data, size_t size) {
    std::wstring name = OsPatchSibling(target, L"tmp");
    // Round 0 tries .tmp and round n tries number n - 1, so round 1000 tries .999 and is the last.
    for (unsigned next = 0;; ++next) {
        if (OsPatchWriteFile(name.c_str(), data, size, 0))
            return name;
        // A name that does not exist could not be created: another name will not help.
        if (OsGetFileAttributes(name.c_str()) == OS_INVALID_FILE_ATTRIBUTES || next == IOsPatch::IMAGE_NAMES)
            return {};
        name = OsPatchNumbered(target, next);
    }
}

std::wstring OsPatchCommandLine(const wchar_t program[], const wchar_t currentLine[], bool imageFlag) {
    const wchar_t * rest = currentLine;
    if (rest[0] == L'"') {
        const wchar_t * close = std::wcschr(rest + 1, L'"');
        rest = close ? close + 1 : L"";
    }
    // The quoted program is skipped first, so that blanks inside its path are not taken for the
    // start of the arguments. The blank found here stays in as the separator: "C:\a b\x.exe" -w
    // for the program y.exe becomes "y.exe" -w.
    const wchar_t * blank = std::wcschr(rest, L' ');
    std::wstring line = L"\"";
    line += program;
    line += L"\"";
    line += blank ? blank : L"";
    if (imageFlag)
        line += L" -image";
    return line;
}

void OsPatchRun(const void * data, size_t size, const wchar_t target[], bool imageFlag) {
    OsPatchLock();
    std::wstring path;
    if (target && PathFileExists(target)) {
        if (OsPatchMayTouch(target))
            path = target;
        else
            LogPrintW(LOG_LEVEL_ERROR, L"OsPatch: '%ls' is outside the program's folder", target);
    }
    // A missing or refused target ends up here too, so the program's own file is used instead.
    if (path.empty())
        path = IOsPatch::OwnFile();
    if (size > 0) {
        std::wstring written = OsPatchWriteImage(path.c_str(), data, size);
        if (written.empty())
            IOsPatch::Fatal("Unable to write patch file '%s'", path.c_str());
        path = written;
    }
    if (!OsPatchExec(path.c_str(), imageFlag))
        IOsPatch::Fatal("Unable to execute patch file '%s'", path.c_str());
}

bool OsPatchCleanup() {
    OsPatchLock();
    std::wstring own = IOsPatch::OwnFile();
    if (StrCmpIW(PathFindExtension(own.c_str()), L".exe") == 0) {
        OsPatchWriteFile(OsPatchSibling(own.c_str(), L"tmp").c_str(), nullptr, 0, 0);
        // Numbers are tried upwards from .000, and the first failed delete ends the sweep.
        for (unsigned i = 0; i < IOsPatch::LEFTOVER_NAMES; ++i)
            if (!OsDeleteFile(OsPatchNumbered(own.c_str(), i).c_str()))
                break;
        OsPatchUnlock();
        return true;
    }
    // The temporary copy: becomes the real executable and hands over to it.
    std::vector<uint8_t> image;
    std::wstring real = OsPatchSibling(own.c_str(), L"exe");
    // The real executable is started only once writing it succeeded. If any step fails, the mutex
    // is released and the result true lets this copy run on as the program.
    if (OsPatchReadFile(own.c_str(), &image) &&
        OsPatchWriteFile(real.c_str(), image.data(), image.size(), IOsPatch::COPY_RETRY_MS) &&
        OsPatchExec(real.c_str(), false))
        return false;
    OsPatchUnlock();
    return true;
}
