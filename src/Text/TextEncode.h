// The encoder's core: segments from parameter arrays. The variable-argument functions of
// Text.h gather their (kind, value) pairs into such an array.
#pragma once
#include "Text/Text.h"

#include <cstdarg>
#include <cstddef>

// More parameters than one segment could ever carry are a programming error.
constexpr size_t TEXT_PARAMS_MAX = 16;

struct TextParam {
    uint32_t kind;
    union {
        uint32_t         number;   // kinds 1-6, 13-15
        const wchar_t *  text;     // kinds 7-9
        const uint16_t * encoded;  // kinds 10-12
    };
};

struct TextParamList {
    TextParam items[TEXT_PARAMS_MAX];
    size_t    count = 0;
};

// Reads (kind, value) pairs up to TEXT_PARAM_END.
void TextReadParams(va_list args, TextParamList * params);

// Appends a number in base TEXT_WORD_VALUE_RANGE.
void TextWriteNumber(TextWords * out, uint32_t value);

// Appends a separator (unless `out` is empty) and the segment; `out` is empty or a valid string.
void TextAppendSegment(TextWords * out, TextId id, const TextParam * params, size_t count);
// The same for id words copied as they stand (the id and the extra value that may follow).
void TextAppendWordsSegment(TextWords * out, const uint16_t * idWords, const TextParam * params, size_t count);
// Appends a separator (unless `out` is empty) and a non-empty valid string.
void TextAppendEncoded(TextWords * out, const uint16_t * text);
// A per-thread buffer holding one segment built from a parameter array.
const uint16_t * TextEncodeSegment(TextId id, const TextParam * params, size_t count);
