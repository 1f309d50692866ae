/*
 * Manages the card chooser that a creation panel holds as a single child. NewChooser replaces any
 * earlier chooser with an empty one, AddCard and AddPicture fill it, and m_cards counts the cards
 * so that Select and Chosen can assert their indexes. A chooser must therefore exist before cards
 * are added, and a card before it is selected. The user's choice returns as a child notification
 * that Chosen filters and unpacks, and Next asks the parent frame to move on.
 */
#include "Ui/Pregame/Creation/CrCards.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Ui/Pregame/Creation/CrPanels.h"
#include "Ui/Shell/Services/UiServices.h"

namespace ICrCards {
namespace {

constexpr uint32_t CHOOSER_STYLE = FR_STYLE_FILL;
constexpr uint32_t CHOOSER_TEXT_STYLE = 9;
constexpr uint32_t PLACE_FILL = FR_PLACE_LEFT | FR_PLACE_BOTTOM | FR_PLACE_RIGHT | FR_PLACE_TOP;

} // namespace
} // namespace ICrCards

using namespace ICrCards;

void CCrCards::OnShow(uintptr_t shown) {
    if (shown && Chooser())
        FrSendMessage(Chooser(), UI_CARD_SELECT_RESTART, 0, 0);
}

void CCrCards::NewChooser(const UiCardSelectParam & param) {
    // The old chooser goes first because the new one takes the same child id, by which Chooser()
    // finds it.
    if (const FrameId old = Chooser())
        FrDestroy(old);
    const FrameId chooser = FrCreate(m_frame, CHOOSER_STYLE, CR_CARDS_CHILD, UiCardSelectProc,
                                     reinterpret_cast<uintptr_t>(&param), nullptr);
    FrSetPlacementRecord(chooser, {PLACE_FILL, {0, 0, 0, 0}});
    FrSetTextStyle(chooser, CHOOSER_TEXT_STYLE);
    m_cards = 0;
}

FrameId CCrCards::Chooser() const {
    return FrGetChild(m_frame, CR_CARDS_CHILD);
}

void CCrCards::AddCard(HandleRec * material, const float texture[4], const uint16_t caption[]) {
    const UiCardSelectCard card{1, material, texture[0], texture[1], texture[2], texture[3]};
    FrSendMessage(Chooser(), UI_CARD_SELECT_ADD, reinterpret_cast<uintptr_t>(&card), 0);
    // m_cards is still the index of the card just added: the third card is labelled as 2, then the
    // count becomes 3.
    const UiCardSelectLabel label{m_cards, 0, Chooser(), caption};
    FrSendMessage(Chooser(), UI_CARD_SELECT_SET_LABEL, reinterpret_cast<uintptr_t>(&label), 0);
    ++m_cards;
}

void CCrCards::AddPicture(uint32_t picture, const float texture[4], const uint16_t caption[]) {
    HandleRec * material = UiCardSelectLoadPicture(picture);
    AddCard(material, texture, caption);
    // The handle loaded here is closed here; AddCard closes nothing, so its direct callers keep
    // charge of their own.
    HandleClose(material);
}

void CCrCards::Select(uint32_t index) const {
    ASSERT(index < m_cards);
    FrSendMessage(Chooser(), UI_CARD_SELECT_CHOOSE, index, 0);
}

bool CCrCards::Chosen(uintptr_t data, uint32_t * index, bool * confirm) const {
    const auto & n = *reinterpret_cast<const FrNotify *>(data);
    // Id, code and frame must all match; otherwise the outputs stay unwritten.
    if (n.childId != CR_CARDS_CHILD || n.code != UI_CARD_SELECT_NOTIFY_CHOSEN || n.frame != Chooser())
        return false;
    const auto & choice = *reinterpret_cast<const UiCardSelectChoice *>(n.data);
    ASSERT(choice.index < m_cards);
    *index = choice.index;
    *confirm = choice.confirm != 0;
    return true;
}

void CCrCards::Next() const {
    FrNotifyParent(m_frame, CR_NOTIFY_NEXT, 0, 0);
}

void CrPlaySound(uint32_t file) {
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(file, name);
    UiPlaySound(name, 0);
}
