// The pre-game scene on the frame tests' recording device: camera modes, drift, mouse zoom,
// framing and projections; and the poses written for tools/pregame_camera.py.
#include "Ui/Pregame/UiPregameScene.h"

#include "AgentView/AvTestSupport.h"
#include "App/Param.h"
#include "../../Engine/Frame/FrLayoutSupport.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Model/MdlInstance.h"
#include "Ui/Pregame/Characters/UiChModel.h"
#include "UiPregameSetFiles.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numbers>
#include <optional>
#include <string>

namespace {

constexpr float PI = std::numbers::pi_v<float>;
constexpr float FOV_WIDE = 1.3089969f;

float Distance(const Vec3 & a, const Vec3 & b) {
    const Vec3 d = Vec3Sub(a, b);
    return std::sqrt(Vec3Dot(d, d));
}

// A clipping frame of 800 x 600 hosts the scene; "oldfov" is off unless a test sets it.
class UiPregameSceneTest : public CFrameLayoutTest {
protected:
    void SetUp() override {
        CFrameLayoutTest::SetUp();
        ParamSetFlag(PARAM_OLDFOV, 0);
        m_scene.frame = Make(0, FR_STYLE_CLIP);
        FrSetPosition(m_scene.frame, {0, 0}, {800, 600});
        Pass();
    }
    void TearDown() override {
        ParamSetFlag(PARAM_OLDFOV, 0);
        CFrameLayoutTest::TearDown();
    }
    void Mouse(uint32_t message, float dx, float dy, uint32_t pressed, int32_t button = 0) {
        FrMouseRecord mouse{button, 0, dx, dy, 1, pressed, 0};
        UiPregameMouse(&m_scene, message, mouse);
    }
    // The vertical tangent of the projection on the stack.
    static float TanVertical() {
        const GrMatrix4x3 & top = GrTransformGetTop(GR_TRANSFORM_PROJECTION);
        return top.m[2][2] / top.m[1][1];
    }

    std::optional<UiPregameScene> m_holder{std::in_place};
    UiPregameScene &              m_scene = *m_holder;
};

TEST_F(UiPregameSceneTest, SelectionCameraResetsTargetsOnlyComingFromTheDriftingCamera) {
    struct Case {
        uint32_t from;
        bool     reset;
    };
    for (const Case & c : {Case{0, true}, Case{1, false}, Case{2, false}}) {
        SCOPED_TRACE(c.from);
        UiPregameScene & s = m_scene;
        UiPregameSetCameraMode(&s, c.from);
        s.pitch.target = 0.3f;
        s.distance.target = 200;
        s.yaw.target = -1.5f;
        s.fieldOfView.target = 0.5f;
        UiPregameSetCameraMode(&s, UI_PREGAME_CAMERA_SELECT);
        EXPECT_EQ(s.cameraMode, UI_PREGAME_CAMERA_SELECT);
        EXPECT_EQ(s.pitch.target, c.reset ? 0.0190058f : 0.3f);
        EXPECT_EQ(s.distance.target, c.reset ? 100.0f : 200.0f);
        EXPECT_EQ(s.yaw.target, c.reset ? 0.0f : -1.5f);
        EXPECT_EQ(s.fieldOfView.target, FOV_WIDE);
        UiPregameSetCameraMode(&s, UI_PREGAME_CAMERA_DRIFT);
    }
}

TEST_F(UiPregameSceneTest, ModeTargetsAsTheModesTableSays) {
    UiPregameScene & s = m_scene;
    s.yaw.target = 0.7f;
    UiPregameSetCameraMode(&s, UI_PREGAME_CAMERA_TURN);
    // Kept as written: one unit in the last place above 120.
    uint32_t bits;
    std::memcpy(&bits, &s.distance.target, 4);
    EXPECT_EQ(bits, 0x42F00001u);
    EXPECT_EQ(s.yaw.target, 0.7f);
    UiPregameSetCameraMode(&s, UI_PREGAME_CAMERA_CLOSE);
    EXPECT_EQ(s.distance.target, 85.0f);
    EXPECT_EQ(s.fieldOfView.target, 0.8726646f);
    EXPECT_EQ(s.yaw.target, 0.0f);
    UiPregameSetCameraMode(&s, UI_PREGAME_CAMERA_DRIFT);
    EXPECT_EQ(s.lookSide.target, -50.0f);
    EXPECT_EQ(s.lookHeight.target, 75.0f);
}

// Zoom by the wheel and by a drag with button 1 held; yaw and pitch by a drag with button 2.
TEST_F(UiPregameSceneTest, ZoomStaysInItsRangeAndOnlyInModesThatAllowIt) {
    struct Case {
        uint32_t mode;
        uint32_t message;
        float    dy;
        int32_t  wheel;
        float    start, distance;
    };
    const Case cases[] = {
        {2, FR_MSG_MOUSE_WHEEL, 0, 120, 100, 100 - 13.75f},
        {3, FR_MSG_MOUSE_WHEEL, 0, -120, 100, 113.75f},
        {3, FR_MSG_MOUSE_WHEEL, 0, 12000, 100, 85},
        {3, FR_MSG_MOUSE_WHEEL, 0, -12000, 100, 250},
        {0, FR_MSG_MOUSE_WHEEL, 0, 120, 100, 100},
        {1, FR_MSG_MOUSE_WHEEL, 0, 120, 130, 130},
        {3, FR_MSG_MOUSE_TRACK, 0.01f, 0, 100, 92.5f},
        {3, FR_MSG_MOUSE_TRACK, -1, 0, 100, 250},
        {2, FR_MSG_MOUSE_TRACK, 1, 0, 100, 85},
        {0, FR_MSG_MOUSE_TRACK, 1, 0, 100, 100},
        {1, FR_MSG_MOUSE_TRACK, -1, 0, 130, 130},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mode << " " << c.message << " " << c.dy << " " << c.wheel);
        UiPregameSetCameraMode(&m_scene, c.mode);
        m_scene.distance.current = m_scene.distance.target = c.start;
        Mouse(c.message, 0, c.dy, c.message == FR_MSG_MOUSE_TRACK ? FR_MOUSE_BUTTON1 : 0, c.wheel);
        EXPECT_NEAR(m_scene.distance.current, c.distance, 1e-3f);
        EXPECT_EQ(m_scene.distance.target, m_scene.distance.current);
    }
}

