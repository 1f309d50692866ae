// A picker of the item colour group: the creation slot's item, the eight creation dyes and, for
// the head piece, whether the model shows it. Head pieces of some professions take no dye.
#include "Base/rtl/EdError.h"
#include "Client/Item/ItCliModel.h"
#include "Client/Mission/MsCli.h"
#include "Const/ConstColor.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Text/Text.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Ui/Pregame/Creation/CrCards.h"
#include "Ui/Pregame/Creation/CrEquipment.h"
#include "Ui/Skill/GmCtlColorPick.h"
#include "Ui/Skill/GmCtlItemImage.h"

namespace ICrItemColorPick {
namespace {

constexpr uint32_t SHOW_HEAD_STYLE = CTL_BTN_CHECK_BOX, COLORS_STYLE = 256;
constexpr TextId   SHOW_HEAD_TEXT = 409;
constexpr CtlBtnBoxMetrics SHOW_HEAD_BOX{16, 16, 2};
constexpr uint32_t DYE_ROWS = 2;
constexpr uint32_t HEAD_SLOT = 0;

// Shared by all pickers; each OnCreate refills it with the same values. The colour control is
// given its address, and static storage keeps that valid after OnCreate returns.
uint32_t s_dyes[CR_DYE_CHOICES];

// The check box of the head piece: the engine button with the product's skin and a 16-unit box.
void ShowHeadProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_PRECREATE: {
        // Names the product's button as the base of this proc and hands it the encoded caption as
        // its parameter.
        auto & precreate = *reinterpret_cast<FrPrecreate *>(data);
        precreate.baseProc = UiCtlBtnProc;
        precreate.baseParam = reinterpret_cast<uintptr_t>(TextEncodeId(SHOW_HEAD_TEXT));
        return;
    }
    case CTL_BTN_BOX_METRICS: *reinterpret_cast<CtlBtnBoxMetrics *>(result) = SHOW_HEAD_BOX; return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

// The profession an item was made for, when the client knows it.
uint32_t ItemProfession(uint32_t id) {
    // An id of 0, an item the client does not hold, or one whose details flag is unset all give
    // ITCLI_PROFESSION_ANY, so the profession field is read only when the flag is set.
    const ItCliItem * item = id ? ItCliItemGet(id) : nullptr;
    return item && (item->clientFlags & ITCLI_CLIENT_DETAILS) ? item->profession : ITCLI_PROFESSION_ANY;
}

// Turns clicks on the swatches and the check box into notifications for the group, and shows the
// dye and item the group sends down. It never touches the creation context itself.
class CCrItemColorPick : public CUiCtl {
public:
    void OnCreate(uintptr_t param) override {
        const auto * p = reinterpret_cast<const CrItemColorPickParam *>(param);
        ASSERT(p && p->slot < CR_SLOTS);
        m_slot = p->slot;
        if (Head()) {
            FrCreate(m_frame, SHOW_HEAD_STYLE, CR_PICK_CHILD_SHOW_HEAD, ShowHeadProc, 0, L"ShowHead");
        }
        const GmItemImageCreate image{GM_ITEM_IMAGE_NO_BACKDROP_2, 0, 0, 0};
        const FrameId icon = FrCreate(m_frame, 0, CR_PICK_CHILD_ICON, GmCtlItemImageProc,
                                      reinterpret_cast<uintptr_t>(&image), L"ItemIcon");
        FrSetMouseFlags(icon, 0, ~0u);
        for (uint32_t i = 0; i < CR_DYE_CHOICES; ++i)
            s_dyes[i] = ConstGetItemColorSlot(i);
        const GmColorPickCreate pick{s_dyes, 0, 0, CR_DYE_CHOICES, DYE_ROWS, -1};
        FrCreate(m_frame, COLORS_STYLE, CR_PICK_CHILD_COLORS, GmCtlColorPickProc, reinterpret_cast<uintptr_t>(&pick),
                 L"Colors");
        FrSubscribeMessage(m_frame, UI_MSG_MISSION_10E);
        // No item is set yet, so the dyeable form is the start; SetItem chooses again once an item
        // is known.
        ApplyLayout(false);
    }

