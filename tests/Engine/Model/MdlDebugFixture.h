// Built instances of the packed test model for the debug-view tests, and readers of the geosets
// their overlays draw.
#pragma once
#include "Engine/Gr/GrGeo.h"
#include "Engine/Model/MdlLoadFixture.h"

#include <cstring>

class CMdlDebugFixture : public CMdlLoadFixture {
protected:
    // A built instance of the packed test model (one mesh) stored under `id`.
    HModel Create(uint32_t id, uint32_t flags = 0) {
        EXPECT_TRUE(Store(id, Model(Anim({{0, {30, 40, 10}}, {1, {20, -50, 0}}}))));
        return ModelCreate(Name(id).c_str(), {}, flags, nullptr);
    }
};

inline const CIGrGeosetData & MdlTestGeosetData(uint32_t geosetId) {
    return *static_cast<CIGrGeoset *>(GrObjectFromId(GR_KIND_GEOSET, geosetId))->data;
}

inline Vec3 MdlTestPosition(const CIGrGeosetData & d, uint32_t vertex) {
    Vec3 p;
    std::memcpy(&p, d.vertices.get() + size_t(vertex) * d.vertexSize, sizeof(p));
    return p;
}
