// The modifiers that describe themselves by one templated line: an optional annotation phrase,
// then a template holding a label and a number.
#pragma once
#include <cstddef>
#include <cstdint>

namespace IItemName {

enum NoteMode : uint8_t {
    NOTE_NONE,
    NOTE_PLAIN,          // the phrase alone
    NOTE_C_FIRST,        // the phrase with modifier text C of first
    NOTE_D_FIRST,        // the phrase with modifier text D of first
    NOTE_2386_FIRST,     // the phrase with text 2386 and first
    NOTE_2376_FIRST,     // the phrase with text 2376 and first
    NOTE_2376_SECOND,    // the phrase with text 2376 and second
    NOTE_E_REMEMBERED,   // modifier text E of the value a modifier 8 remembered
};

enum NumberMode : uint8_t {
    NUM_SECOND,
    NUM_FIRST,
    NUM_100_MINUS_FIRST,
    NUM_RANK,            // the requirement rank
    NUM_SIGNED10,        // first as a signed 10-bit number
    NUM_SIGNED18,        // the low 18 bits as a signed number
};

enum LineExtra : uint8_t {
    EXTRA_NONE,
    EXTRA_REQUIREMENT,   // the attribute requirement follows
    EXTRA_LAST_ONLY,     // nothing when a later word has the same id
};

struct LineRule {
    uint16_t   id;
    NoteMode   note;
    uint16_t   noteText;
    uint16_t   label;
    uint16_t   templ;    // a signed number uses templ when negative, templ + 6 otherwise
    NumberMode number;
    uint8_t    block;
    uint8_t    kind;
    LineExtra  extra;
};

// Null for an id the table does not hold.
const LineRule * FindLineRule(uint32_t id);

} // namespace IItemName
