// Skill, status and character windows: the services the preferences and the game-screen frame call.
#pragma once
#include <cstdint>

// The skill list's {value, stored code} pairs of value preference 16, 17 or 18 (flattened,
// count in pairs); any other index gives null and 0.
void UiQueryTableType16to18(uint32_t valueIndex, const uint32_t ** pairs, uint32_t * count);

// The skill's description as encoded text, the concise one when `concise` is 1.
const uint16_t * GmSkGetDescription(uint32_t skill, uint32_t concise);

// The shared icon texture cache: icon file ids in the order they were added, each with its
// users. The cache lives while it has a user.
struct GmCtlTextureCache;
struct GmCtlTextureCacheEntry {
    uint32_t fileId;
    uint32_t users;
};

// One more user of the cache (created by the first).
GmCtlTextureCache * GmCtlTextureCacheAcquire();
// The cache while it has a user, else null.
GmCtlTextureCache * GmCtlTextureCacheGet();
// One user less; the last frees the cache and its entries (none may be in use).
void GmCtlTextureCacheRelease(GmCtlTextureCache * cache);
// Adds an icon when the cache does not hold it yet.
void GmCtlTextureCacheAdd(GmCtlTextureCache * cache, uint32_t fileId);
// Frees the oldest entries not in use until at most `count` are left (or none unused is).
void GmCtlTextureCacheTrim(GmCtlTextureCache * cache, uint32_t count);
// Frees every entry; none may be in use.
void GmCtlTextureCacheClear(GmCtlTextureCache * cache);
// The entry of an icon, null when the cache does not hold it.
GmCtlTextureCacheEntry * GmCtlTextureCacheLookup(GmCtlTextureCache * cache, uint32_t fileId);
uint32_t GmCtlTextureCacheCount(const GmCtlTextureCache * cache);

// HUD elements of the in-game view, empty frames until they are built. The effect icons (70: the
// agent), the skill bar (71: the agent), the status bars (70: the agent).
#include "Engine/Frame/Frame.h"
void GmEffectProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmLevelProgressProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmMissionProgressProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmSkBarProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmSkWarmupProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmAgentStatusProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmWeaponBarProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// The in-game registry's windows (attributes, deck builder, skill capture, place and tome), the
// skill progress control, the effect floater, the skill tooltip and the roster's agent doll.
void AttribFrameProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmDeckBuilderProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmSkCaptureProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmSkPlaceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmSkTomeProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmCtlSkProgressProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmEffectFloaterProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmTipSkillProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmAgentDollProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// A mission status record as the mission status line applies it: words 0 (the timer's kind, 0
// for none), 2 (the line's flags), 4 (the timer's duration, nonzero with a kind) and 5; the line's
// title and second text (null for none). The timer part (child 3) and the subtitle part (child 4)
// of the line.
struct GmMissionStatusRecord {
    uint32_t         words[6];
    const uint16_t * title;
    const uint16_t * subtitle;
};
void GmMissionStatusSetTimer(FrameId panel, const GmMissionStatusRecord & record);
void GmMissionStatusSetSubtitle(FrameId panel, const GmMissionStatusRecord & record);

// The skill lists' shared context: started by each in-game view, reset between logins.
void GmSkListContextStart();
void GmSkListContextReset();
// An attribute or attribute set changed: {a, b} of its notice.
void GmSkListContextLookup(uint32_t a, uint32_t b);
// A party record {agent, player number, ...}.
void GmSkListContextUpdate(const uint32_t * record);
