// A colour picker's swatch: a radio button that draws its frame cell and its colour scaled about
// its centre, the scale following a spring towards full size while it is lit.
#include "Ui/Skill/GmCtlColorPick.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/CtlInstance.h"
#include "Ui/Controls/UiCtlSmall.h"

namespace IGmCtlColorSwatch {
namespace {

constexpr uint32_t STYLE = CTL_BTN_CLICK_ON_PRESS | CTL_BTN_SKINNED | CTL_BTN_RADIO;
constexpr uint32_t RING = 0;
// Bit numbers in the content record's layer mask as well as the layers drawn into.
constexpr uint32_t LAYER_COLOUR = 0, LAYER_FRAME = 1;
constexpr uint32_t PLACE_FILL = FR_PLACE_LEFT | FR_PLACE_BOTTOM | FR_PLACE_RIGHT | FR_PLACE_TOP;
constexpr uint32_t ALL_MOUSE = 0xFFFFFFFF;

// Between the swatch and the button: no background and no margins.
void PlainButtonProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    // The swatch names this procedure as its base, and this one names CtlBtnProc, so messages pass
    // from swatch to here to button.
    switch (msg->message) {
    case FR_MSG_PRECREATE: {
        // The button takes no caption.
        auto * precreate = reinterpret_cast<FrPrecreate *>(data);
        precreate->baseProc = CtlBtnProc;
        precreate->baseParam = 0;
        return;
    }
    case FR_MSG_DRAW_BACKGROUND:
    // Returning without the default call keeps these two messages from reaching the button, which
    // would otherwise answer them.
    case FR_MSG_GET_MARGINS: return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

// The scale is driven from two places: drawing decides whether the swatch is lit and sets the
// target, and each tick moves the current scale towards it and asks for another draw.
class CGmColorSwatch : public CCtl {
public:
    static void OnPreCreate(uintptr_t data) {
        auto * precreate = reinterpret_cast<FrPrecreate *>(data);
        *precreate->style |= STYLE;
        precreate->baseProc = PlainButtonProc;
        // The entry index is the swatch's own.
        precreate->baseParam = 0;
    }

    void OnCreate(uintptr_t entry) {
        m_entry = uint32_t(entry);
        const FrameId ring = FrCreate(m_frame, FR_STYLE_HIDDEN, RING, UiCtlAnimSelectionProc, 0, nullptr);
        FrSetOrderKey(ring, 2);
        // The ring covers the whole swatch, so it is given no mouse flags and leaves the mouse to
        // the button.
        FrSetMouseFlags(ring, 0, ALL_MOUSE);
        FrSetPlacementRecord(ring, {PLACE_FILL, {0, 0, 0, 0}});
        // Without ticks the scale would stay at its resting value.
        FrSubscribeMessage(m_frame, FR_MSG_TICK);
    }

    void OnTick(uintptr_t data) {
        MathSmoothDamp(&m_scale, reinterpret_cast<const FrTickRecord *>(data)->smoothed);
        // Redrawn on each tick even when the scale is settled, because hover and focus are looked
        // up while drawing.
        FrInvalidate(m_frame);
    }

    void OnMessage(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
#ifdef OV_DEV
        if (msg->message == GM_COLOR_SWATCH_DEV_SCALE)
            *reinterpret_cast<float *>(result) = m_scale.current;
#else
        (void)result;
#endif
        if (msg->message != GM_COLOR_SWATCH_SET_ART)
            return;
        const auto * art = reinterpret_cast<const GmColorSwatchArt *>(data);
        ASSERT(art);
        // Both handles are stored without a reference of their own. The picker destroys its
        // swatches before it closes its list.
        m_shared = art->shared;
        m_picker = art->picker;
        m_empty = art->empty != 0;
        FrInvalidate(m_frame);
    }

    void OnDrawContent(uintptr_t data) {
        const auto & record = *reinterpret_cast<const FrContentRecord *>(data);
        if (!(record.layers & (1u << LAYER_COLOUR | 1u << LAYER_FRAME)))
            return;
        // Either button state shows the ring and lights the swatch; hover or focus lights it
        // without the ring.
        const bool highlighted = CtlQueryValue72(m_frame) || CtlQueryValue73(m_frame);
        FrShow(FrGetChild(m_frame, RING), highlighted ? 1 : 0);
        const bool lit = highlighted || FrIsHovered(m_frame) || FrHasFocus(m_frame);
        m_scale.target = lit ? 1.0f : GM_SWATCH_REST_SCALE;
        FrSetOrderKey(m_frame, lit ? 1 : 0);
        const FrRect & r = record.frame;
        const float cx = (r.x0 + r.x1) / 2, cy = (r.y0 + r.y1) / 2, s = m_scale.current;
        // Each edge is scaled about the centre: at 0.85 an extent from 100 to 200 is drawn from
        // 107.5 to 192.5.
        const FrRect drawn{cx + (r.x0 - cx) * s, cy + (r.y0 - cy) * s, cx + (r.x1 - cx) * s, cy + (r.y1 - cy) * s};
        if (m_shared && (record.layers & 1u << LAYER_FRAME))
            FrDrawImageListEntry(m_frame, drawn, m_shared, lit ? GM_SWATCH_FRAME_LIT : GM_SWATCH_FRAME, LAYER_FRAME,
                                 nullptr);
        // The handle is null until the first art message, and an empty swatch shows its frame
        // alone.
        if (m_picker && !m_empty && (record.layers & 1u << LAYER_COLOUR))
            FrDrawImageListEntry(m_frame, drawn, m_picker, m_entry, LAYER_COLOUR, nullptr);
    }

private:
    HandleRec *       m_shared = nullptr;  // both lists are the picker's
    HandleRec *       m_picker = nullptr;
    uint32_t          m_entry = 0;
    bool              m_empty = false;
    // Current and target scale start equal, so a new swatch rests until drawing changes the
    // target.
    MathSmoothDampRec m_scale{GM_SWATCH_SMOOTH_TIME, GM_SWATCH_REST_SCALE, GM_SWATCH_REST_SCALE, 0};
};

} // namespace
} // namespace IGmCtlColorSwatch

void GmCtlColorSwatchProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    CtlInstance<IGmCtlColorSwatch::CGmColorSwatch>(msg, data, result);
}

#ifdef OV_DEV
float GmCtlColorSwatchScale(FrameId swatch) {
    // Stays 0 if the frame does not answer the message.
    float scale = 0;
    FrSendMessage(swatch, GM_COLOR_SWATCH_DEV_SCALE, 0, reinterpret_cast<uintptr_t>(&scale));
    return scale;
}
#endif
