// Models over the recorder's device: materials on one test texture, small geosets, and the
// handles a test opens, closed after the device's end of scene has released its queue.
#pragma once
#include "Engine/Gr/GrDyn.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/Support/GrCamera.h"
#include "Engine/Gr/Support/GrTexFixture.h"

#include <vector>

class GrModelFixture : public GrTextureFixture {
protected:
    GrModelFixture() { GrModelTestResetBadTransformLog(); }
    ~GrModelFixture() override {
        GrDevicePresent(m_device);
        GrModelReleaseQueue(GrTestDeviceId(m_device));  // what a test queued without a scene
        for (auto it = m_opened.rbegin(); it != m_opened.rend(); ++it)
            HandleClose(*it);
    }
    HandleRec * Open(HandleRec * handle) {
        m_opened.push_back(handle);
        return handle;
    }
    HGrMaterial Material(uint32_t sortOrder = 2, uint32_t op = 0) {
        if (!m_texture)
            m_texture = Open(GrTestCreateTexture());
        return Open(GrMaterialCreate(1, &m_texture, &op, nullptr, nullptr, nullptr, 0, sortOrder));
    }
    // A triangle of positions and one texture pair around (x, y, z), facing the origin's side.
    HGrGeoset Triangle(float x, float y, float z, float size = 1) {
        const float v[3][5] = {{x - size, y - size, z, 0, 0}, {x + size, y - size, z, 1, 0}, {x, y + size, z, 0, 1}};
        const uint16_t indices[3] = {0, 2, 1};
        return Open(GrGeosetCreate(3, GR_VERTEX_XYZ_UV, v, 3, indices, 0));
    }
    // One group of the given slots (1-4) around (x, y, z).
    HGrGeoset Grouped(std::vector<uint32_t> slots, float x = 0, float y = 0, float z = 10) {
        const float v[3][5] = {{x - 1, y - 1, z, 0, 0}, {x + 1, y - 1, z, 1, 0}, {x, y + 1, z, 0, 1}};
        const uint16_t indices[3] = {0, 1, 2};
        const uint32_t size = uint32_t(slots.size());
        return Open(GrGeosetCreateEx(3, GR_VERTEX_XYZ_UV, v, 3, indices, 1, &size, size, slots.data(), 0));
    }
    // A dynaset of positions and one texture pair with `vertices` locked and the box as bounds.
    HGrDynaset Dynaset(uint32_t vertices, const Vec3 & low, const Vec3 & high) {
        HGrDynaset dynaset = Open(GrDynasetCreate(0x101, 0));
        GrDynasetLockVertices(dynaset, vertices);
        GrDynasetSetBounds(dynaset, low, high);
        return dynaset;
    }
    HGrModel Model(std::vector<HandleRec *> geometry, HGrMaterial material = nullptr) {
        if (!material)
            material = Material();
        std::vector<HandleRec *> materials(geometry.size(), material);
        return Open(GrModelCreate(uint32_t(geometry.size()), geometry.data(), materials.data(), nullptr, nullptr));
    }
    // Every slot at identity.
    static void Identity(HGrModel model, uint32_t slots) {
        GrTransformPush(GR_TRANSFORM_WORLD);
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        for (uint32_t s = 0; s < slots; ++s)
            GrModelSetTransform(model, s);
        GrTransformPop(GR_TRANSFORM_WORLD, 1);
    }
    // Slot `slot` at a translation.
    static void Place(HGrModel model, uint32_t slot, const Vec3 & at) {
        GrTransformPush(GR_TRANSFORM_WORLD);
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        GrTransformTranslate(GR_TRANSFORM_WORLD, at);
        GrModelSetTransform(model, slot);
        GrTransformPop(GR_TRANSFORM_WORLD, 1);
    }
    // Queues the models on the device's lists and returns them.
    GrSortLists & Queue(std::vector<HGrModel> models, uint32_t layerMask = ~0u, uint32_t flags = 0) {
        for (auto & list : m_lists)
            list.clear();
        for (HGrModel model : models)
            GrModelQueue(GrTestDeviceId(m_device), model, m_context, layerMask, flags, m_lists);
        return m_lists;
    }

    HandleRec *              m_texture = nullptr;
    std::vector<HandleRec *> m_opened;
    GrSortLists              m_lists;
    float                    m_context[GR_RENDER_LAYERS] = {};
};
