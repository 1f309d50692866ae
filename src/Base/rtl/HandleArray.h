// Lists of handles held by one owner.
#pragma once
#include "Base/rtl/Handle.h"

#include <cstdint>

// Closes every handle of the array, first to last; the array itself is left as it is.
void HandleArrayClose(uint32_t count, HandleRec * const handles[]);
