// The item colour group of the body step: a picker and a label per armour piece; the piece that
// matters most for the profession stands out, the hovered picker brightens, and the choices go
// to the creation context.
#include "Base/rtl/EdError.h"
#include "Const/ConstColor.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Text/Text.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Controls/Text/UiCtlText.h"
#include "Ui/Controls/Text/UiCtlTip.h"
#include "Ui/Pregame/Login/ActLoginDev.h"
#include "Ui/Pregame/Creation/CrAppearance.h"
#include "Ui/Pregame/Creation/CrCards.h"
#include "Ui/Pregame/Creation/CrEquipment.h"
#include "Ui/Pregame/UiPregame.h"

#include <initializer_list>

namespace ICrItemColor {
namespace {

// Indexed by creation slot, which is also the picker's child id. The names serve as frame names
// and as the names of the traced swatches.
constexpr const wchar_t * PICKERS[CR_ITEM_COLOR_PICKERS] = {L"Head", L"Torso", L"Legs", L"Hands", L"Feet"};
constexpr const wchar_t * LABELS[CR_ITEM_COLOR_PICKERS] = {L"HeadLabel", L"TorsoLabel", L"LegsLabel", L"HandsLabel",
                                                           L"FeetLabel"};
constexpr TextId   LABEL_TEXTS[CR_ITEM_COLOR_PICKERS] = {385, 386, 387, 388, 389};
constexpr uint32_t LABEL_TEXT_STYLE = 8, LABEL_TEXT_FLAGS = 16;
constexpr uint32_t LABEL_ARGB = 0xFFFFEAB8;
constexpr uint32_t PROFESSION_TORSO_FIRST = 6;
constexpr uint32_t HEAD_SLOT = 0, TORSO_SLOT = 1;
constexpr float    BRIGHT = 1, DIM = 0.1f, FADE_SECONDS = 0.25f;
constexpr uint32_t FADE_FROM_START = 4;

// Keeps the pickers and the creation context in step in both directions: context messages are
// passed down to the pickers, and picker notifications are written back to the context. The
// context is borrowed; the group never destroys it.
class CCrItemColor : public CUiCtl {
public:
    void OnCreate(uintptr_t param) override {
        m_context = reinterpret_cast<CCrContext *>(param);
        ASSERT(m_context);
        for (uint32_t slot = 0; slot < CR_ITEM_COLOR_PICKERS; ++slot) {
            // Lives for this pass of the loop only; the picker's OnCreate copies the slot out of
            // it.
            const CrItemColorPickParam pick{slot};
            const FrameId picker = FrCreate(m_frame, 0, slot, CrItemColorPickProc, reinterpret_cast<uintptr_t>(&pick),
                                            PICKERS[slot]);
            FrAttachProc(picker, UiCtlTipProc, 0);
            // The swatches traced under the piece's name: the runs click them.
            ActLoginDevName("CrItemColor", PICKERS[slot], FrGetChild(picker, CR_PICK_CHILD_COLORS));
            const FrameId label = FrCreate(m_frame, 0, CR_ITEM_COLOR_PICKERS + slot, UiCtlTextProc,
                                           reinterpret_cast<uintptr_t>(TextEncodeId(LABEL_TEXTS[slot])), LABELS[slot]);
            FrSetTextStyle(label, LABEL_TEXT_STYLE);
            FrSendMessage(label, CTL_TEXT_SET_COLOR, reinterpret_cast<uintptr_t>(&LABEL_ARGB), 0);
            FrSendMessage(label, CTL_TEXT_SET_FLAGS, LABEL_TEXT_FLAGS, 0);
            FrAttachProc(label, CrLabelBackProc, 0);
            // Seeds the picker with what the context holds now, because the messages subscribed to
            // below report later changes only.
            FrSendMessage(picker, CR_PICK_SET_DYE, CrContextGetSlotDye(m_context, slot), 0);
            FrSendMessage(picker, CR_PICK_SET_ITEM, CrContextGetSlotItem(m_context, slot), 0);
        }
        Emphasise();
        // The explicit element type lets message constants of different enums share one list. The
        // hover message is picked up in CrItemColorProc, the other three in OnMessage.
        for (uint32_t message : std::initializer_list<uint32_t>{CR_MSG_SEX_CHANGED, CR_MSG_SLOT_ITEM_CHANGED, CR_MSG_PROFESSION_CHANGED,
                                 FR_MSG_HOVER_CHANGED})
            FrSubscribeMessage(m_frame, message);
        ApplyLayout();
    }

    void OnChildNotify(uintptr_t data) override {
        const auto & n = *reinterpret_cast<const FrNotify *>(data);
        // Labels have ids from 5 up, so whatever they notify is dropped here.
        if (n.childId >= CR_ITEM_COLOR_PICKERS)
            return;
        // Outside the body step the choice is still applied below, only without the sound.
        if (CrContextGetStep(m_context) == CR_STEP_BODY)
            CrPlaySound(CR_SOUND_COLOR);
        if (n.code == CR_PICK_NOTIFY_SHOW_HEAD) {
            if (n.value)
                CrContextSetOptions(m_context, CR_OPTION_SHOW_HEAD);
            else
                CrContextClearOptions(m_context, CR_OPTION_SHOW_HEAD);
        } else if (n.code == CR_PICK_NOTIFY_DYE) {
            // The data points at a local variable in the picker's OnChildNotify, so it has to be
            // used during this call and not kept.
            const auto & dye = *reinterpret_cast<const CrItemColorDye *>(n.data);
            // The index is checked before it is turned into a dye code. The picker fills its
            // swatches through the same function, so swatch 3 stores exactly the dye that it
            // shows.
            if (dye.index < CR_DYE_CHOICES)
                CrContextSetSlotDye(m_context, dye.slot, ConstGetItemColorSlot(dye.index));
        }
    }

