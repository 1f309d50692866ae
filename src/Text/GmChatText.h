// Chat lines before sending: characters outside the territory's scripts become "#".
#pragma once
#include <cstdint>

constexpr uint32_t GM_CHAT_RESULT_CHANGED = 138;

// Bits of GmChatTextSanitize.
enum : uint32_t {
    GM_CHAT_CUT       = 0x1,  // the input filled the buffer
    GM_CHAT_NO_CLASS  = 0x2,  // control characters and characters of no class
    GM_CHAT_FOREIGN   = 0x8,  // outside the territory's classes
};

// Copies `text` into `out` (size > 0 characters with the terminator); 138 when any bit is set.
uint32_t GmChatTextSanitize(wchar_t out[], const wchar_t text[], uint32_t size, uint32_t territory,
                            bool unrestricted, uint32_t * bits);
