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
// Expands the archive copy of a model (chunk-container types 2 and 5) into its bloated and
// collision streams (and the picture streams of type 5). With a holder, a type-5 file returns
// after streams 2 and 11 with the holder set, and the same call again (same data) finishes it.
// 0 when a chunk failed to expand (reported in the log); a file that is no model, or streams
// that do not open, give 1 with nothing written.
bool ModelBloatFile(uint32_t fileId, uint32_t size, const void * data, void ** holder);
