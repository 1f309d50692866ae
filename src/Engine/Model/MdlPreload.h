// Preloading: agent views and the character screens ask early for models they will show, so the
// bloated data is fetched and prepared in time. Up to 32 finished preloads are kept alive (their
// models hold the shared records); records still waiting for data are never dropped.
#pragma once
#include "Base/rtl/File.h"

#include <cstdint>
#include <vector>

constexpr uint32_t MODEL_PRELOAD_KEEP = 32;

// 1 when the model can be created now: a loose file, a model already cached or not in the
// archive, or a preload whose data has arrived. Asking again makes a record the most recent.
uint32_t ModelPreload(const wchar_t * name);
// The frame's housekeeping: waiting records try to finish, then the oldest finished records
// beyond the keep limit are freed.
void     ModelPreloadAdvance(int64_t clock, int32_t step);
// Frees every record (at quit).
void     ModelPreloadShutdown();
uint32_t ModelPreloadCount();

#ifdef OV_DEV
// Replaces the test of whether a bloated stream's data is complete (null restores it).
void ModelDevPreloadSetCompleteCheck(bool (*complete)(HFile stream));
// The file ids of the records, least recently asked for first, and whether each has its model.
void ModelDevPreloadList(std::vector<uint32_t> * ids, std::vector<bool> * ready);
#endif
