// Models: the services the application shell calls at start and quit.
#pragma once
#include <cstdint>

// Keeps model caches when the last model instance is destroyed.
void ModelSetKeepCache(uint32_t flag);
// Raise (1) or lower (0) the counters that suspend distance fading / force full detail.
void ModelSuspendFading(uint32_t raise);
void ModelForceHighDetail(uint32_t raise);
// Frees every cached model record and every model object still listed.
void ModelShutdown();
