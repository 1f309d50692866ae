/*
 * Holds the process-wide quality values in atomics and hands the texture quality to a terrain on
 * request: TrnSetPref touches no terrain, and TrnApplyPrefs does its work only when the stored
 * quality differs from the terrain's own.
 */
#include "Engine/Terrain/Texture/TrnPrefs.h"

#include "Base/rtl/EdError.h"
#include "Engine/Terrain/Terrain.h"
#include "Engine/Terrain/TrnUpdate.h"

#include <atomic>

namespace {

// Read by map conversion on its own thread too.
std::atomic<uint32_t> s_detail{1};
std::atomic<uint32_t> s_quality{2};
std::atomic<uint32_t> s_textureFlags{TRN_TEX_FLAGS_LOW};

} // namespace

uint32_t TrnGetPref(uint32_t type) {
    if (type == TRN_PREF_DETAIL)
        return s_detail.load();
    ASSERT(type == TRN_PREF_TEXTURE_QUALITY);
    return s_quality.load();
}

void TrnSetPref(uint32_t value, uint32_t type) {
    if (type == TRN_PREF_DETAIL) {
        s_detail.store(value);
        ASSERT(value <= 3);
    } else if (type == TRN_PREF_TEXTURE_QUALITY) {
        s_quality.store(value);
        ASSERT(value <= 4);
    }
}

void TrnTexSetQuality(TrnTexSet * set, uint32_t quality) {
    ASSERT(set);
    set->quality = quality;
    // The quality belongs to one set but these flags to the whole process, so the last call
    // decides them for every terrain: quality 2 gives the low flags, 3 the high ones.
    s_textureFlags.store(quality < 3 ? TRN_TEX_FLAGS_LOW : TRN_TEX_FLAGS_HIGH);
}

uint32_t TrnTexGetTextureFlags() {
    return s_textureFlags.load();
}

void TrnApplyPrefs(ITerrain::CTerrain * terrain) {
    ASSERT(terrain);
    const uint32_t quality = TrnGetPref(TRN_PREF_TEXTURE_QUALITY);
    if (quality != terrain->texSet.quality) {
        TrnTexSetQuality(&terrain->texSet, quality);
        TrnWindowRefresh(terrain, terrain->update.window, 0);
        terrain->update.flags |= TRN_VIEW_RECLASSIFY;
        TrnRunPending(terrain);
    }
    ASSERT(!terrain->reserved);
}
