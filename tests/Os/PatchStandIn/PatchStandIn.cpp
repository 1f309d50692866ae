// A stand-in program image for the self-patching checks: it runs the patch sequence, records
// every start and its arguments, and can hold the self-update mutex on request.
//   (no mode)        the sequence; "patch_request.txt" beside it names an image and the image flag
//   -hold <ms>       takes the mutex, keeps it for ms, releases it
//   -abandon <ms>    takes the mutex, keeps it for ms, ends without releasing it
//   -lock            takes the mutex and releases it
#include "Os/OsCmd.h"
#include "Os/OsPatch.h"
#include "Os/OsPath.h"
#include "Os/OsThread.h"
#include "Base/rtl/Str.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <windows.h>

namespace {

std::wstring s_folder;
std::wstring s_name;

void Record(const wchar_t what[], const std::wstring & args) {
    std::wstring path = s_folder + L"patch_record.txt";
    FILE * file = _wfopen(path.c_str(), L"ab");
    if (!file)
        return;
    char line[2048];
    std::wstring text = s_name + L"|" + what + L"|" + std::to_wstring(GetTickCount64()) + L"|" + args + L"\n";
    OsWideToMultiByte(line, text.c_str(), sizeof(line), OS_CP_UTF8);
    std::fputs(line, file);
    std::fclose(file);
}

bool Mode(const wchar_t args[], const wchar_t mode[], unsigned * ms) {
    size_t length = std::wcslen(mode);
    if (std::wcsncmp(args, mode, length) != 0)
        return false;
    *ms = unsigned(std::wcstoul(args + length, nullptr, 10));
    return true;
}

} // namespace

int main() {
    wchar_t own[OS_PATH_CHARS];
    PathGetExeFile(own, OS_PATH_CHARS);
    s_folder.assign(own, size_t(PathFindFileName(own) - own));
    s_name = PathFindFileName(own);
    // The arguments as the patch sequence passes them on.
    std::wstring args = OsPatchCommandLine(L"", OsCmdGetLine(), false).substr(2);
    unsigned ms = 0;
    if (Mode(args.c_str(), L" -hold ", &ms) || Mode(args.c_str(), L" -abandon ", &ms) ||
        Mode(args.c_str(), L" -lock", &ms)) {
        Record(L"waiting", args);
        OsPatchLock();
        Record(L"locked", args);
        OsSleep(ms);
        if (args.starts_with(L" -abandon"))
            std::_Exit(0);
        Record(L"released", args);
        OsPatchUnlock();
        return 0;
    }
    bool carryOn = OsPatchCleanup();
    Record(carryOn ? L"runs" : L"handed over", args);
    if (!carryOn)
        return 0;
    std::wstring request = s_folder + L"patch_request.txt";
    std::vector<uint8_t> text;
    if (!OsPatchReadFile(request.c_str(), &text))
        return 0;
    OsDeleteFile(request.c_str());
    // "<image path>\n<image flag 0 or 1>"
    std::string content(text.begin(), text.end());
    size_t newline = content.find('\n');
    wchar_t imagePath[OS_PATH_CHARS];
    OsToWide(imagePath, content.substr(0, newline).c_str(), OS_PATH_CHARS);
    bool imageFlag = newline != std::string::npos && content.compare(newline + 1, 1, "1") == 0;
    std::vector<uint8_t> image;
    if (!OsPatchReadFile(imagePath, &image))
        return 2;
    Record(L"patching", args);
    OsPatchRun(image.data(), image.size(), nullptr, imageFlag);
    return 0;
}
