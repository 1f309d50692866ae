// The built-in chat word filter: listed words in a text become "-" at one of three strictness levels.
#pragma once
#include <cstdint>

constexpr uint32_t CONST_FILTER_NODES = 2139;
constexpr uint32_t CONST_FILTER_ROOT_CHILDREN = 172;  // nodes 0..171
constexpr uint32_t CONST_FILTER_LEVELS = 3;
constexpr uint32_t CONST_FILTER_CURSORS = 17;

// What reaching a node means at a level.
enum : uint8_t {
    CONST_FILTER_NO_WORD     = 0,
    CONST_FILTER_UNSPACED    = 1,  // a word ends here unless a space lies inside the match
    CONST_FILTER_SPACED      = 2,  // a word ends here even with separators between its letters
    CONST_FILTER_WORD_START  = 3,  // as 1, and the match begins a word
    CONST_FILTER_WHOLE_WORD  = 4,  // as 3, and the match ends a word
};

// A trie node: children are consecutive nodes sorted by character.
struct ConstFilterNode {
    uint16_t ch;          // in normalised form
    uint16_t firstChild;
    uint16_t childCount;
    uint8_t  action[CONST_FILTER_LEVELS];
    uint8_t  unused;
};
static_assert(sizeof(ConstFilterNode) == 10);

// Censors `text` in place at level 1-3; other levels leave it unchanged.
void    ConstFilterChatText(wchar_t text[], uint32_t level);
// The character the matching sees for `ch`: case, width, kana kind and punctuation folded.
wchar_t ConstFilterNormalize(wchar_t ch);

namespace IConst {
extern const ConstFilterNode FILTER_NODES[];
} // namespace IConst
