// The cloth object and its vertex writers, shared by the cloth's source files.
#pragma once
#include "Engine/Gr/GrCloth.h"
#include "Engine/Gr/GrDyn.h"

#include <vector>

namespace IGrCloth {

constexpr float STEP = 0.033333335f;  // seconds per simulation step

struct Constraint {
    uint32_t first;
    uint32_t second;
    float    rest;
};

struct Level {
    std::vector<Vec3>       current;
    std::vector<Vec3>       previous;
    uint32_t                count = 0;
    std::vector<Constraint> constraints;
    std::vector<Vec3>       pinnedRest;   // model space
    std::vector<Vec3>       pinnedWorld;  // placed by the palette each step
};

struct Collider {
    uint32_t kind;
    uint32_t slot;
    Vec3     point;
    Vec3     vector;
    float    radius;
};

// A particle of level 0 that level 1 lacks, rebuilt from three of level 1's.
struct Rebuild {
    float    weights[3];
    uint16_t particles[3];
};

} // namespace IGrCloth

// What a step reads of the animating render model: its user id, the cloth part's matrix
// palette and the model's current transform-slot matrices.
struct GrClothPose {
    uint32_t            userId;
    const GrMatrix4x3 * palette;
    uint32_t            paletteCount;
    const GrMatrix4x3 * slots;
    uint32_t            slotCount;
};

// Dynamic geometry (type 2): the base holds its groups, slots and the bounds the simulation
// keeps up to date.
class CIGrCloth : public CIGrDynGeometry {
public:
    CIGrCloth(uint32_t groupCount, const uint32_t groupSizes[], uint32_t slotCount, const uint32_t slots[])
        : CIGrDynGeometry(groupCount, groupSizes, slotCount, slots) {}

    uint32_t  UserId() const override { return userId; }
    GrFvfCode VertexFormat() const override { return format; }
    uint32_t  IndexCount() const override;
    uint32_t  VertexCount() const override;
    void      OutputVertices(uint32_t vertexCount, void * vertices, GrFvfCode code, uint32_t indexCount,
                             uint16_t indices[], const GrMatrix4x3 * palette, const CIGrView * view,
                             uint32_t * transformed, uint32_t passThrough) override;

    IGrCloth::Level                 levels[2];
    uint32_t                        userId = 0;
    bool                            doubleSided = false;
    bool                            resetPending = true;
    uint32_t                        flags = 0;
    GrFvfCode                       format = 0;
    std::vector<uint16_t>           indices[2];
    GrMatrix4x3                     anchor{};          // A: at the last step
    GrMatrix4x3                     previousAnchor{};  // B
    float                           anchorScale = 0;
    uint32_t                        level = 0;
    float                           accumulator = 0;
    std::vector<Vec3>               normals;
    std::vector<Vec3>               previousNormals;
    uint32_t                        pinned = 0;
    uint32_t                        levelsInUse = 1;
    std::vector<IGrCloth::Collider> colliders;
    uint32_t                        vertexSize = 0;
    std::vector<float>              texCoords;  // texSets pairs per particle of level 0
    uint32_t                        texSets = 0;
    std::vector<IGrCloth::Rebuild>  rebuilds;
    uint32_t                        counts[2] = {};
    std::vector<uint32_t>           groups;  // palette entry per particle
    std::vector<Vec3>               rest;    // model space, level 0
    std::vector<float>              rigidity;

    void SetupLevel(uint32_t level, uint32_t count, const Vec3 positions[], uint32_t indexCount,
                    const uint16_t indices[]);
};

CIGrCloth * GrClothFromHandle(HGrCloth cloth);
bool        GrClothSimulating();
// `GrClothOutputVertices` of the object.
void        GrClothWrite(const CIGrCloth & cloth, uint32_t vertexCount, void * vertices, GrFvfCode code,
                         uint32_t indexCount, uint16_t indices[], const GrMatrix4x3 palette[],
                         uint32_t paletteCount, bool * transformed);
// The step of `GrClothAnimate` from a pose given directly.
void        GrClothStep(HGrCloth cloth, uint32_t iterations, float elapsed, const GrClothPose & pose,
                        const Vec3 & acceleration, float weight);

// Writes vertices of format 0x05 | ((1 << texSets) - 1) << 8, normals negated when flipped.
class CIGrClothWriter {
public:
    CIGrClothWriter(uint32_t texSets, bool flip);
    virtual ~CIGrClothWriter();
    CIGrClothWriter(const CIGrClothWriter &) = delete;
    CIGrClothWriter & operator=(const CIGrClothWriter &) = delete;

    virtual void Write(void * destination, const Vec3 positions[], const Vec3 normals[], const float texCoords[],
                       uint32_t count) const = 0;

    const uint32_t texSets;
    const bool     flip;
};

// The writer of (texSets, flip), or null.
const CIGrClothWriter * GrClothFindWriter(uint32_t texSets, bool flip);
