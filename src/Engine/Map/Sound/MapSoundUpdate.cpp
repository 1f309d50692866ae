// The frame's requests on the two mixers and the mixers' runs.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Engine/Map/Sound/MapSound.h"
#include "Engine/Sound/Snd.h"

#include <algorithm>

namespace IMapSoundUpdate {
namespace {

// Source indices start at 0, so the default's entry cannot collide with one of theirs.
constexpr int32_t DEFAULT_KEY = -1;

#ifdef OV_DEV
MapSoundDevPlayProc s_play;
#endif

HSound Play(const wchar_t name[], uint32_t flags) {
#ifdef OV_DEV
    if (s_play)
        return s_play(name, flags);
#endif
    return SndPlay(name, flags);
}

// `part` of `whole`, 1 for a ring of no width (a disc whose radii are equal).
float Share(float part, float whole) {
    return whole > 0.0f ? std::clamp(part / whole, 0.0f, 1.0f) : 1.0f;
}

// Entries are matched by key, so a source requested frame after frame keeps its entry and its
// playing sound while the weight is replaced. A second request within one frame adds to the weight
// instead. A new entry has no sound until Run starts it.
void Request(MapSoundMixer * mixer, int32_t key, SoundNameRef name, float weight) {
    if (!mixer->enabled)
        return;
    for (MapSoundEntry & entry : mixer->entries) {
        if (entry.key != key)
            continue;
        if (entry.stamp == mixer->stamp) {
            entry.weight += weight;
        } else {
            entry.stamp = mixer->stamp;
            entry.weight = weight;
        }
        return;
    }
    mixer->entries.push_back({false, mixer->stamp, key, name, nullptr, weight});
}

// The handle is needed for the stop, so it is closed afterwards, and cleared so that it is not
// closed twice. Removing the entry is left to the caller.
void Drop(MapSoundEntry * entry, uint32_t fadeMs) {
    if (!entry->sound)
        return;
    SndStop(entry->sound, fadeMs);
    HandleClose(entry->sound);
    entry->sound = nullptr;
}

// Older requests first, then the frame's heaviest; entries of older frames and those past the
// fourth are dropped, each replaced by the last entry, which is looked at next.
void Run(MapSoundMixer * mixer, uint32_t flags) {
    if (!mixer->enabled || mixer->entries.empty())
        return;
    std::vector<MapSoundEntry> & entries = mixer->entries;
    std::stable_sort(entries.begin(), entries.end(), [](const MapSoundEntry & a, const MapSoundEntry & b) {
        return a.stamp != b.stamp ? a.stamp < b.stamp : a.weight > b.weight;
    });
    // The index stays put after a drop, because the moved-in last entry has not been tested yet.
    // At stamp 9, entries stamped 8, 9, 9 lose the first, the third takes its place and passes,
    // then the second passes.
    for (size_t i = 0; i < entries.size();) {
        if (entries[i].stamp == mixer->stamp && i < MAP_SOUND_MAX_PLAYING) {
            ++i;
            continue;
        }
        Drop(&entries[i], MAP_SOUND_DROP_FADE_MS);
        entries[i] = entries.back();
        entries.pop_back();
    }
    float total = 0.0f;
    for (MapSoundEntry & entry : entries) {
        total += entry.weight;
        // A refused sound is not tried again while its entry lives; once the entry is dropped, a
        // later request makes a fresh one that may try again.
        if (!entry.sound && !entry.failed) {
            entry.sound = Play(entry.name, flags);
            entry.failed = !entry.sound;
        }
    }
    // Weights adding up to less than 1 are used as they are, so a lone 0.3 plays at 0.3. Larger
    // sums are scaled down: 1.0, 0.6 and 0.4 total 2 and play at 0.5, 0.3 and 0.2.
    total = std::max(total, 1.0f);
    for (MapSoundEntry & entry : entries) {
        if (entry.sound)
            SndSetVolume(entry.sound, std::clamp(entry.weight / total, 0.0f, 1.0f));
    }
}

// Whether a source at d2 takes the background from the best so far, at h with its radii.
bool Replaces(const MapSoundSource & own, float d2, const MapSoundSource & best, float h) {
    if (h <= best.inner2)
        return d2 <= own.inner2 && d2 <= h;
    if (h <= best.background2)
        return d2 <= own.background2 && (d2 <= own.inner2 || d2 <= h);
    return d2 <= own.background2 || d2 <= h;
}

// The source's sound fades out between its inner and background radii, then the default fades in
// up to the outer one, both linearly in squared distance. With radii 10, 20 and 30, h = 250 gives
// the source (400 - 250) / 300 = 0.5 and h = 650 gives the default (650 - 400) / 500 = 0.5.
void RequestBackground(MapSoundObject * sound, const MapSoundSource * best, int32_t index, float h) {
    MapSoundMixer * mixer = &sound->background;
    if (!best) {
        if (sound->defaultBackground)
            Request(mixer, DEFAULT_KEY, sound->defaultBackground, 1.0f);
        return;
    }
    if (h <= best->background2) {
        const float weight = h <= best->inner2 ? 1.0f : Share(best->background2 - h, best->background2 - best->inner2);
        Request(mixer, index, best->background, weight);
    } else if (sound->defaultBackground) {
        Request(mixer, DEFAULT_KEY, sound->defaultBackground, Share(h - best->background2, best->outer2 - best->background2));
    }
}

// Clearing the entries as well lets a layer that is turned on again start from fresh requests.
void Disable(MapSoundMixer * mixer) {
    for (MapSoundEntry & entry : mixer->entries)
        Drop(&entry, MAP_SOUND_OFF_FADE_MS);
    mixer->entries.clear();
}

} // namespace
} // namespace IMapSoundUpdate

