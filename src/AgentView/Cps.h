// Composite character models: the services the application shell and the game-model clients call.
#pragma once
#include <cstdint>
#include <vector>

// Loads and parses the composite data file (logs its own failures).
void CpsLoadData();
void CpsShutdown();
// Appends the archive files of each named composite to the list.
void CpsPreloadComposites(uint32_t count, const uint32_t composites[], std::vector<uint32_t> * files);
struct HandleRec;
// Paints a team's emblem (its packed words) in the team's colour into the texture.
void CpsApplyTexture(HandleRec * texture, uint32_t layer, const uint32_t * emblem, uint32_t colorIndex);

#ifdef OV_DEV
// Test seam of the stand-in: the files a composite id names (none by default).
void CpsDevSetComposite(uint32_t composite, const std::vector<uint32_t> & files);
#endif
