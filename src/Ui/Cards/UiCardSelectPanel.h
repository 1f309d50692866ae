// The card chooser's panel: its cards with their rise springs, the arc for the frame's shape, the
// scroll spring, the entry's phase and time, and the choice.
#pragma once
#include "Ui/Cards/UiCard.h"
#include "Ui/Cards/UiCardArc.h"
#include "Ui/Cards/UiCardSelect.h"
#include "Ui/Controls/UiCtl.h"

#include <memory>
#include <vector>

class CUiCardSelect : public CUiCtl {
public:
    void OnCreate(uintptr_t param) override;
    void OnKeyAction(uintptr_t data) override;
    void OnDisplayChanged(uintptr_t data) override;
    void OnMouseDown(uintptr_t data) override;
    void OnMouseMove(uintptr_t data) override;
    void OnRender(uintptr_t data) override;
    void OnCacheDraw(uintptr_t data) override;
    void OnLayout(uintptr_t data) override;
    void OnTextChanged(uintptr_t key, uintptr_t text) override;

    // The control's own messages 70-79.
    void Command(uint32_t message, uintptr_t data, uintptr_t result);

    uint32_t Count() const { return uint32_t(m_cards.size()); }
    const CUiCard & Card(uint32_t index) const { return *m_cards[index]; }
    float Slot(uint32_t index) const;
    int32_t Chosen() const { return m_chosen; }
    const MathSmoothDampRec & Scroll() const { return m_scroll; }
    const MathSmoothDampRec & Rise(uint32_t index) const { return m_rises[index]; }
    uint32_t Phase() const { return m_phase; }
    const UiCardArc & Arc() const { return m_arc; }
    // What the last drawing drew.
    const std::vector<HGrModel> & DrawList() const { return m_drawList; }
    Vec2 Size() const { return {m_width, m_height}; }

private:
    void AddCard(const UiCardSelectCard & card);
    void SetSelectable(uint32_t index, bool selectable);
    void Restart();
    void RebuildLabel(uint32_t index);
    void Layout(float width, float height);
    // The view of this frame on stacks 0 and 1, pushed; PopView restores them.
    void PushView() const;
    static void PopView();
    void Ray(float x, float y, Vec3 * origin, Vec3 * direction) const;
    void Enter(float dt);
    void BorderScroll(float dt);
    void ClampScroll();
    void PlaceCard(uint32_t index, float slot, float dt, const Vec3 & origin, const Vec3 & direction, bool pointing);
    void StandCard(CUiCard * card, const CUiCard::Pose & pose);
    void Step(bool forward);
    void Choose(uint32_t index, uint32_t confirm);
    void ScrollToChosen();

    FrRect m_inner{};
    FrRect m_half{};
    std::vector<std::unique_ptr<CUiCard>> m_cards;
    float m_width = 0, m_height = 0;  // the frame's client size
    std::vector<MathSmoothDampRec> m_rises;
    Vec2 m_mouse{};  // -1..1 over the frame
    UiCardSelectParam m_param{};
    std::vector<HGrModel> m_drawList;
    int32_t m_chosen = -1;
    MathSmoothDampRec m_scroll{0.5f, 0, 0, 0};
    UiCardArc m_arc;
    uint32_t m_phase = 0;
    float m_boxWidth = 0, m_boxHeight = 0;  // the label box
    Vec3 m_labelScale{1, 1, 1};
    float m_elapsed = 0;  // entry time
};
