// The "Header" section: a signature and the file format's version.
#include "Engine/Map/MapFile.h"
#include "Base/rtl/Log.h"

#include <cstring>

namespace IMapHeader {
namespace {

constexpr uint32_t SIGNATURE = 0x39871124;
constexpr uint32_t VERSION = 3;
constexpr size_t   BODY = 8;

} // namespace
} // namespace IMapHeader

// Checks the signature but only reports the version, which the caller compares; `*version` is
// written only on success.
bool MapHeaderCheck(size_t size, const uint8_t * body, uint32_t * version) {
    using namespace IMapHeader;
    uint32_t read[2];
    // A body longer than 8 bytes passes, and the excess is ignored.
    if (!body || size < BODY)
        return false;
    // Copied, since the body's bytes need not be aligned for 32-bit reads.
    std::memcpy(read, body, BODY);
    if (read[0] != SIGNATURE)
        return false;
    *version = read[1];
    return true;
}

bool MapSectionHeaderLoad(uint32_t, const wchar_t[], uint32_t, size_t size, const uint8_t * body, const wchar_t *,
                          MsProgress *, MapObject *) {
    using namespace IMapHeader;
    uint32_t version = 0;
    if (!MapHeaderCheck(size, body, &version))
        return false;
    // Only an exact match loads: 2 and 4 are both refused.
    if (version != VERSION) {
        LogPrintA(LOG_LEVEL_ERROR, "Map incorrect header version (found %u, expected %u)", version, VERSION);
        return false;
    }
    return true;
}

// Appends to `out`, so earlier bytes stay, and writes what MapSectionHeaderLoad accepts.
void MapSectionHeaderWrite(TArray<uint8_t> * out) {
    using namespace IMapHeader;
    const uint32_t words[2] = {SIGNATURE, VERSION};
    out->Append(reinterpret_cast<const uint8_t *>(words), BODY);
}
