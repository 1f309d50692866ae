// Encoded text strings: zero-terminated arrays of 16-bit words that name localised strings by
// number and carry their parameters. Every visible text travels in this form.
#pragma once
#include "Base/rtl/Array.h"

#include <cstdint>
#include <string>

using TextId = uint32_t;
using TextWords = TArray<uint16_t>;

// Ids 0 to TEXT_ID_COUNT - 1 name strings; TEXT_ID_NONE is the "no text" answer.
constexpr TextId TEXT_ID_COUNT = 100298;
constexpr TextId TEXT_ID_NONE = 100298;

constexpr uint16_t TEXT_WORD_END          = 0;       // ends the whole string
constexpr uint16_t TEXT_TERM_INTERMEDIATE = 1;       // ends a literal run, a literal parameter or a nested body
constexpr uint16_t TEXT_SEPARATOR         = 2;       // stands between two concatenated segments
constexpr uint16_t TEXT_CONCAT_LITERAL    = 3;       // opens a literal run
constexpr uint16_t TEXT_STRING_CHAR_FIRST = 10;      // the lowest character of literal text
constexpr uint16_t TEXT_WORD_VALUE_BASE   = 0x100;   // digit 0 of a number
constexpr uint16_t TEXT_WORD_BIT_MORE     = 0x8000;  // another digit of the number follows
constexpr uint32_t TEXT_WORD_VALUE_RANGE  = 0x7F00;

// Parameter kinds; a parameter is the word TEXT_WORD_VALUE_BASE + kind and its value.
constexpr uint32_t TEXT_PARAM_END      = 0;   // ends a list of (kind, value) pairs
constexpr uint32_t TEXT_PARAM_NUM1     = 1;   // 1-6: unsigned 32-bit number, "%num1%" to "%num6%"
constexpr uint32_t TEXT_PARAM_LAST_NUM = 6;
constexpr uint32_t TEXT_PARAM_STR1     = 7;   // 7-9: literal UTF-16 text (const wchar_t *), "%str1%" to "%str3%"
constexpr uint32_t TEXT_PARAM_TEXT1    = 10;  // 10-12: nested encoded string (const uint16_t *), "%str1%" to "%str3%"
constexpr uint32_t TEXT_PARAM_PLAYER1  = 13;  // 13-15: player number, replaced by the name before display
constexpr uint32_t TEXT_PARAM_LAST     = 15;

// Per-thread buffers: the results stay valid until the next TextRecycleBuffers. The variable
// arguments are (kind, value) pairs ended by TEXT_PARAM_END; kinds and numbers are 32-bit values.
const uint16_t * TextEncodeId(TextId id);
const uint16_t * TextEncodeIdParams(TextId id, ...);
// `idWords`: an id already encoded, with the extra value that may follow it.
const uint16_t * TextEncodeWordsParams(const uint16_t * idWords, ...);
const uint16_t * TextConcatId(const uint16_t * text, TextId id);
const uint16_t * TextConcatIdParams(const uint16_t * text, TextId id, ...);
const uint16_t * TextConcat(const uint16_t * a, const uint16_t * b);
// A per-thread copy of a valid string.
const uint16_t * TextCopy(const uint16_t * text);

// The caller's own arrays; each returns the array's data.
const uint16_t * TextStrSetId(TextWords * words, TextId id);
const uint16_t * TextStrSetIdParams(TextWords * words, TextId id, ...);
const uint16_t * TextStrAppendId(TextWords * words, TextId id);
const uint16_t * TextStrAppendIdParams(TextWords * words, TextId id, ...);
const uint16_t * TextStrAppend(TextWords * words, const uint16_t * text);

// A literal parameter from outside the program: the units below the literal range, which
// encoding refuses, become U+FFFD.
std::wstring TextLiteralFrom(const wchar_t * text);

// For texts from outside: true when the text is a well-formed string that decoding accepts.
bool TextIsValidEncoded(const uint16_t * text);

// Called once per frame: the buffers handed out since the last call become free again.
void TextRecycleBuffers();

// The text-string ids (of idCount) that must never be encoded: one bit per id, in 32-bit words.
void TextSetSecureStrings(uint32_t idCount, const uint32_t * words);

// Answers an encoded string (or null) for a numeric parameter of `kind` holding `value`.
using TextParamProc = const uint16_t * (*)(uint32_t kind, uint32_t value);
// A per-thread copy of `text` whose numeric parameters of kinds firstKind..lastKind hold what
// `proc` answers; the encoding of id 0 when the result is not a valid text.
const uint16_t * TextReplaceParams(const uint16_t * text, uint32_t firstKind, uint32_t lastKind, TextParamProc proc);
