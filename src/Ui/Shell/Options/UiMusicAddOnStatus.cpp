/*
 * Shows one icon for the music add-on's status, which is read once, at creation. A status found in
 * the state table makes an image child with that state's cell and tooltip; a status that isn't in
 * the table makes no child. Measuring then looks only at whether the child exists, so the icon and
 * the control's size both follow from that single reading.
 */
#include "Ui/Shell/Options/UiMusicAddOnStatus.h"
#include "Ui/Controls/UiCtl.h"
#include "Ui/Shell/Services/UiTip.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Str.h"
#include "Engine/Controls/CtlImage.h"
#include "Engine/Image/ImgFmt.h"
#include "Engine/Sound/SndMusicAddOn.h"
#include "Text/Text.h"

namespace IUiMusicAddOnStatus {
namespace {

constexpr uint32_t ICON_CHILD = 0;
constexpr uint32_t ICON_STYLE = 0x280;
constexpr uint32_t ICON_BLEND = 7, ICON_FLAGS = 0, ICON_COUNT = 4;
// 128 / 64 gives two columns and two rows, the 4 cells of ICON_COUNT; these values must change
// together with the texture.
constexpr ImgSize  ICON_CELL = {64, 64}, ICON_TEXTURE = {128, 128};
// The icon takes the mouse so that its tooltip shows.
constexpr uint32_t MOUSE_TIP = 16;

struct CState {
    uint32_t status;
    uint32_t image;
    TextId   tip;
};
// The image is a cell index into the icon texture, so it must stay below ICON_COUNT.
constexpr CState STATES[] = {
    {SND_MUSIC_ADDON_FOUND, 1, 481},
    {SND_MUSIC_ADDON_READY, 3, 482},
    {SND_MUSIC_ADDON_STREAMING, 0, 483},
};

class CMusicAddOnStatus : public CUiCtl {
public:
    void OnCreate(uintptr_t) override {
        const uint32_t status = SndGetMusicAddOnStatus();
        for (const CState & s : STATES)
            if (s.status == status)
                CreateIcon(s);
    }
    // Takes the icon's size as measured within the offered width and height. Without an icon the
    // size is 0 by 0.
    void OnMeasure(uintptr_t data) override {
        const auto & record = *reinterpret_cast<const FrMeasureRecord *>(data);
        const FrameId icon = FrGetChild(m_frame, ICON_CHILD);
        *record.result = icon ? FrMeasure(icon, {record.width, record.height}) : Vec2{0, 0};
    }

private:
    void CreateIcon(const CState & s) {
        wchar_t name[FILE_NAME_CHARS];
        FileIdToName(UI_ART_MUSIC_ADD_ON, name);
        const HFrameImageList list =
            FrCreateImageListFromFile(IMG_ARGB_4444, ICON_BLEND, ICON_FLAGS, ICON_CELL, ICON_TEXTURE, name, ICON_COUNT);
        // The entry is a local handed over by address, so the child may use it only while this
        // method runs.
        const CtlImageListEntry entry{list, s.image};
        const FrameId icon =
            FrCreate(m_frame, ICON_STYLE, ICON_CHILD, CtlImageListProc, reinterpret_cast<uintptr_t>(&entry), nullptr);
        FrSetMouseFlags(icon, MOUSE_TIP, 0);
        // The icon keeps its own handle.
        HandleClose(list);
        const auto * tip = reinterpret_cast<const wchar_t *>(TextEncodeId(s.tip));
        FrSetTip(icon, 0, UiTipProc, tip, uint32_t(StrSizeW(tip)));
    }
};

} // namespace
} // namespace IUiMusicAddOnStatus

void UiMusicAddOnStatusProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiCtlInstance<IUiMusicAddOnStatus::CMusicAddOnStatus>(msg, data, result);
}
