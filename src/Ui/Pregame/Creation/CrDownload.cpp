// The download indicator of the creation doll: a text and, beside it, an icon per equipment
// slot whose files are still coming; each new icon slides from where the row ended to its place.
#include "Base/rtl/EdError.h"
#include "Engine/Controls/CtlImage.h"
#include "Text/Text.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Controls/Text/UiCtlText.h"
#include "Ui/Pregame/Creation/CrCards.h"
#include "Ui/Pregame/Creation/CrEquipment.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace ICrDownload {
namespace {

constexpr uint32_t TEXT_STYLE = 0x22000;
constexpr TextId   TEXT = 684;
constexpr float    FADE_SECONDS = 0.5f;
constexpr uint32_t FADE_FROM_START = 4;
// Indexed by equipment slot, giving a cell of the image list or -1 for no icon. Slots 0 and 1 have
// none, and slots 7 and 8 share cell 2 with slot 2.
constexpr int32_t  ICONS[] = {-1, -1, 2, 3, 4, 5, 6, 2, 2};
constexpr UiArtList ART{IMG_ARGB_8888, 7, 0, {32, 32}, {128, 64}, CR_ART_DOWNLOAD_ICONS, 8};

// Shared by all indicators: CrDownloadProc opens it at PROC_INIT and closes it at PROC_SHUTDOWN,
// and Wait hands it to every icon it creates.
HFrameImageList s_icons;

// One slot still waiting. Its index in m_waiters is its place in the row; start and target are x
// positions, and progress runs from 0 to 1 between them.
struct CWaiter {
    uint32_t equipSlot;
    float    start, target, progress;
};

class CCrDownload : public CUiCtl {
public:
    void OnCreate(uintptr_t) override {
        const FrameId text = FrCreate(m_frame, TEXT_STYLE, CR_DOWNLOAD_CHILD_TEXT, UiCtlTextProc,
                                      reinterpret_cast<uintptr_t>(TextEncodeId(TEXT)), nullptr);
        // The text starts invisible; Wait fades it in with the first waiter and Arrive fades it
        // out with the last.
        FrSetAlpha(text, 0);
        FrSubscribeMessage(m_frame, FR_MSG_RENDER);
    }

    void OnLayout(uintptr_t data) override {
        const auto & record = *reinterpret_cast<const FrLayoutRecord *>(data);
        m_height = record.clientHeight;
        const Vec2 size = FrMeasure(Text(), {0, 0});
        FrSetPosition(Text(), {0, 0}, size);
        // Target builds every icon's place on this width, so it must be stored before the loop
        // below runs.
        m_textWidth = size.x;
        // A new text width moves the places, not the slides under way.
        for (size_t k = 0; k < m_waiters.size(); ++k) {
            m_waiters[k].target = Target(k);
            Place(m_waiters[k]);
        }
    }

    void OnRender(uintptr_t data) override {
        // The float sent with the render message is added straight to progress, so a slide is
        // complete once the steps sum to 1. The caps keep an icon from overshooting its target.
        const float step = std::min(*reinterpret_cast<const float *>(data), 1.0f);
        for (CWaiter & w : m_waiters) {
            w.progress = std::min(w.progress + step, 1.0f);
            Place(w);
        }
    }

    void OnMessage(uint32_t message, uintptr_t data, uintptr_t) {
        if (message == CR_DOWNLOAD_WAIT)
            Wait(uint32_t(data));
        else if (message == CR_DOWNLOAD_ARRIVED)
            Arrive(uint32_t(data));
    }

private:
    FrameId Text() const { return FrGetChild(m_frame, CR_DOWNLOAD_CHILD_TEXT); }
    FrameId Icon(uint32_t e) const { return FrGetChild(m_frame, e + 1); }

    auto Find(uint32_t e) {
        return std::find_if(m_waiters.begin(), m_waiters.end(), [e](const CWaiter & w) { return w.equipSlot == e; });
    }

