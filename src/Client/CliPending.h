// Calls of the mission, communication and character clients into modules that are not built yet
// (the world map's environment and the agent view's music), and model preloading. The stand-ins
// record each call through the agent view's test seam and do nothing else; preloading asks the
// model library and records the call the same way.
#pragma once
#include <cstdint>

// Answered by the world map: false when the current map's path data did not match its checksum
// when it was built (true without a map).
bool MapHasPathData();
void MapEnvRefresh();
// Six encoded texts and the value.
void MapEnvSetSky(const uint16_t * const texts[6], uint32_t value);
void AvSetRegionMusic(uint32_t region);

// Asks the model library to start loading a model file (an archive file's special name) for a
// later use; true when it can be created now.
bool CliPreloadModel(const wchar_t name[]);


#ifdef OV_DEV
// Test seam: what MapHasPathData answers (true at first).
void MapDevSetPathData(bool present);
#endif
