// A map file from the archive: its cache stream (1) holds the bloated form the client loads,
// made from the stored stream (0) when the file arrives or when the cache does not load.
#include "Engine/Map/Map.h"
#include "Engine/Map/MapData.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Engine/Events/Evt.h"
#include "Engine/Services/MsProgress.h"
#include "Engine/Terrain/Texture/TrnTexture.h"

#include <cwchar>

namespace IMapLoadFile {
namespace {

constexpr uint8_t  STORED_STREAM = 0;
constexpr uint8_t  CACHE_STREAM = 1;
constexpr uint32_t TEMPORARY_GROWTH = 256;
constexpr MapExtent DEFAULT_EXTENT = {6144, 6144};

// The map in the file or archive stream, when it opens, reads and loads.
MapObject * LoadFrom(HFile file, const wchar_t name[], uint32_t kind, MsProgress * progress) {
    if (!file)
        return nullptr;
    uint32_t size = 0;
    const uint8_t * data = FileRead(file, &size);
    MapObject * map = data && size ? MapDataLoad(kind, name, size, data, progress) : nullptr;
    if (data)
        FileFreeData(file, data);
    HandleClose(file);
    return map;
}

// Rewrites the cache stream from the stored one; false when that cannot be done.
bool Rebloat(uint32_t fileId, uint32_t kind) {
    uint32_t error = 0;
    HFile file = FileOpenStream(nullptr, fileId, STORED_STREAM, FILE_OPEN_READ, &error);
    if (!file)
        return false;
    uint32_t size = 0;
    const uint8_t * data = FileRead(file, &size);
    bool written = false;
    if (data && size) {
        MsProgress progress;
        MsProgressInit(&progress, nullptr, nullptr);
        TArray<uint8_t> out(TEMPORARY_GROWTH);
        written = MapWriteBloated(fileId, kind, size, data, &out, &progress);
    }
    if (data)
        FileFreeData(file, data);
    HandleClose(file);
    return written;
}

} // namespace
} // namespace IMapLoadFile

MapObject * MapLoadFile(const wchar_t name[], uint32_t kind, MsProgress * progress) {
    using namespace IMapLoadFile;
    ASSERT(name && progress);
    if (!std::wcscmp(name, L"(null)")) {
        MapObject * map = MapDataCreateDefault(kind, DEFAULT_EXTENT, progress);
        ASSERT(map);
        return map;
    }
    const uint32_t fileId = FileNameToId(name);
    for (uint32_t attempt = 1;; ++attempt) {
        uint32_t error = 0;
        HFile file = fileId ? FileOpenStream(nullptr, fileId, CACHE_STREAM, FILE_OPEN_READ, &error)
                            : FileOpen(name, FILE_OPEN_READ, &error);
        if (MapObject * map = LoadFrom(file, name, kind, progress))
            return map;
        if (attempt == 2 || !fileId)
            break;
        LogPrintW(LOG_LEVEL_INFO, L"Map file '%ls' failed to load.  Attempting to re-bloat.", MapDisplayName(name).c_str());
        if (!Rebloat(fileId, kind))
            break;
    }
    if (!EvtIsPlayback())
        LogPrintW(LOG_LEVEL_ERROR, L"Map '%ls' failed to load", MapDisplayName(name).c_str());
    return nullptr;
}

bool MapWriteBloated(uint32_t fileId, uint32_t kind, size_t size, const uint8_t * image, TArray<uint8_t> * out,
                     MsProgress * progress) {
    using namespace IMapLoadFile;
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(fileId, name);
    out->Truncate(0);
    if (!MapDataBloat(name, size, image, kind, MAP_VARIANT_BLOATED, progress, out))
        return false;
    uint32_t error = 0;
    HFile file = FileOpenStream(nullptr, fileId, CACHE_STREAM, FILE_OPEN_WRITE, &error);
    if (!file) {
        if (!EvtIsPlayback())
            LogPrintW(LOG_LEVEL_ERROR, L"Map '%ls' could not be opened for writing", MapDisplayName(name).c_str());
        return false;
    }
    const bool written = FileWrite(file, out->Data(), uint32_t(out->Count()));
    HandleClose(file);
    return written;
}

bool MapBloatFile(uint32_t fileId, uint32_t size, const void * data, TArray<uint8_t> * output, MsProgressProc callback,
                  void * user) {
    using namespace IMapLoadFile;
    MsProgress progress;
    MsProgressInit(&progress, callback, user);
    TArray<uint8_t> temporary(TEMPORARY_GROWTH);
    return MapWriteBloated(fileId, MAP_KIND_CLIENT, size, static_cast<const uint8_t *>(data),
                           output ? output : &temporary, &progress);
}

void MapBloatTerrainTexture(uint32_t size, const void * data, TArray<uint8_t> * output) {
    // A file that does not bloat adds nothing: it is kept as it came and the terrain substitutes it.
    TrnBloatTexture(size, data, output);
}
