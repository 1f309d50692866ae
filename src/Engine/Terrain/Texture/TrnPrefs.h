// The terrain's quality preferences: one process-wide record that any terrain takes when it is
// created and whenever it is asked to apply them.
#pragma once
#include <cstdint>

namespace ITerrain { struct CTerrain; }
struct TrnTexSet;

enum : uint32_t {
    TRN_PREF_DETAIL = 1,           // 0..3; kept and returned only
    TRN_PREF_TEXTURE_QUALITY = 2,  // 0..4
};

constexpr uint32_t TRN_TEX_FLAGS_LOW = 0x180;    // every terrain texture stage below quality 3
constexpr uint32_t TRN_TEX_FLAGS_HIGH = 0x2180;  // from quality 3

uint32_t TrnGetPref(uint32_t type);
void     TrnSetPref(uint32_t value, uint32_t type);
// The terrain takes the texture quality of the record: its chunks are rebuilt and classified
// again, and the pending tasks run at once. Nothing when the quality is already its own.
void     TrnApplyPrefs(ITerrain::CTerrain * terrain);
// Stores the quality and the texture flags of every terrain texture stage.
void     TrnTexSetQuality(TrnTexSet * set, uint32_t quality);
uint32_t TrnTexGetTextureFlags();
