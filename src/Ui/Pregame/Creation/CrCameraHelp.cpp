// The name step's camera help: a line of text over the picture of the camera's mouse controls,
// on the shell's art panel.
#include "Ui/Pregame/Creation/CharCreate.h"

#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlImage.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Text/Text.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Controls/UiCtl.h"

namespace ICrCameraHelp {
namespace {

constexpr uint32_t TEXT_STYLE = 0x100;
constexpr TextId   TEXT_HELP = 438;
constexpr uint32_t TEXT_ARGB = 0xFFFFFFFF, TEXT_OPTION = 16;
constexpr wchar_t  FORM[] = L"CharCreate-CameraHelp";
// The picture's texture under one blending stage, as the screens' other pictures.
constexpr uint32_t TEXTURE_FLAGS = 0x30, OP = 7, STAGE = 274, MATERIAL_FLAGS = 992;
constexpr Vec2     IMAGE_SIZE{256, 128};

class CCrCameraHelp : public CUiCtl {
public:
    void OnCreate(uintptr_t) override {
        const FrameId text = FrCreate(m_frame, TEXT_STYLE, CR_CAMERA_HELP_CHILD_TEXT, CtlTextProc,
                                      reinterpret_cast<uintptr_t>(TextEncodeId(TEXT_HELP)), L"TxtHelp");
        FrSendMessage(text, CTL_TEXT_SET_COLOR, reinterpret_cast<uintptr_t>(&TEXT_ARGB), 0);
        FrSendMessage(text, CTL_TEXT_SET_FLAGS, TEXT_OPTION, 0);
        const FrameId image = FrCreate(m_frame, 0, CR_CAMERA_HELP_CHILD_IMAGE, CtlImgProc, 0, L"ImgHelp");
        HandleRec * material = UiArtLoadMaterial(CR_ART_CAMERA_HELP, TEXTURE_FLAGS, OP, STAGE, MATERIAL_FLAGS, 0);
        const CtlImgRecord record{material, {1, 1}, {0, 0}, IMAGE_SIZE};
        FrSendMessage(image, CTL_IMG_SET, reinterpret_cast<uintptr_t>(&record), 0);
        HandleClose(material);
        FrAttachProc(m_frame, UiArtPanelProc, 0);
        FrApplyForm(m_frame, FORM);
    }
};

} // namespace
} // namespace ICrCameraHelp

void CrCameraHelpProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiCtlInstance<ICrCameraHelp::CCrCameraHelp>(msg, data, result);
}
