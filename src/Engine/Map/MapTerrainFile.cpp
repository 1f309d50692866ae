// The terrain of a stored map file: the map rectangle stands in for the map parameters (the
// stored size from the origin) until the map's other sections load.
#include "Engine/Map/MapTerrainFile.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Riff.h"
#include "Engine/Services/MsChunk.h"
#include "Engine/Services/MsProgress.h"
#include "Engine/Terrain/Terrain.h"
#include "Engine/Terrain/TrnSection.h"

#include <cstring>
#include <vector>

namespace IMapTerrainFile {
namespace {

constexpr uint32_t SECTION_TERRAIN = 2;
constexpr uint32_t CHUNK_DEPENDENCIES = 0x01000000;
constexpr uint32_t NAMES_SIGNATURE = 0x29939830;
constexpr uint32_t NAMES_SIGNATURE_OLD = 0x76981124;
constexpr size_t   NAMES_HEADER = 5;
constexpr size_t   PACKED_HEADER = 8 + 1;  // signature and version, then tag 0

// The names of a dependency-list chunk, each with its terminator, then an empty name.
bool ReadNames(const uint8_t * body, size_t size, std::vector<wchar_t> * names) {
    uint32_t signature = 0;
    if (size < NAMES_HEADER)
        return false;
    std::memcpy(&signature, body, 4);
    if ((signature != NAMES_SIGNATURE && signature != NAMES_SIGNATURE_OLD) || body[4] != 1)
        return false;
    // Unterminated trailing characters are ignored.
    std::vector<wchar_t> name;
    for (size_t at = NAMES_HEADER; at + 2 <= size; at += 2) {
        const wchar_t c = wchar_t(body[at] | body[at + 1] << 8);
        name.push_back(c);
        if (c)
            continue;
        if (name.size() == 1)
            return false;
        names->insert(names->end(), name.begin(), name.end());
        name.clear();
    }
    names->push_back(0);
    return true;
}

bool StoredRect(const uint8_t * body, size_t size, RectF * rect) {
    uint32_t bits = 0;
    if (size < PACKED_HEADER + 4)
        return false;
    std::memcpy(&bits, body + PACKED_HEADER, 4);
    *rect = {0, 0, float(((bits >> 24) + 1) * 32) * TRN_CELL_SIZE, float(((bits >> 16 & 0xFF) + 1) * 32) * TRN_CELL_SIZE};
    return true;
}

ITerrain::CTerrain * Load(const uint8_t * image, size_t size, const wchar_t label[], MsProgress * progress) {
    HRiff riff = RiffOpen(RIFF_OPEN_BORROW, size, image);
    if (!riff)
        return nullptr;
    const uint32_t chunk = SECTION_TERRAIN | MAP_VARIANT_STRIPPED << 28;
    size_t bodySize = 0, namesSize = 0;
    const auto * body = static_cast<const uint8_t *>(RiffFindChunk(riff, chunk, &bodySize));
    const auto * namesBody = static_cast<const uint8_t *>(RiffFindChunk(riff, chunk | CHUNK_DEPENDENCIES, &namesSize));
    std::vector<wchar_t> names;
    RectF rect{};
    bool ok = body && StoredRect(body, bodySize, &rect) && (!namesBody || ReadNames(namesBody, namesSize, &names));
    if (names.empty())
        names.push_back(0);
    ITerrain::CTerrain * terrain = nullptr;
    if (ok) {
        TArray<uint8_t> bloated;
        MsProgressPush(progress, 0.5f);
        ok = TrnBloatSection(rect, bodySize, body, progress, &bloated) && !bloated.Empty();
        MsProgressPop(progress);
        if (ok)
            terrain = TrnLoadSection(rect, 0, bloated.Data(), bloated.Count(), names.data(), progress);
        else
            LogPrintW(LOG_LEVEL_ERROR, L"Map %ls: its terrain does not bloat", label);
    } else {
        LogPrintW(LOG_LEVEL_ERROR, L"Map %ls: no readable terrain chunk", label);
    }
    if (body)
        RiffReleaseChunk(riff, chunk);
    if (namesBody)
        RiffReleaseChunk(riff, chunk | CHUNK_DEPENDENCIES);
    HandleClose(riff);
    return terrain;
}

} // namespace
} // namespace IMapTerrainFile

ITerrain::CTerrain * MapLoadTerrainFile(HFile file, const wchar_t label[], MsProgress * progress) {
    MsProgress own;
    if (!progress) {
        MsProgressInit(&own, nullptr, nullptr);
        progress = &own;
    }
    uint32_t size = 0;
    const uint8_t * data = FileRead(file, &size);
    if (!data) {
        LogPrintW(LOG_LEVEL_ERROR, L"Map %ls cannot be read", label);
        return nullptr;
    }
    ITerrain::CTerrain * terrain = IMapTerrainFile::Load(data, size, label, progress);
    FileFreeData(file, data);
    return terrain;
}
