// The side chunks of a model's collision stream: the two header flag words (4012), the collision
// records (4004), the size records (4007) and the grouped record list (4011). Every count and
// kind comes from content and is checked against its chunk; what does not fit is skipped.
#pragma once
#include "Base/rtl/File.h"
#include "Base/rtl/Riff.h"
#include "Engine/Model/MdlFormat.h"

#include <vector>

// Kinds of the 4011 groups as the map's builders count them (stored kinds 0-4).
enum : uint32_t {
    MDL_EXTRA_KIND_COUNT = 5,
};

// Reads the collision stream whole. `a` and `b` receive the animation and the geometry flag
// words of 4012 (zero without it); `collision` gets the 4004 records and `sizes`
// the 4007 records appended. Nothing happens without a file.
void ModelParseFile(HFile file, uint32_t * a, uint32_t * b, std::vector<MdlCollisionRecord> * collision,
                    std::vector<MdlCollisionRecord> * sizes);
// The 4011 groups appended: each group's mapped kind, its record count and its records.
void ModelReadExtraChunk(HFile file, std::vector<uint32_t> * kinds, std::vector<uint32_t> * counts,
                         std::vector<MdlCollisionRecord> * records);

// The same on an open container (type 2), each chunk read being emptied in it.
void MdlParseCollision(HRiff riff, uint32_t * a, uint32_t * b, std::vector<MdlCollisionRecord> * collision,
                       std::vector<MdlCollisionRecord> * sizes);
void MdlReadExtraGroups(HRiff riff, std::vector<uint32_t> * kinds, std::vector<uint32_t> * counts,
                        std::vector<MdlCollisionRecord> * records);
