// The cloud object shared by its updating and its vertex output.
#pragma once
#include "Engine/Gr/GrCloud.h"
#include "Engine/Gr/GrDyn.h"

#include <array>
#include <memory>
#include <vector>

namespace IGrCloud {

struct Emitter {
    GrCloudShape          shape;
    float                 accumulator;  // starts at the interval: the first update emits
    float                 interval;
    float                 radius[2];    // minimum and range, as the other ranges
    Vec3                  velocity;
    float                 inherit[2];
    float                 radialSpeed[2];
    float                 randomVelocity[2];
    float                 mass[2];
    Vec3                  previousOrigin;
    Vec3                  previousVelocity;
    HGrModel              model = nullptr;  // our own handle on it
    std::vector<uint32_t> parts;
    GrMatrix4x3           matrix;
};

struct Plane {
    GrCloudPlane     plane;
    GrCloudPlaneKind kind;
    float            factor;
    float            lanes[4][8];  // normal x, y, z and d, each eight times over
};

// Atlas cells: for each frame the rectangle u0, v0, u1, v1.
struct Cells {
    uint32_t                          columns;
    uint32_t                          rows;
    uint32_t                          first;
    uint32_t                          count;
    float                             perSecond;
    std::vector<std::array<float, 4>> frames;
};

// The particles field by field, so that the update runs over several particles at once.
class CParticles {
public:
    size_t          Size() const { return age.size(); }
    bool            Empty() const { return age.empty(); }
    void            Reserve(size_t count);
    void            Add(const GrCloudParticle & p);
    GrCloudParticle Get(size_t i) const;
    void            Set(size_t i, const GrCloudParticle & p);
    // The last particle takes its place.
    void            Remove(size_t i);
    // Particle i becomes the one at order[i].
    void            Reorder(const std::vector<uint32_t> & order);

    std::vector<float>    x, y, z;
    std::vector<float>    vx, vy, vz;
    std::vector<float>    ax, ay, az;
    std::vector<float>    inverseMass;
    std::vector<float>    age;
    std::vector<float>    life;
    std::vector<uint32_t> variant;

private:
    template <typename F> void Each(F f);
};

class CIGrCloud : public CIGrDynGeometry {
public:
    explicit CIGrCloud(uint32_t slot) : CIGrDynGeometry(slot) {}
    ~CIGrCloud() override;

    GrFvfCode VertexFormat() const override { return VERTEX_FORMAT; }
    uint32_t  IndexCount() const override { return (flags & GR_CLOUD_QUADS) ? uint32_t(particles.Size()) * 6 : 0; }
    uint32_t  VertexCount() const override {
        return uint32_t(particles.Size()) * ((flags & GR_CLOUD_QUADS) ? 4 : 3);
    }
    void      OutputVertices(uint32_t vertexCount, void * vertices, GrFvfCode format, uint32_t indexCount,
                             uint16_t indices[], const GrMatrix4x3 * palette, const CIGrView * view,
                             uint32_t * transformed, uint32_t passThrough) override;

    float MaxLife() const { return lifeMinimum + lifeRange; }

    bool                         updated = false;
    Vec3                         force{};
    Vec3                         acceleration{};
    float                        drag = 0;
    float                        lifeMinimum = 0;
    float                        lifeRange = 0;
    HGrCloud                     other = nullptr;  // our own handle, kept for its owner
    int32_t                      fraction = 0;     // of 32767
    uint32_t                     flags = 0;
    std::unique_ptr<Cells>       cells;
    CParticles                   particles;
    std::vector<GrCloudParticle> testCopy;  // what the test seam hands out
    std::vector<Plane>           planes;
    std::vector<Emitter>         emitters;
    std::vector<uint32_t>        colours{0xFFFFFFFFu};
    std::vector<float>           sizes;
    float                        size = 0;
    float                        samplesPerSecond = 0;
    CRandom                      random;
};

// The cloud behind a handle; another kind of object is a programming error.
CIGrCloud * Cloud(HGrCloud handle);

} // namespace IGrCloud
