// What every walk over an encoded string shares: the checks, numbers, literal text and the
// parser state recorded for the failure dump.
#pragma once
#include "Text/Text.h"

inline bool TextIsNumberWord(uint16_t word) {
    return (word & ~TEXT_WORD_BIT_MORE) >= TEXT_WORD_VALUE_BASE;
}
inline bool TextIsParam(uint16_t word) {
    return word > TEXT_WORD_VALUE_BASE && word <= TEXT_WORD_VALUE_BASE + TEXT_PARAM_LAST;
}
inline bool TextIsParamSegment(uint16_t word) {
    return word >= TEXT_WORD_VALUE_BASE + TEXT_PARAM_TEXT1 && word < TEXT_WORD_VALUE_BASE + TEXT_PARAM_PLAYER1;
}
inline bool TextIsParamLiteral(uint16_t word) {
    return word >= TEXT_WORD_VALUE_BASE + TEXT_PARAM_STR1 && word < TEXT_WORD_VALUE_BASE + TEXT_PARAM_TEXT1;
}

// The number starting at `data` (a valid one); `end` receives the position after it.
uint64_t TextReadNumber(const uint16_t * data, const uint16_t ** end);
// The position after literal text ended by TEXT_TERM_INTERMEDIATE (a valid one).
const uint16_t * TextSkipLiteral(const uint16_t * data);

// One walk: records the string in the parser state for its lifetime. Walks never nest.
class CTextWalk {
public:
    CTextWalk(const uint16_t * start, const uint16_t * term, bool strict);
    ~CTextWalk();
    CTextWalk(const CTextWalk &) = delete;
    CTextWalk & operator=(const CTextWalk &) = delete;

    const uint16_t * Term() const { return m_term; }
    bool Strict() const { return m_strict; }
    unsigned MaxDepth() const;

    // True when `ok`; otherwise false, or in strict mode the dump and the assertion.
    bool Check(bool ok, const char expression[], const char file[], int line) const;
    // The position after a number of at most `bits` bits, or null.
    const uint16_t * Number(const uint16_t * data, unsigned bits, uint64_t * value) const;
    // The position after literal text and its TEXT_TERM_INTERMEDIATE, or null.
    const uint16_t * Literal(const uint16_t * data) const;
    // Reads an optional separator, the id and the extra value; the position of the parameters.
    const uint16_t * SegmentHead(const uint16_t * data, TextId * id, uint64_t * extra) const;
    // At the word that ends a string (0) or a nested body (1): the position after it, or null.
    const uint16_t * ItemsEnd(const uint16_t * data) const;
    // The parameter word at `data` (after the caller saw a word above 3), checked.
    bool Param(const uint16_t * data) const;

private:
    const uint16_t * m_term;
    bool             m_strict;
};

#define TEXT_CHECK(walk, cond) (walk).Check((cond), #cond, __FILE_NAME__, __LINE__)

// Logs a string's words, eight to a line.
void TextDumpWords(const uint16_t * data, const uint16_t * end);
// Sets the substitute text shown by the dump (during a substitution).
void TextSetDumpSubstitute(TextId id, const wchar_t * text);
