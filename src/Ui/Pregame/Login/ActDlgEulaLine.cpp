// One line of the licence text: a copy of the measurement's line record, drawn in its rectangle.
#include "Ui/Pregame/Login/ActDlgEula.h"

#include "Base/rtl/EdError.h"
#include "Ui/Controls/UiCtl.h"

namespace IActDlgEulaLine {
namespace {

constexpr uint32_t LAYER = 1;
constexpr float    SPACING = 2;

class CLine : public CUiCtl {
public:
    void OnCreate(uintptr_t param) override {
        ASSERT(param);
        m_line = *reinterpret_cast<const FrTextLine *>(param);
        ASSERT(m_line.text);
        ASSERT(m_line.rect.y0 <= m_line.rect.y1);
        FrSubscribeMessage(m_frame, FR_MSG_DISPLAY_CHANGED);
    }

    void OnDrawContent(uintptr_t data) override {
        const auto & record = *reinterpret_cast<const FrContentRecord *>(data);
        if (!(record.layers & (1u << LAYER)))
            return;
        // The line keeps its place across the width; it stands one unit above the item's foot.
        const FrRect rect{m_line.rect.x0, SPACING / 2, m_line.rect.x1, SPACING / 2 + Height()};
        FrDrawText(m_frame, m_line.text, m_line.drawn, rect, 0, -1, 0, 0, nullptr, LAYER);
    }

    void OnMeasure(uintptr_t data) override {
        const auto & record = *reinterpret_cast<const FrMeasureRecord *>(data);
        *record.result = {m_line.rect.x1 - m_line.rect.x0, Height() + SPACING};
    }

    void OnDisplayChanged(uintptr_t) override { FrInvalidate(m_frame); }

private:
    float Height() const { return m_line.rect.y1 - m_line.rect.y0; }

    FrTextLine m_line{};
};

} // namespace
} // namespace IActDlgEulaLine

void ActDlgEulaLineProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiCtlInstance<IActDlgEulaLine::CLine>(msg, data, result);
}