    // A slot without an icon, or one that already waits, is ignored, so a repeated wait message
    // adds no second entry.
    void Wait(uint32_t e) {
        const int32_t icon = CrDownloadIcon(e);
        if (icon < 0 || Find(e) != m_waiters.end())
            return;
        if (m_waiters.empty())
            FrFadeContent(Text(), FADE_FROM_START, 0, 1, FADE_SECONDS);
        m_waiters.push_back({e, 0, 0, 0});
        // Arrive only fades an icon out and leaves its frame behind. A slot that waits again must
        // clear that frame first, since the new icon takes the same child id.
        if (const FrameId old = Icon(e))
            FrDestroy(old);
        const CtlImageListEntry entry{s_icons, uint32_t(icon)};
        const FrameId frame =
            FrCreate(m_frame, 0, e + 1, CtlImageListProc, reinterpret_cast<uintptr_t>(&entry), nullptr);
        FrFadeContent(frame, FADE_FROM_START, 0, 1, FADE_SECONDS);
        // LayOut only computes places and moves no frame. The new icon is placed at once; the
        // others follow with the next render message.
        LayOut();
        Place(m_waiters.back());
    }

    // Only a slot that waits has an icon to let go.
    void Arrive(uint32_t e) {
        const auto it = Find(e);
        if (it == m_waiters.end())
            return;
        if (const FrameId icon = Icon(e))
            FrFadeContent(icon, FADE_FROM_START, 1, 0, FADE_SECONDS);
        // Erasing closes the gap in the row, and LayOut then sends the later icons one place to
        // the left.
        m_waiters.erase(it);
        LayOut();
        if (m_waiters.empty())
            FrFadeContent(Text(), FADE_FROM_START, 1, 0, FADE_SECONDS);
    }

    // Each icon's old target becomes its start. With places at 104 and 132, removing the first
    // gives the second start 132, target 104 and progress 0.
    void LayOut() {
        for (size_t k = 0; k < m_waiters.size(); ++k) {
            CWaiter & w = m_waiters[k];
            w.start = w.target;
            w.target = Target(k);
            w.progress = 0;
        }
    }

    // With a text width of 100 the places are 100 + 4 = 104, then 132, then 160. The step of 28
    // leaves 4 units between icons 24 wide.
    float Target(size_t k) const { return m_textWidth + CR_DOWNLOAD_TEXT_GAP + CR_DOWNLOAD_ICON_STEP * float(k); }

    // Linear between the two ends: start 132, target 104 and progress 0.5 give x = 118.
    void Place(const CWaiter & w) const {
        if (const FrameId icon = Icon(w.equipSlot))
            FrSetPosition(icon, {w.start + (w.target - w.start) * w.progress, IconY()},
                          {CR_DOWNLOAD_ICON_SIDE, CR_DOWNLOAD_ICON_SIDE});
    }

    // Centres the icon vertically: a height of 32 gives 4. A panel lower than the icon gives 0
    // instead of a negative position.
    float IconY() const { return std::max(0.0f, (m_height - CR_DOWNLOAD_ICON_SIDE) / 2); }

    std::vector<CWaiter> m_waiters;
    float                m_textWidth = 0, m_height = 0;
};

} // namespace
} // namespace ICrDownload

int32_t CrDownloadIcon(uint32_t equipSlot) {
    using namespace ICrDownload;
    // Slots past the end of the table, 9 and up, count as having no icon, and Wait then ignores
    // them.
    return equipSlot < std::size(ICONS) ? ICONS[equipSlot] : -1;
}

void CrDownloadProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace ICrDownload;
    // The list is opened and closed here because it belongs to the proc and not to one indicator;
    // the message still goes on to CrPanelInstance.
    if (msg->message == FR_MSG_PROC_INIT)
        UiArtCreateList(&s_icons, ART);
    else if (msg->message == FR_MSG_PROC_SHUTDOWN)
        UiArtCloseList(&s_icons);
    CrPanelInstance<CCrDownload>(msg, data, result);
}
