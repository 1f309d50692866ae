// The variable-length delta codes of packed animation chunks: key times as delta-delta codes of
// non-decreasing 32-bit values, angles as delta codes of 16-bit values that wrap. Malformed
// codes are logged and reported by a false result.
#pragma once
#include "Engine/Model/MdlCursor.h"

#include <cstdint>

// value = previous + (previous - beforePrevious) ± magnitude; fails when the codes run out, a
// last byte is too large or the value would fall below `previous`.
bool ExpandUnsignedDeltaDeltaVLEToDword(CMdlCursor & cursor, uint32_t * value, uint32_t previous,
                                        uint32_t beforePrevious);
// value = previous ∓ magnitude, kept to 16 bits.
bool ExpandSignedDeltaVLEToWord(CMdlCursor & cursor, uint16_t * value, uint16_t previous);
// `count` key times in a row, starting from 0 and 0.
bool MdlExpandKeyTimes(CMdlCursor & cursor, uint32_t count, uint32_t * times);
