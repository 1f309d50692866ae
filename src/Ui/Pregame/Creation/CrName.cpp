// The name step: a caption over the name entry, whose verdict on the typed name decides with the
// rest of the context whether the character may be created.
#include "Base/rtl/EdError.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Text/Text.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Controls/Text/UiCtlText.h"
#include "Ui/Pregame/Creation/CrCards.h"
#include "Ui/Pregame/Creation/CrPanels.h"
#include "Ui/Shell/Names/UiNameCreator.h"

#include <algorithm>

namespace ICrName {
namespace {

constexpr uint32_t CHILD_STYLE = 0x300;
constexpr TextId   CAPTION_TEXT = 359;
constexpr uint32_t CAPTION_TEXT_STYLE = 7;
constexpr uint32_t CAPTION_ARGB = 0xFFFFEAB8;
constexpr float    GAP = 4;
// Both are cut from the top of the remaining area; the caption keeps to the left while the entry
// takes the full width. The assertion stops the build if a change to the dock flags alters either
// value.
constexpr uint32_t PLACE_CAPTION = FR_DOCK_CUT_HEIGHT | FR_DOCK_TOP | FR_DOCK_LEFT;
constexpr uint32_t PLACE_ENTRY = FR_DOCK_CUT_HEIGHT | FR_DOCK_FILL_WIDTH | FR_DOCK_TOP;
static_assert(PLACE_CAPTION == 0x114 && PLACE_ENTRY == 0x130);

// Reports the entry's verdict to the creation context after each change and passes requests for
// the text on to the entry. The context is borrowed and must outlive the panel's use of it.
class CCrName : public CUiCtl {
public:
    void OnCreate(uintptr_t param) override {
        m_context = reinterpret_cast<CCrContext *>(param);
        ASSERT(m_context);
        FrAttachProc(m_frame, CtlDefProc, 0);
        const FrameId caption = FrCreate(m_frame, CHILD_STYLE, CR_NAME_CHILD_CAPTION, UiCtlTextProc,
                                         reinterpret_cast<uintptr_t>(TextEncodeId(CAPTION_TEXT)), nullptr);
        FrSetTextStyle(caption, CAPTION_TEXT_STYLE);
        FrSendMessage(caption, CTL_TEXT_SET_COLOR, reinterpret_cast<uintptr_t>(&CAPTION_ARGB), 0);
        const FrameId entry = FrCreate(m_frame, CHILD_STYLE, CR_NAME_CHILD_ENTRY, UiNameCreatorProc,
                                       UI_NAME_KIND_CHARACTER, nullptr);
        // Gives the entry the keyboard at once, so the player can type without clicking it.
        FrSetFocus(entry);
    }

    void OnChildNotify(uintptr_t data) override {
        const auto & n = *reinterpret_cast<const FrNotify *>(data);
        // Only a changed text in the entry matters; other notifications end here without sound or
        // check.
        if (n.childId != CR_NAME_CHILD_ENTRY || n.code != UI_NAME_NOTIFY_CHANGED)
            return;
        CrPlaySound(CR_SOUND_NAME);
        // Starts at 0, so a message that writes no answer leaves the name counted as invalid.
        uint32_t valid = 0;
        FrSendMessage(Entry(), UI_NAME_MSG_IS_VALID, 0, reinterpret_cast<uintptr_t>(&valid));
        CrContextSetNameValid(m_context, valid);
    }

    void OnLayout(uintptr_t data) override {
        const auto & record = *reinterpret_cast<const FrLayoutRecord *>(data);
        // The order matters, as both placements work on the same rectangle. A caption 20 high
        // moves its top from 0 to 20, the gap moves it to 24, and the entry is placed from there.
        FrRect rect{0, 0, record.clientWidth, record.clientHeight};
        FrPlaceInRect(Caption(), PLACE_CAPTION, &rect, nullptr);
        FrInsetRect(FR_DOCK_TOP, &rect, GAP);
        FrPlaceInRect(Entry(), PLACE_ENTRY, &rect, nullptr);
    }

    void OnMeasure(uintptr_t data) override {
        const auto & record = *reinterpret_cast<const FrMeasureRecord *>(data);
        // Must agree with OnLayout: a caption 20 high and an entry 24 high need 20 + 4 + 24 = 48.
        // The width is never less than the width offered.
        const Vec2 caption = FrMeasure(Caption(), {record.width, record.height});
        const Vec2 entry = FrMeasure(Entry(), {record.width, record.height});
        *record.result = {std::max({record.width, caption.x, entry.x}), caption.y + GAP + entry.y};
    }

    void OnMessage(uint32_t message, uintptr_t data, uintptr_t result) const {
        // Data and result pass through unchanged, so the entry answers straight into the caller's
        // storage.
        if (message == CR_NAME_GET_TEXT)
            FrSendMessage(Entry(), UI_NAME_MSG_GET_TEXT, data, result);
    }

private:
    CCrContext * m_context = nullptr;

    FrameId Caption() const { return FrGetChild(m_frame, CR_NAME_CHILD_CAPTION); }
    FrameId Entry() const { return FrGetChild(m_frame, CR_NAME_CHILD_ENTRY); }
};

} // namespace
} // namespace ICrName

void CrNameProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_PRECREATE) {
        // The base proc and style have to be set before the frame exists, so this message is
        // answered here and does not reach CrPanelInstance.
        auto & precreate = *reinterpret_cast<FrPrecreate *>(data);
        precreate.baseProc = UiArtPanelProc;
        *precreate.style = 0;
        return;
    }
    CrPanelInstance<ICrName::CCrName>(msg, data, result);
}
