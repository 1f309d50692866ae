// Upgrading stored records through a chain of per-version conversion steps.
#pragma once
#include "Base/rtl/Array.h"

#include <cstddef>
#include <cstdint>
#include <span>

// Converts `size` bytes of one version into the next version's bytes in `output` (which comes
// empty); false on failure.
using DataUpgradeStep = bool (*)(size_t size, const void * data, void * context, TArray<uint8_t> * output);

// Runs steps[from] up to, not including, steps[to], each on the previous step's output, and
// stops at the first missing or failing step. `output` receives the last good data (the input
// itself when no step succeeded). Returns the index where the chain stopped (`to` on success).
uint32_t DataUpgradeChain(size_t size, const void * data, uint32_t from, uint32_t to,
                          std::span<const DataUpgradeStep> steps, void * context, TArray<uint8_t> * output);
