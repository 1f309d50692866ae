// The item image's loading overlay: the loading picture over the icon while the icon's file is
// being fetched, polled every 0.1 seconds; once the file is there it fades out and tells the item
// image to draw the icon again.
#include "Ui/Skill/GmCtlItemImage.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlInstance.h"
#include "Ui/Controls/UiArt.h"

namespace IGmCtlItemLoading {
namespace {

constexpr UiArtList PICTURE{19, 7, 410, {56, 56}, {64, 64}, GM_ART_ITEM_LOADING, 1};
constexpr uint32_t  TIMER = 0;
constexpr float     POLL_SECONDS = 0.1f, FADE_SECONDS = 0.75f;
constexpr uint32_t  FADE_DESTROY = 1;
constexpr uint32_t  LAYER = 0;

HFrameImageList s_picture;

class CGmItemLoading : public CCtl {
public:
    static void OnProcInit() { UiArtCreateList(&s_picture, PICTURE); }
    static void OnProcShutdown() { UiArtCloseList(&s_picture); }

    void OnCreate(uintptr_t param) {
        const auto * record = reinterpret_cast<const GmItemLoadingCreate *>(param);
        ASSERT(record && record->material && record->kind <= GM_ITEM_KIND_PVP_UPGRADE);
        m_item = record->item;
        m_kind = record->kind;
        m_material = HandleDuplicate(record->material);
        FrSetTimer(m_frame, TIMER, POLL_SECONDS);
    }

    void OnDestroy() { HandleClose(m_material); }

    void OnDrawContent(uintptr_t data) {
        const auto & record = *reinterpret_cast<const FrContentRecord *>(data);
        if (record.layers & (1u << LAYER))
            FrDrawImageListEntry(m_frame, record.frame, s_picture, 0, LAYER, nullptr);
    }

    void OnTimer(uintptr_t data) {
        if (reinterpret_cast<const FrTimerRecord *>(data)->id != TIMER || m_arrived)
            return;
        const uint32_t file = GmItemImageIconFile(m_item, m_kind);
        if (file && !FileArchiveExists(nullptr, file, 0)) {
            FrSetTimer(m_frame, TIMER, POLL_SECONDS);
            return;
        }
        m_arrived = true;
        FrFadeContent(m_frame, FADE_DESTROY, 1.0f, 0.0f, FADE_SECONDS);
        FrNotifyParent(m_frame, GM_ITEM_LOADING_ARRIVED, 0, 0);
    }

private:
    HandleRec * m_material = nullptr;
    uint32_t    m_item = 0;
    uint32_t    m_kind = 0;
    bool        m_arrived = false;
};

} // namespace
} // namespace IGmCtlItemLoading

void GmCtlItemLoadingProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    CtlInstance<IGmCtlItemLoading::CGmItemLoading>(msg, data, result);
}
