// The "Map Parameters" section: the map rectangle every other section is built for, the flags
// word with the model material level in its top byte, and the map's guid.
#pragma once
#include "Base/rtl/RtlMath.h"

#include <cstddef>
#include <cstdint>

constexpr uint32_t MAP_PARAMS_ALT_MATERIALS = 0x20;  // set from material level 3 on
constexpr float    MAP_PARAMS_CHUNK = 3072.0f;       // extents are whole multiples of it
constexpr float    MAP_PARAMS_MAX_COORD = 2097151.0f;
constexpr float    MAP_PARAMS_MAX_SIDE = 393216.0f;  // 4,096 terrain cells

struct MapParams {
    RectF    rect;
    uint32_t flags;
    uint32_t guid[4];  // unmasked
};

// Centred on the origin; an odd chunk count puts the extra chunk on the positive side.
RectF MapParamsRectFromExtent(float width, float height);
// Whether every section can be built for the rectangle: ordered, finite, within the coordinate
// range and at most 4,096 terrain cells a side.
bool  MapParamsRectValid(const RectF & rect);
// The default parameters for an extent: material level 3.
void  MapParamsCreate(MapParams * params, float width, float height);
// Parses a body; the guid is unmasked with the name's hash. False on a short or foreign body
// and on a rectangle the sections cannot be built for.
bool  MapParamsLoad(MapParams * params, const wchar_t name[], size_t size, const uint8_t * body);
uint32_t MapParamsGetMaterialLevel(const MapParams & params);
void  MapParamsSetMaterialLevel(MapParams * params, uint32_t level);
void  MapParamsApplyMaterialMode(const MapParams & params);
void  MapParamsClearMaterialMode();
