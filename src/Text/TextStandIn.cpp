// Stands in for the text system until it is built: records the call in the log.
#include "Text/Text.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"

void TextSetSecureStrings(uint32_t idCount, const uint32_t * words) {
    ASSERT(words);
    LogPrintA(0, "TextSetSecureStrings(%u)", idCount);
}
