// Encoded text strings: the services the application shell calls.
#pragma once
#include <cstdint>

struct BitArray;

// The text-string ids (of idCount) that must never be encoded.
void TextSetSecureStrings(uint32_t idCount, const BitArray * mask);
