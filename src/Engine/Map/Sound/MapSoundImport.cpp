/*
 * Turns the section's bytes into a MapSoundObject and takes such objects apart again.
 * MapSoundImport lets Read fill a new object and, when Read reports damage, hands the half-filled
 * object to MapSoundDestroy, so names acquired before the failure are released the same way as in
 * a normal teardown. The file names its sounds by 16-bit index into the dependency list, and the
 * object holds one interned reference for each non-null name it stores. Mixer entries own their
 * sound handle but borrow their name from the sources and defaults.
 */
#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Str.h"
#include "Engine/Map/PathReader.h"
#include "Engine/Map/Sound/MapSound.h"


namespace IMapSoundImport {
namespace {

constexpr uint32_t SIGNATURE = 0x6D736E64;  // "dnsm"
constexpr uint32_t VERSION = 2;
constexpr uint32_t TAG_DEFAULTS = 0, TAG_SOURCES = 1;
constexpr uint16_t NO_NAME = 0xFFFF;

struct FileSource {
    uint16_t ambient;
    uint16_t background;
    int32_t  x;
    int32_t  y;
    uint32_t inner;
    uint32_t outer;
    uint32_t background2;
};
static_assert(sizeof(FileSource) == 24);

// The list is a run of zero-terminated strings closed by an empty one. The result points into the
// caller's list and is empty for a null list.
std::vector<const wchar_t *> SplitNames(const wchar_t * list) {
    std::vector<const wchar_t *> names;
    for (const wchar_t * name = list; name && *name; name += StrLenW(name) + 1)
        names.push_back(name);
    return names;
}

// False for an index beyond the names; none for NO_NAME.
bool Resolve(const std::vector<const wchar_t *> & names, uint16_t index, const wchar_t ** name) {
    if (index == NO_NAME) {
        *name = nullptr;
        return true;
    }
    if (index >= names.size())
        return false;
    *name = names[index];
    return true;
}

// Converted before multiplying, as a 32-bit product would wrap: 70,000 squared is 4.9 billion,
// past the 4.29 billion limit.
float Squared(uint32_t r) {
    return float(r) * float(r);
}

bool Read(MapSoundObject * sound, size_t size, const uint8_t * body, const wchar_t * dependencies) {
    const std::vector<const wchar_t *> names = SplitNames(dependencies);
    IPath::Reader r{body, body + size, MAP_VARIANT_STRIPPED};
    uint32_t signature = 0, version = 0;
    if (!body || !r.Get(&signature) || !r.Get(&version) || signature != SIGNATURE || version != VERSION)
        return false;
    uint16_t ambient = 0, background = 0;
    const wchar_t * ambientName = nullptr, * backgroundName = nullptr;
    if (!MsChunkReadTag(MAP_VARIANT_STRIPPED, &r.at, r.end, TAG_DEFAULTS, nullptr) || !r.Get(&ambient) ||
        !r.Get(&background) || !Resolve(names, ambient, &ambientName) || !Resolve(names, background, &backgroundName))
        return false;
    // Stored before the sources are read, so that a later failure finds them in the object to
    // release.
    sound->defaultAmbient = SoundNameAcquire(ambientName);
    sound->defaultBackground = SoundNameAcquire(backgroundName);
    uint16_t count = 0;
    // With the whole array known to fit (3 records need 72 bytes), the record reads below cannot
    // run short, which is why their result is ignored.
    if (!MsChunkReadTag(MAP_VARIANT_STRIPPED, &r.at, r.end, TAG_SOURCES, nullptr) || !r.Get(&count) ||
        size_t(count) * sizeof(FileSource) > r.Left())
        return false;
    sound->sources.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        FileSource record{};
        r.Get(&record);
        // Later weight and zone tests rely on inner <= background2 <= outer. A skipped record's
        // name indices are not checked, and the sources after it move up, so a mixer key is a
        // position in `sources`, not in the file.
        if (!record.inner || record.inner > record.background2 || record.background2 > record.outer)
            continue;
        if (!Resolve(names, record.ambient, &ambientName) || !Resolve(names, record.background, &backgroundName))
            return false;
        sound->sources.push_back({SoundNameAcquire(ambientName), SoundNameAcquire(backgroundName), float(record.x),
                                  float(record.y), Squared(record.inner), Squared(record.background2),
                                  Squared(record.outer)});
    }
    return true;
}

void Release(SoundNameRef name) {
    if (name)
        SoundNameRelease(name);
}

void Empty(MapSoundMixer * mixer) {
    for (MapSoundEntry & entry : mixer->entries) {
        if (entry.sound)
            HandleClose(entry.sound);
    }
    mixer->entries.clear();
}

} // namespace
} // namespace IMapSoundImport

MapSoundObject * MapSoundCreate(const MapParams &) {
    return new MapSoundObject;
}

MapSoundObject * MapSoundImport(size_t size, const uint8_t * body, const wchar_t * dependencies) {
    auto * sound = new MapSoundObject;
    if (IMapSoundImport::Read(sound, size, body, dependencies))
        return sound;
    MapSoundDestroy(sound);
    return nullptr;
}

void MapSoundDestroy(MapSoundObject * sound) {
    using namespace IMapSoundImport;
    ASSERT(sound);
    Release(sound->defaultAmbient);
    Release(sound->defaultBackground);
    for (const MapSoundSource & source : sound->sources) {
        Release(source.ambient);
        Release(source.background);
    }
    // The borrowed names may be gone by now; Empty touches only the handles.
    Empty(&sound->ambient);
    Empty(&sound->background);
    delete sound;
}