    void OnChildNotify(uintptr_t data) override {
        const auto & n = *reinterpret_cast<const FrNotify *>(data);
        if (n.childId == CR_PICK_CHILD_COLORS && n.code == GM_COLOR_PICK_NOTIFY_PICKED) {
            // Showing the context's dye is no choice of the player's.
            if (m_selecting || n.value >= CR_DYE_CHOICES)
                return;
            // The index goes to the group, not the dye code. The struct is on the stack and so
            // good only while the notification runs.
            const CrItemColorDye dye{m_slot, n.value};
            FrNotifyParent(m_frame, CR_PICK_NOTIFY_DYE, 0, reinterpret_cast<uintptr_t>(&dye));
            // For the head the group gets two notifications in turn: first the dye, then show with
            // value 1. The check box is set to match.
            if (Head()) {
                // Dyeing the head piece shows it.
                CtlBtnSetCheck(Child(CR_PICK_CHILD_SHOW_HEAD), 1);
                FrNotifyParent(m_frame, CR_PICK_NOTIFY_SHOW_HEAD, 1, 0);
            }
        } else if (n.childId == CR_PICK_CHILD_SHOW_HEAD && Head() &&
                   (n.code == CTL_BTN_CHECKED || n.code == CTL_BTN_UNCHECKED)) {
            CrPlaySound(CR_SOUND_COLOR);
            FrNotifyParent(m_frame, CR_PICK_NOTIFY_SHOW_HEAD, n.code == CTL_BTN_CHECKED ? 1 : 0, 0);
        }
    }

    void OnMessage(uint32_t message, uintptr_t data, uintptr_t) {
        switch (message) {
        case CR_PICK_SET_DYE: SelectDye(uint32_t(data)); break;
        case CR_PICK_SET_ITEM: SetItem(uint32_t(data)); break;
        // The mission message empties the picker, just as an item id of 0 from the group does.
        case UI_MSG_MISSION_10E: SetItem(0); break;
        case CR_PICK_REDRAW: FrInvalidate(Child(CR_PICK_CHILD_ICON)); break;
        default: break;
        }
    }

private:
    bool    Head() const { return m_slot == HEAD_SLOT; }
    FrameId Child(uint32_t id) const { return FrGetChild(m_frame, id); }

    // A dye outside the creation dyes selects nothing.
    void SelectDye(uint32_t dye) {
        // Raised while the swatch is selected from code: a PICKED notification arriving meanwhile
        // is dropped in OnChildNotify. Without it, such a notification would go to the group as a
        // choice and, for slot 0, would also show the head piece.
        m_selecting = true;
        // Searches the table for the dye code, because the colour control selects by index. When
        // no entry matches, nothing is sent and the swatch selected before stays.
        for (uint32_t i = 0; i < CR_DYE_CHOICES; ++i)
            if (s_dyes[i] == dye)
                FrSendMessage(Child(CR_PICK_CHILD_COLORS), GM_COLOR_PICK_SELECT, i, 0);
        m_selecting = false;
    }

    void SetItem(uint32_t item) {
        const GmItemImageItem record{0, item, GM_ITEM_KIND_INVENTORY};
        FrSendMessage(Child(CR_PICK_CHILD_ICON), GM_ITEM_IMAGE_SET_ITEM, reinterpret_cast<uintptr_t>(&record), 0);
        // Only slot 0 can lose its dyes: a head item with known details and profession 9 disables
        // the swatches and takes the form without colours, while the same profession on a torso
        // changes nothing.
        const bool noDye = Head() && CrHeadTakesNoDye(ItemProfession(item));
        FrEnable(Child(CR_PICK_CHILD_COLORS), noDye ? 0 : 1);
        ApplyLayout(noDye);
        // The form just applied may differ from the last one, so the size change is announced
        // after it.
        FrContentSizeChanged(m_frame);
    }

    // noDye is tested first because SetItem sets it only for the head, whose usual form would
    // otherwise win.
    void ApplyLayout(bool noDye) const {
        FrApplyForm(m_frame, noDye   ? L"CharCreate-ItemColorNoHelmColor"
                             : Head() ? L"CharCreate-ItemColorPickHead"
                                      : L"CharCreate-ItemColorPick");
    }

    uint32_t m_slot = 0;
    bool     m_selecting = false;
};

} // namespace
} // namespace ICrItemColorPick

// Asked with two kinds of profession: the group passes the character's, a picker passes the one
// its item was made for.
bool CrHeadTakesNoDye(uint32_t profession) {
    return profession == 6 || profession == 9;
}

void CrItemColorPickProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace ICrItemColorPick;
    CrPanelInstance<CCrItemColorPick>(msg, data, result);
}
