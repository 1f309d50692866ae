#include "App/InstAction.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Str.h"
#include "Os/OsFileRead.h"
#include "Os/OsInstall.h"
#include "Os/OsPath.h"

namespace IInstSelfDelete {

constexpr wchar_t SCRIPT_NAME[] = L"_uninov$.bat";

// A path as the script may name it: the exact 8-bit form with every '%' doubled, so that the
// command processor expands nothing. Empty when that cannot be done safely.
std::string ScriptPath(const wchar_t path[]) {
    if (!path[0] || StrChrW(path, L'"'))
        return {};
    char ansi[OS_PATH_CHARS * 2];
    wchar_t back[OS_PATH_CHARS];
    OsToAnsi(ansi, path, int(sizeof(ansi)));
    OsToWide(back, ansi, OS_PATH_CHARS);
    if (StrCmpW(back, path) != 0)
        return {};  // a replaced character could make the path name other files
    std::string escaped;
    for (const char * p = ansi; *p; ++p) {
        escaped += *p;
        if (*p == '%')
            escaped += '%';
    }
    return escaped;
}

} // namespace IInstSelfDelete

std::string InSelfDeleteScript(const wchar_t program[], const wchar_t folder[], const wchar_t script[]) {
    using IInstSelfDelete::ScriptPath;
    const std::string p = ScriptPath(program), f = ScriptPath(folder), s = ScriptPath(script);
    if (p.empty() || f.empty() || s.empty())
        return {};
    return ":l\r\ndel \"" + p + "\"\r\nif exist \"" + p + "\" goto l\r\nrmdir \"" + f + "\"\r\ndel \"" + s + "\"\r\n";
}

bool InScheduleSelfDelete(const wchar_t program[]) {
    wchar_t temp[OS_PATH_CHARS];
    wchar_t script[OS_PATH_CHARS];
    wchar_t folder[OS_PATH_CHARS];
    PathGetTempDir(temp, OS_PATH_CHARS);
    PathCombine(script, temp, IInstSelfDelete::SCRIPT_NAME, OS_PATH_CHARS);
    PathRemoveFilename(folder, program, OS_PATH_CHARS);
    // "rmdir" wants the folder without its trailing separator.
    size_t length = StrLenW(folder);
    if (length > 3 && (folder[length - 1] == L'\\' || folder[length - 1] == L'/'))
        folder[length - 1] = 0;
    const std::string text = InSelfDeleteScript(program, folder, script);
    if (text.empty() || !OsWriteWholeFile(script, text.data(), text.size()))
        return false;
    OsShellRun run{L"open", script, nullptr, temp, true, true};
    return OsShellExecute(run);
}
