// Models with collision meshes packed for the query tests, and collision streams.
#pragma once
#include "Engine/Model/MdlLoadFixture.h"
#include "Engine/Model/MdlTestPack.h"

struct MdlTestCollisionMesh {
    std::vector<uint16_t> indices;
    std::vector<Vec3>     positions;
};

// A square of half size `half` around (x, y) at depth z (the world's up is -z), facing rays that
// come down.
inline MdlTestCollisionMesh MdlTestSquare(float z, float half, float x = 0, float y = 0) {
    return {{0, 3, 1, 1, 3, 2}, {{x - half, y - half, z}, {x + half, y - half, z}, {x + half, y + half, z},
                                 {x - half, y + half, z}}};
}

// One mesh of the parts, in order.
inline MdlTestCollisionMesh MdlTestJoin(const std::vector<MdlTestCollisionMesh> & parts) {
    MdlTestCollisionMesh out;
    for (const MdlTestCollisionMesh & p : parts) {
        for (uint16_t i : p.indices)
            out.indices.push_back(uint16_t(i + out.positions.size()));
        out.positions.insert(out.positions.end(), p.positions.begin(), p.positions.end());
    }
    return out;
}

class CMdlQueryFixture : public CMdlLoadFixture {
public:
    // A model with one render mesh (by default a grid) and the collision meshes.
    static MdlBytes Prop(const std::vector<MdlTestCollisionMesh> & meshes,
                         const MdlBytes & mesh = MdlPackMesh(MdlTestMeshGrid(3))) {
        MdlBytes geometry = Geometry(8, {mesh});
        if (!meshes.empty()) {
            MdlPut(geometry, uint32_t(meshes.size()));
            for (const MdlTestCollisionMesh & m : meshes) {
                MdlPut(geometry, uint32_t(m.indices.size()));
                MdlPut(geometry, uint32_t(m.positions.size()));
                MdlPutAll(geometry, m.indices);
                MdlPutAll(geometry, m.positions);
            }
            geometry[8] |= MDL_GEO_COLLISION;  // the section flags
        }
        return MdlPackContainer(2, {{MDL_CHUNK_GEOMETRY_PACKED, geometry}, {MDL_CHUNK_ANIM_PACKED, MdlPackAnim(Anim())}});
    }
    static HModel Create(uint32_t id, const MdlBytes & model) {
        PutStream(id, MDL_STREAM_ARCHIVE, model);
        return ModelCreateSimple(Name(id).c_str(), {});
    }
};
