// The label tests' world: the in-game view in a host frame over the real clients, test agent
// views registered with the view manager for agents present in the agent model, and the camera
// the view drew its last frame with, projected here on its own.
#pragma once
#include "Ui/Shell/Errors/UiErrorSupport.h"

#include "AgentView/AvAgent.h"
#include "Base/rtl/RtlMath.h"

#include <cstdint>
#include <string>
#include <vector>

// A view that only stands somewhere.
class CAtTestView : public CAgentView {
public:
    CAtTestView(AgentId id, Vec3 at, float height);
    // Stays where the test puts it.
    void Update(float) override {}
    bool Animate(bool, float, ModelRenderList *) override { return false; }
};

class CAtLabelTest : public CUiErrorTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // An agent present in the agent model with a view at the point.
    CAtTestView * AddAgent(AgentId id, Vec3 at, float height = 80.0f);
    void          RemoveAgent(AgentId id);
    // The tag record of a plate as the agent views post it.
    static AvTagRecord Tag(AgentId id, const uint16_t * name, const uint16_t * description = nullptr);
    void Show(const AvTagRecord & tag) const;
    // One UI frame (update, layout, draw: the view's pass places the labels).
    void Frame(float seconds = 0.016f);
    FrameId Plate(AgentId id) const;
    // The plate's rectangle in the view's client space: x0, y0, x1, y1.
    FrRect PlateRect(AgentId id) const;
    // The view's camera of its last drawn frame projected onto the view's client area (nothing
    // when behind the eye or outside).
    bool Project(Vec3 point, Vec2 * out) const;

    // Every text request served, then a few frames: the texts laid out and the labels placed.
    void Settle();
    // An encoded text kept for the test's life.
    const uint16_t * Text(const uint16_t * encoded);
    // The label broadcasts ({flags, agent} selections, locks) since the last call, as lines.
    std::vector<std::string> TakeLabelBroadcasts();

    FrameId                     m_host = 0, m_view = 0;
    std::vector<std::vector<uint16_t>> m_texts;
    std::vector<CAtTestView *>  m_views;
};
