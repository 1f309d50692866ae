/*
 * Checks which lights a model is given, and which light records reach the device, by running the
 * light and zone calls against a recorder as the back end. A test makes zones and lights through
 * the fixture, asks Choose for the slots bound at a sphere and asks Sent how many records that
 * cost. Records wait in the device until a flush, so Sent has to follow Choose, and it empties the
 * recorder for the next count.
 */
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrPerf.h"
#include "Engine/Gr/Support/GrRecorder.h"
#include "Support/TestAssert.h"

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

const uint8_t WHITE[3] = {255, 255, 255};
const float UNLIMITED = std::numeric_limits<float>::infinity();

class GrLight : public testing::Test {
protected:
    // The device is validated before its id is taken, and the recorder is cleared last so that
    // start-up records stay out of the first count.
    GrLight() {
        m_device = GrDeviceCreate(DDI_BACKEND_DX9, 0, nullptr);
        GrDeviceSetDisplayMode(m_device, GR_DISPLAY_WINDOWED);
        EXPECT_TRUE(GrDeviceValidate(m_device));
        m_id = GrTestDeviceId(m_device);
        m_recorder.Clear();
    }
    ~GrLight() override {
        GrDeviceEndScene(m_device);
        for (HandleRec * handle : m_handles)
            HandleClose(handle);
        EXPECT_EQ(GrLightGetDefaultZone(), nullptr) << "every zone is gone";
        HandleClose(m_device);
    }

    HandleRec * Keep(HandleRec * handle) {
        m_handles.push_back(handle);
        return handle;
    }
    HGrLight Directional(HGrLightZone zone = nullptr) {
        return Keep(zone ? GrLightCreateInZone(zone, GR_LIGHT_DIRECTIONAL, WHITE, 1) : GrLightCreate(0, WHITE, 1));
    }
    HGrLight Point(HGrLightZone zone, Vec3 at, float far) {
        HGrLight light = Keep(GrLightCreateInZone(zone, GR_LIGHT_POINT, WHITE, 1));
        GrLightSetPosition(light, at, false);
        GrLightSetRange(light, far, far);
        return light;
    }

    // Lights bound for a model at the sphere, as a slot mask; ~0 when the choice failed.
    uint32_t Choose(CIGrLightZone * zone, GrSphere sphere = {{0, 0, 0}, 1}, bool points = true) {
        // Both masks start at 0, so each call is a batch of its own and may take any slot. A
        // choice that binds all 32 slots gives the same mask as a failed one, which is why
        // ThirtyTwoSlotsPerBatch makes the call itself.
        uint32_t model = 0, batch = 0;
        return GrLightChooseForModel(m_id, zone, nullptr, sphere, points, &model, &batch) ? model : ~0u;
    }

    // SET_LIGHT records sent since the last call.
    int Sent() {
        GrDeviceFlush(m_device);
        int count = 0;
        for (const std::string & line : m_recorder.Lines())
            count += line.find("SET_LIGHT") != std::string::npos;
        m_recorder.Clear();
        return count;
    }

    CGrRecorder              m_recorder{DDI_BACKEND_DX9};
    HGrDevice                m_device = nullptr;
    uint32_t                 m_id = 0;
    std::vector<HandleRec *> m_handles;
};

} // namespace

TEST_F(GrLight, SentOncePerNewBinding) {
    HGrLight light = Directional();
    const uint8_t orange[3] = {0, 128, 255};
    struct Step {
        const char *          what;
        std::function<void()> action;
        int                   sent;
    };
    // The steps share one light and build on each other. A record is due when the light was
    // changed or a new scene began since its last binding; otherwise the binding stands and
    // nothing is sent.
    const Step steps[] = {
        {"first draw", [] {}, 1},
        {"same light again", [] {}, 0},
        {"colour changed", [&] { GrLightSetColor(light, orange, 0.5f); }, 1},
        {"unchanged", [] {}, 0},
        {"next scene", [&] { GrDeviceEndScene(m_device); }, 1},
        {"direction changed", [&] { GrLightSetDirection(light, {0, 0, -2}, false); }, 1},
        {"disabled and enabled", [&] { GrLightDisable(light); GrLightEnable(light); }, 1},
    };
    for (const Step & step : steps) {
        step.action();
        EXPECT_EQ(Choose(nullptr), 1u) << step.what;
        EXPECT_EQ(Sent(), step.sent) << step.what;
    }
    GrLightSetColor(light, orange, 0.5f);
    Choose(nullptr);
    GrDeviceFlush(m_device);
    // The colour bytes run blue, green, red and are scaled by the intensity: 128 / 255 * 0.5 is
    // 0.25098 and 255 / 255 * 0.5 is 0.5. The direction (0, 0, -2) comes back with a length of
    // about 1.
    EXPECT_EQ(m_recorder.Lines()[0], "b2 SET_LIGHT slot=0 type=0 b=0 g=0.25098 r=0.5 b2=0 g2=0 r2=0 x=0 y=0 "
                                     "z=-0.996117 near=inf far=inf");  // the fast inverse square root
    GrLightDisable(light);
    EXPECT_EQ(Choose(nullptr), 0u);
}

