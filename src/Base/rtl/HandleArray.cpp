/*
 * Closes handles in order; a null entry asserts in HandleClose.
 */
#include "Base/rtl/HandleArray.h"

void HandleArrayClose(uint32_t count, HandleRec * const handles[]) {
    ASSERT(handles || !count);
    for (uint32_t i = 0; i < count; ++i)
        HandleClose(handles[i]);
}
