/*
 * Stores glyphs in one array whose first mask + 1 entries are home slots and whose later entries
 * hold chained collisions. The first insert creates the home slots, so the mask must be set before
 * it. Code 0 marks an empty slot, and next 0 ends a chain, which works because index 0 is a home
 * slot.
 */
#include "Engine/Image/FntHash.h"

#include <algorithm>
#include <bit>

void FntHashInit(FntHash * table) {
    table->glyphs = TArray<FntGlyph>(4);
    table->mask = 2047;
}

void FntHashSetSize(FntHash * table, uint32_t n) {
    table->mask = std::bit_ceil(n) - 1;
}

void FntHashInsert(FntHash * table, uint32_t code, const FntGlyph & glyph) {
    ASSERT(uint16_t(code));
    TArray<FntGlyph> & glyphs = table->glyphs;
    if (glyphs.Empty() && table->mask != ~0u) {
        glyphs.Resize(size_t(table->mask) + 1, size_t(table->mask) + 1);
        std::fill(glyphs.begin(), glyphs.end(), FntGlyph{});
    }
    // With mask 2047, codes 52 and 2100 share slot 52. A code inserted again hides the older
    // entry, which stays in the chain and is still returned by FntHashNext.
    const size_t slot = code & table->mask;
    uint32_t next = 0;
    if (glyphs[slot].code) {
        // The newest glyph of a chain stays in its home slot.
        glyphs.Push(glyphs[slot]);
        next = uint32_t(glyphs.Count() - 1);
    }
    glyphs[slot] = glyph;
    glyphs[slot].code = uint16_t(code);
    glyphs[slot].next = next;
}

const FntGlyph * FntHashFind(const FntHash & table, uint32_t code) {
    const uint16_t key = uint16_t(code);
    if (!key || table.glyphs.Empty())
        return nullptr;
    for (size_t i = key & table.mask;;) {
        const FntGlyph & entry = table.glyphs[i];
        if (entry.code == key)
            return &entry;
        if (!entry.next)
            return nullptr;
        i = entry.next;
    }
}

const FntGlyph * FntHashNext(const FntHash & table, const FntGlyph * entry) {
    for (const FntGlyph * at = entry ? entry + 1 : table.glyphs.begin(); at < table.glyphs.end(); ++at) {
        if (at->code)
            return at;
    }
    return nullptr;
}
