// A step button of the step bar: a disc with a done mark for the steps before the current one,
// and the current step's highlight stretched behind its label.
#include "Base/rtl/EdError.h"
#include "Text/Text.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Controls/Text/UiCtlText.h"
#include "Ui/Pregame/Creation/CrCards.h"
#include "Ui/Pregame/Creation/CrPanels.h"

#include <algorithm>

namespace ICrStateButton {
namespace {

constexpr uint32_t LABEL_STYLE = 0x20300, LABEL_TEXT_STYLE = 7;
constexpr TextId   LABELS[CR_STEPS] = {348, 349, 351, 346, 347, 350};
constexpr uint32_t MAX_EXTRA = 2;
constexpr float    SIDE = 32, LABEL_RAISE = 9, CAP = 16, TEXELS = 64, INSET = 1 / TEXELS;
constexpr uint32_t CELL_DONE = 1, CELL_DISC = 2;
constexpr uint32_t LAYER = 0;
constexpr UiArtList BUTTONS{IMG_ARGB_8888, 7, 0, {32, 32}, {64, 64}, CR_ART_STEP_BUTTONS, 4};
constexpr UiArtStrip HIGHLIGHT{CR_ART_STEP_CURRENT, 48, 7, 402, 992};

HFrameImageList s_buttons;

class CCrStateButton : public CUiCtl {
public:
    void OnCreate(uintptr_t param) override {
        const auto * p = reinterpret_cast<const CrStateButtonParam *>(param);
        ASSERT(p && p->step < CR_STEPS && p->extra <= MAX_EXTRA);
        m_step = p->step;
        const FrameId label = FrCreate(m_frame, LABEL_STYLE, CR_STATE_BUTTON_LABEL, UiCtlTextProc,
                                       reinterpret_cast<uintptr_t>(TextEncodeId(LABELS[m_step])), nullptr);
        FrSetTextStyle(label, LABEL_TEXT_STYLE);
    }

    void OnMeasure(uintptr_t data) override {
        const auto & record = *reinterpret_cast<const FrMeasureRecord *>(data);
        Vec2 size{SIDE, SIDE};
        if (Current())
            size.x += FrMeasure(Label(), {0, 0}).x;
        *record.result = size;
    }

    void OnLayout(uintptr_t data) override {
        const auto & record = *reinterpret_cast<const FrLayoutRecord *>(data);
        const Vec2 size = FrMeasure(Label(), {0, 0});
        FrSetPosition(Label(), {(record.clientWidth - size.x) / 2, (record.clientHeight - SIDE) / 2 + LABEL_RAISE},
                      size);
    }

    void OnDrawContent(uintptr_t data) override {
        const auto & record = *reinterpret_cast<const FrContentRecord *>(data);
        if (!(record.layers & (1u << LAYER)))
            return;
        if (Current()) {
            DrawHighlight(record.width, record.height);
            return;
        }
        const float x = (record.width - SIDE) / 2, y = (record.height - SIDE) / 2;
        const FrBackgroundRecord cell{0, 0, {x, y, x + SIDE, y + SIDE}, LAYER, nullptr};
        UiArtDrawCell(m_frame, cell, s_buttons, CELL_DISC);
        if (m_step < m_current)
            UiArtDrawCell(m_frame, cell, s_buttons, CELL_DONE);
    }

    void OnMessage(uint32_t message, uintptr_t data, uintptr_t) {
        if (message != CR_STATE_BUTTON_SET_CURRENT)
            return;
        m_current = uint32_t(data);
        FrShow(Label(), Current() ? 1 : 0);
        FrInvalidate(m_frame);
    }

private:
    bool    Current() const { return m_current == m_step; }
    FrameId Label() const { return FrGetChild(m_frame, CR_STATE_BUTTON_LABEL); }

    void DrawHighlight(float width, float height) const {
        const float cap = std::min(CAP, width / 2);
        const float xs[4] = {0, cap, width - cap, width};
        const float us[4] = {INSET, CAP / TEXELS, 1 - CAP / TEXELS, 1 - INSET};
        float vertices[UI_ART_STRIP_FLOATS];
        for (uint32_t i = 0; i < 4; ++i) {
            const float upper[5] = {xs[i], height, 0, us[i], INSET};
            const float lower[5] = {xs[i], 0, 0, us[i], 1 - INSET};
            std::copy_n(upper, 5, vertices + 10 * i);
            std::copy_n(lower, 5, vertices + 10 * i + 5);
        }
        UiArtDrawStrip(m_frame, LAYER, HIGHLIGHT, vertices);
    }

    uint32_t m_step = 0;
    uint32_t m_current = CR_STEPS;  // none before the first update
};

} // namespace
} // namespace ICrStateButton

void CrStateButtonProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace ICrStateButton;
    if (msg->message == FR_MSG_PROC_INIT)
        UiArtCreateList(&s_buttons, BUTTONS);
    else if (msg->message == FR_MSG_PROC_SHUTDOWN)
        UiArtCloseList(&s_buttons);
    CrPanelInstance<CCrStateButton>(msg, data, result);
}
