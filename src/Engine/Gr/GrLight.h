// Lights and light zones. A zone lists its lights and, once it has an area, keeps point lights
// of finite reach in a spatial partition. Lights chosen for a model are bound to the device's
// 32 light slots and sent only when their binding is new.
#pragma once
#include "Base/rtl/Handle.h"
#include "Base/rtl/List.h"
#include "Engine/Gr/GrGeom.h"
#include "Engine/Services/Partition.h"

#include <cstdint>
#include <memory>
#include <vector>

using HGrLight = HandleRec *;
using HGrLightZone = HandleRec *;

enum GrLightType : uint32_t {
    GR_LIGHT_DIRECTIONAL = 0,
    GR_LIGHT_POINT = 1,
};

// Zone flag: the initial zone's lights are not added to this zone's choice.
constexpr uint32_t GR_LIGHT_ZONE_EXCLUSIVE = 0x1;
constexpr uint32_t GR_LIGHT_SLOTS = 32;

class CIGrLight;

class CIGrLightZone : public CRefCounted {
public:
    explicit CIGrLightZone(uint32_t flags);
    ~CIGrLightZone() override;

    CListHead                   lights;  // enabled lights outside the partition
    uint32_t                    flags;
    uint32_t                    cells = 0;
    std::unique_ptr<CPartition> partition;
    RectF                       area{};
    std::vector<CIGrLight *>    copies;  // lights a clone made: the zone holds them
};

class CIGrLight : public CRefCounted {
public:
    // What the partition keeps of the light.
    struct Placement {
        PartitionEntry entry;
        CIGrLight *    light;
    };

    CIGrLight(CIGrLightZone * zone, uint32_t type, bool holdsZone);
    ~CIGrLight() override;

    CIGrLightZone * zone;
    uint32_t        type;
    float           colour[3] = {};   // blue, green, red
    float           colour2[3] = {};
    Vec3            vector{};         // position, or direction
    float           nearRange;
    float           farRange;
    uint32_t        enabled = 1;
    uint32_t        slot = 0;
    CListLink       link;
    Placement       placement;
    bool            holdsZone;
};

// Colours are three bytes in memory order blue, green, red, each scaled by intensity / 255.
HGrLight        GrLightCreate(uint32_t type, const uint8_t colour[3], float intensity);
HGrLight        GrLightCreateInZone(HGrLightZone zone, uint32_t type, const uint8_t colour[3], float intensity);
void            GrLightEnable(HGrLight light);
void            GrLightDisable(HGrLight light);
void            GrLightSetColor(HGrLight light, const uint8_t colour[3], float intensity);
void            GrLightSetSecondaryColor(HGrLight light, const uint8_t colour[3], float intensity);
// Point lights only; infinity means unlimited.
void            GrLightSetRange(HGrLight light, float nearRange, float farRange);
// Point lights only; with `transform`, mapped by the world transform's top matrix.
void            GrLightSetPosition(HGrLight light, const Vec3 & point, bool transform);
// Directional lights only; with `transform`, rotated by the world transform; normalised.
void            GrLightSetDirection(HGrLight light, const Vec3 & vector, bool transform);

HGrLightZone    GrLightZoneCreate(uint32_t flags);
CIGrLightZone * GrLightZoneGet(HGrLightZone zone);
// Null means the initial zone. Square cells of 96 x n units, n a power of two from 2 to 32.
void            GrLightZoneSetArea(HGrLightZone zone, const RectF & area, uint32_t n);
void            GrLightSetDefaultZone(HGrLightZone zone);
void            GrLightResetDefaultZone();
CIGrLightZone * GrLightGetDefaultZone();
// A new zone with copies of the zone's lights, with one reference for the caller.
CIGrLightZone * GrLightZoneClone(CIGrLightZone * zone);

// Binds the lights of the model's zones for a device; bits of the slots used go into the model
// mask (cleared first) and the batch mask. False when a light found no slot outside the batch.
bool            GrLightChooseForModel(uint32_t device, CIGrLightZone * modelZone, CIGrLightZone * secondZone,
                                      const GrSphere & sphere, bool pointLights, uint32_t * modelMask,
                                      uint32_t * batchMask);
// At every end of a scene.
void            GrLightForgetBindings();
// Per-frame upkeep: the frame's most lights bound by one zone choice go to counter 5.
void            GrLightFrameStatistic();
