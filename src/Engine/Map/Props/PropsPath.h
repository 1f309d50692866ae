// The props' ground footprints for the path builders: each model's collision outline read once
// per bloat, and every prop's outline placed, rounded, simplified and numbered into the three
// arrays the bloated section keeps.
#pragma once
#include "Base/rtl/RtlMath.h"
#include "Engine/Model/MdlFormat.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct MsProgress;

#pragma pack(push, 1)
// A collision outline point of a model file.
struct PropOutlinePoint {
    uint8_t group;
    uint8_t flags;  // PROP_OUTLINE_*
    uint8_t link;
    uint8_t secondGroup;
    float   x, y, z;
};
// The record of tag 1.
struct PropPathPoint {
    float    x, y, z;
    uint32_t group;
    uint32_t flags;
    uint16_t link;
    uint16_t secondGroup;
};
#pragma pack(pop)
static_assert(sizeof(PropOutlinePoint) == sizeof(MdlCollisionRecord));
static_assert(sizeof(PropPathPoint) == 24);

enum : uint32_t {
    PROP_OUTLINE_STOP = 0x01,       // no simplification after it
    PROP_OUTLINE_CHAIN_END = 0x02,
    PROP_PATH_LINKED = 0x04,
};

struct PropOutline {
    uint32_t count = 0;
    uint32_t start = 0;  // in the set's points
    float    radius = 0.0f;
};

// The outlines of one build, by the lower-case model path.
struct PropOutlineSet {
    std::unordered_map<std::wstring, std::unique_ptr<PropOutline>> byPath;
    std::vector<PropOutlinePoint> points;
};

struct PropsPathData {
    std::vector<PropPathPoint> points;
    std::vector<uint16_t>      owners;
    std::vector<Vec2>          pairs;
};

// The model's outline, read on its first call: the point count, its first point (null for none)
// and the outline radius. A model without a readable outline has none and radius 0.
uint32_t PropOutlineFind(PropOutlineSet * set, const wchar_t * path, const PropOutlinePoint ** first, float * radius);

// `records` holds `count` bloated records, each followed by its extra points, in `bytes` bytes;
// each record's footprint radius is written in place. False when a record does not fit or names
// a path beyond `paths`.
bool PropsBuildPathData(uint32_t count, size_t bytes, uint8_t * records, const std::vector<const wchar_t *> & paths,
                        MsProgress * progress, PropsPathData * out);
