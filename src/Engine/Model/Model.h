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
// Expands a model file (chunk-container types 2 and 5) into the model caches; in steps like
// the texture expander when given a context. 0 on an invalid model file.
bool ModelBloatFile(uint32_t fileId, uint32_t size, const void * data, void ** step);
