// The preference record, the texture flags per quality and a terrain taking a new quality.
#include "Engine/Terrain/Texture/TrnPrefs.h"

#include "Engine/Terrain/TrnTestWindow.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

using ITerrain::CTerrain;

namespace {

struct PrefsReset {
    // The preferences outlive a test, so the defaults go back even when a failed ASSERT leaves the
    // body early.
    ~PrefsReset() {
        TrnSetPref(1, TRN_PREF_DETAIL);
        TrnSetPref(2, TRN_PREF_TEXTURE_QUALITY);
    }
};

void Drain(CTerrain * t) {
    // The limit of 1000 rounds makes a queue that never empties fail the check below instead of
    // hanging the run.
    for (int i = 0; i < 1000 && t->tasks.total; ++i)
        TrnRunTasks(t, 5000);
    EXPECT_EQ(t->tasks.total, 0u);
}

uint32_t NearChunks(const CTerrain * t) {
    uint32_t n = 0;
    // Slots may be null, and a chunk counts only when it is both present and near.
    for (const ITerrain::Chunk * chunk : t->chunks.slots)
        n += chunk && (chunk->flags & TRN_CHUNK_PRESENT) && (chunk->flags & TRN_CHUNK_NEAR);
    return n;
}

TEST(TrnPrefs, RecordDefaultsAndLimits) {
    PrefsReset reset;
    // This holds only if every earlier test in the process has put the defaults back.
    EXPECT_EQ(TrnGetPref(TRN_PREF_DETAIL), 1u);
    EXPECT_EQ(TrnGetPref(TRN_PREF_TEXTURE_QUALITY), 2u);
    TrnSetPref(3, TRN_PREF_DETAIL);
    TrnSetPref(4, TRN_PREF_TEXTURE_QUALITY);
    TrnSetPref(0, 7);  // another type: nothing
    EXPECT_EQ(TrnGetPref(TRN_PREF_DETAIL), 3u);
    EXPECT_EQ(TrnGetPref(TRN_PREF_TEXTURE_QUALITY), 4u);
    EXPECT_ASSERTS(TrnGetPref(3));
    // Stored, then refused.
    EXPECT_ASSERTS(TrnSetPref(5, TRN_PREF_TEXTURE_QUALITY));
    EXPECT_EQ(TrnGetPref(TRN_PREF_TEXTURE_QUALITY), 5u);
    // Detail 3 was accepted above and 4 asserts, while quality takes 4 and asserts at 5.
    EXPECT_ASSERTS(TrnSetPref(4, TRN_PREF_DETAIL));
}

TEST(TrnPrefs, TextureFlagsPerQuality) {
    // Qualities 0 to 2 share one value; 3 and 4 add the bit 0x2000.
    const uint32_t flags[5] = {0x180, 0x180, 0x180, 0x2180, 0x2180};
    TrnTexSet set;
    for (uint32_t q = 0; q < 5; ++q) {
        TrnTexSetQuality(&set, q);
        EXPECT_EQ(set.quality, q);
        EXPECT_EQ(TrnTexGetTextureFlags(), flags[q]) << q;
    }
    // The flags are read without naming a set, so they outlast this local one and must return to
    // quality 2.
    TrnTexSetQuality(&set, 2);
}

TEST(TrnPrefs, ANewTerrainStartsAtTheCurrentQuality) {
    PrefsReset reset;
    TrnSetPref(1, TRN_PREF_TEXTURE_QUALITY);
    TrnTestTerrain t = TrnTestMakeTerrain(4, 4);
    EXPECT_EQ(t->texSet.quality, 1u);
    EXPECT_EQ(t->tasks.total, 0u);
}

TEST(TrnPrefs, TheCurrentQualityQueuesNoWork) {
    TrnTestTerrain t = TrnTestMakeTerrain(10, 10);
    TrnTestView(t.get(), 5.5f, 5.5f, true);
    Drain(t.get());
    // Cleared first, so that finding it set afterwards could only be the work of TrnApplyPrefs.
    t->update.flags &= ~TRN_VIEW_RECLASSIFY;
    const uint32_t stamp = t->update.stampCounter;
    TrnApplyPrefs(t.get());
    EXPECT_EQ(t->tasks.total, 0u);
    EXPECT_EQ(t->update.stampCounter, stamp);
    EXPECT_EQ(t->update.flags & TRN_VIEW_RECLASSIFY, 0u);
}

TEST(TrnPrefs, LoweringTheQualityTurnsNearChunksFar) {
    PrefsReset reset;
    TrnTestTerrain t = TrnTestMakeTerrain(10, 10);
    TrnTestView(t.get(), 5.5f, 5.5f, true);
    Drain(t.get());
    // Without near chunks at the start, the zero count below would prove nothing.
    ASSERT_GT(NearChunks(t.get()), 0u);
    TrnSetPref(1, TRN_PREF_TEXTURE_QUALITY);
    TrnApplyPrefs(t.get());
    EXPECT_EQ(t->texSet.quality, 1u);
    EXPECT_EQ(TrnTexGetTextureFlags(), TRN_TEX_FLAGS_LOW);
    Drain(t.get());
    EXPECT_EQ(NearChunks(t.get()), 0u);
    // And back: the near chunks return.
    TrnSetPref(3, TRN_PREF_TEXTURE_QUALITY);
    TrnApplyPrefs(t.get());
    EXPECT_EQ(TrnTexGetTextureFlags(), TRN_TEX_FLAGS_HIGH);
    Drain(t.get());
    EXPECT_GT(NearChunks(t.get()), 0u);
    // PrefsReset restores only the preference record through TrnSetPref; this call returns the
    // shared texture flags to those of quality 2.
    TrnTexSetQuality(&t->texSet, 2);
}

} // namespace