    // Leaving the pickers changes nothing: a frame outside them yields 0, and the picker hovered
    // last stays bright. Moving between the children of one picker finds the same picker again and
    // starts no new fade.
    void OnHoverChanged(uintptr_t data) {
        const FrameId hover = reinterpret_cast<const FrHoverChangedRecord *>(data)->hover;
        const FrameId hovered = Picker(hover);
        if (!hovered || hovered == m_hovered)
            return;
        m_hovered = hovered;
        for (uint32_t slot = 0; slot < CR_ITEM_COLOR_PICKERS; ++slot) {
            const FrameId picker = FrGetChild(m_frame, slot);
            if (picker == hovered)
                FrFadeContent(picker, FADE_FROM_START, DIM, BRIGHT, FADE_SECONDS);
            else
                FrFadeContent(picker, FADE_FROM_START, BRIGHT, DIM, FADE_SECONDS);
        }
    }

    void OnMessage(uint32_t message, uintptr_t data, uintptr_t) {
        switch (message) {
        case CR_MSG_SEX_CHANGED:
            // The items and dyes stay as they are; only the icons are drawn anew.
            for (uint32_t slot = 0; slot < CR_ITEM_COLOR_PICKERS; ++slot)
                FrSendMessage(FrGetChild(m_frame, slot), CR_PICK_REDRAW, 0, 0);
            break;
        case CR_MSG_SLOT_ITEM_CHANGED: {
            const uint32_t slot = *reinterpret_cast<const uint32_t *>(data);
            // Creation slots from 5 up have no picker in this group.
            if (slot < CR_ITEM_COLOR_PICKERS)
                Refresh(slot);
            break;
        }
        case CR_MSG_PROFESSION_CHANGED:
            for (uint32_t slot = 0; slot < CR_ITEM_COLOR_PICKERS; ++slot) {
                const FrameId picker = FrGetChild(m_frame, slot);
                // A slot without an item keeps what its picker already shows and is only redrawn.
                // Refresh differs here: it passes an item of 0 on, which empties the picker.
                if (const uint32_t item = CrContextGetSlotItem(m_context, slot)) {
                    FrSendMessage(picker, CR_PICK_SET_ITEM, item, 0);
                    FrSendMessage(picker, CR_PICK_SET_DYE, CrContextGetSlotDye(m_context, slot), 0);
                }
                FrSendMessage(picker, CR_PICK_REDRAW, 0, 0);
            }
            // Both the picker that stands out and the form depend on the profession, so both are
            // renewed.
            Emphasise();
            ApplyLayout();
            break;
        default: break;
        }
    }

private:
    // The picker that is or holds the frame, else 0.
    FrameId Picker(FrameId frame) const {
        // A frame of 0 ends the loop before the first test. The ancestor test makes a hovered
        // swatch or icon count as its picker.
        for (uint32_t slot = 0; slot < CR_ITEM_COLOR_PICKERS && frame; ++slot) {
            const FrameId picker = FrGetChild(m_frame, slot);
            if (picker == frame || FrIsAncestor(picker, frame))
                return picker;
        }
        return 0;
    }

    // Brings one picker up to date after its slot's item changed, sending the item, then the dye,
    // then the redraw.
    void Refresh(uint32_t slot) const {
        const FrameId picker = FrGetChild(m_frame, slot);
        FrSendMessage(picker, CR_PICK_SET_ITEM, CrContextGetSlotItem(m_context, slot), 0);
        FrSendMessage(picker, CR_PICK_SET_DYE, CrContextGetSlotDye(m_context, slot), 0);
        FrSendMessage(picker, CR_PICK_REDRAW, 0, 0);
    }

    void Emphasise() {
        // Profession 6 puts the torso picker forward; every other profession puts the head
        // forward.
        const uint32_t first = CrContextGetProfession(m_context) == PROFESSION_TORSO_FIRST ? TORSO_SLOT : HEAD_SLOT;
        for (uint32_t slot = 0; slot < CR_ITEM_COLOR_PICKERS; ++slot) {
            const float alpha = slot == first ? BRIGHT : DIM;
            // Start and end alpha are equal, so the picker holds its level and does not fade: 1
            // for the chosen one, 0.1 for the others.
            FrFadeContent(FrGetChild(m_frame, slot), FADE_FROM_START, alpha, alpha, FADE_SECONDS);
        }
        // Forgetting the hovered picker lets the next hover brighten it again, even if it is the
        // same one; otherwise OnHoverChanged would return early.
        m_hovered = 0;
    }

    void ApplyLayout() const {
        // The form follows the character's own profession, while each picker judges by the
        // profession of the item it shows.
        FrApplyForm(m_frame, CrHeadTakesNoDye(CrContextGetProfession(m_context))
                                 ? L"CharCreate-ItemColorGroupNoHelmColor"
                                 : L"CharCreate-ItemColorGroup");
    }

    CCrContext * m_context = nullptr;
    // The picker brightened last by hovering, or 0 when Emphasise has set the levels since.
    FrameId      m_hovered = 0;
};

} // namespace
} // namespace ICrItemColor

void CrItemColorProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace ICrItemColor;
    // Without an instance behind msg->param there is no object to call, so both the pointer and
    // its content are tested first. The message is then passed on like any other.
    if (msg->message == FR_MSG_HOVER_CHANGED && msg->param && *msg->param)
        static_cast<CCrItemColor *>(UiCtlInstanceGetObject(msg))->OnHoverChanged(data);
    CrPanelInstance<CCrItemColor>(msg, data, result);
}
