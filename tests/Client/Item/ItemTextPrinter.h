// A readable form of encoded texts for the expectations: segments joined by " + ", parameters
// as kind:value, nested texts in brackets, literal text in quotes.
#pragma once
#include <cstdint>
#include <string>

std::string ItemPrint(const uint16_t * text);
