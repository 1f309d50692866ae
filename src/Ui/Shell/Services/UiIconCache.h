// Icon textures kept in four least-recently-used caches (item, tinted and alternative PvP item
// pictures, skill icons), 56 x 56 icon image lists and composed skill pictures. The caches live
// for the whole run; the screen that uses icons makes the overlay list when it starts and, when
// it ends, lets it and the placeholder go and clears the caches.
#pragma once
#include "Engine/Frame/Frame.h"

#include <cstdint>

constexpr uint32_t UI_MSG_ICON_CHANGED = 0x10000172;

enum UiIconCacheKind : uint32_t {
    UI_ICON_CACHE_ITEM,
    UI_ICON_CACHE_TINTED,
    UI_ICON_CACHE_ALT,
    UI_ICON_CACHE_SKILL,
};

// Skill picture flags.
enum : uint32_t {
    UI_ICON_GREYED = 0x1,
    UI_ICON_PLACEHOLDER = 0x4,
    UI_ICON_MARK_A = 0x8,
    UI_ICON_MARK_B = 0x10,
};

// The overlay list of the icon pictures (a second call while it exists asserts); closing it and
// the placeholder is `UiIconShutdown`'s.
HFrameImageList UiIconInit();
void            UiIconShutdown();
// A list of `count` cells of 56 x 56; flags bit 0: two blended layers.
HFrameImageList UiIconCreateImageList(uint32_t count, uint32_t flags);
// Composes a skill's picture (0: an empty slot) into an entry.
void            UiIconSetSkill(HFrameImageList list, uint32_t entry, uint32_t skill, uint32_t flags);
// The named texture with the picture frame over it.
void            UiIconSetFromFile(HFrameImageList list, uint32_t entry, const wchar_t name[]);
// New handles (the caller closes them) of cached icons.
HandleRec *     UiIconGetItem(uint32_t item);
HandleRec *     UiIconGetTinted(uint32_t index, uint32_t colour);
HandleRec *     UiIconGetAlt(uint32_t index);
// Forgets an item's icon; Refresh also tells every window that shows it.
void            UiIconCacheEvict(uint32_t item);
void            UiIconRefresh(uint32_t item);
void            UiIconCacheClear(UiIconCacheKind cache);
// Entries a cache holds now.
uint32_t        UiIconCacheCount(UiIconCacheKind cache);

#if defined(OV_DEV) || defined(OV_UI_BENCH)
// Tests: textures the caches load come from this procedure (null: the real loaders).
using UiIconTestLoader = HandleRec * (*)(UiIconCacheKind cache, uint32_t key, uint32_t value);
void UiIconTestSetLoader(UiIconTestLoader loader);
#endif
