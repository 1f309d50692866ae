// The "Sound" section: ambient sound sources, discs on the ground each with up to two sound
// files. Every frame the sources around the camera target become requests on two mixers: the
// ambient layer (every source in range, at most four playing, volumes by distance) and the
// background layer (the best-placed source's background sound, or the map's default).
#pragma once
#include "Base/rtl/RtlMath.h"
#include "Engine/Map/Sound/SoundName.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct HandleRec;
struct MapParams;

struct MapSoundSource {
    SoundNameRef ambient;
    SoundNameRef background;
    float        x;
    float        y;
    float        inner2;  // radii squared
    float        background2;
    float        outer2;
};

struct MapSoundEntry {
    bool         failed;
    uint32_t     stamp;  // of its last request
    int32_t      key;    // the source's index, -1 for the map's default
    SoundNameRef name;
    HandleRec *  sound;
    float        weight;
};

struct MapSoundMixer {
    bool                       enabled = true;
    uint32_t                   stamp = 0;
    std::vector<MapSoundEntry> entries;
};

struct MapSoundObject {
    SoundNameRef                defaultAmbient = nullptr;
    SoundNameRef                defaultBackground = nullptr;
    std::vector<MapSoundSource> sources;
    MapSoundMixer               ambient;
    MapSoundMixer               background;
};

constexpr uint32_t MAP_SOUND_AMBIENT_FLAGS = 0;
constexpr uint32_t MAP_SOUND_BACKGROUND_FLAGS = 3;
constexpr uint32_t MAP_SOUND_MAX_PLAYING = 4;
constexpr uint32_t MAP_SOUND_DROP_FADE_MS = 1000;  // an entry no longer requested
constexpr uint32_t MAP_SOUND_OFF_FADE_MS = 500;    // a layer turned off

// No defaults, no sources.
MapSoundObject * MapSoundCreate(const MapParams & params);
// The section's body (tag-only sub-chunk headers in every variant) with its dependency list (the names the indices select); null when damaged.
MapSoundObject * MapSoundImport(size_t size, const uint8_t * body, const wchar_t * dependencies);
void             MapSoundDestroy(MapSoundObject * sound);
// Per frame, with the camera target.
void             MapSoundUpdate(MapSoundObject * sound, const Vec3 & point);
// A layer turned off stops its sounds and forgets them; turned on, the next update starts them.
void             MapSoundSetEnabled(MapSoundObject * sound, bool background, bool ambient);

#ifdef OV_DEV
// The play call the mixers make (null restores the sound engine's): the engine's never fails,
// so tests that need a refused sound refuse it here.
using MapSoundDevPlayProc = HandleRec * (*)(const wchar_t name[], uint32_t flags);
void MapSoundDevSetPlay(MapSoundDevPlayProc play);
#endif
