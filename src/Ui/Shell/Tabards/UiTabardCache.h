// Guild cape pictures shared by every view of the same design: entries keyed by the design,
// counted, with ids from 1 that views keep instead of pointers.
#pragma once
#include "Base/rtl/Handle.h"

#include <cstdint>

constexpr uint32_t UI_TABARD_CAPE_BYTES = 28;

// Key flags: no cape data (the default look), the full-size variant, the two-stage picture.
constexpr uint32_t UI_TABARD_KEY_DEFAULT = 0x1;
constexpr uint32_t UI_TABARD_KEY_FULL = 0x2;
constexpr uint32_t UI_TABARD_KEY_OVERLAY = 0x4;

// Compared and hashed whole: unused bytes are zero.
struct UiTabardKey {
    int32_t  user;
    uint32_t flags;
    uint8_t  cape[UI_TABARD_CAPE_BYTES];
};
static_assert(sizeof(UiTabardKey) == 36);

// The id of the entry with an equal key (made when there is none), with one more reference.
uint32_t            UiTabardCacheAcquire(const UiTabardKey & key);
// One reference less; the last frees the id, the entry and its picture. The id must be valid.
void                UiTabardCacheRelease(uint32_t id);
const UiTabardKey & UiTabardCacheGetKey(uint32_t id);
// A new reference to the entry's picture, or null when it has none yet.
HandleRec *         UiTabardCacheGetTexture(uint32_t id);
// The entry keeps a reference of its own, closing the one it had.
void                UiTabardCacheSetTexture(uint32_t id, HandleRec * texture);
// Live entries and the hash table's bucket count.
uint32_t            UiTabardCacheCount();
uint32_t            UiTabardCacheBuckets();

#ifdef OV_DEV
// Test seam: the empty cache made new, as the program starts with it (8 buckets, ids from 1).
void                UiTabardCacheTestReset();
#endif
