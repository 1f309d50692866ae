// Calls of the mission, communication and character clients into modules that are not built yet
// (the world map's environment, the agent view's music and character calls), and model
// preloading. The stand-ins record each call through the agent view's test seam and do nothing
// else; preloading asks the model library and records the call the same way.
#pragma once
#include <cstdint>

bool MapHasPathData();
void MapEnvFade(uint32_t a, uint32_t b, float seconds);
void MapEnvRefresh();
// Six encoded texts and the value.
void MapEnvSetSky(const uint16_t * const texts[6], uint32_t value);
void AvSetRegionMusic(uint32_t region);
// The character view's model refresh and a sound at a character (flags as the sound engine's).
void AvCharRefreshModelFor(uint32_t agent);
void AvCharPlaySound(uint32_t agent, const wchar_t name[], uint32_t flags);
void AvCharSetScale(uint32_t agent, uint32_t s1, uint32_t s2);
void AvCharSetVisible(uint32_t agent, uint32_t flag);
void AvCharEffect3(uint32_t a, uint32_t b);
// Mannequin n with two values and three five-word groups; its set-up from three words and a point.
void AvMannequinSet(uint32_t n, uint32_t a, uint32_t b, const uint32_t g1[5], const uint32_t g2[5],
                    const uint32_t g3[5]);
void AvMannequinClear(uint32_t n);
void AvMannequinInit(uint32_t n, const uint32_t words[3], const float point[2]);

// Asks the model library to start loading a model file (an archive file's special name) for a
// later use; true when it can be created now.
bool CliPreloadModel(const wchar_t name[]);


#ifdef OV_DEV
// Test seam: what MapHasPathData answers (true at first).
void MapDevSetPathData(bool present);
#endif
