// Expansion of the packed cloth records of the geometry chunk: a reduced simulation mesh, the
// vertices it leaves out attached to its triangles, and distance constraints for both meshes.
#pragma once
#include "Engine/Model/MdlCursor.h"

#include <cstdint>
#include <vector>

// Expands `count` records from `records` (the section's byte range) onto `out`; false when a
// record is malformed or runs past the range.
bool MdlDecompClothList(CMdlCursor records, uint32_t count, std::vector<uint8_t> * out);
