// The step bar: a button per step side by side over the backdrop, the current one wider by its
// label; a click on a button jumps to its step, and each step moves the pre-game camera to the
// framing that suits it.
#include "Base/rtl/EdError.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Pregame/Creation/CrCards.h"
#include "Ui/Pregame/Creation/CrPanels.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Pregame/UiPregameFrame.h"

namespace ICrState {
namespace {

constexpr uint32_t BUTTON_STYLE = 256, BUTTON_TEXT_STYLE = 8;
constexpr uint32_t BACKDROP_LAYER = 0;
// Camera framings of the pre-game screen.
constexpr uint32_t FRAMING_START = 0, FRAMING_BODY = 1, FRAMING_APPEARANCE = 2, FRAMING_WHOLE = 3;

class CCrState : public CUiCtl {
public:
    void OnCreate(uintptr_t param) override {
        m_context = reinterpret_cast<CCrContext *>(param);
        ASSERT(m_context);
        for (uint32_t i = 0; i < CR_STEPS; ++i) {
            const CrStateButtonParam button{i, i, 1};
            const FrameId frame = FrCreate(m_frame, BUTTON_STYLE, i, CrStateButtonProc,
                                           reinterpret_cast<uintptr_t>(&button), nullptr);
            FrSetTextStyle(frame, BUTTON_TEXT_STYLE);
        }
        Update();
        for (uint32_t message : {uint32_t(CR_MSG_STEP_CHANGED), uint32_t(CR_MSG_PROFESSION_CHANGED)})
            FrSubscribeMessage(m_frame, message);
        FrSetOrderKey(m_frame, 1);
    }

    void OnDrawContent(uintptr_t data) override {
        const auto & record = *reinterpret_cast<const FrContentRecord *>(data);
        if (record.layers & (1u << BACKDROP_LAYER))
            UiArtDrawBackdrop(m_frame, {record.width, record.height}, BACKDROP_LAYER);
    }

    void OnChildNotify(uintptr_t data) override {
        const auto & n = *reinterpret_cast<const FrNotify *>(data);
        if (n.childId >= CR_STEPS || n.code != CR_STATE_BUTTON_CLICKED || n.value != 0)
            return;
        // A new step is broadcast, and the broadcast updates the bar: once per click.
        const bool same = CrContextGetStep(m_context) == n.childId;
        CrContextSetStep(m_context, n.childId);
        if (same)
            Update();
        CrPlaySound(CR_SOUND_STEP);
    }

    void OnLayout(uintptr_t data) override {
        const auto & record = *reinterpret_cast<const FrLayoutRecord *>(data);
        Vec2 sizes[CR_STEPS];
        float total = 0;
        for (uint32_t i = 0; i < CR_STEPS; ++i) {
            sizes[i] = FrMeasure(FrGetChild(m_frame, i), {0, 0});
            total += sizes[i].x;
        }
        float x = (record.clientWidth - total) / 2;
        for (uint32_t i = 0; i < CR_STEPS; ++i) {
            FrSetPosition(FrGetChild(m_frame, i), {x, 0}, sizes[i]);
            x += sizes[i].x;
        }
    }

    void OnMessage(uint32_t message, uintptr_t, uintptr_t) {
        if (message == CR_MSG_STEP_CHANGED || message == CR_MSG_PROFESSION_CHANGED)
            Update();
    }

private:
    void Update() {
        const uint32_t step = CrContextGetStep(m_context);
        if (step >= CR_STEPS)
            return;
        for (uint32_t i = 0; i < CR_STEPS; ++i)
            FrSendMessage(FrGetChild(m_frame, i), CR_STATE_BUTTON_SET_CURRENT, step, 0);
        FrInvalidateLayout(m_frame);
        uint32_t framing = m_bodySeen ? FRAMING_WHOLE : FRAMING_START;
        switch (step) {
        case CR_STEP_NAME: framing = FRAMING_WHOLE; break;
        case CR_STEP_APPEARANCE: framing = FRAMING_APPEARANCE; break;
        case CR_STEP_BODY: framing = FRAMING_BODY; break;
        default: break;
        }
        m_bodySeen = m_bodySeen || step >= CR_STEP_APPEARANCE;
        FrSendMessage(CrContextGetPregameFrame(m_context), UI_PREGAME_SET_CAMERA, framing, 0);
    }

    CCrContext * m_context = nullptr;
    bool         m_bodySeen = false;
};

} // namespace
} // namespace ICrState

void CrStateProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    CrPanelInstance<ICrState::CCrState>(msg, data, result);
}
