// The agent view's combat music: once a frame the enemies near the camera are weighed against
// the player's side, and the sound engine's music state switches between calm and combat; the
// region the player enters chooses the music state; the combat sounds of nearby characters are
// kept as short-lived events while a combat music state plays.
#pragma once
#include "Base/rtl/RtlMath.h"
#include "Engine/Agent/Agent.h"

#include <cstdint>

// Sound variables the music scripts read.
constexpr uint32_t AV_MUSIC_VAR_BOSS = 0xCCBDD8BD;
constexpr uint32_t AV_MUSIC_VAR_OUTNUMBERED = 0x44F40CE5;
constexpr uint32_t AV_MUSIC_VAR_COMBAT = 0x8F249BB0;
// The key under which the music scripts call back.
constexpr uint32_t AV_MUSIC_SCRIPT_KEY = 0x4F262824;
constexpr uint32_t AV_MUSIC_EVENTS = 28;
constexpr uint32_t AV_MUSIC_EVENT_CATEGORIES = 7;

void AvMusicInit();
void AvMusicShutdown();
void AvMusicUpdate(float elapsed);
// Regions 0-22 of the region music table.
void AvSetRegionMusic(uint32_t region);
// An allied and a non-allied character exchanged blows.
void AvMusicResetCombatTimer();
// A character's combat animation (by its name hash) at a point.
void AvMusicOnCombatSound(AgentId agent, const Vec3 & point, uint32_t hash);
void AvMusicRemoveEventsOf(AgentId agent);

// The strengths of the two sides: the levels of the allied views, at least 1; and of the enemy
// views near the camera, with bosses counted four times (*boss tells whether one counted).
uint32_t AvMusicFriendlyStrength();
uint32_t AvMusicEnemyStrength(bool * boss);

// The event pool and categories (AvMusicEvents.cpp).
void     AvMusicEventsReset();
void     AvMusicEventsAdd(AgentId agent, uint32_t category, float expiry);
void     AvMusicEventsRemoveAgent(AgentId agent);
void     AvMusicEventsExpire(float clock);
bool     AvMusicEventsAnyIn(uint32_t firstCategory);
uint32_t AvMusicEventsFree();
uint32_t AvMusicEventsCount(uint32_t category);

#ifdef OV_DEV
// Test seams: the combat flag and the last ratio.
bool  AvMusicDevInCombat();
float AvMusicDevRatio();
#endif
