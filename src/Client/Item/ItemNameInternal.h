// What the parts of the item-name builder share: the state of one build and text helpers.
#pragma once
#include "Client/Item/ItemName.h"
#include "Text/TextEncode.h"

#include <initializer_list>

namespace IItemName {

enum : uint32_t {
    FLAG_RARITY_LINE  = 0x1,
    FLAG_CLASS_PREFIX = 0x2,
    FLAG_COLOR        = 0x4,
    FLAG_PLURAL       = 0x8,
    FLAG_REPLACED     = 0x10,
    FLAG_PREFIX_PART  = 0x20,
    FLAG_SUFFIX_PART  = 0x40,
    FLAG_NO_MODIFIERS = 0x80,
    FLAG_STATUS       = 0x100,
    FLAG_OPTION_9     = 0x200,
    FLAG_REQUIREMENT  = 0x400,
    FLAG_CLOSING      = 0x800,
    FLAG_NO_PARTS     = 0x1000,
    FLAG_ALT_ORDER    = 0x2000,
};

enum : uint32_t {
    TEXT_LINE_BREAK = 2,
    TEXT_PLAIN = 8,   // its first parameter alone
};

constexpr uint32_t LINE_KINDS = 9;
constexpr uint32_t LINE_KIND_RARITY = 2;

// Item flags that name an item unique; a unique item takes no prefix or suffix.
inline bool IsUnique(uint32_t itemFlags) {
    return (itemFlags & 0x10) && !(itemFlags & 0x10000000);
}

inline TextParam Num(uint32_t value, uint32_t kind = TEXT_PARAM_NUM1) {
    TextParam param;
    param.kind = kind;
    param.number = value;
    return param;
}

inline TextParam Enc(const uint16_t * text, uint32_t kind = TEXT_PARAM_TEXT1) {
    TextParam param;
    param.kind = kind;
    param.encoded = text;
    return param;
}

// A per-thread segment.
inline const uint16_t * Tx(TextId id, std::initializer_list<TextParam> params = {}) {
    return TextEncodeSegment(id, params.begin(), params.size());
}

inline void Set(TextWords * words, TextId id, std::initializer_list<TextParam> params = {}) {
    words->Truncate(0);
    TextAppendSegment(words, id, params.begin(), params.size());
}

inline void Add(TextWords * words, TextId id, std::initializer_list<TextParam> params = {}) {
    TextAppendSegment(words, id, params.begin(), params.size());
}

// One build: the builder and the modifier list it walks.
struct Build {
    ItemNameBuilder * b;
    const uint32_t *  modifiers;
    uint32_t          count;
    uint32_t          at = 0;          // the word being described
    bool              logged = false;  // one log line per build
    bool              skipNext = false;
    uint32_t          partState = 0;   // name parts seen among the two words after a 595
    uint32_t          partWords = 0;   // words left in that state

    // False after logging (once per build) a value that breaks a table's bounds.
    bool Check(bool inside, uint32_t id, const char * what, uint32_t value);
    // True when a word after the current one carries the id.
    bool LaterHas(uint32_t id) const;
    // The first later word with the id, or null.
    const uint32_t * Later(uint32_t id) const;

    // The current line: its block and kind, the text, and appending annotation phrases.
    void Line(uint32_t block, uint32_t kind, TextId id, std::initializer_list<TextParam> params = {});
    void Phrase(TextId id, std::initializer_list<TextParam> params = {});
    // Writes the line with its annotation into its block.
    void WriteLine();

    void WalkGroup(uint32_t begin, uint32_t end);
    void Describe(uint32_t word);
};

} // namespace IItemName
