#include "Engine/Model/MdlNames.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Path.h"
#include "Os/OsStrFile.h"

#include <cwctype>

namespace IMdlNames {

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// "C:\..." only: a rooted, drive-relative or network name is not a model's own folder.
bool IsAbsolute(const wchar_t * path) {
    return std::iswalpha(path[0]) && path[1] == L':' && IsSeparator(path[2]);
}

// Relative to a folder and staying on its drive: no root, no drive, no stream names.
bool IsRelative(const wchar_t * name) {
    if (!name[0] || IsSeparator(name[0]))
        return false;
    for (const wchar_t * c = name; *c; ++c)
        if (*c == L':')
            return false;
    return true;
}

}  // namespace IMdlNames

bool MdlResolveName(const wchar_t * modelName, const wchar_t * name, MdlNamedFile * file) {
    using namespace IMdlNames;
    *file = {};
    if ((file->id = FileNameToId(name)) != 0)
        return true;
    if (!FileNameToId(modelName) && IsAbsolute(modelName) && IsRelative(name)) {
        wchar_t folder[OS_PATH_CHARS], path[OS_PATH_CHARS];
        PathRemoveFilename(folder, modelName, OS_PATH_CHARS);
        PathCombine(path, folder, name, OS_PATH_CHARS);
        file->path = path;
        return true;
    }
    LogErrorOnceW(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"Model: refusing the file name '%ls'", name);
    return false;
}

std::wstring MdlNameKey(const MdlNamedFile & file) {
    if (file.id)
        return L"#" + std::to_wstring(file.id);
    std::wstring key = file.path;
    for (wchar_t & c : key)
        c = wchar_t(std::towlower(c));
    return key;
}
