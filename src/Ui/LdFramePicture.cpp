// The loading screen's picture: child 6, behind the other children, drawn also while the
// interface is hidden.
#include "Ui/LdFrame.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Const/ConstMission.h"
#include "Engine/Controls/CtlImage.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Map/Map.h"

#include <iterator>

namespace ILdFramePicture {
namespace {

constexpr uint32_t PICTURE_STYLE = 0x2080;
constexpr uint32_t PICTURE_TEXTURE_FLAGS = 16;
constexpr float    PICTURE_WIDTH = 1024, PICTURE_HEIGHT = 768;
constexpr float    TEXTURE_WIDTH = 1024, TEXTURE_HEIGHT = 512;

// The one-stage material the picture is drawn with.
constexpr uint32_t BLEND = 7, STAGES = 1, ARG_SOURCE = 9, STAGE_FLAGS = 0x20612, MATERIAL_FLAGS = 992;

// The map's loading picture, or the default one for a map the mission table lacks.
uint32_t PictureOf(uint32_t map) {
    if (map >= CONST_MAP_NONE) {
        LogPrintA(LOG_LEVEL_ERROR, "Loading screen: map %u is not in the mission table", map);
        return LD_PICTURE_DEFAULT;
    }
    return LdPictureFile(ConstGetMission(map)->picture);
}

HandleRec * LoadPicture(uint32_t map, CtlImgRecord * record) {
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(PictureOf(map), name);
    record->textureScale = {1 - 1 / TEXTURE_WIDTH, 1 - 1 / TEXTURE_HEIGHT};
    record->textureOffset = {0.5f / TEXTURE_WIDTH, 0.5f / TEXTURE_HEIGHT};
    record->imageSize = {PICTURE_WIDTH, PICTURE_HEIGHT};
    return GrTextureLoad(name, PICTURE_TEXTURE_FLAGS);
}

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
    return index < std::size(LD_PICTURE_FILES) ? LD_PICTURE_FILES[index] : LD_PICTURE_DEFAULT;
}

bool LdCanRenderScene(const LdSceneCheck & check) {
    return check.sceneView && check.map != LD_MAP_NO_SCENE && (check.caps & LD_CAPS_SCENE) && check.width &&
           check.height;
}

void LdSetPicture(FrameId frame, uint32_t map, bool sceneView) {
    using namespace ILdFramePicture;
    if (const FrameId old = FrGetChild(frame, LD_CHILD_PICTURE))
        FrDestroy(old);
    const FrameId picture = FrCreate(frame, PICTURE_STYLE, LD_CHILD_PICTURE, CtlImgProc, 0, nullptr);
    FrSetOrderKey(picture, -1);
    FrSetHiddenWithUi(picture, 0);
    FrSetPlacementRecord(picture, {FR_PLACE_LEFT | FR_PLACE_BOTTOM | FR_PLACE_RIGHT | FR_PLACE_TOP, {0, 0, 0, 0}});

    // The flag comes from the server's map announcement: without a map there is no scene.
    if (sceneView && !MapIsOpen()) {
        LogPrintA(LOG_LEVEL_ERROR, "Loading screen: scene view of map %u asked with no map open", map);
        sceneView = false;
    }
    // The rendered view needs the map's scene camera and renderer; until the map has them every
    // case shows the loading picture.
    const LdSceneCheck check{sceneView, map, GrDeviceGetOption(nullptr, GR_OPT_CAPS),
                             GrDeviceGetOption(nullptr, GR_OPT_WIDTH), GrDeviceGetOption(nullptr, GR_OPT_HEIGHT)};
    if (LdCanRenderScene(check))
        LogPrintA(LOG_LEVEL_INFO, "Loading screen: map %u shows its picture in place of a rendered view", map);

    CtlImgRecord record{};
    HandleRec * texture = LoadPicture(map, &record);
    HandleRec * material = Material(texture);
    record.texture = material;
    FrSendMessage(picture, CTL_IMG_SET, reinterpret_cast<uintptr_t>(&record), 0);
    HandleClose(material);
    HandleClose(texture);
}
