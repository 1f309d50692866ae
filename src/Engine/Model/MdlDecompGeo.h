// Expansion of the packed geometry chunk (3000) into the bloated one (4000): sections checked
// and copied, cloth records expanded, meshes rebuilt into interleaved vertices with up to two
// reduced levels of detail. Every count and index is checked against the data it names.
#pragma once
#include "Engine/Model/MdlCursor.h"

#include <cstdint>
#include <vector>

// 1 on success (a chunk of 4 bytes or less writes nothing), 0 on malformed input (`out` left as
// it was); `flags` gets the header's geometry flag word.
bool MdlDecompGeometry(const uint8_t * data, const uint8_t * end, std::vector<uint8_t> * out, uint32_t * flags);
// One packed mesh from `cursor` onto `out`.
bool MdlDecompMesh(CMdlCursor & cursor, std::vector<uint8_t> * out, bool matrixIndex, float maxError1,
                   float maxError2);