TEST_F(GrLight, ThirtyTwoSlotsPerBatch) {
    HGrLightZone full = Keep(GrLightZoneCreate(0));
    HGrLightZone other = Keep(GrLightZoneCreate(0));
    for (uint32_t i = 0; i < GR_LIGHT_SLOTS; ++i)
        Directional(full);
    Directional(other);
    const GrSphere sphere = {{0, 0, 0}, 1};
    uint32_t model = 0, batch = 0;
    EXPECT_TRUE(GrLightChooseForModel(m_id, GrLightZoneGet(full), nullptr, sphere, true, &model, &batch));
    EXPECT_EQ(model, ~0u);
    EXPECT_EQ(Sent(), 32);
    // The 33rd light finds no slot outside the batch; a new batch takes the least recently bound.
    EXPECT_FALSE(GrLightChooseForModel(m_id, GrLightZoneGet(other), nullptr, sphere, true, &model, &batch));
    // With an empty batch mask all slots may be reused. The first light of the full zone is the
    // oldest binding and sits in slot 0, so the new light replaces it there: mask 1, one record.
    batch = 0;
    EXPECT_TRUE(GrLightChooseForModel(m_id, GrLightZoneGet(other), nullptr, sphere, true, &model, &batch));
    EXPECT_EQ(model, 1u);
    EXPECT_EQ(Sent(), 1);
    // Both zones together, as the second zone and the model's.
    batch = 0;
    EXPECT_FALSE(GrLightChooseForModel(m_id, GrLightZoneGet(full), GrLightZoneGet(other), sphere, true, &model,
                                       &batch));
}

TEST_F(GrLight, PartitionedPointLights) {
    HGrLightZone zone = Keep(GrLightZoneCreate(0));
    Point(zone, {0, 0, 0}, UNLIMITED);  // found everywhere, listed
    HGrLight near = Point(zone, {500, 500, 0}, 100);
    // The area is set after the lights were made, so the ones already in the zone have to be
    // sorted into the new grid.
    GrLightZoneSetArea(zone, {0, 0, 1000, 1000}, 2);
    CIGrLightZone * object = GrLightZoneGet(zone);
    struct Case {
        Vec3     centre;
        float    radius;
        bool     points;
        uint32_t lights;
    };
    // The near light's box runs from 400 to 600 in x and y and from -100 to 100 in z. A sphere at
    // 590 with radius 20 starts at 570 and meets it, one at 650 starts at 630 and misses it, and
    // one at height 300 starts at 290. The unlimited light is a point light too, so refusing
    // points leaves none.
    const Case cases[] = {
        {{500, 500, 0}, 10, true, 2},
        {{590, 500, 0}, 20, true, 2},    // inside the light's box
        {{650, 500, 0}, 20, true, 1},    // in its cells, out of its reach
        {{900, 100, 0}, 10, true, 1},    // other cells
        {{500, 500, 300}, 10, true, 1},  // above its reach
        {{500, 500, 0}, 10, false, 0},
    };
    for (const Case & c : cases) {
        EXPECT_EQ(std::popcount(Choose(object, {c.centre, c.radius}, c.points)), int(c.lights))
            << c.centre.x << " " << c.centre.y << " " << c.centre.z;
    }
    // A new grid keeps the lights of the old one.
    GrLightZoneSetArea(zone, {0, 0, 1000, 1000}, 4);
    EXPECT_EQ(std::popcount(Choose(object, {{500, 500, 0}, 10})), 2);
    EXPECT_EQ(std::popcount(Choose(object, {{900, 100, 0}, 10})), 1);
    // Moved away, the light is found at its new place only.
    GrLightSetPosition(near, {100, 900, 0}, false);
    EXPECT_EQ(std::popcount(Choose(object, {{500, 500, 0}, 10})), 1);
    EXPECT_EQ(std::popcount(Choose(object, {{100, 900, 0}, 10})), 2);
    // With a transform: the world matrix moves it back.
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, {400, -400, 0});
    GrLightSetPosition(near, {100, 900, 0}, true);
    // The matrix is gone before the choice is made, so the position must have been transformed
    // when it was set: (100, 900) plus (400, -400) is (500, 500).
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    EXPECT_EQ(std::popcount(Choose(object, {{500, 500, 0}, 10})), 2);
}

