// The dictionary coders: matches found through hash chains over sums of byte-table words,
// chosen with one step of lazy evaluation.
#pragma once
#include "Base/compress/CmpIo.h"

#include <cstdint>

namespace ICmp {

// Writes P and the blocks of the plain mode (the mode itself is the caller's).
void CmpEncodePlain(CCmpBitWriter & writer, const uint8_t source[], uint32_t length);
// Writes P, R and the blocks of the delta mode.
void CmpEncodeDelta(CCmpBitWriter & writer, const uint8_t source[], uint32_t length, const uint8_t reference[],
                    uint32_t referenceLength);

} // namespace ICmp
