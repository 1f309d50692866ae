// Walks over encoded strings. A walk covers [data, term), term one past the terminator; strict
// walks end the process on a fault (after logging the string), tolerant ones report it.
#pragma once
#include "Text/Text.h"

// Nested bodies a server text may hold, and the program's own texts (which wrap server texts).
constexpr unsigned TEXT_DEPTH_TOLERANT = 16;
constexpr unsigned TEXT_DEPTH_STRICT = 64;

// One past the terminator of a zero-terminated string.
const uint16_t * TextTerm(const uint16_t * text);

// The position after the string's items (term when it is valid); null on a tolerant failure.
const uint16_t * TextParseValidate(const uint16_t * data, const uint16_t * term, bool strict);
// A whole program-made string, strictly.
void TextValidateStrict(const uint16_t * text);

// Appends the id of every segment none of whose nested bodies holds a segment.
void TextParseCollectLeaves(const uint16_t * data, const uint16_t * term, TArray<uint32_t> * ids);
// Appends the id of every segment, each before those nested in it.
void TextParseCollectIds(const uint16_t * data, const uint16_t * term, TArray<uint32_t> * ids);

// The extra value of the last segment carrying `id` (0 when it has none or none carries the id).
uint64_t TextParseFindExtra(const uint16_t * data, const uint16_t * term, TextId id);

// Writes the string to `out` with the ready segments of `id` replaced by `rendered` filled with
// their parameters; appends the ids of segments that became leaves.
void TextParseSubstitute(const uint16_t * data, const uint16_t * term, TextId id, const wchar_t * rendered,
                         TextWords * out, TArray<uint32_t> * ids);