TEST_F(UiPregameSceneTest, DragTurnsAndTiltsWhereTheModeAllows) {
    UiPregameScene & s = m_scene;
    Mouse(FR_MSG_MOUSE_TRACK, 100, 100, FR_MOUSE_BUTTON2);
    EXPECT_EQ(s.yaw.current, 0.0f);
    EXPECT_EQ(s.pitch.current, 0.0f);
    UiPregameSetCameraMode(&s, UI_PREGAME_CAMERA_TURN);
    Mouse(FR_MSG_MOUSE_TRACK, 100, 100, FR_MOUSE_BUTTON2);
    EXPECT_NEAR(s.yaw.current, 0.13962634f, 1e-6f);
    EXPECT_EQ(s.pitch.current, 0.0f);
    UiPregameSetCameraMode(&s, UI_PREGAME_CAMERA_CLOSE);
    s.yaw.current = 3.1f;
    Mouse(FR_MSG_MOUSE_TRACK, 100, 1000, FR_MOUSE_BUTTON2);
    EXPECT_NEAR(s.yaw.current, 3.1f + 0.13962634f - 2 * PI, 1e-5f);
    EXPECT_EQ(s.yaw.target, s.yaw.current);
    EXPECT_EQ(s.pitch.current, -0.24504423f);
    Mouse(FR_MSG_MOUSE_TRACK, 0, -1000, FR_MOUSE_BUTTON2);
    EXPECT_EQ(s.pitch.current, 0.9424779f);
    EXPECT_EQ(s.pitch.target, s.pitch.current);
}

TEST_F(UiPregameSceneTest, OldFovMakesEveryProjectionDiagonal) {
    struct Case {
        uint32_t oldFov;
        float    tanVertical;  // of the 75-degree angle
    };
    const float t = std::tan(FOV_WIDE / 2);
    // A 4:3 diagonal of tangent t has a vertical tangent of t * 3 / 5.
    for (const Case & c : {Case{0, t}, Case{1, t * 0.6f}}) {
        SCOPED_TRACE(c.oldFov);
        ParamSetFlag(PARAM_OLDFOV, c.oldFov);
        UiPregameSetCameraMode(&m_scene, UI_PREGAME_CAMERA_SELECT);
        EXPECT_NEAR(TanVertical(), c.tanVertical, 1e-5f);
        float span[2];
        m_scene.creation = nullptr;
        UiPregameGetCreationSpan(&m_scene, span);
        EXPECT_EQ(span[0] + span[1], 0.0f);
        UiPregameSetCameraMode(&m_scene, UI_PREGAME_CAMERA_DRIFT);
    }
}

