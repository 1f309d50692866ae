// The card chooser's procedure, its own messages, its layout and its labels' texts.
#include "Ui/Cards/UiCardSelectPanel.h"

#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrTrans.h"

namespace IUiCardSelect {
namespace {

// Keeps the chooser's row of cards in step with its messages and the frame's shape.
// UiCardSelectProc hands the control's own messages to Command once the panel exists and leaves
// the rest to UiCtlInstance. Cards and rise springs live in two vectors under one index, so they
// grow and empty together. Layout derives the arc, the label box and the label scale, and labels
// are built only once the frame has a size. Label texts go out through FrSetText with the card's
// index as key and come back decoded in OnTextChanged.
constexpr uint32_t STYLE_NORMALISED_MOUSE = 0x40;
constexpr float INNER_SHARE = 0.875f;
// StandCard tilts a card by (rise - 1) quarter turns, so 0 lies back and 1 stands upright.
constexpr MathSmoothDampRec RISE_SPRING{0.2f, 0, 1, 0};
// OnKeyAction compares against the same four numbers, so a change here needs the matching change
// there.
constexpr uint32_t KEY_ACTIONS[] = {28, 29, 30, 31};
constexpr uint32_t LABEL_VERTICAL = 0x1;

// An empty side gives 1 instead of a division by zero; 800 by 600 gives 1.33.
float Aspect(float width, float height) {
    return width != 0 && height != 0 ? width / height : 1;
}

// A point of the view's space projected: x and y over w.
Vec2 Projected(const float view[3]) {
    // Works with the transforms on the stacks, so call it only between PushView and PopView.
    float p[4] = {view[0], view[1], view[2], 1};
    GrTransformPoints(1, p);
    return {p[0] / p[3], p[1] / p[3]};
}

} // namespace
} // namespace IUiCardSelect

using namespace IUiCardSelect;

void CUiCardSelect::OnCreate(uintptr_t param) {
    ASSERT(param);
    m_param = *reinterpret_cast<const UiCardSelectParam *>(param);
    // Two positions leave the arc a single point and its angle step no value.
    ASSERT(m_param.visibleCount >= 3);
    const float w = m_param.cardWidth / 2, h = m_param.cardHeight / 2;
    m_half = {-w, -h, w, h};
    // Each card's face takes this rectangle, centred on the card: a width of 8 gives -3.5 to 3.5.
    m_inner = {-w * INNER_SHARE, -h * INNER_SHARE, w * INNER_SHARE, h * INNER_SHARE};
    // No frame size is known yet, so the arc starts square; Layout builds it again for the real
    // shape.
    UiCardArcBuild(m_param, 1, &m_arc);
    FrSubscribeMessage(m_frame, FR_MSG_DISPLAY_CHANGED);
    FrSubscribeMessage(m_frame, FR_MSG_RENDER);
    for (uint32_t action : KEY_ACTIONS)
        FrRegisterKeyAction(m_frame, action, FR_KEY_ANY_MODS);
}

