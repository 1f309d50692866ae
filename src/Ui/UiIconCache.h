// The item icon caches of the UI shell, as far as they are built: an evicted item's icon is
// loaded again at its next look-up.
#pragma once
#include <cstdint>

void UiIconCacheEvict(uint32_t item);
