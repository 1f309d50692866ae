// The terrain and the zones of a stored map file: the map rectangle stands in for the map
// parameters (the stored size from the origin) until the map's other sections load.
#include "Engine/Map/MapTerrainFile.h"
#include "Engine/Map/MapMission.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Riff.h"
#include "Engine/Services/MsChunk.h"
#include "Engine/Services/MsProgress.h"
#include "Engine/Terrain/Terrain.h"
#include "Engine/Terrain/TrnSection.h"
#include "Engine/Terrain/Zones/Zones.h"

#include <cstring>
#include <vector>

namespace IMapTerrainFile {
namespace {

// Loads the terrain, zones and mission of a stored map file. Each public entry reads the file into
// memory, hands that image to its own loader and frees it once the loader returns. The loader
// finds its chunk and dependency names through a CSectionChunk, which borrows the image and so
// must be gone before the image is freed. Terrain and zones are bloated into a temporary array and
// loaded from that; the mission loads straight from its chunk. A file without zones or mission is
// not an error.
constexpr uint32_t SECTION_TERRAIN = 2;
constexpr uint32_t SECTION_ZONES = 3;
constexpr uint32_t SECTION_MISSION = 7;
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
    // Characters are two bytes, low byte first, whatever the width of wchar_t; an odd last byte is
    // left out.
    for (size_t at = NAMES_HEADER; at + 2 <= size; at += 2) {
        const wchar_t c = wchar_t(body[at] | body[at + 1] << 8);
        name.push_back(c);
        if (c)
            continue;
        // A lone terminator is an empty name, which would end the joined list early, so the chunk
        // is refused. Names already appended stay behind without their closing empty name.
        if (name.size() == 1)
            return false;
        names->insert(names->end(), name.begin(), name.end());
        name.clear();
    }
    names->push_back(0);
    return true;
}

// The word after the 9-byte header holds the size, so 13 bytes are needed. Its top byte gives the
// first extent and the next byte the second, each in steps of 32 cells less one: 3 gives (3 + 1) *
// 32 = 128 cells, and 0 still gives 32.
bool StoredRect(const uint8_t * body, size_t size, RectF * rect) {
    uint32_t bits = 0;
    if (size < PACKED_HEADER + 4)
        return false;
    std::memcpy(&bits, body + PACKED_HEADER, 4);
    *rect = {0, 0, float(((bits >> 24) + 1) * 32) * TRN_CELL_SIZE, float(((bits >> 16 & 0xFF) + 1) * 32) * TRN_CELL_SIZE};
    return true;
}

// A section's chunk and its name list, read from the file's image; the chunks stay borrowed from
// it until the object goes.
class CSectionChunk {
public:
    CSectionChunk(const uint8_t * image, size_t size, uint32_t chunk)
        : m_riff(RiffOpen(RIFF_OPEN_BORROW, size, image)), m_chunk(chunk) {
        if (!m_riff)
            return;
        body = static_cast<const uint8_t *>(RiffFindChunk(m_riff, chunk, &bodySize));
        size_t namesSize = 0;
        const auto * list = static_cast<const uint8_t *>(RiffFindChunk(m_riff, chunk | CHUNK_DEPENDENCIES, &namesSize));
        // A missing list counts as read and becomes a single empty name; a list that does not
        // parse leaves namesRead false, as does an image that will not open.
        namesRead = !list || ReadNames(list, namesSize, &names);
        if (names.empty())
            names.push_back(0);
        // The names are copies by now, so the list can go at once; the body is held until the
        // destructor.
        if (list)
            RiffReleaseChunk(m_riff, chunk | CHUNK_DEPENDENCIES);
    }
    ~CSectionChunk() {
        if (body)
            RiffReleaseChunk(m_riff, m_chunk);
        if (m_riff)
            HandleClose(m_riff);
    }
    // A copy would release the chunk and close the handle a second time.
    CSectionChunk(const CSectionChunk &) = delete;
    CSectionChunk & operator=(const CSectionChunk &) = delete;