// The message decides whether `data` is an index, a signed index or a record's address; `result`
// is written only by messages that return something.
void CUiCardSelect::Command(uint32_t message, uintptr_t data, uintptr_t result) {
    switch (message) {
    case UI_CARD_SELECT_ADD: AddCard(*reinterpret_cast<const UiCardSelectCard *>(data)); break;
    case UI_CARD_SELECT_CLEAR:
        m_cards.clear();
        m_rises.clear();
        break;
    case UI_CARD_SELECT_DISABLE:
    case UI_CARD_SELECT_ENABLE: SetSelectable(uint32_t(data), message == UI_CARD_SELECT_ENABLE); break;
    case UI_CARD_SELECT_GET_CHOSEN: *reinterpret_cast<int32_t *>(result) = m_chosen; break;
    case UI_CARD_SELECT_IS_ON_SCREEN: {
        ASSERT(data < m_cards.size());
        // Both ends count as visible, the same range OnRender uses to decide which cards to place.
        const float slot = Slot(uint32_t(data));
        *reinterpret_cast<uint32_t *>(result) = slot >= 0 && slot <= 1;
        break;
    }
    case UI_CARD_SELECT_RESTART: Restart(); break;
    case UI_CARD_SELECT_CHOOSE:
        // -1 chooses none.
        ASSERT(int32_t(data) >= -1 && int32_t(data) < int32_t(m_cards.size()));
        m_chosen = int32_t(data);
        ScrollToChosen();
        break;
    case UI_CARD_SELECT_SET_MATERIAL: {
        const auto & m = *reinterpret_cast<const UiCardSelectMaterial *>(data);
        ASSERT(m.index < m_cards.size() && m.material);
        m_cards[m.index]->SetFaceMaterial(m.material);
        break;
    }
    case UI_CARD_SELECT_SET_LABEL: {
        const auto & label = *reinterpret_cast<const UiCardSelectLabel *>(data);
        ASSERT(label.index < m_cards.size() && label.text);
        CUiCard & card = *m_cards[label.index];
        card.SetText(reinterpret_cast<const wchar_t *>(label.text));
        // Only the vertical bit changes. It is set before FrSetText, so a text that arrives during
        // that call already finds it.
        card.flags = label.flags & LABEL_VERTICAL ? card.flags | UI_CARD_VERTICAL : card.flags & ~UI_CARD_VERTICAL;
        FrSetText(m_frame, label.text, label.index);
        break;
    }
#ifdef OV_DEV
    case UI_CARD_SELECT_TEST_PANEL: *reinterpret_cast<CUiCardSelect **>(result) = this; break;
#endif
    default: ASSERT(false); break;
    }
}

void CUiCardSelect::AddCard(const UiCardSelectCard & card) {
    const float uv[4] = {card.u0, card.v0, card.u1, card.v1};
    m_cards.push_back(std::make_unique<CUiCard>(card.material, m_inner, uv));
    // The entered bit starts clear, so Enter raises the new card and plays its sound.
    m_cards.back()->flags = card.selectable ? uint32_t(UI_CARD_SELECTABLE) : 0;
    m_rises.push_back(RISE_SPRING);
}

// The flag changes first, so Step already passes over a card just disabled. With four cards and
// card 3 chosen, Step tries 0, 1, 2 and then 3 itself; if none is selectable the choice stays.
void CUiCardSelect::SetSelectable(uint32_t index, bool selectable) {
    ASSERT(index < m_cards.size());
    CUiCard & card = *m_cards[index];
    card.flags = selectable ? card.flags | UI_CARD_SELECTABLE : card.flags & ~UI_CARD_SELECTABLE;
    RebuildLabel(index);
    if (!selectable && m_chosen == int32_t(index))
        Step(true);
}

// Phase 0 makes OnRender hold the entry clock for two frames again, and clearing the entered bits
// lets every card sound once more. The choice and the scroll are kept.
void CUiCardSelect::Restart() {
    ASSERT(m_cards.size() == m_rises.size());
    m_phase = 0;
    m_elapsed = 0;
    for (MathSmoothDampRec & rise : m_rises)
        rise = RISE_SPRING;
    for (auto & card : m_cards)
        card->flags &= ~UI_CARD_ENTERED;
}

// Reads the scroll's current value, not its target, so slots move while the spring is still
// running.
float CUiCardSelect::Slot(uint32_t index) const {
    return UiCardSlot(int32_t(index), Count(), m_param.visibleCount, m_scroll.current);
}

// Before the first layout there is no box to build for; nothing is lost, because Layout builds
// every label once the size is positive.
void CUiCardSelect::RebuildLabel(uint32_t index) {
    if (m_width > 0 && m_height > 0)
        m_cards[index]->BuildLabel(m_frame, m_boxWidth, m_boxHeight);
}

void CUiCardSelect::OnLayout(uintptr_t data) {
    const auto & record = *reinterpret_cast<const FrLayoutRecord *>(data);
    Layout(record.clientWidth, record.clientHeight);
}

