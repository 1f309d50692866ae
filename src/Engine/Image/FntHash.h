// Glyph table of one character range: home slots by masked code, collisions in an overflow area
// at the end of the same array, so the table never rehashes.
#pragma once
#include "Base/rtl/Array.h"
#include "Engine/Image/FntGlyph.h"

struct FntHash {
    TArray<FntGlyph> glyphs{4};
    uint32_t mask = 2047;
};

void FntHashInit(FntHash * table);
// Before filling: mask = the smallest power of two not below n, minus 1.
void FntHashSetSize(FntHash * table, uint32_t n);
void FntHashInsert(FntHash * table, uint32_t code, const FntGlyph & glyph);
// Null for a code whose low 16 bits are 0 and for an empty table.
const FntGlyph * FntHashFind(const FntHash & table, uint32_t code);
// The entry after `entry` (null: the first) in array order that holds a glyph; null at the end.
const FntGlyph * FntHashNext(const FntHash & table, const FntGlyph * entry);
