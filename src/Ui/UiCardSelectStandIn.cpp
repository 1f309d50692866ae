// The card chooser until it is built: the cards, their labels and the choice as recorded calls,
// the frame split into one column per card for the mouse, and no drawing.
#include "Ui/UiCardSelect.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Client/CliRecord.h"

#include <vector>

namespace IUiCardSelectStandIn {
namespace {

// MouseDown depends on this style: it reads x as running from -1 at the left edge to 1 at the
// right.
constexpr uint32_t STYLE_NORMALISED_MOUSE = 0x40;

struct Card {
    uint32_t    selectable;
    // The card's own duplicate, or null; it is closed when the material is replaced or the cards
    // are dropped.
    HandleRec * material;
};

struct State {
    std::vector<Card> cards;
    // Index into cards, or -1 while nothing has been chosen.
    int32_t           chosen = -1;
};

// The vector holds raw handles that its destructor would not close, so each is closed before the
// cards go.
void DropCards(State * s) {
    for (Card & card : s->cards)
        HandleCloseSafe(card.material);
    s->cards.clear();
}

void Choose(FrameId frame, State * s, uint32_t index, uint32_t confirm) {
    s->chosen = int32_t(index);
    CCliCall("UiCardSelectChoose").U(index).U(confirm);
    // The parent gets a pointer to this local, valid only until Choose returns, so it must copy
    // whatever it keeps.
    UiCardSelectChoice choice{confirm, index};
    FrNotifyParent(frame, UI_CARD_SELECT_NOTIFY_CHOSEN, index, reinterpret_cast<uintptr_t>(&choice));
}

void MouseDown(FrameId frame, State * s, const FrMouseRecord & mouse) {
    // With no cards there is nothing to index, and x = 1 would give an index one past the last
    // card.
    if (s->cards.empty() || mouse.x < -1 || mouse.x >= 1)
        return;
    // Scales x to 0..1, then to a column: with 4 cards, x = 0.25 gives 1.25 * 0.5 * 4 = 2.5, so
    // card 2.
    const auto index = uint32_t((mouse.x + 1) * 0.5f * float(s->cards.size()));
    // A card that is not selectable leaves the current choice alone; the parent only hears which
    // one was refused.
    if (s->cards[index].selectable)
        Choose(frame, s, index, mouse.doubleClick & 1);
    else
        FrNotifyParent(frame, UI_CARD_SELECT_NOTIFY_REFUSED, index, 0);
}

// True for the chooser's own messages.
bool Command(FrameId frame, State * s, uint32_t message, uintptr_t data, uintptr_t result) {
    switch (message) {
    case UI_CARD_SELECT_ADD: {
        const auto & card = *reinterpret_cast<const UiCardSelectCard *>(data);
        s->cards.push_back({card.selectable, card.material ? HandleDuplicate(card.material) : nullptr});
        CCliCall("UiCardSelectAdd").U(card.selectable);
        return true;
    }
    case UI_CARD_SELECT_CLEAR: DropCards(s); return true;
    case UI_CARD_SELECT_DISABLE:
    case UI_CARD_SELECT_ENABLE:
        // For these two messages data is the card index itself, not a pointer.
        ASSERT(data < s->cards.size());
        s->cards[data].selectable = message == UI_CARD_SELECT_ENABLE;
        return true;
    case UI_CARD_SELECT_GET_CHOSEN: *reinterpret_cast<int32_t *>(result) = s->chosen; return true;
    case UI_CARD_SELECT_IS_ON_SCREEN: *reinterpret_cast<uint32_t *>(result) = 1; return true;
    case UI_CARD_SELECT_RESTART: CCliCall("UiCardSelectRestart"); return true;
    case UI_CARD_SELECT_CHOOSE:
        ASSERT(data < s->cards.size());
        // Unlike a click, this sets the choice without notifying the parent and without looking at
        // selectable.
        s->chosen = int32_t(data);
        CCliCall("UiCardSelectSetChosen").U(uint32_t(data));
        return true;
    case UI_CARD_SELECT_SET_MATERIAL: {
        const auto & m = *reinterpret_cast<const UiCardSelectMaterial *>(data);
        ASSERT(m.index < s->cards.size());
        // The slot holds the card's only pointer to its old duplicate, so that is closed before
        // being overwritten.
        HandleCloseSafe(s->cards[m.index].material);
        s->cards[m.index].material = m.material ? HandleDuplicate(m.material) : nullptr;
        return true;
    }
    case UI_CARD_SELECT_SET_LABEL: {
        const auto & label = *reinterpret_cast<const UiCardSelectLabel *>(data);
        ASSERT(label.index < s->cards.size() && label.text);
        CCliCall("UiCardSelectSetLabel").U(label.index).U(label.flags);
        // The label is not kept in Card; it goes to the frame under the card's index.
        FrSetText(frame, label.text, label.index);
        return true;
    }
    default: return false;
    }
}

} // namespace
} // namespace IUiCardSelectStandIn

void UiCardSelectProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiCardSelectStandIn;
    // The frame's param word holds the State pointer; it is null before creation and after
    // destruction, hence the checks on s below.
    auto * s = msg->param ? reinterpret_cast<State *>(*msg->param) : nullptr;
    switch (msg->message) {
    case FR_MSG_PRECREATE: *reinterpret_cast<FrPrecreate *>(data)->style |= STYLE_NORMALISED_MOUSE; break;
    case FR_MSG_CREATE:
        // Creation needs a non-zero creation parameter, though its value is not used here.
        ASSERT(msg->param && data && *reinterpret_cast<const uintptr_t *>(data));
        *msg->param = reinterpret_cast<uintptr_t>(new State);
        break;
    case FR_MSG_DESTROY:
        if (s) {
            DropCards(s);
            delete s;
            *msg->param = 0;
        }
        break;
    case FR_MSG_MOUSE_DOWN:
        if (s)
            MouseDown(msg->frame, s, *reinterpret_cast<const FrMouseRecord *>(data));
        break;
    default:
        // Messages that Command handles stop here; all others, creation and mouse presses
        // included, go on to FrDefaultProc.
        if (s && Command(msg->frame, s, msg->message, data, result))
            return;
        break;
    }
    FrDefaultProc(msg, data, result);
}
