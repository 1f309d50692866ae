// Cube-map samples: cube textures captured at points of the world, the "CubeMap" section's
// object. The map hands the nearest one, or the first, to the code that draws reflective models.
#pragma once
#include "Base/rtl/RtlMath.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct HandleRec;

constexpr uint32_t CUBE_MAP_SIGNATURE = 0x45425543;  // "CUBE"
constexpr uint32_t CUBE_MAP_VERSION = 2;
constexpr uint32_t CUBE_MAP_SAMPLE_HEADER = 20;
constexpr uint32_t CUBE_MAP_RETURNABLE = 0x1;  // the sample CubeMapGetTexture may hand out

struct CubeMapSample {
    float                x, y, z;
    HandleRec *          texture;  // the set's reference; null until made
    uint32_t             flags;
    std::vector<uint8_t> data;     // a map loaded off the interactive thread: the image until it is made
};

struct CubeMapSet {
    std::vector<CubeMapSample> samples;
    HandleRec *                defaultTexture = nullptr;  // grey, made on the first request without samples
};

CubeMapSet *          CubeMapCreate();
// The section body (variant 2); null when it is malformed. A sample that does not decode is
// white and logged; off the interactive thread the textures are made at their first request.
CubeMapSet *          CubeMapLoad(size_t size, const uint8_t * body, const wchar_t * names);
void                  CubeMapDestroy(CubeMapSet * set);
// The sample nearest in 3-D (the first of equals); null for an empty set.
const CubeMapSample * CubeMapFindNearest(const CubeMapSet * set, const Vec3 & point);
// With a new reference: only `which` 1, the first sample's texture when its flag is set.
HandleRec *           CubeMapGetTexture(CubeMapSet * set, uint32_t which);
// The nearest sample's texture without a new reference; without samples the grey default.
HandleRec *           CubeMapFindTexture(CubeMapSet * set, const Vec3 & point);
