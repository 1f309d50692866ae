// The ground check of ground-cover placement: whether a model with these flags may stand at a
// point of the terrain (map rectangle, ground types, heights against the zone's altitude, slope),
// and whether the point lies in full light.
#pragma once
#include "Base/rtl/RtlMath.h"

#include <cstdint>

namespace ITerrain { struct CTerrain; }

// Model flags of a definition's models.
enum : uint32_t {
    ZN_MODEL_SKIP_HEIGHT = 0x1,
    ZN_MODEL_NO_EXPORT   = 0x2,
    ZN_MODEL_UP_NORMAL   = 0x4,
    ZN_MODEL_STEEP       = 0x8,
    ZN_MODEL_FLAT        = 0x10,
    ZN_MODEL_UP_TILTED   = 0x20,
    ZN_MODEL_ZONE_HEIGHT = 0x40,
    ZN_MODEL_AT_OR_BELOW = 0x80,
    ZN_MODEL_WELL_BELOW  = 0x100,
    ZN_MODEL_TYPE_0X2    = 0x200,
    ZN_MODEL_TYPE_0X40   = 0x400,
    ZN_MODEL_SHRINK_ONLY = 0x800,
};

enum ZnGroundResult { ZN_GROUND_REJECT, ZN_GROUND_ACCEPT, ZN_GROUND_ACCEPT_LIT };

struct ZnGroundQuery {
    Vec2     point;
    float    radius;
    float    altitude;  // the zone's
    uint32_t flags;     // the model's
};

// The slope tests leave the terrain normal at the point in *normal and set *normalKnown.
ZnGroundResult ZnGroundCheck(const ITerrain::CTerrain * terrain, const RectF & mapRect, const ZnGroundQuery & query,
                             Vec3 * normal, bool * normalKnown);
