// The lit 3-D set behind the pre-game screens: nine models, two light set-ups, fog, a sky, wind
// and the shown character on its stand, seen by an orbiting camera whose channels ease towards
// their targets. The pre-game frame owns one scene and feeds it its messages.
#pragma once
#include "Base/rtl/Array.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Model/Model.h"

#include "Ui/Pregame/Characters/UiChSummary.h"

#include <cstdint>
#include <list>
#include <vector>

class UiChModel;

constexpr uint32_t UI_PREGAME_NAME_UNITS = 20;

// A character of the account: its model (a reference held; null for an empty slot) and name.
struct UiPregameSlot {
    UiChModel * model = nullptr;
    wchar_t     name[UI_PREGAME_NAME_UNITS + 1] = {};
};

// A summary whose equipment files are not all in the archive yet.
struct UiPregamePending {
    int32_t     slot;
    UiChSummary summary;
};

// The scene models, in the order of their archive files below.
enum UiPregameModel : uint32_t {
    UI_PREGAME_SETTING,
    UI_PREGAME_MARKER,
    UI_PREGAME_VARIANT_A,
    UI_PREGAME_VARIANT_B,
    UI_PREGAME_FLOOR,
    UI_PREGAME_STAND,
    UI_PREGAME_SKY,
    UI_PREGAME_SCENERY_1,
    UI_PREGAME_SCENERY_2,
    UI_PREGAME_MODELS,
};
extern const uint32_t UI_PREGAME_MODEL_FILES[UI_PREGAME_MODELS];

// Key point kinds: where the stand goes in the setting, where the marker goes on a character.
constexpr uint32_t UI_PREGAME_STAND_KEY = 36543;
constexpr uint32_t UI_PREGAME_MARKER_KEY = 39456;

// Camera modes: 0 login and play-mode page, 1 and 2 set by the character selection, 3 the
// character selection.
enum : uint32_t {
    UI_PREGAME_CAMERA_DRIFT,
    UI_PREGAME_CAMERA_TURN,
    UI_PREGAME_CAMERA_CLOSE,
    UI_PREGAME_CAMERA_SELECT,
};
constexpr float UI_PREGAME_FAR_PLANE = 48000.0f;
constexpr float UI_PREGAME_ZOOM_MIN = 85.0f;
constexpr float UI_PREGAME_ZOOM_MAX = 250.0f;

struct UiPregameScene {
    UiPregameScene();
    ~UiPregameScene();
    UiPregameScene(const UiPregameScene &) = delete;
    UiPregameScene & operator=(const UiPregameScene &) = delete;

    FrameId           frame = 0;
    HGrLight          mainLight = nullptr;
    HGrLightZone      lightZone = nullptr;
    HGrLight          zoneLights[2] = {};
    HGrTexture        postTexture = nullptr;  // not owned: post-processing's
    HModel            models[UI_PREGAME_MODELS] = {};
    uint32_t          cameraMode = UI_PREGAME_CAMERA_DRIFT;
    MathSmoothDampRec pitch, distance, fieldOfView, yaw;
    MathSmoothDampRec lookSide, lookHeight;
    Vec3              standPoint{0, 0, 0};
    Vec3              standDirection{0, 0, 0};
    float             windClock = 0;
    float             measuredHeight = 70, framingHeight1 = 70, framingHeight2 = 70;
    Vec3              eye{0, 0, 0}, target{0, 0, 0};
    TArray<HGrModel>  listA{64}, listB{64};
    ModelRenderList   animated;  // what one ModelAnimate call appended; kept like the lists
    int32_t           variantLogged = -1;
    // The models of the shown and the creation slot (the slots own them), or null.
    UiChModel *       shown = nullptr;
    UiChModel *       creation = nullptr;
    // The pre-game frame's character slots; indexes are -1 for none.
    std::vector<UiPregameSlot>  slots;
    int32_t                     shownSlot = -1;
    int32_t                     savedShownSlot = -1;
    int32_t                     creationSlot = -1;
    int32_t                     chosenSlot = -1;
    std::list<UiPregamePending> pending;
};

// Set-up steps that run while the frame is created, and the fog once it is.
void  UiPregameSceneSetUp(UiPregameScene * s, FrameId frame);
void  UiPregameSceneSetFog();
void  UiPregameSetCameraMode(UiPregameScene * s, uint32_t mode);
// The framing rule; returns the new look height.
float UiPregameFrameCharacter(UiPregameScene * s, bool refresh);
// FR_MSG_RENDER and FR_MSG_CACHE_DRAW with their time steps.
void  UiPregameUpdate(UiPregameScene * s, float dt);
void  UiPregameDraw(UiPregameScene * s, float dt);
// From the current values, or the targets.
void  UiPregameGetCameraPose(const UiPregameScene * s, bool targets, Vec3 * eye, Vec3 * look);
// The creation character's height span on screen (message 73): smaller and larger y / w.
void  UiPregameGetCreationSpan(UiPregameScene * s, float span[2]);
// FR_MSG_MOUSE_DOWN, FR_MSG_MOUSE_TRACK and FR_MSG_MOUSE_WHEEL.
void  UiPregameMouse(UiPregameScene * s, uint32_t message, const FrMouseRecord & mouse);
void  UiPregamePlaceMarker(UiPregameScene * s, const UiChModel * character);
// Which mouse controls the camera mode allows.
bool  UiPregameAllowsYaw(uint32_t mode);
bool  UiPregameAllowsPitchAndZoom(uint32_t mode);
