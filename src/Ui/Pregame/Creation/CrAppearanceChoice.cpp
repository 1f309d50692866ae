// A choice of an appearance picker: a character doll showing the current look with this choice,
// raised while hovered or selected, faded in and out on its own timer, framed, and picked by a
// click.
#include "Ui/Pregame/Creation/CrAppearance.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/RtlMath.h"
#include "Client/Character/CharCli.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Pregame/Creation/CrCards.h"
#include "Ui/Skill/GmDoll.h"

#include <algorithm>
#include <cmath>

namespace ICrAppearanceChoice {
namespace {

constexpr uint32_t TIMER_STEP = 1;
constexpr uint32_t LAYER_FRAME = 1;
constexpr uint32_t ALL_ONES = 0xFFFFFFFF;
constexpr float    FRAME_OUTSIDE = 2.5f;
constexpr float    FRAME_TEXTURE[2] = {64, 64};
constexpr float    SETTLED = 0.001f;

// One timer drives two independent things: the fade, started by messages, and the smoothed size
// and lift, started by hover or selection. Step advances whichever is active and arms the timer
// again only while one of them still has work, so a choice at rest runs no timer.
class CCrAppearanceChoice : public CUiCtl {
public:
    void OnCreate(uintptr_t param) override {
        const auto * p = reinterpret_cast<const CrChoiceParam *>(param);
        ASSERT(p && p->context);
        // Copied, because the creator's block need not outlive the creation.
        m_param = *p;
        // Current and target start equal, so the choice appears at its resting size without
        // moving.
        m_size = {CR_CHOICE_SMOOTH_SECONDS, CR_CHOICE_REST, CR_CHOICE_REST, 0};
        m_lift = {CR_CHOICE_SMOOTH_SECONDS, 0, 0, 0};
        // Sent once, from the context as it is now; nothing later in this class sends the word
        // again when the context changes.
        FrSendMessage(m_frame, GM_DOLL_SET_APPEARANCE,
                      CrAppearanceChoiceWord(m_param.context, m_param.field, m_param.index), 0);
        Place();
    }

    // Writes the context and leaves m_selected alone: the choice counts as selected when
    // CR_CHOICE_SELECT arrives.
    void OnMouseDown(uintptr_t) override {
        CrContextSetField(m_param.context, m_param.field, m_param.index);
        CrPlaySound(CR_SOUND_PICK);
    }

    void OnHover(uintptr_t entered) override {
        m_hovered = entered != 0;
        Retarget();
    }

    void OnTimer(uintptr_t data) override {
        const auto & timer = *reinterpret_cast<const FrTimerRecord *>(data);
        // Timers with another id are left alone, as their elapsed time must not advance the fade
        // or the motion.
        if (timer.id == TIMER_STEP)
            Step(timer.elapsed);
    }

    void OnDrawContent(uintptr_t data) override {
        const auto & record = *reinterpret_cast<const FrContentRecord *>(data);
        if (!(record.layers & 1u << LAYER_FRAME))
            return;
        // The frame lies outside the client area and grows with it: a client 68 wide gets a frame
        // 68 + 2 * 2.5 = 73 wide.
        const FrRect around{record.client.x0 - FRAME_OUTSIDE, record.client.y0 - FRAME_OUTSIDE,
                            record.client.x1 + FRAME_OUTSIDE, record.client.y1 + FRAME_OUTSIDE};
        UiArtDrawTexture(m_frame, around, CR_ART_CHOICE_FRAME, FRAME_TEXTURE, CR_ART_BLEND, 0, LAYER_FRAME, nullptr);
    }

    void OnMessage(uint32_t message, uintptr_t data, uintptr_t) {
        switch (message) {
        case CR_CHOICE_SELECT:
            m_selected = data != 0;
            Retarget();
            break;
        // Stores the fade and shows its start alpha, but holds there until CR_CHOICE_START. It
        // also stops a fade already running, so the order is fade first, then start.
        case CR_CHOICE_FADE: {
            const auto * fade = reinterpret_cast<const CrChoiceFade *>(data);
            ASSERT(fade);
            m_fade = *fade;
            m_fadeRunning = false;
            FrSetAlpha(m_frame, m_fade.start);
            break;
        }
        // Runs the stored fade from its beginning after the delay; a negative delay counts as 0.
        // Without an earlier CR_CHOICE_FADE the default record applies, which keeps alpha at 1.
        case CR_CHOICE_START:
            ASSERT(data);
            m_delay = std::max(0.0f, *reinterpret_cast<const float *>(data));
            m_elapsed = 0;
            m_fadeRunning = true;
            Arm();
            break;
        case CR_CHOICE_PLACE: Place(); break;
        default: break;
        }
    }

private:
    CrChoiceParam     m_param{};
    MathSmoothDampRec m_size{}, m_lift{};
    CrChoiceFade      m_fade{1, 1, 0};
    float             m_delay = 0, m_elapsed = 0;
    bool              m_fadeRunning = false, m_hovered = false, m_selected = false, m_armed = false;

