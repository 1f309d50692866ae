// The one rule for every file name a model file carries (animation files now): a model read
// from the archive names other files only by archive id; a loose model on disk may also name
// files relative to its own folder. Anything else (absolute paths, "\\host\share" names, or
// disk names in an archive model) is refused and treated as missing.
#pragma once
#include <cstdint>
#include <string>

struct MdlNamedFile {
    uint32_t     id = 0;  // an archive file id, else 0 and the path
    std::wstring path;
};

// False (logged once per name) when `name` may not be opened for `modelName`.
bool MdlResolveName(const wchar_t * modelName, const wchar_t * name, MdlNamedFile * file);
// One key per file, for sets of the files already visited.
std::wstring MdlNameKey(const MdlNamedFile & file);
