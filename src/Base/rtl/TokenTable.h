// Keyword tables: token texts to values (whole texts or prefixes of a text, ASCII case ignored)
// and values back to texts.
#pragma once
#include "Base/rtl/Array.h"

#include <cstddef>
#include <cstdint>

// The caller's table entry. Texts are not copied: the caller's table outlives the token table.
struct Token {
    const wchar_t * text;
    int32_t         value;
};

namespace ITokenTable {

struct TextSlot {
    const wchar_t * text;    // null: empty slot
    int32_t         value;
    uint32_t        hash;    // of the first prefixLength characters
    uint32_t        length;
};

struct ValueSlot {
    const wchar_t * text;    // null: empty slot
    int32_t         value;
};

} // namespace ITokenTable

// Two open-addressing indexes of a power-of-two size, at least twice the token count.
struct TokenTable {
    TArray<ITokenTable::TextSlot>  texts;
    TArray<ITokenTable::ValueSlot> values;
    uint32_t mask = 0;
    uint32_t prefixLength = 0;  // the shortest token's length: lookups hash this many characters
};

void TokenTableInit(TokenTable * table, size_t count, const Token tokens[]);
// A token equal to the whole text: true and its value, else false and -1.
bool TokenTableFind(const TokenTable * table, const wchar_t text[], int32_t * valueOut);
// A token that begins *text: *text moves past it, true and its value, else false and -1. Of two
// tokens that both begin the text, the one met first in probe order is taken.
bool TokenTableMatch(const TokenTable * table, const wchar_t ** text, int32_t * valueOut);
// The text of a token with this value (the first in probe order), or null.
const wchar_t * TokenTableGetText(const TokenTable * table, int32_t value);
