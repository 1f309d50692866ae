// The "Path" section from its stripped form to the bloated one. The path maps are not built yet:
// the bloated set has none; the obstacle grid holds the ground cover's circles.
#include "Engine/Map/PathData.h"
#include "Base/rtl/Crc.h"
#include "Base/rtl/EdError.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Map/PathReader.h"
#include "Engine/Services/MsProgress.h"

namespace {

// These numbers must stay equal to the tags in PathImport.cpp, which reads the chunks in the order
// they are written here.
constexpr uint32_t TAG_SEEDS = 7, TAG_PATH_MAPS = 8, TAG_PROPS = 12, TAG_OBSTACLES = 13, TAG_CHECKSUM = 14;
constexpr uint32_t TAG_END = 255;

template <typename T> void Put(TArray<uint8_t> * out, T value) {
    out->Append(reinterpret_cast<const uint8_t *>(&value), sizeof value);
}

// Writes one bloated sub-chunk whose payload `fill` appends; the CRC-32 of that payload.
template <typename F> uint32_t WriteChunk(uint32_t tag, TArray<uint8_t> * out, F fill) {
    // An offset rather than a pointer, so it holds even if the array's storage moves while fill
    // appends. The payload starts 4 bytes after it, behind the length.
    size_t lengthAt = 0;
    MsChunkBeginWrite(MAP_VARIANT_BLOATED, tag, 0, &lengthAt, out);
    fill();
    MsChunkEndWrite(MAP_VARIANT_BLOATED, lengthAt, out);
    return CrcUpdate(0, out->Data() + lengthAt + 4, out->Count() - lengthAt - 4);
}

} // namespace

// Walks the stripped chunks in order and appends the bloated ones as it goes. What was appended
// before a failure stays in out, so a caller must not use it after false.
bool PathBloat(uint32_t, const MapBloatContext * context, const uint8_t * body, size_t size, MsProgress * progress,
               TArray<uint8_t> * out) {
    ASSERT(context && out && (body || !size));
    IPath::Reader r{body, body + size, MAP_VARIANT_STRIPPED};
    uint32_t signature = 0, build = 0;
    // The version is one byte in the stripped body, but PATH_VERSION is written below as four,
    // which is how ReadHeader reads it.
    uint8_t version = 0;
    if (!r.Get(&signature) || !r.Get(&version) || !r.Get(&build) || signature != PATH_SIGNATURE ||
        version != PATH_VERSION || build == PATH_NONE)
        return false;
    Put(out, PATH_SIGNATURE);
    Put(out, PATH_VERSION);
    Put(out, build);

    IPath::Reader payload{};
    uint16_t seedCount = 0;
    if (!r.Chunk(TAG_SEEDS, &payload) || !payload.Get(&seedCount) || payload.Left() < size_t(seedCount) * 8)
        return false;
    const uint8_t * seeds = payload.at;
    // The end of the chunk is worked out from the seed count, 8 bytes a seed, and the reader is
    // moved there by hand.
    r.at = payload.at + size_t(seedCount) * 8;
    WriteChunk(TAG_SEEDS, out, [&] {
        Put(out, seedCount);
        out->Append(seeds, size_t(seedCount) * 8);
    });

    if (progress)
        MsProgressPush(progress, 1.0f);
    uint32_t checksum = WriteChunk(TAG_PATH_MAPS, out, [&] { Put(out, uint32_t(0)); });
    if (progress)
        MsProgressPop(progress);
    WriteChunk(TAG_PROPS, out, [&] { Put(out, uint16_t(0)); });
    // The checksum joins the payload CRCs of the path maps and the obstacles; those of the seeds
    // and the props are not part of it.
    checksum ^= WriteChunk(TAG_OBSTACLES, out, [&] { PathBloatObstacles(context, out); });

    uint32_t stored = 0;
    uint8_t ignored = 0;
    if (!r.Chunk(TAG_CHECKSUM, &payload) || !payload.Get(&stored) || !payload.Get(&ignored))
        return false;
    r.at = payload.at;
    // A difference does not fail the conversion. It is recorded as a flag of 1, which the import
    // turns into the set's mismatch.
    WriteChunk(TAG_CHECKSUM, out, [&] {
        Put(out, stored);
        Put(out, uint8_t(checksum != stored));
    });
    if (!r.Chunk(TAG_END, &payload))
        return false;
    WriteChunk(TAG_END, out, [] {});
    return true;
}