// The arc for the frame's shape, and the label box: the inner rectangle at the arc's middle
// depth as the frame shows it.
void CUiCardSelect::Layout(float width, float height) {
    // Stored first because PushView and RebuildLabel read the members, not the arguments.
    m_width = width;
    m_height = height;
    UiCardArcBuild(m_param, Aspect(width, height), &m_arc);
    // A resting card keeps its transforms while its pose is unchanged, so without this it would
    // stay on the old arc with the old label scale.
    for (auto & card : m_cards)
        card->ForgetPose();
    if (!(width > 0 && height > 0))
        return;
    PushView();
    const FrRect & r = m_inner;
    const float z = m_param.depthFactor;
    // Three corners are enough: the first two give the width, the first and third the height.
    float corners[9] = {r.x0, r.y0, z, r.x1, r.y0, z, r.x0, r.y1, z};
    GrTransformVectors(GR_TRANSFORM_VIEW, false, 3, corners);
    const Vec2 a = Projected(corners), b = Projected(corners + 3), c = Projected(corners + 6);
    PopView();
    // Projected x runs from -1 to 1, two units over the frame, hence the half. A span of 0.5 in a
    // width of 800 is 200 pixels, and a divisor of 2 makes the box 100.
    m_boxWidth = (b.x - a.x) * width * 0.5f / m_param.labelPixelDivisor;
    m_boxHeight = (c.y - a.y) * height * 0.5f / m_param.labelPixelDivisor;
    // Brings label units back to card units: an inner width of 7 over a box of 100 gives 0.07.
    m_labelScale = {(r.x1 - r.x0) / m_boxWidth, (r.y1 - r.y0) / m_boxHeight, 1};
    for (uint32_t i = 0; i < Count(); ++i)
        RebuildLabel(i);
}

void CUiCardSelect::OnTextChanged(uintptr_t key, uintptr_t text) {
    // A text may still arrive for cards cleared meanwhile.
    if (key >= m_cards.size() || !text)
        return;
    // Decoded text is appended, so whoever asks for a text again must drop the old one first, as
    // OnDisplayChanged does.
    m_cards[key]->AppendDecoded(reinterpret_cast<const wchar_t *>(text));
    RebuildLabel(uint32_t(key));
}

// Asks for each text again from its encoded form; the labels are rebuilt as the answers reach
// OnTextChanged.
void CUiCardSelect::OnDisplayChanged(uintptr_t) {
    for (uint32_t i = 0; i < Count(); ++i) {
        CUiCard & card = *m_cards[i];
        if (!card.HasText())
            continue;
        card.DropDecoded();
        FrSetText(m_frame, reinterpret_cast<const uint16_t *>(card.Encoded()), i);
    }
}

void CUiCardSelect::OnMouseMove(uintptr_t data) {
    const auto & mouse = *reinterpret_cast<const FrMouseRecord *>(data);
    // Only remembered here; OnRender uses it for the pick ray and the border scroll.
    m_mouse = {mouse.x, mouse.y};
}

// Uses the arc's field of view, so the arc must be built before. Every call needs its PopView,
// which undoes the two pushes in reverse order.
void CUiCardSelect::PushView() const {
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    UiCardSetView(m_width, m_height, m_arc.fieldOfView);
}

void CUiCardSelect::PopView() {
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
}

void UiCardSelectProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_PRECREATE)
        *reinterpret_cast<FrPrecreate *>(data)->style |= STYLE_NORMALISED_MOUSE;
    // Relies on the messages being numbered without gaps; one added after the last needs this
    // bound moved.
    const bool own = msg->message >= UI_CARD_SELECT_ADD && msg->message <= UI_CARD_SELECT_SET_LABEL;
#ifdef OV_DEV
    const bool seam = msg->message == UI_CARD_SELECT_TEST_PANEL;
#else
    const bool seam = false;
#endif
    // Without a panel there is no object to command, so the message goes on to UiCtlInstance.
    if ((own || seam) && msg->param && *msg->param) {
        static_cast<CUiCardSelect *>(UiCtlInstanceGetObject(msg))->Command(msg->message, data, result);
        return;
    }
    UiCtlInstance<CUiCardSelect>(msg, data, result);
}