// Run by tools/pregame_camera.py with its folder in OV_PREGAME_CAMERA_DIR. Input lines "mode yaw
// pitch distance measured h1 h2"; output per line the target pose after framing (eye, look),
// the look height and the visible height it implies.
TEST_F(UiPregameSceneTest, DISABLED_WritePoses) {
    const char * folder = std::getenv("OV_PREGAME_CAMERA_DIR");
    ASSERT_TRUE(folder);
    std::ifstream in(std::string(folder) + "\\camera.txt");
    std::ofstream out(std::string(folder) + "\\camera_out.txt");
    out.precision(9);
    uint32_t mode;
    float yaw, pitch, distance, measured, h1, h2;
    while (in >> mode >> yaw >> pitch >> distance >> measured >> h1 >> h2) {
        UiPregameScene s;
        s.frame = m_scene.frame;
        s.standPoint = {10, -20, 5};
        UiPregameSetCameraMode(&s, mode);
        s.yaw.target = yaw;
        s.pitch.target = pitch;
        s.distance.target = distance;
        s.measuredHeight = measured;
        s.framingHeight1 = h1;
        s.framingHeight2 = h2;
        const float look = UiPregameFrameCharacter(&s, false);
        Vec3 eye, target;
        UiPregameGetCameraPose(&s, true, &eye, &target);
        out << eye.x << ' ' << eye.y << ' ' << eye.z << ' ' << target.x << ' ' << target.y << ' ' << target.z << ' '
            << look << '\n';
    }
}

// A character of the generated composites: not drawn yet, so its framing heights are both 0. Its
// clock's context comes after the frames' start, which then runs without an event context; the
// scene goes before the archive.
class UiPregameCharacterTest : public UiPregameSceneTest {
protected:
    void SetUp() override {
        UiPregameSceneTest::SetUp();
        m_files.emplace(false);
        ASSERT_TRUE(m_files->Parsed());
    }
    void TearDown() override {
        m_holder.reset();
        m_files.reset();
        UiPregameSceneTest::TearDown();
    }

    std::optional<CUiPregameSetFiles> m_files;
};

TEST_F(UiPregameCharacterTest, CharacterWithoutFramingHeightsIsFramedAs70) {
    UiChModel * m = UiChModelInit();
    UiChModelSetCharacter(m, CUiPregameSetFiles::CharacterWord());
    m_scene.shown = m;
    m_scene.measuredHeight = 10;
    m_scene.framingHeight1 = m_scene.framingHeight2 = 20;
    UiPregameSetCameraMode(&m_scene, UI_PREGAME_CAMERA_SELECT);
    EXPECT_EQ(m_scene.measuredHeight, 70.0f);
    EXPECT_EQ(m_scene.framingHeight1, 70.0f);
    EXPECT_EQ(m_scene.framingHeight2, 70.0f);
    // Framed as 70 in mode 1 too: half of 70 fits when 0.8 of the visible height reaches it.
    const float look = UiPregameFrameCharacter(&m_scene, true);
    EXPECT_GT(look, 0.0f);
    m_scene.shown = nullptr;
    m->Release();
}

// The test's archive lacks the scene's files: every model is the placeholder and the setting has
// no key points.
TEST_F(UiPregameCharacterTest, SetUpWithoutTheSceneFilesStandsAtTheOriginAndDrifts) {
    UiPregameScene & s = m_scene;
    UiPregameSceneSetUp(&s, s.frame);
    for (HModel model : s.models)
        EXPECT_NE(model, nullptr);
    EXPECT_EQ(s.standPoint.x + s.standPoint.y + s.standPoint.z, 0.0f);
    EXPECT_EQ(s.cameraMode, UI_PREGAME_CAMERA_DRIFT);
    struct Case {
        uint32_t mode;
        float    start, dt, yaw;
    };
    const Case cases[] = {
        {0, 0, 1, 0.01f},
        {0, 1, 0.5f, 1.005f},
        {0, PI - 0.005f, 1, PI + 0.005f - 2 * PI},
        {0, -PI, 1, -PI + 0.01f},
        {1, 0.5f, 1, 0.5f},
        {3, 0.5f, 1, 0.5f},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mode << " " << c.start);
        UiPregameSetCameraMode(&s, UI_PREGAME_CAMERA_DRIFT);
        UiPregameSetCameraMode(&s, c.mode);
        s.yaw = {1, c.start, c.start, 0};
        UiPregameUpdate(&s, c.dt);
        EXPECT_NEAR(s.yaw.current, c.yaw, 1e-5f);
        EXPECT_EQ(s.yaw.target, s.yaw.current);
    }
}