    bool Raised() const { return m_hovered || m_selected; }

    // Changes the targets but not the current values, so a choice left halfway turns back from
    // where it is. Leaving a selected choice with the pointer does not lower it.
    void Retarget() {
        m_size.target = Raised() ? CR_CHOICE_RAISED : CR_CHOICE_REST;
        m_lift.target = Raised() ? CR_CHOICE_LIFT : 0;
        Arm();
    }

    // Smooth damping closes in on its target gradually, so a small tolerance decides when the
    // motion has ended.
    bool Moving() const {
        return std::fabs(m_size.current - m_size.target) > SETTLED || std::fabs(m_lift.current - m_lift.target) > SETTLED;
    }

    // The timer is treated as one-shot: m_armed stays set until Step clears it, so hover,
    // selection and fade requests in between share one pending tick.
    void Arm() {
        if (m_armed)
            return;
        m_armed = true;
        FrSetTimer(m_frame, TIMER_STEP, CR_CHOICE_TICK_SECONDS);
    }

    void Step(float dt) {
        m_armed = false;
        if (m_fadeRunning) {
            m_elapsed += dt;
            // Negative while the delay lasts, when alpha is left as it is. With delay 0.1 and a
            // fade from 0 to 1 over 0.2 seconds, an elapsed time of 0.15 gives t = 0.05, f = 0.25
            // and alpha 0.25.
            const float t = m_elapsed - m_delay;
            if (t >= 0) {
                // A fade of zero length jumps to its end here instead of dividing by zero.
                const float f = m_fade.seconds > 0 ? std::min(t / m_fade.seconds, 1.0f) : 1;
                FrSetAlpha(m_frame, m_fade.start + (m_fade.end - m_fade.start) * f);
                m_fadeRunning = f < 1;
            }
        }
        if (Moving()) {
            MathSmoothDamp(&m_size, dt);
            MathSmoothDamp(&m_lift, dt);
            Place();
        }
        // Tested again after the step, so the tick that settles the motion or ends the fade is the
        // last one.
        if (m_fadeRunning || Moving())
            Arm();
    }

    // Centred on its cell, lifted.
    void Place() const {
        Vec2 position, size, parent;
        FrGetRect(FrGetParent(m_frame), &position, &size, &parent, nullptr);
        // The cell depends on the parent's height, so the parent has to send CR_CHOICE_PLACE when
        // that changes while the choice is at rest.
        const Vec2 cell = CrAppearanceCell(m_param.index, size.y);
        // Fully raised, s is 78.2 and the inset (68 - 78.2) / 2 = -5.1, so x moves 5.1 outwards;
        // in y the lift of 5.1 cancels the inset and the position stays at cell.y.
        const float s = m_size.current, inset = (CR_CHOICE_REST - s) / 2;
        FrSetPosition(m_frame, {cell.x + inset, cell.y + inset + m_lift.current}, {s, s});
    }
};

} // namespace
} // namespace ICrAppearanceChoice

// The index is first turned into a stored value, which depends on campaign, sex and profession.
// `field` must not be the body scale, whose value would be lost under the all ones.
uint32_t CrAppearanceChoiceWord(const CCrContext * context, uint32_t field, uint32_t index) {
    using namespace ICrAppearanceChoice;
    const uint32_t value = CrAppearanceChoiceToValue(field, index, CrContextGetCampaignIndex(context),
                                                     CrContextGetSex(context), CrContextGetProfession(context));
    // A field made from all ones serves as its mask; both fields are cleared first because OR
    // alone could not remove bits of the old values.
    const uint32_t cleared = CharCliAppearanceMakeField(field, ALL_ONES) | CharCliAppearanceMakeField(CR_FIELD_BODY_SCALE, ALL_ONES);
    return (CrContextGetAppearance(context) & ~cleared) | CharCliAppearanceMakeField(field, value) |
           CharCliAppearanceMakeField(CR_FIELD_BODY_SCALE, ALL_ONES);
}

void CrAppearanceChoiceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_PRECREATE:
        // Names the doll as base procedure and returns at once, before the panel's object is
        // involved.
        reinterpret_cast<FrPrecreate *>(data)->baseProc = GmDollProc;
        return;
    case FR_MSG_MOUSE_WHEEL:
        // The figure keeps its framing.
        return;
    default: break;
    }
    CrPanelInstance<ICrAppearanceChoice::CCrAppearanceChoice>(msg, data, result);
}
