/*
 * Builds and searches two hash indexes over a caller's keyword list, one by text and one by value.
 * TokenTableInit fills both with linear probing, and the lookups repeat the same probe until they
 * meet a match or an empty slot. Text hashes cover only as many characters as the shortest token
 * has, so one index serves whole-text and prefix lookups.
 */
#include "Base/rtl/TokenTable.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Str.h"

#include <algorithm>

namespace ITokenTable {

// The slot of `table` whose text satisfies `matches`, probing from `hash`, or null.
template <class Matches>
const TextSlot * Probe(const TokenTable * table, uint32_t hash, Matches matches) {
    if (table->texts.Empty())
        return nullptr;
    // The walk wraps at the end of the table and must end, because at least half the slots are
    // empty.
    for (uint32_t i = hash & table->mask;; i = (i + 1) & table->mask) {
        const TextSlot & slot = table->texts[i];
        if (!slot.text)
            return nullptr;
        if (slot.hash == hash && matches(slot))
            return &slot;
    }
}

} // namespace ITokenTable

void TokenTableInit(TokenTable * table, size_t count, const Token tokens[]) {
    ASSERT(count);
    // Keeps the size at or below 0x80000000, so the mask fits 32 bits.
    ASSERT(count <= 0x40000000);
    size_t shortest = SIZE_MAX;
    for (size_t i = 0; i < count; ++i) {
        ASSERT(tokens[i].text && tokens[i].text[0]);
        shortest = std::min(shortest, StrLenW(tokens[i].text));
    }
    // Five tokens give size 16 and mask 15.
    size_t size = 1;
    while (size < 2 * count)
        size *= 2;
    table->mask = uint32_t(size - 1);
    table->prefixLength = uint32_t(shortest);
    table->texts.Resize(size, size);
    table->values.Resize(size, size);
    // A null text marks a free slot, so both tables must be cleared before the first insertion.
    MemZero(table->texts.Data(), size * sizeof(ITokenTable::TextSlot));
    MemZero(table->values.Data(), size * sizeof(ITokenTable::ValueSlot));

    for (size_t n = 0; n < count; ++n) {
        const Token & token = tokens[n];
        // Tokens alike in their first shortest characters share a hash, and the one listed earlier
        // is met first. With "in" before "int", TokenTableMatch takes "in" from "integer".
        uint32_t hash = StrHashIW(token.text, shortest);
        uint32_t i = hash & table->mask;
        while (table->texts[i].text)
            i = (i + 1) & table->mask;
        table->texts[i] = {token.text, token.value, hash, uint32_t(StrLenW(token.text))};

        i = uint32_t(token.value) & table->mask;
        while (table->values[i].text)
            i = (i + 1) & table->mask;
        table->values[i] = {token.text, token.value};
    }
}

bool TokenTableFind(const TokenTable * table, const wchar_t text[], int32_t * valueOut) {
    const ITokenTable::TextSlot * slot = ITokenTable::Probe(
        table, StrHashIW(text, table->prefixLength),
        [&](const ITokenTable::TextSlot & s) { return !StrCmpIW(s.text, text); });
    *valueOut = slot ? slot->value : -1;
    return slot != nullptr;
}

bool TokenTableMatch(const TokenTable * table, const wchar_t ** text, int32_t * valueOut) {
    const ITokenTable::TextSlot * slot = ITokenTable::Probe(
        table, StrHashIW(*text, table->prefixLength),
        [&](const ITokenTable::TextSlot & s) { return !StrCmpIW(s.text, *text, s.length); });
    if (!slot) {
        *valueOut = -1;
        return false;
    }
    *text += slot->length;
    *valueOut = slot->value;
    return true;
}

const wchar_t * TokenTableGetText(const TokenTable * table, int32_t value) {
    if (table->values.Empty())
        return nullptr;
    for (uint32_t i = uint32_t(value) & table->mask;; i = (i + 1) & table->mask) {
        const ITokenTable::ValueSlot & slot = table->values[i];
        // An empty slot holds a null text, so this one return also serves the value that is not
        // found.
        if (!slot.text || slot.value == value)
            return slot.text;
    }
}