    const uint8_t *      body = nullptr;
    size_t               bodySize = 0;
    std::vector<wchar_t> names;
    bool                 namesRead = false;

private:
    HRiff    m_riff;
    uint32_t m_chunk;
};

ITerrain::CTerrain * Load(const uint8_t * image, size_t size, const wchar_t label[], MsProgress * progress) {
    // The chunk id has the section number at the bottom and the variant from bit 28 up; the
    // dependency flag, bit 24, lies between them.
    const CSectionChunk section(image, size, SECTION_TERRAIN | MAP_VARIANT_STRIPPED << 28);
    RectF rect{};
    if (!section.body || !section.namesRead || !StoredRect(section.body, section.bodySize, &rect)) {
        LogPrintW(LOG_LEVEL_ERROR, L"Map %ls: no readable terrain chunk", label);
        return nullptr;
    }
    TArray<uint8_t> bloated;
    MsProgressPush(progress, 0.5f);
    const bool ok = TrnBloatSection(rect, section.bodySize, section.body, progress, &bloated) && !bloated.Empty();
    // Popped before the result is tested, so the pushed step is closed on failure too.
    MsProgressPop(progress);
    if (!ok) {
        LogPrintW(LOG_LEVEL_ERROR, L"Map %ls: its terrain does not bloat", label);
        return nullptr;
    }
    return TrnLoadSection(rect, 0, bloated.Data(), bloated.Count(), section.names.data(), progress);
}

ZnZones * LoadZones(const uint8_t * image, size_t size, const wchar_t label[], const RectF & mapRect) {
    const CSectionChunk zones(image, size, SECTION_ZONES | MAP_VARIANT_RAW << 28);
    if (!zones.body)
        return nullptr;
    TArray<uint8_t> bloated;
    ZnZones * loaded = nullptr;
    // Each step runs only if the one before it held, so a bad name list, a failed bloat and an
    // empty result all end in the one log line below.
    if (zones.namesRead && ZnBloat(mapRect, 0, zones.body, zones.bodySize, &bloated) && !bloated.Empty())
        loaded = ZnLoad(mapRect, 0, bloated.Data(), bloated.Count(), zones.names.data());
    if (!loaded)
        LogPrintW(LOG_LEVEL_ERROR, L"Map %ls: its zones do not load", label);
    return loaded;
}

bool LoadMission(const uint8_t * image, size_t size, const wchar_t label[], MapMission * mission) {
    const CSectionChunk section(image, size, SECTION_MISSION | MAP_VARIANT_BLOATED << 28);
    // Only the body is looked at here: a bad name list does not fail the mission.
    if (!section.body) {
        MapMissionCreate(mission);
        return true;
    }
    if (MapMissionLoad(mission, section.bodySize, section.body))
        return true;
    LogPrintW(LOG_LEVEL_ERROR, L"Map %ls: its mission chunk is corrupt", label);
    return false;
}

} // namespace
} // namespace IMapTerrainFile

ITerrain::CTerrain * MapLoadTerrainFile(HFile file, const wchar_t label[], MsProgress * progress) {
    MsProgress own;
    // A caller without progress gets a local one, which outlives the call to Load below.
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

ZnZones * MapLoadZonesFile(HFile file, const wchar_t label[], const RectF & mapRect) {
    uint32_t size = 0;
    const uint8_t * data = FileRead(file, &size);
    if (!data) {
        LogPrintW(LOG_LEVEL_ERROR, L"Map %ls cannot be read", label);
        return nullptr;
    }
    ZnZones * zones = IMapTerrainFile::LoadZones(data, size, label, mapRect);
    FileFreeData(file, data);
    return zones;
}

bool MapLoadMissionFile(HFile file, const wchar_t label[], MapMission * mission) {
    uint32_t size = 0;
    const uint8_t * data = FileRead(file, &size);
    if (!data) {
        LogPrintW(LOG_LEVEL_ERROR, L"Map %ls cannot be read", label);
        return false;
    }
    const bool loaded = IMapTerrainFile::LoadMission(data, size, label, mission);
    FileFreeData(file, data);
    return loaded;
}
