// The sound cache: per file name and variant, the decoded device sound that plays it again.
#pragma once
#include <cstdint>

struct HandleRec;

// The budget of accounted bytes on a machine with this much physical memory.
uint32_t SndCacheBudgetFor(uint32_t physicalMb);
// Computes the budget from the machine's memory (at each start of the engine).
void     SndCacheSetBudget();
// The loading step of every entry whose sounds wait.
void     SndCacheLoadPending();
// Deletes the oldest idle entries while the accounted bytes reach the budget.
void     SndCacheEvict();
void     SndCacheFree();
// After every sound is gone: entries without script code go, so data is rebuilt on a new device.
void     SndCacheDropUnscripted();
// Whether an open file's data is all there to read (the tests' stand-in when set).
bool     SndFileIsComplete(HandleRec * file);

#ifdef OV_DEV
struct SndCacheCounts {
    uint32_t entries, pending, idle, bytes, budget;
};
SndCacheCounts SndDevCacheCounts();
// The physical MiB the budget is computed from (0: the machine's own).
void SndDevCacheSetPhysicalMb(uint32_t mb);
// Stands in for the file layer's completeness check (null restores it).
void SndDevCacheSetCompleteCheck(bool (*check)(HandleRec * file));
#endif
