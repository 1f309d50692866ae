// Dependency lists: the file names a section's body refers to, kept beside its data chunk.
#include "Engine/Map/MapFile.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"

#include <cstring>
#include <cwchar>

namespace IMapPath {
namespace {

constexpr uint32_t SIGNATURE = 0x29939830;
// Accepted when reading only; MapPathWrite puts out SIGNATURE.
constexpr uint32_t SIGNATURE_OLD = 0x76981124;
constexpr uint8_t  VERSION = 1;
constexpr size_t   HEADER = 5;
// In characters, without the terminator.
constexpr size_t   MAX_NAME = 259;

} // namespace
} // namespace IMapPath

// A name that stands for a file id is shown as the number, so id 0x1a2b reads 0x001a2b; other
// names come back unchanged.
std::wstring MapDisplayName(const wchar_t name[]) {
    const uint32_t id = FileNameToId(name);
    if (!id)
        return name;
    wchar_t shown[16];
    StrPrintfW(shown, std::size(shown), L"%#08x", id);
    return shown;
}

bool MapPathCheckName(const wchar_t name[]) {
    const size_t length = std::wcslen(name);
    return length >= 1 && length <= IMapPath::MAX_NAME;
}

// Appends the names to `list`, all or none: a bad name takes back those already added. A body of
// just the header is valid and adds nothing.
bool MapPathRead(size_t size, const uint8_t * body, MapDependencyList * list) {
    using namespace IMapPath;
    ASSERT(size && body && list);
    if (size < HEADER) {
        LogPrintA(LOG_LEVEL_ERROR, "MapPath: Invalid size");
        return false;
    }
    uint32_t signature;
    std::memcpy(&signature, body, 4);
    if (signature != SIGNATURE && signature != SIGNATURE_OLD) {
        LogPrintA(LOG_LEVEL_ERROR, "MapPath: Invalid signature (expected %x, found %x)", SIGNATURE, signature);
        return false;
    }
    if (body[4] != VERSION) {
        LogPrintA(LOG_LEVEL_ERROR, "MapPath: Invalid version (found %u, expected %u)", body[4], VERSION);
        return false;
    }
    const size_t before = list->Count();
    size_t start = HEADER;
    // Steps through 16-bit units from offset 5. For "ab" the terminator is found at 9, the length
    // is (9 - 5) / 2 = 2, and the next name starts at 11.
    for (size_t at = HEADER; at + 2 <= size; at += 2) {
        if (body[at] | body[at + 1])
            continue;
        // A name runs from `start` to the terminator at `at`; trailing unterminated bytes are ignored.
        const size_t length = (at - start) / 2;
        std::wstring name(length, L'\0');
        // Put together from single bytes, low byte first, since the units start at an odd offset.
        for (size_t i = 0; i < length; ++i)
            name[i] = wchar_t(body[start + 2 * i] | body[start + 2 * i + 1] << 8);
        if (length == 0 || length > MAX_NAME) {
            LogPrintW(LOG_LEVEL_ERROR, L"MapPath: Invalid filename '%ls'", MapDisplayName(name.c_str()).c_str());
            list->Truncate(before);
            return false;
        }
        // The extra character is the terminator, which keeps the names in the list apart.
        list->Append(name.c_str(), length + 1);
        start = at + 2;
    }
    return true;
}

// `list` is a run of terminated names ended by an empty one; a null or empty list writes the
// header alone. The closing empty name is not written, as MapPathRead would reject it.
void MapPathWrite(const wchar_t * list, TArray<uint8_t> * out) {
    using namespace IMapPath;
    const uint8_t header[HEADER] = {uint8_t(SIGNATURE), uint8_t(SIGNATURE >> 8), uint8_t(SIGNATURE >> 16),
                                    uint8_t(SIGNATURE >> 24), VERSION};
    out->Append(header, HEADER);
    for (const wchar_t * name = list; name && *name; name += std::wcslen(name) + 1) {
        ASSERT(MapPathCheckName(name));
        for (const wchar_t * c = name;; ++c) {
            const uint8_t unit[2] = {uint8_t(*c), uint8_t(*c >> 8)};
            out->Append(unit, 2);
            // Tested after the append, so the terminator that MapPathRead looks for is written
            // too.
            if (!*c)
                break;
        }
    }
}
