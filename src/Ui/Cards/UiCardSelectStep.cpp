// The card chooser each frame (the cards' entry, the scroll, each card's place and highlight),
// its drawing, and choosing by mouse and keys.
#include "Ui/Cards/UiCardSelectPanel.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Ui/Shell/Services/UiServices.h"

#include <cmath>
#include <numbers>

namespace IUiCardSelectStep {
namespace {

constexpr FileId SOUND_HIGHLIGHT = 175324;
constexpr FileId SOUND_ENTRY = 175326;
constexpr FileId SOUND_CHOSEN = 175330;
constexpr float ENTRY_SPREAD = 0.5f;     // seconds between the first card's rise and the last's
constexpr float SETTLED = 0.001f;        // the scroll's distance to its target that counts as at rest
constexpr float BORDER = 0.75f;          // mouse x beyond which the row scrolls
constexpr float BORDER_GAIN = 4.0f;
constexpr float BORDER_SPEED = 8.0f;     // over the visible count
constexpr float FLAT_TANGENT = 1e-8f;
constexpr float NEAR_RIGHT = 0.9f, NEAR_LEFT = 0.1f;
constexpr uint32_t KEY_DOWN = 28, KEY_LEFT = 29, KEY_RIGHT = 30, KEY_UP = 31;

void PlaySound(FileId id) {
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(id, name);
    UiPlaySound(name, 0);
}

bool OnScreen(float slot) {
    return slot >= 0 && slot <= 1;
}

void SetFlag(CUiCard * card, uint32_t flag, bool on) {
    card->flags = on ? card->flags | flag : card->flags & ~flag;
}

} // namespace
} // namespace IUiCardSelectStep

using namespace IUiCardSelectStep;

void CUiCardSelect::Ray(float x, float y, Vec3 * origin, Vec3 * direction) const {
    GrTransformViewToWorld(origin, false, x, y);
    GrTransformPickRay(direction, x, y);
}

void CUiCardSelect::OnRender(uintptr_t data) {
    const float dt = *reinterpret_cast<const float *>(data);
    // The first two frames after a start may be long ones: the entry's clock waits for them.
    if (m_phase < 2)
        ++m_phase;
    else
        m_elapsed += dt;
    Enter(dt);
    MathSmoothDamp(&m_scroll, dt);
    BorderScroll(dt);
    ClampScroll();
    // Only a mouse over the chooser needs its view: for the ray and the faces' hit tests.
    const bool pointing = FrIsHovered(m_frame) != 0;
    Vec3 origin{}, direction{};
    if (pointing) {
        PushView();
        Ray(m_mouse.x, m_mouse.y, &origin, &direction);
    }
    for (uint32_t i = 0; i < Count(); ++i) {
        const float slot = Slot(i);
        if (!OnScreen(slot)) {
            m_cards[i]->flags &= ~UI_CARD_DRAWN;
            continue;
        }
        PlaceCard(i, slot, dt, origin, direction, pointing);
    }
    if (pointing)
        PopView();
}

// The cards rise one after another; each plays its sound as it starts.
void CUiCardSelect::Enter(float dt) {
    const uint32_t n = Count();
    for (uint32_t i = 0; i < n; ++i) {
        const float delay = n > 1 ? ENTRY_SPREAD * float(i) / float(n - 1) : 0;
        if (m_elapsed < delay)
            continue;
        MathSmoothDamp(&m_rises[i], dt);
        if (!(m_cards[i]->flags & UI_CARD_ENTERED)) {
            m_cards[i]->flags |= UI_CARD_ENTERED;
            PlaySound(SOUND_ENTRY);
        }
    }
}

// The mouse resting near the left or right border scrolls the row, faster the nearer it is.
void CUiCardSelect::BorderScroll(float dt) {
    if (!FrIsHovered(m_frame) || !(std::fabs(m_scroll.current - m_scroll.target) < SETTLED))
        return;
    const float x = m_mouse.x, speed = BORDER_SPEED / float(m_param.visibleCount) * dt;
    float change = 0;
    if (x < -BORDER) {
        const float g = BORDER_GAIN * (-BORDER - x);
        change = g * g * speed;
    } else if (x > BORDER) {
        const float g = BORDER_GAIN * (x - BORDER);
        change = -g * g * speed;
    }
    m_scroll.current += change;
    m_scroll.target += change;
}

void CUiCardSelect::ClampScroll() {
    const uint32_t v = m_param.visibleCount;
    const float limit = UiCardScrollLimit(Count(), v);
    if (limit < 0 || Count() <= v - 2) {
        m_scroll.current = m_scroll.target = 0;
        return;
    }
    for (float * value : {&m_scroll.current, &m_scroll.target}) {
        if (*value > limit)
            *value = limit;
        else if (*value < -limit)
            *value = -limit;
    }
}

// The card on the arc at its slot: its size, its ring, its transforms and its highlight.
void CUiCardSelect::PlaceCard(uint32_t i, float slot, float dt, const Vec3 & origin, const Vec3 & direction,
                              bool pointing) {
    CUiCard & card = *m_cards[i];
    const float rise = m_rises[i].current;
    SetFlag(&card, UI_CARD_DRAWN, rise > 0);
    card.Step(dt);
    // At rest the card stands where it stood: its transforms stay as they are.
    const CUiCard::Pose pose{slot, rise, card.size.current};
    if (!card.StillAt(pose))
        StandCard(&card, pose);

    const bool hit = pointing && card.RayTest(origin, direction);
    const bool highlighted = hit || m_chosen == int32_t(i);
    if (highlighted == ((card.flags & UI_CARD_HIGHLIGHTED) != 0))
        return;
    SetFlag(&card, UI_CARD_HIGHLIGHTED, highlighted);
    UiCardSelectHighlight note{hit ? 1u : 0u, i};
    FrNotifyParent(m_frame, UI_CARD_SELECT_NOTIFY_HIGHLIGHT, i, reinterpret_cast<uintptr_t>(&note));
    if (m_phase != 1)
        PlaySound(SOUND_HIGHLIGHT);
}

