// The map's "Terrain" section: the stored form (tags without lengths, coded heights, bit-packed
// lists) is bloated into the form the terrain loads (tagged and sized sub-chunks holding the grids
// as the terrain map keeps them, with computed intensities), and that form is imported.
#pragma once
#include "Base/rtl/Array.h"
#include "Base/rtl/RtlMath.h"

#include <cstddef>
#include <cstdint>
#include <functional>

struct MsProgress;
namespace ITerrain { struct CTerrain; }

constexpr uint32_t TRN_SECTION_SIGNATURE = 0x87821134;
constexpr uint32_t TRN_SECTION_VERSION = 17;
constexpr uint64_t TRN_MAX_SAMPLES = 16777216;
constexpr float    TRN_MAX_ELEVATION = 1.5707964f;
constexpr size_t   TRN_SHINE_BYTES = 17;
constexpr uint32_t TRN_SECTION_STEPS = 11;

enum TrnSectionTag : uint32_t {
    TRN_TAG_HEADER = 0,
    TRN_TAG_HEIGHTS = 1,
    TRN_TAG_TEXTURE_INDICES = 2,
    TRN_TAG_BLEND_OR_SHINE = 3,  // blend bits, and later the shine record
    TRN_TAG_TEXTURE_ORDER = 4,
    TRN_TAG_GROUND_TYPES = 5,
    TRN_TAG_SHADOWS = 7,
    TRN_TAG_INTENSITY = 9,
    TRN_TAG_END = 255,
};

#pragma pack(push, 1)
struct TrnBloatedHeader {
    uint32_t width;
    uint32_t height;
    float    viewDistance;
    float    elevation;
    uint16_t shadowColour;
    float    ambient;
    float    diffuse;
};
#pragma pack(pop)
static_assert(sizeof(TrnBloatedHeader) == 26);


// Runs `count` steps under `progress`: each one in its share of the current range, popped (and
// so reported) when it succeeds; the first failure drops its range unreported and stops the walk.
bool TrnRunSteps(MsProgress * progress, uint32_t count, const std::function<float(uint32_t)> & weight,
                 const std::function<bool(uint32_t)> & step);

// Names: UTF-16 names each ended by a zero, the list by an empty name.
ITerrain::CTerrain * TrnImportSection(const RectF & mapRect, uint32_t flags, size_t size, const uint8_t * body,
                                      const wchar_t * names, MsProgress * progress);
// Appends the bloated body; on failure what was appended stays.
bool TrnBloatSection(const RectF & mapRect, size_t size, const uint8_t * body, MsProgress * progress,
                     TArray<uint8_t> * out);
