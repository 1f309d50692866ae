// Encoded text strings: the services the application shell calls.
#pragma once
#include <cstdint>

// The text-string ids (of idCount) that must never be encoded: one bit per id, in 32-bit words.
void TextSetSecureStrings(uint32_t idCount, const uint32_t * words);