void MapSoundUpdate(MapSoundObject * sound, const Vec3 & point) {
    using namespace IMapSoundUpdate;
    ASSERT(sound);
    // Advanced before any request, so that entries not asked for again this frame show an older
    // stamp and Run drops them.
    ++sound->ambient.stamp;
    ++sound->background.stamp;
    float sum = 0.0f;
    const MapSoundSource * best = nullptr;
    int32_t bestIndex = DEFAULT_KEY;
    float bestD2 = 0.0f;
    for (size_t i = 0; i < sound->sources.size(); ++i) {
        const MapSoundSource & source = sound->sources[i];
        const float dx = point.x - source.x, dy = point.y - source.y;
        const float d2 = dx * dx + dy * dy;
        if (d2 > source.outer2)
            continue;
        if (source.ambient) {
            // Full inside the inner radius, then falling to 0 at the outer one: inner2 = 100,
            // outer2 = 500 and d2 = 200 give 300 / 400 = 0.75.
            const float weight = d2 < source.inner2 ? 1.0f : Share(source.outer2 - d2, source.outer2 - source.inner2);
            Request(&sound->ambient, int32_t(i), source.ambient, weight);
            sum += weight;
        }
        if (source.background && (!best || Replaces(source, d2, *best, bestD2))) {
            best = &source;
            bestIndex = int32_t(i);
            bestD2 = d2;
        }
    }
    // The default fills what the sources leave, 0.25 beside a single 0.75, and competes for the
    // same playing slots.
    if (sum < 1.0f && sound->defaultAmbient)
        Request(&sound->ambient, DEFAULT_KEY, sound->defaultAmbient, 1.0f - sum);
    RequestBackground(sound, best, bestIndex, bestD2);
    Run(&sound->ambient, MAP_SOUND_AMBIENT_FLAGS);
    Run(&sound->background, MAP_SOUND_BACKGROUND_FLAGS);
}

void MapSoundSetEnabled(MapSoundObject * sound, bool background, bool ambient) {
    using namespace IMapSoundUpdate;
    ASSERT(sound);
    sound->background.enabled = background;
    sound->ambient.enabled = ambient;
    if (!background)
        Disable(&sound->background);
    if (!ambient)
        Disable(&sound->ambient);
}

#ifdef OV_DEV
void MapSoundDevSetPlay(MapSoundDevPlayProc play) {
    IMapSoundUpdate::s_play = play;
}
#endif