// A hundred frames with the character shown: the lists are emptied after each draw and keep
// their storage, and the character's duplicated handles are closed.
TEST_F(UiPregameCharacterTest, FramesKeepTheirListsAndCloseWhatTheyDuplicated) {
    UiPregameScene & s = m_scene;
    UiPregameSceneSetUp(&s, s.frame);
    UiChModel * m = UiChModelInit();
    UiChModelSetCharacter(m, CUiPregameSetFiles::CharacterWord());
    s.shown = m;
    UiPregameSetCameraMode(&s, UI_PREGAME_CAMERA_SELECT);
    size_t capacity = 0;
    uint32_t handles = 0;
    for (int frame = 0; frame < 100; ++frame) {
        UiPregameUpdate(&s, 1 / 60.0f);
        UiPregameDraw(&s, 1 / 60.0f);
        EXPECT_TRUE(s.listA.Empty());
        EXPECT_TRUE(s.listB.Empty());
        if (frame == 1) {
            capacity = s.listA.Capacity();
            handles = HandleTestOpenCount();
        }
    }
    EXPECT_EQ(HandleTestOpenCount(), handles);
    EXPECT_GT(capacity, 0u);
    EXPECT_EQ(s.listA.Capacity(), capacity);
    EXPECT_NEAR(s.windClock, 100 / 60.0f, 1e-4f);
    s.shown = nullptr;
    m->Release();
}

// The generator's set beside the stand-in character.
class UiPregameSetTest : public UiPregameSceneTest {
protected:
    void SetUp() override {
        UiPregameSceneTest::SetUp();
        m_set.emplace();
    }
    void TearDown() override {
        m_holder.reset();
        m_set.reset();
        UiPregameSceneTest::TearDown();
    }

    std::optional<CUiPregameSetFiles> m_set;
};

// The setting's key point leans out of the horizontal: the stand faces its level part.
TEST_F(UiPregameSetTest, SetUpLoadsTheSetAndStandsAtTheSettingsKeyPoint) {
    UiPregameScene & s = m_scene;
    UiPregameSceneSetUp(&s, s.frame);
    for (uint32_t i = 0; i < UI_PREGAME_MODELS; ++i) {
        SCOPED_TRACE(UI_PREGAME_MODEL_FILES[i]);
        wchar_t want[FILE_NAME_CHARS], got[FILE_NAME_CHARS] = {};
        FileIdToName(UI_PREGAME_MODEL_FILES[i], want);
        ModelGetFileName(s.models[i], FILE_NAME_CHARS, got);
        EXPECT_EQ(std::wstring(got), std::wstring(want));
        EXPECT_TRUE(ModelIsLoaded(s.models[i]));
    }
    // tools/content/model_catalogue.py: the point, and the direction's level part at unit length.
    const Vec3 point{30, -40, 0}, direction{0.5887335f, 0.8083272f, 0};
    for (const Vec3 & v : {s.standPoint, ModelFromHandle(s.models[UI_PREGAME_STAND])->position})
        EXPECT_LT(Distance(v, point), 1e-3f);
    for (const Vec3 & v : {s.standDirection, ModelFromHandle(s.models[UI_PREGAME_STAND])->forward})
        EXPECT_LT(Distance(v, direction), 1e-4f);

    // The lights: colours scaled by their intensities, directions at unit length.
    const auto scaled = [](float r, float g, float b, float k) {
        return std::array<float, 3>{r * k / 255, g * k / 255, b * k / 255};
    };
    const Vec3 d0{0.5195122f, 0.8090923f, 0.2747301f};
    const float zone1 = std::hypot(0.2632630f, 0.8018020f, 0.1771770f);
    const struct {
        HGrLight              handle;
        std::array<float, 3>  colour, colour2;
        Vec3                  direction;
    } lights[] = {
        {s.mainLight, scaled(70, 73, 80, 0.8f), scaled(99, 77, 52, 0.35f), d0},
        {s.zoneLights[0], scaled(87, 146, 183, 0.5535540f), scaled(139, 85, 43, 0.5035040f),
         Vec3{-0.2632630f / zone1, -0.8018020f / zone1, -0.1771770f / zone1}},
        {s.zoneLights[1], scaled(70, 73, 80, 0.6182184f), scaled(0, 0, 0, 0), d0},
    };
    for (const auto & l : lights) {
        SCOPED_TRACE(&l - lights);
        const auto * light = static_cast<const CIGrLight *>(HandleGetObject(l.handle, HandleKey("grlt")));
        ASSERT_NE(light, nullptr);
        EXPECT_EQ(light->type, uint32_t(GR_LIGHT_DIRECTIONAL));
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(light->colour[i], l.colour[i], 1e-5f);
            EXPECT_NEAR(light->colour2[i], l.colour2[i], 1e-5f);
        }
        // Normalised the fast way.
        EXPECT_LT(Distance(light->vector, l.direction), 5e-3f);
    }
}

} // namespace
