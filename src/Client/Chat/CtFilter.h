// Chat filtering: the built-in word filter, the player's own "ChatFilter.ini" in the documents
// folder and the message-of-the-day lists from the data archive, run over a chat text in place.
#pragma once
#include <cstdint>

// Level 0-3 (0: the built-in filter and the message-of-the-day lists stay out). 1 when a
// suppress list emptied the text.
uint32_t CtFilterApply(uint32_t level, wchar_t text[]);

#ifdef OV_DEV
// Test seam: forgets every list and both loaded flags.
void CtFilterTestReset();
#endif
