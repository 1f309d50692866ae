// The loading screen's picture: child 6, behind the other children, drawn also while the
// interface is hidden.
#include "Ui/Shell/Loading/LdFrame.h"

#include "AgentView/Av.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Const/ConstMission.h"
#include "Engine/Controls/CtlImage.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Map/Map.h"
#include "Engine/Model/MdlMatSet.h"
#ifdef OV_DEV
#include "App/MainDev.h"
#endif

#include <iterator>
#include <vector>

namespace ILdFramePicture {
namespace {

constexpr uint32_t PICTURE_STYLE = 0x2080;
constexpr uint32_t PICTURE_TEXTURE_FLAGS = 16;
constexpr float    PICTURE_WIDTH = 1024, PICTURE_HEIGHT = 768;
// The texture has fewer rows than the picture it shows: 512 rows are drawn 768 high, a stretch of
// 1.5.
constexpr float    TEXTURE_WIDTH = 1024, TEXTURE_HEIGHT = 512;

// The rendered view: the map's mission camera, its projection and the texture made of it.
constexpr float    SCENE_FIELD_OF_VIEW = 1.309f;  // 75 degrees, diagonal
constexpr float    SCENE_FAR_PLANE = 48000;
constexpr Vec3     SCENE_UP = {0, 0, -1};
// Must itself be a power of two, since PowerOfTwoAtLeast returns it for larger sizes.
constexpr uint32_t SCENE_TEXTURE_SIDE_LIMIT = 1024;
constexpr uint32_t SCENE_TEXTURE_FLAGS = GR_TEXTURE_NO_REDUCTION | GR_TEXTURE_NO_MIPS;
constexpr float    SCENE_SCALE_FILTER = 1.0f;

// The one-stage material the picture is drawn with.
constexpr uint32_t BLEND = 7, STAGES = 1, ARG_SOURCE = 9, STAGE_FLAGS = 0x20612, MATERIAL_FLAGS = 992;

// The map's loading picture, or the default one for a map the mission table lacks.
uint32_t PictureOf(uint32_t map) {
    // Tested before the table is read, because the map number is used to look up the mission.
    if (map >= CONST_MAP_NONE) {
        LogPrintA(LOG_LEVEL_ERROR, "Loading screen: map %u is not in the mission table", map);
        return LD_PICTURE_DEFAULT;
    }
    return LdPictureFile(ConstGetMission(map)->picture);
}

// Fills in the record's scale, offset and size but not its texture field, which LdSetPicture sets
// to the material. The caller closes the returned handle.
HandleRec * LoadPicture(uint32_t map, CtlImgRecord * record) {
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(PictureOf(map), name);
    // Together with the offset this runs from 0.5/1024 to 1023.5/1024 across and from 0.5/512 to
    // 511.5/512 down, from the centre of the first texel to that of the last, so filtering at the
    // edges does not reach past the texture.
    record->textureScale = {1 - 1 / TEXTURE_WIDTH, 1 - 1 / TEXTURE_HEIGHT};
    record->textureOffset = {0.5f / TEXTURE_WIDTH, 0.5f / TEXTURE_HEIGHT};
    record->imageSize = {PICTURE_WIDTH, PICTURE_HEIGHT};
    return GrTextureLoad(name, PICTURE_TEXTURE_FLAGS);
}

// Rounds up and stops at the limit: 0 and 1 give 1, 500 gives 512, 800 gives 1024, and 1920 gives
// 1024 too, so larger views are scaled down.
uint32_t PowerOfTwoAtLeast(uint32_t value) {
    uint32_t side = 1;
    while (side < value && side < SCENE_TEXTURE_SIDE_LIMIT)
        side <<= 1;
    return side;
}

// The map drawn once from its mission camera into the back buffer, read back and scaled to
// powers of two.
HandleRec * RenderScene(uint32_t width, uint32_t height, CtlImgRecord * record) {
    // Needs an open map and a width and height above zero; LdSetPicture checks both before it
    // calls.
    Vec3 eye, target;
    MapGetMissionVectors(&eye, &target);
    // Both transforms are saved here and popped in reverse order after the draw, so the rest of
    // the interface keeps its own.
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, GR_FOV_DIAGONAL, SCENE_FIELD_OF_VIEW, SCENE_FAR_PLANE,
                           float(width) / float(height));
    GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, SCENE_UP);
#ifdef OV_DEV
    // The camera, for checks that project the scene's objects themselves.
    LogPrintA(0, "trace loading scene camera eye %.3f %.3f %.3f target %.3f %.3f %.3f field %.4f size %u %u",
              double(eye.x), double(eye.y), double(eye.z), double(target.x), double(target.y), double(target.z),
              double(SCENE_FIELD_OF_VIEW), width, height);
#endif
    // The picture shows the scene without name tags and rings.
    AvSuspendViews();
    // Switched on for this one draw and off right after it, so other model drawing keeps its usual
    // behaviour.
    ModelSkipTextureWait(1);
    GrDeviceClear(nullptr, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, 0);
    MapRenderScene(eye, target, SCENE_UP, nullptr);
    ModelSkipTextureWait(0);
    // The scene is ended before the back buffer is read below.
    GrDeviceEndScene(nullptr);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);

    // One 32-bit value per pixel. The cast makes the product a size_t before it is multiplied.
    std::vector<uint32_t> read(size_t(width) * height);
    GrDeviceReadBackBuffer(nullptr, IMG_ARGB_8888, {width, height}, read.data());
    ImgBuffer source[2] = {reinterpret_cast<uint8_t *>(read.data()), nullptr};
