// The shadow tests' scene: a recorder device whose capability word the test scripts, the
// catalogue's stand-in character and globe as casters, and the frame cycle of the agent view.
#pragma once
#include "AgentView/AvTestSupport.h"
#include "AgentView/Av.h"
#include "AgentView/AvManager.h"
#include "AgentView/Ground/AvShadow.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/Support/GrRecorder.h"
#include "Engine/Map/Map.h"
#include "Engine/Model/MdlMatSet.h"

#include <deque>
#include <vector>

constexpr uint32_t NO_AGENT = 0;  // ranking around the origin
constexpr float    SETTLE_STEP = 0.3f;  // longer than a switch's fade

struct Caster {
    HShadow shadow;
    HModel  model;
    Vec3    position;
};

class CAvShadowFixture : public testing::Test {
protected:
    void SetUp() override {
        m_recorder.ScriptTextures({IMG_XRGB_8888, IMG_ARGB_8888, IMG_ARGB_4444, IMG_DXT1});
        m_device = GrDeviceCreate(DDI_BACKEND_DX9, 0, nullptr);
        GrDeviceSetDisplayMode(m_device, GR_DISPLAY_WINDOWED);
        ASSERT_TRUE(GrDeviceValidate(m_device));
        GrDeviceSetModeOption(m_device, GR_DISPLAY_WINDOWED, GR_OPT_CAPS, m_caps);
        m_globeId = AvTestPutCatalogueFile("dense_globe");
        AvManagerInit();
        // The silhouettes are rendered without waiting for the models' textures.
        ModelSkipTextureWait(1);
        AvShadowSetLevel(3);
        AvShadowInitialize();
    }
    void TearDown() override {
        for (Caster & c : m_casters)
            HandleClose(c.shadow);
        m_casters.clear();
        for (HModel model : m_models)
            HandleClose(model);
        AvShadowShutdown();
        AvShadowSetLevel(3);
        AvManagerShutdown();
        ModelSkipTextureWait(0);
        MapDevSetLighting(DEFAULT_LIGHT);
        GrDevicePresent(m_device);
        HandleClose(m_device);
    }

    // The stand-in character (radius 20, height 40) at `scale`, or the globe (radius 50, height 100).
    HModel Body(float scale = 1.0f) { return Model(m_body.Id(), scale); }
    HModel Globe(float scale) { return Model(m_globeId, scale); }
    HModel Model(uint32_t id, float scale) {
        wchar_t name[FILE_NAME_CHARS];
        FileIdToName(id, name);
        m_models.push_back(ModelCreateSimple(name, {}));
        ModelSetScale(m_models.back(), scale);
        return m_models.back();
    }
    // The model stands at the position as a view places it, up being -z.
    Caster & Cast(HModel model, const Vec3 & position, bool priority = false) {
        ModelSetPosition(model, position, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f});
        m_casters.push_back({AvShadowCreate(model, position, priority), model, position});
        return m_casters.back();
    }
    // A frame as the agent view runs it: the update's switches, the draw's ranking, the views.
    void Frame(float elapsed, float distance = 0.0f) {
        AvShadowApplySwitches();
        AvShadowRerank(NO_AGENT);
        for (Caster & c : m_casters)
            AvShadowUpdate(c.shadow, c.model, c.position, 0, elapsed, 1.0f, distance);
    }
    void Settle() {
        for (int i = 0; i < 3; ++i)
            Frame(SETTLE_STEP);
        ASSERT_EQ(AvShadowDevGetPool().pending, 0u);
    }
    static bool Textured(const Caster & c) { return AvShadowDevGet(c.shadow).texture != nullptr; }
    static uint32_t Color(const Caster & c) { return MapDevGetOverlay(AvShadowDevGet(c.shadow).overlay).color; }

    static constexpr MapLighting DEFAULT_LIGHT = {{0, 0, 0, 0x80}, 0.0f, {0xFF, 0xFF, 0xFF, 0xFF}, 1.0f, 0.7853982f};
    uint32_t             m_caps = GR_CAP_RENDER_TARGETS;
    CAvTestContext       m_context;
    CCatalogueModel      m_body{"stand_in_character"};
    CGrRecorder          m_recorder{DDI_BACKEND_DX9};
    HGrDevice            m_device = nullptr;
    uint32_t             m_globeId = 0;
    std::vector<HModel>  m_models;
    std::deque<Caster>   m_casters;  // references stay valid as casters are added
};
