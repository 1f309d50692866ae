// Until the item icon caches exist no icon is kept, so there is nothing to evict.
#include "Ui/UiIconCache.h"

void UiIconCacheEvict(uint32_t item) {
    (void)item;
}
