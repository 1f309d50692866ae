// The mission picture: a square picture of a map from the mission table, in a border, with a
// caption under it.
#include "Ui/Shell/HudHosts/UiHudHosts.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Const/ConstMission.h"
#include "Engine/Controls/CtlImage.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Gr/GrBuild.h"
#include "Net/Game/Download/Dn.h"
#include "Text/Text.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Controls/UiCtl.h"
#include "Ui/Controls/Dialogs/UiCtlDlg.h"

#include <algorithm>

namespace IUiMissionImage {
namespace {

constexpr uint32_t PICTURE_STYLE = FR_STYLE_FILL;
constexpr uint32_t CAPTION_STYLE = 0xa4080, CAPTION_TEXT = 691, CAPTION_TEXT_STYLE = 8, CAPTION_ARGB = 0xFFE6E6E6;
constexpr Vec2     IMAGE_SIZE{256, 256};
// The picture's texture under one blending stage; without a file, white.
constexpr uint32_t TEXTURE_FLAGS = 0x30, OP = 7, STAGE = 274, MATERIAL_FLAGS = 992;
// 0x3E0 is 992, so the white material carries the same flags as the textured one.
constexpr uint32_t SOLID_MATERIAL_FLAGS = 0x3E0, WHITE = 0xFFFFFFFF;

// Returns a material that the caller must close, as Show does. Without a file it is plain white;
// otherwise the file is requested as urgent before the material that uses it is loaded.
HandleRec * Material(uint32_t map) {
    const uint32_t file = UiMissionImageFile(map);
    if (!file)
        return GrBuildSolidMaterialEx(WHITE, SOLID_MATERIAL_FLAGS, 0);
    DnRequestFiles(1, &file, DN_REQ_URGENT);
    return UiArtLoadMaterial(file, TEXTURE_FLAGS, OP, STAGE, MATERIAL_FLAGS, 0);
}

class CUiMissionImage : public CUiCtl {
public:
    void OnCreate(uintptr_t param) override {
        const auto * map = reinterpret_cast<const uint32_t *>(param);
        ASSERT(map);
        // The picture starts without content; Show fills it, here or on a later
        // UI_MISSION_IMAGE_SET.
        const FrameId picture = FrCreate(m_frame, PICTURE_STYLE, UI_MISSION_IMAGE_PICTURE, CtlImgProc, 0, nullptr);
        FrSetOrderKey(picture, 1);
        if (!FrTestStyle(m_frame, UI_MISSION_IMAGE_NO_BORDER))
            FrAttachProc(picture, UiCtlBorderProc, UI_BORDER_LAYER_9);
        if (!FrTestStyle(m_frame, UI_MISSION_IMAGE_NO_CAPTION)) {
            const FrameId caption = FrCreate(m_frame, CAPTION_STYLE, UI_MISSION_IMAGE_CAPTION, CtlTextProc,
                                             reinterpret_cast<uintptr_t>(TextEncodeId(CAPTION_TEXT)), nullptr);
            FrSetTextStyle(caption, CAPTION_TEXT_STYLE);
            FrSendMessage(caption, CTL_TEXT_SET_COLOR, reinterpret_cast<uintptr_t>(&CAPTION_ARGB), 0);
        }
        // CONST_MAP_NONE is a valid start and is skipped here, for Show would log it as an unknown
        // map and set plain white.
        if (map && *map != CONST_MAP_NONE)
            Show(*map);
        FrSetMouseFlags(m_frame, 0, ~0u);
    }

    void OnMeasure(uintptr_t data) override {
        const FrMeasureRecord & record = *reinterpret_cast<const FrMeasureRecord *>(data);
        // The shorter side offered makes the square: 300 by 200 gives 200 by 200.
        const float side = std::min(record.width, record.height);
        *record.result = {side, side};
    }

    // Sends the map's material to the picture child in a record on the stack. The handle is closed
    // only after the send, since the record carries it.
    void Show(uint32_t map) {
        HandleRec * material = Material(map);
        const CtlImgRecord record{material, {1, 1}, {0, 0}, IMAGE_SIZE};
        FrSendMessage(FrGetChild(m_frame, UI_MISSION_IMAGE_PICTURE), CTL_IMG_SET, reinterpret_cast<uintptr_t>(&record),
                      0);
        HandleClose(material);
    }
};

} // namespace
} // namespace IUiMissionImage

uint32_t UiMissionImageFile(uint32_t map) {
    if (map == 0)
        return UI_MISSION_IMAGE_MAP0_FILE;
    // Tested before the table is read, since the record is used below without a check. Map 0 does
    // not get this far: it has a fixed file.
    if (map >= CONST_MAP_NONE) {
        LogPrintA(LOG_LEVEL_INFO, "Mission picture: map %u is not in the mission table", map);
        return 0;
    }
    return ConstGetMission(map)->image;
}

void UiMissionImageProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiMissionImage;
    // The set command needs the object behind the frame, so it may be sent only while that object
    // exists; the assertion tests the frame's parameter word for it. The command is answered here
    // and not passed on.
    if (msg->message == UI_MISSION_IMAGE_SET) {
        const auto * map = reinterpret_cast<const uint32_t *>(data);
        ASSERT(msg->param && *msg->param && map);
        if (map)
            static_cast<CUiMissionImage *>(UiCtlInstanceGetObject(msg))->Show(*map);
        return;
    }
    UiCtlInstance<CUiMissionImage>(msg, data, result);
}
