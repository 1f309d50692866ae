// Floating text: a short text over an agent's head that rises 50 units, fades in and out on the
// way, and removes itself at the top. The request is the agent view's float text record. Its
// text is decoded in the background: the text steps aside from the others once it has its size.
#include "Ui/Game/Labels/At.h"
#include "Ui/Game/Labels/AtFloat.h"
#include "AgentView/AvAgent.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Ui/Pregame/Login/ActLoginDev.h"

#include <cmath>
#include <string>

namespace IAtFloatText {
namespace {

constexpr uint32_t CHILD_TEXT = 2;
constexpr uint32_t TEXT_STYLE = 0x184280;
constexpr uint32_t TEXT_FLAGS = 16;
constexpr float    START_Y = -15.0f, SPREAD_MARGIN = 4.0f;

// Travel and speed in client units, the fade bounds as shares of the travel.
struct Motion {
    float travel, speed, fadeInEnd, fadeOutStart;
};
constexpr Motion MOTIONS[2] = {{50, 40, 0.05f, 0.5f}, {50, 25, 0.25f, 0.75f}};

class CAtFloat : public CAtFloating {
public:
    using CAtFloating::CAtFloating;
    void Tick(float seconds) override;
    Vec2 Measure(Vec2 offered) override {
        const FrameId text = FrGetChild(frame, CHILD_TEXT);
        return text ? FrMeasure(text, offered) : Vec2{0, 0};
    }

    uint32_t       colour = 0;
    const Motion * motion = &MOTIONS[1];
    bool           made = false, spread = false;
};

uint32_t Fade(const Motion & m, float risen) {
    const float f = risen / m.travel;
    float alpha = 255.0f;
    if (f < m.fadeInEnd)
        alpha = f * 255.0f / m.fadeInEnd;
    else if (f > m.fadeOutStart)
        alpha = (1.0f - f) * 255.0f / (1.0f - m.fadeOutStart);
    return uint32_t(std::lround(std::fmax(0.0f, std::fmin(255.0f, alpha))));
}

void CAtFloat::Tick(float seconds) {
    offset.y += motion->speed * seconds;
    if (!(offset.y - START_Y <= motion->travel)) {
        FrDestroy(frame);
        return;
    }
    colour = (colour & 0x00FFFFFFu) | Fade(*motion, offset.y - START_Y) << 24;
    if (const FrameId text = FrGetChild(frame, CHILD_TEXT))
        FrSendMessage(text, CTL_TEXT_SET_MODEL_COLOR, reinterpret_cast<uintptr_t>(&colour), 0);
    Place();
    AtLabelApplyPosition(this);
}

void OnTextShown(CAtFloat * label) {
    if (!label->made || label->spread)
        return;
    label->spread = true;
    label->Place();
    AtFloatSpread(label, SPREAD_MARGIN);
    AtLabelApplyPosition(label);
}

void Create(const FrameMsg * msg, const AvFloatTextRecord * request) {
    ASSERT(request);
    auto * label = new CAtFloat(msg->frame, request->agent);
    *msg->param = reinterpret_cast<uintptr_t>(label);
    label->kindValue = int32_t(request->kind);
    label->colour = request->color;
    label->offset.y = START_Y;
    label->motion = &MOTIONS[request->style ? 0 : 1];
    const FrameId text = FrCreate(msg->frame, TEXT_STYLE, CHILD_TEXT, CtlTextProc, 0, nullptr);
    FrSendMessage(text, CTL_TEXT_SET_COLOR, reinterpret_cast<uintptr_t>(&label->colour), 0);
    if (AtLabelTextValid(request->text))
        CtlTextSetText(text, reinterpret_cast<const wchar_t *>(request->text));
    else
        LogPrintA(2, "AtFloat: the text of agent %u refused", request->agent);
    FrSendMessage(text, CTL_TEXT_SET_FLAGS, TEXT_FLAGS, 0);
    FrSetTextStyle(text, request->size);
    label->flags |= AT_LABEL_ABOVE_HEAD;
    label->Place();
    AtLabelApplyPosition(label);
    AtLabelHide(label);
    FrSubscribeMessage(msg->frame, FR_MSG_UPDATE);
    AtFloatListAppend(label);
    FrShow(msg->frame, 1);
    // A text at hand was reported while the label was being made.
    label->made = true;
    std::wstring at;
    CtlTextGetString(text, &at);
    if (!at.empty())
        OnTextShown(label);
    ActLoginDevName("GmView", (L"Float" + std::to_wstring(label->agent)).c_str(), msg->frame);
}

} // namespace
} // namespace IAtFloatText

void AtFloatProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IAtFloatText;
    if (msg->message == FR_MSG_CREATE) {
        Create(msg, *reinterpret_cast<const AvFloatTextRecord * const *>(data));
        return;
    }
    if (msg->message == FR_MSG_DESTROY) {
        AtLabelRelease(msg);
        return;
    }
    if (msg->message == FR_MSG_CHILD_NOTIFY) {
        const auto & notify = *reinterpret_cast<const FrNotify *>(data);
        auto * label = static_cast<CAtFloat *>(AtLabelOf(msg));
        if (label && notify.childId == CHILD_TEXT && notify.code == CTL_TEXT_DECODED) {
            OnTextShown(label);
            return;
        }
    }
    AtFloatingProc(msg, data, result);
}
