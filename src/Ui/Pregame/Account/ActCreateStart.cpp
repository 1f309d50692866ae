// The account creation wizard's start page: a banner, a header and the button that starts the
// creation.
#include "Ui/Pregame/Account/ActCrPage.h"

#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Ui/Controls/Text/UiCtlText.h"

namespace IActCreateStart {
namespace {

// Shows the wizard's first page and turns a click on its button into one notification for the
// parent. OnCreate makes the border, button, header and banner and then applies the form, while
// BannerProc paints the banner's texture itself. The page keeps no state and does not change
// pages: the parent decides what the choice leads to.
constexpr char     TRACE[] = "ActCreateStart";
constexpr wchar_t  FORM[] = L"ActCreate-CreateLogin";
constexpr TextId   TEXT_HEADER = 160, TEXT_CREATE = 162;
constexpr uint32_t BUTTON_STYLE = 0x40000, HEADER_TEXT_STYLE = 8;
constexpr float    BANNER_TEXTURE[2] = {512, 64};
constexpr uint32_t BANNER_BLEND = 7, BANNER_LAYER = 0;
constexpr int32_t  BANNER_ORDER = 1;

void BannerProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_DRAW_CONTENT) {
        const auto & record = *reinterpret_cast<const FrContentRecord *>(data);
        // Content is drawn by layer, and the record's bits tell which layers are wanted. Layer 0
        // tests bit 1 << 0 = 1, so a request for other layers alone draws no banner.
        if (record.layers & (1u << BANNER_LAYER))
            UiArtDrawTexture(msg->frame, {0, 0, record.width, record.height}, ACT_CR_ART_BANNER, BANNER_TEXTURE,
                             BANNER_BLEND, 0, BANNER_LAYER, nullptr);
    }
    // Drawing falls through to here as well, so the default handling sees every message.
    FrDefaultProc(msg, data, result);
}

class CActCreateStart : public CActPanel {
public:
    void OnCreate(uintptr_t) override {
        ActCrMakeBorder(m_frame, ACT_CREATE_START_BORDER, L"BorderCreate");
        Make(TRACE, BUTTON_STYLE, ACT_CREATE_START_BUTTON, UiCtlBtnProc,
             reinterpret_cast<uintptr_t>(TextEncodeId(TEXT_CREATE)), L"BtnCreate");
        const FrameId header = Make(TRACE, 0, ACT_CREATE_START_HEADER, UiCtlTextProc,
                                    reinterpret_cast<uintptr_t>(TextEncodeId(TEXT_HEADER)), L"Header");
        FrSetTextStyle(header, HEADER_TEXT_STYLE);
        const FrameId banner = Make(TRACE, 0, ACT_CREATE_START_BANNER, BannerProc, 0, L"ImgBanner");
        // With all mouse flags cleared the banner is decoration only and takes no clicks.
        FrSetMouseFlags(banner, 0, ~0u);
        FrSetOrderKey(banner, BANNER_ORDER);
        // Applied last, when all the children it may place have been made.
        FrApplyForm(m_frame, FORM);
    }

    void OnChildNotify(uintptr_t data) override {
        const auto & n = *reinterpret_cast<const FrNotify *>(data);
        // Both tests are needed, because other children and other button codes arrive here too.
        if (n.childId == ACT_CREATE_START_BUTTON && n.code == CTL_BTN_CLICKED)
            FrNotifyParent(m_frame, ACT_CREATE_START_CHOSEN, 1, 0);
    }
};

} // namespace
} // namespace IActCreateStart

void ActCreateStartProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IActCreateStart;
    ActFocusGroupPanel<CActCreateStart>(msg, data, result);
}