#ifdef OV_DEV
    if (const wchar_t * path = MainDevSceneShotPath();
        path && !GrImageSaveFile(path, source, nullptr, IMG_ARGB_8888, {width, height}, 1))
        LogPrintA(LOG_LEVEL_ERROR, "Loading screen: the scene could not be written to %ls", path);
#endif
    // Width and height are rounded separately, so the proportions change: 1280 by 720 becomes 1024
    // by 1024. The record's imageSize keeps the real size.
    const ImgSize side = {PowerOfTwoAtLeast(width), PowerOfTwoAtLeast(height)};
    std::vector<uint32_t> scaled(size_t(side.width) * side.height);
    ImgBuffer scaledLevels[2] = {reinterpret_cast<uint8_t *>(scaled.data()), nullptr};
    GrImageScale(scaledLevels, nullptr, IMG_ARGB_8888, side, source, nullptr, IMG_ARGB_8888, {width, height},
                 SCENE_SCALE_FILTER);
    HandleRec * texture = GrTextureCreate(scaledLevels, IMG_ARGB_8888, side, 1, SCENE_TEXTURE_FLAGS);
    // No path returns between the suspend and this call; an early return added there would leave
    // the views suspended.
    AvResumeViews();
    // The whole texture is shown, without the half-texel inset that LoadPicture uses.
    record->textureScale = {1, 1};
    record->textureOffset = {0, 0};
    record->imageSize = {float(width), float(height)};
    return texture;
}

// Takes either kind of texture, loaded or rendered, and leaves its handle open. The caller closes
// both that and the returned material.
HandleRec * Material(HandleRec * texture) {
    const uint32_t blend = BLEND, stages = STAGES, source = ARG_SOURCE, op = 0, flags = STAGE_FLAGS;
    HandleRec * material = GrMaterialCreateStages(1, &blend, &stages, 1, &source, &texture, &op, &op, &flags,
                                                  nullptr, nullptr, MATERIAL_FLAGS, 0);
    ASSERT(material && GrDeviceValidateMaterial(nullptr, material));
    return material;
}

} // namespace
} // namespace ILdFramePicture

uint32_t LdPictureFile(uint32_t index) {
    // Indices 0 to 26 are in the table: 26 gives 369352, while 27 and above give the default.
    return index < std::size(LD_PICTURE_FILES) ? LD_PICTURE_FILES[index] : LD_PICTURE_DEFAULT;
}

// All conditions must hold, otherwise the loading picture is used. A zero height would make
// RenderScene divide by zero for its aspect ratio, and a zero width would leave it no pixels to
// read.
bool LdCanRenderScene(const LdSceneCheck & check) {
    return check.sceneView && check.map != LD_MAP_NO_SCENE && (check.caps & LD_CAPS_SCENE) && check.width &&
           check.height;
}

void LdSetPicture(FrameId frame, uint32_t map, bool sceneView) {
    using namespace ILdFramePicture;
    // The old picture goes first, because the new one takes the same child number.
    if (const FrameId old = FrGetChild(frame, LD_CHILD_PICTURE))
        FrDestroy(old);
    const FrameId picture = FrCreate(frame, PICTURE_STYLE, LD_CHILD_PICTURE, CtlImgProc, 0, nullptr);
    // Below the keys 1 and 2 of the texts and the bar, so the picture stays behind them although
    // it can be replaced later.
    FrSetOrderKey(picture, -1);
    FrSetHiddenWithUi(picture, 0);
    FrSetPlacementRecord(picture, {FR_PLACE_LEFT | FR_PLACE_BOTTOM | FR_PLACE_RIGHT | FR_PLACE_TOP, {0, 0, 0, 0}});

    // The flag comes from the server's map announcement: without a map there is no scene.
    if (sceneView && !MapIsOpen()) {
        LogPrintA(LOG_LEVEL_ERROR, "Loading screen: scene view of map %u asked with no map open", map);
        sceneView = false;
    }
    // The size comes from the device, not from the frame, because the view is rendered into the
    // back buffer.
    const LdSceneCheck check{sceneView, map, GrDeviceGetOption(nullptr, GR_OPT_CAPS),
                             GrDeviceGetOption(nullptr, GR_OPT_WIDTH), GrDeviceGetOption(nullptr, GR_OPT_HEIGHT)};
    CtlImgRecord record{};
    HandleRec * texture =
        LdCanRenderScene(check) ? RenderScene(check.width, check.height, &record) : LoadPicture(map, &record);
    HandleRec * material = Material(texture);
    // Set after the record is filled, since neither source writes this field. It holds the
    // material, not the bare texture.
    record.texture = material;
    FrSendMessage(picture, CTL_IMG_SET, reinterpret_cast<uintptr_t>(&record), 0);
    // Both local handles are closed only after the control has received the record.
    HandleClose(material);
    HandleClose(texture);
}