TEST_F(GrLight, ExclusiveAndOrdinaryZones) {
    Directional();  // the initial zone's
    HGrLightZone exclusive = Keep(GrLightZoneCreate(GR_LIGHT_ZONE_EXCLUSIVE));
    HGrLightZone ordinary = Keep(GrLightZoneCreate(0));
    Directional(exclusive);
    Directional(ordinary);
    struct Case {
        HGrLightZone model;
        HGrLightZone defaultZone;  // null: the initial zone
        int          lights;
    };
    // An exclusive zone stands alone with its 1 light. An ordinary one is joined with the initial
    // zone, 1 + 1 = 2, whether the model names it or it is the default.
    const Case cases[] = {
        {exclusive, nullptr, 1}, {ordinary, nullptr, 2}, {nullptr, nullptr, 1},
        {nullptr, exclusive, 1}, {nullptr, ordinary, 2},
    };
    for (const Case & c : cases) {
        if (c.defaultZone)
            GrLightSetDefaultZone(c.defaultZone);
        else
            GrLightResetDefaultZone();
        CIGrLightZone * model = c.model ? GrLightZoneGet(c.model) : nullptr;
        EXPECT_EQ(std::popcount(Choose(model)), c.lights) << (c.model ? "model zone" : "default zone");
    }
    GrLightResetDefaultZone();
}

TEST_F(GrLight, CloneCopiesListedAndPartitionedLights) {
    HGrLightZone zone = Keep(GrLightZoneCreate(0));
    Point(zone, {0, 0, 0}, UNLIMITED);
    Point(zone, {500, 500, 0}, 100);
    Point(zone, {100, 100, 0}, 50);
    GrLightZoneSetArea(zone, {0, 0, 1000, 1000}, 4);
    CIGrLightZone * clone = GrLightZoneClone(GrLightZoneGet(zone));
    ASSERT_TRUE(clone->partition);
    EXPECT_EQ(clone->cells, 4u);
    EXPECT_EQ(clone->area.maxX, 1000.0f);
    EXPECT_EQ(std::popcount(Choose(clone, {{500, 500, 0}, 10})), 2);
    EXPECT_EQ(std::popcount(Choose(clone, {{100, 100, 0}, 10})), 2);
    EXPECT_EQ(std::popcount(Choose(clone, {{900, 900, 0}, 10})), 1);
    // The clone is an object and not a handle, so Keep cannot close it and its reference is given
    // back here.
    clone->Release();
}

TEST_F(GrLight, WrongUsesAndUnchangedValues) {
    HGrLight directional = Directional();
    // The zone is exclusive so that the directional light of the initial zone adds no record to
    // the counts below.
    HGrLightZone zone = Keep(GrLightZoneCreate(GR_LIGHT_ZONE_EXCLUSIVE));
    HGrLight point = Point(zone, {1, 2, 3}, 10);
    EXPECT_ASSERTS(GrLightSetRange(directional, 1, 2));
    EXPECT_ASSERTS(GrLightSetPosition(directional, {1, 2, 3}, false));
    EXPECT_ASSERTS(GrLightSetDirection(point, {1, 0, 0}, false));
    EXPECT_ASSERTS(GrLightCreate(2, WHITE, 1));
    EXPECT_ASSERTS(GrLightCreateInZone(zone, 2, WHITE, 1));
    EXPECT_ASSERTS(GrLightCreateInZone(directional, 0, WHITE, 1));
    CIGrLightZone * object = GrLightZoneGet(zone);
    const GrSphere at = {{1, 2, 3}, 1};
    Choose(object, at);
    EXPECT_EQ(Sent(), 1);
    GrLightSetRange(point, 10, 10);
    GrLightSetPosition(point, {1, 2, 3}, false);
    Choose(object, at);
    EXPECT_EQ(Sent(), 0);
    GrLightSetRange(point, 5, 10);
    Choose(object, at);
    EXPECT_EQ(Sent(), 1);
}

// Each frame adds its largest number of lights bound by one zone choice to counter 5.
TEST_F(GrLight, FrameStatistic) {
    Directional();
    Directional();
    // Ends the frame in which the lights were made, so that the choice falls in a frame of its
    // own. That frame reports 2 lights; the one after it makes no choice and reports 0.
    GrDevicePresent(m_device);
    Choose(nullptr);
    GrDevicePresent(m_device);
    EXPECT_EQ(GrPerfGetCounter(GR_PERF_LIGHTS, GR_PERF_LAST_FRAME), 2u);
    GrDevicePresent(m_device);
    EXPECT_EQ(GrPerfGetCounter(GR_PERF_LIGHTS, GR_PERF_LAST_FRAME), 0u);
}
