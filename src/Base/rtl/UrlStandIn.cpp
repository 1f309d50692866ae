// Stands in for the web-page table until it is built: placeholder addresses; opening is logged.
#include "Base/rtl/Url.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"

size_t UrlGet(uint32_t page, size_t size, char buffer[]) {
    ASSERT(page >= 1 && page <= URL_PAGES);
    ASSERT(buffer && size);
    return StrPrintfA(buffer, size, "https://www.example.invalid/page/%u", page);
}

void UrlOpenId(uint32_t page) {
    ASSERT(page >= 1 && page <= URL_PAGES);
    LogPrintA(0, "UrlOpenId(%u)", page);
}