// The card stands on the arc at its slot facing the eye, tilted back while it has not risen.
void CUiCardSelect::StandCard(CUiCard * card, const CUiCard::Pose & pose) {
    Vec3 p, g;
    UiCardArcEvaluate(m_arc.points, pose.slot, &p, &g);
    float length = Vec3Dot(g, g);
    g = length < FLAT_TANGENT ? Vec3{1, 0, 0} : Vec3MulScalar(g, MathFastInvSqrt(length));
    Vec3 n, u;
    Vec3NormalizeFast(&n, {-g.z, 0, g.x});
    Vec3Cross(&u, n, g);
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    const GrMatrixRow rows[3] = {{g.x, u.x, n.x, p.x}, {g.y, u.y, n.y, p.y}, {g.z, u.z, n.z, p.z}};
    GrTransformMultMatrix(GR_TRANSFORM_WORLD, rows[0], rows[1], rows[2]);
    GrTransformRotate(GR_TRANSFORM_WORLD, {1, 0, 0}, (pose.rise - 1) * std::numbers::pi_v<float> / 2);
    card->Place(m_labelScale);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    card->Posed(pose);
}

void CUiCardSelect::OnCacheDraw(uintptr_t) {
    m_drawList.clear();
    for (uint32_t i = 0; i < Count(); ++i)
        if (m_cards[i]->flags & UI_CARD_DRAWN)
            m_cards[i]->Collect(&m_drawList, m_chosen == int32_t(i));
    PushView();
    if (!m_drawList.empty())
        GrModelsBindView(uint32_t(m_drawList.size()), m_drawList.data());
    PopView();
    GrDeviceClear(nullptr, GR_CLEAR_DEPTH, 0);
    if (!m_drawList.empty())
        GrDeviceRenderModels(nullptr, uint32_t(m_drawList.size()), m_drawList.data(), 0);
}

void CUiCardSelect::OnMouseDown(uintptr_t data) {
    const auto & mouse = *reinterpret_cast<const FrMouseRecord *>(data);
    PushView();
    Vec3 origin, direction;
    Ray(mouse.x, mouse.y, &origin, &direction);
    int32_t taken = -1;
    for (uint32_t i = 0; i < Count() && taken < 0; ++i)
        if (OnScreen(Slot(i)) && m_cards[i]->RayTest(origin, direction))
            taken = int32_t(i);
    PopView();
    if (taken < 0)
        return;
    if (m_cards[taken]->flags & UI_CARD_SELECTABLE)
        Choose(uint32_t(taken), mouse.doubleClick & 1);
    else
        FrNotifyParent(m_frame, UI_CARD_SELECT_NOTIFY_REFUSED, uint32_t(taken), 0);
}

void CUiCardSelect::OnKeyAction(uintptr_t data) {
    const uint32_t action = reinterpret_cast<const FrKeyRecord *>(data)->action;
    if (action == KEY_RIGHT || action == KEY_UP)
        Step(true);
    else if (action == KEY_DOWN || action == KEY_LEFT)
        Step(false);
}

// From the chosen card (or, with none, from the last when going forward and the first going
// back) to the next selectable one, round the row at most once.
void CUiCardSelect::Step(bool forward) {
    const auto n = int32_t(Count());
    if (n == 0)
        return;
    int32_t at = m_chosen >= 0 ? m_chosen : forward ? n - 1 : 0;
    for (int32_t tried = 0; tried < n; ++tried) {
        at = (at + (forward ? 1 : n - 1)) % n;
        if (m_cards[at]->flags & UI_CARD_SELECTABLE) {
            Choose(uint32_t(at), 0);
            return;
        }
    }
}

void CUiCardSelect::Choose(uint32_t index, uint32_t confirm) {
    PlaySound(SOUND_CHOSEN);
    m_chosen = int32_t(index);
    UiCardSelectChoice choice{confirm, index};
    FrNotifyParent(m_frame, UI_CARD_SELECT_NOTIFY_CHOSEN, index, reinterpret_cast<uintptr_t>(&choice));
    // The parent accepted the card: the mark stays where it was.
    if (choice.confirm)
        return;
    for (auto & card : m_cards)
        card->flags &= ~UI_CARD_CHOSEN;
    if (index < Count())
        m_cards[index]->flags |= UI_CARD_CHOSEN;
    ScrollToChosen();
}

// The chosen card near an edge moves to the second place from that edge.
void CUiCardSelect::ScrollToChosen() {
    if (m_chosen < 0 || m_chosen >= int32_t(Count()))
        return;
    int32_t first = -1;
    for (uint32_t i = 0; i < Count() && first < 0; ++i)
        if (OnScreen(Slot(i)))
            first = int32_t(i);
    const float chosen = Slot(uint32_t(m_chosen));
    int32_t reference;
    if (chosen > NEAR_RIGHT)
        reference = int32_t(m_param.visibleCount) + first - 3;
    else if (chosen < NEAR_LEFT)
        reference = first + 1;
    else
        return;
    m_scroll.target = m_scroll.current -
                      (chosen - UiCardSlot(reference, Count(), m_param.visibleCount, m_scroll.current));
}
