// The play-mode page of character creation: a role-playing or a player-versus-player character,
// chosen on two cards; tells the pre-game screen which card was accepted or that the player
// went back.
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Text/TextEncode.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Controls/UiCtl.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Ui/Controls/Text/UiCtlText.h"
#include "Ui/Pregame/Login/ActLoginDev.h"
#include "Ui/Pregame/UiPregameFrame.h"
#include "Ui/Cards/UiCardSelect.h"
#include "Ui/Shell/Services/UiServices.h"

namespace IUiPvpPvmPage {
namespace {

// Builds the play-mode page from a title, a two-card chooser and Back and Next buttons, and turns
// what they report into two messages for the parent: back, or accept with the number of the chosen
// card. The page keeps no choice of its own; Accept asks the chooser at the moment it is needed.
// Next and a confirming choice on the cards both end in Accept, while Back disables the page
// before it reports.
enum : uint32_t {
    CHILD_TITLE = 1,
    CHILD_CARDS = 2,
    CHILD_BACK = 3,
    CHILD_NEXT = 4,
};
constexpr uint32_t NOTIFY_BACK = 6, NOTIFY_ACCEPT = 7;
constexpr uint32_t TEXT_TITLE = 379, TEXT_BACK = 27, TEXT_NEXT = 28;
constexpr uint32_t TITLE_STYLE = 0x24000;
constexpr uint32_t CARDS_STYLE = 0x80;
constexpr uint32_t CARDS_TEXT_STYLE = 9;
constexpr uint32_t BACK_STYLE = CTL_BTN_SKINNED | CTL_BTN_CANCEL;
constexpr uint32_t NEXT_STYLE = CTL_BTN_SKINNED | CTL_BTN_DEFAULT;
constexpr FileId   SOUND_BUTTON = 175328;
constexpr uint32_t BACKDROP_LAYER = 0;
constexpr uint32_t PLACE_FILL = FR_PLACE_LEFT | FR_PLACE_BOTTOM | FR_PLACE_RIGHT | FR_PLACE_TOP;
constexpr UiCardSelectParam CARDS = {0.6f, 0.6f, -0.2f, 0, 1.0f, 4};

struct CardDesc {
    FileId   face;
    uint32_t label;
};
// Card 0 the role-playing character, card 1 the player-versus-player one.
constexpr CardDesc CARD_DESCS[] = {{164471, 380}, {164473, 382}};

const uint16_t * Encoded(uint32_t text) {
    return TextEncodeId(text);
}

// The sound is known by file id while the player call takes a name, so the id is first turned into
// a name in a local buffer.
void PlayButtonSound() {
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(SOUND_BUTTON, name);
    UiPlaySound(name, 0);
}

class CUiPvpPvmPage : public CUiCtl {
public:
    void OnDrawContent(uintptr_t data) override {
        const auto & record = *reinterpret_cast<const FrContentRecord *>(data);
        // The record's layers are a bit mask: layer 0 tests 1 << 0 = 1, so a draw request without
        // that bit paints no backdrop.
        if (record.layers & (1u << BACKDROP_LAYER))
            UiArtDrawBackdrop(m_frame, {record.width, record.height}, BACKDROP_LAYER);
    }

    void OnCreate(uintptr_t) override {
        Button(CHILD_BACK, BACK_STYLE, TEXT_BACK, L"Back");
        Button(CHILD_NEXT, NEXT_STYLE, TEXT_NEXT, L"Next");
        const FrameId title = FrCreate(m_frame, TITLE_STYLE, CHILD_TITLE, UiCtlTextProc,
                                       reinterpret_cast<uintptr_t>(Encoded(TEXT_TITLE)), L"Title");
        // The chooser fills the page and so overlaps the title; the keys 1 and -1 fix their order
        // independently of which was created first.
        FrSetOrderKey(title, 1);
        const FrameId cards = FrCreate(m_frame, CARDS_STYLE, CHILD_CARDS, UiCardSelectProc,
                                       reinterpret_cast<uintptr_t>(&CARDS), nullptr);
        FrSetOrderKey(cards, -1);
        ActLoginDevName("UiPvpPvmPage", L"Cards", cards);
        // The form cannot name the chooser: it fills the page.
        FrSetPlacementRecord(cards, {PLACE_FILL, {0, 0, 0, 0}});
        FrSetTextStyle(cards, CARDS_TEXT_STYLE);
        // The loop index is the number the chooser knows the card by, and the one the parent gets
        // on acceptance: i = 1 adds face 164473 with label 382.
        for (uint32_t i = 0; i < std::size(CARD_DESCS); ++i)
            UiCardSelectAddPicture(cards, i, CARD_DESCS[i].face, Encoded(CARD_DESCS[i].label));
        // Card 0 is chosen once both cards exist, so Next has a choice to report even if the
        // player never touches a card.
        FrSendMessage(cards, UI_CARD_SELECT_CHOOSE, 0, 0);
        FrApplyForm(m_frame, L"CharCreate-PvpPvm");
    }

    void OnChildNotify(uintptr_t data) override {
        const auto & n = *reinterpret_cast<const FrNotify *>(data);
        if (n.childId == CHILD_CARDS && n.code == UI_CARD_SELECT_NOTIFY_CHOSEN) {
            // A choice without confirm needs no handling here, because the chooser remembers it
            // and Accept reads it back later.
            if (reinterpret_cast<const UiCardSelectChoice *>(n.data)->confirm)
                Accept();
        } else if (n.childId == CHILD_NEXT && n.code == CTL_BTN_CLICKED) {
            Accept();
            PlayButtonSound();
        } else if (n.childId == CHILD_BACK && n.code == CTL_BTN_CLICKED) {
            // Disabled before the parent is told, so the page takes no more clicks while it is
            // being left.
            FrEnable(m_frame, 0);
            FrNotifyParent(m_frame, NOTIFY_BACK, 0, 0);
            PlayButtonSound();
        }
    }

    // The cards rise again whenever the page shows.
    void OnShow(uintptr_t shown) override {
        if (shown)
            FrSendMessage(FrGetChild(m_frame, CHILD_CARDS), UI_CARD_SELECT_RESTART, 0, 0);
    }

private:
    // The caption is set after creation. It is encoded text in 16-bit units, and the cast merely
    // fits it to the setter's parameter type.
    void Button(uint32_t id, uint32_t style, uint32_t text, const wchar_t name[]) {
        const FrameId button = FrCreate(m_frame, style, id, UiCtlBtnProc, 0, name);
        CtlBtnSetText(button, reinterpret_cast<const wchar_t *>(Encoded(text)));
    }

    // The chooser writes its answer through the pointer during the send, so chosen is ready on the
    // next line. With card 1 chosen the parent gets NOTIFY_ACCEPT with value 1; the starting -1
    // stands for no answer and would go out as 0xFFFFFFFF.
    void Accept() {
        int32_t chosen = -1;
        FrSendMessage(FrGetChild(m_frame, CHILD_CARDS), UI_CARD_SELECT_GET_CHOSEN, 0,
                      reinterpret_cast<uintptr_t>(&chosen));
        FrNotifyParent(m_frame, NOTIFY_ACCEPT, uint32_t(chosen), 0);
    }
};

} // namespace
} // namespace IUiPvpPvmPage

void UiPvpPvmPageProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiCtlInstance<IUiPvpPvmPage::CUiPvpPvmPage>(msg, data, result);
}
