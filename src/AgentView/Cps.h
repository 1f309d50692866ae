// Composite character models: the services the application shell and the game-model clients call.
#pragma once
#include <cstdint>
#include <vector>

// Loads and parses the composite data file (logs its own failures): null, or the reason why
// start-up cannot go on.
const char * CpsLoadData();
void CpsShutdown();
// Appends the archive files of every composite record to the list (textures at low resolution).
void CpsPreloadAllComposites(std::vector<uint32_t> * files);
// Appends the archive files of each named composite to the list.
void CpsPreloadComposites(uint32_t count, const uint32_t composites[], std::vector<uint32_t> * files);
struct HandleRec;
// Paints a team's emblem (its packed words) in the team's colour into the texture.
void CpsApplyTexture(HandleRec * texture, uint32_t layer, const uint32_t * emblem, uint32_t colorIndex);

// The component words of a player composite (null: the active one): word 0 the appearance word,
// word 1 a count, then five composite ids, five colour ids and five dyes. 0 (all words 0) without
// a composite.
struct HCompositePlayer;
constexpr uint32_t CPS_COMPONENT_WORDS = 17;
uint32_t CpsPlayerGetComponents(HCompositePlayer * composite, uint32_t words[CPS_COMPONENT_WORDS]);

#ifdef OV_DEV
// Test seam of the stand-in: the active player composite's appearance word (0: no active
// composite).
void CpsDevSetActiveAppearance(uint32_t appearance);
#endif
