// The body step's panel: a vertical slider of the body scale standing beside the pre-game
// screen's figure, as tall as the figure on screen, with a marker along it and a strip down the
// panel's right edge. It follows the figure only when its foot moved noticeably, so the slider does
// not creep while the camera settles.
#include "Ui/Pregame/Creation/CrAppearance.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Controls/Scroll/CtlSlider.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Text/Text.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Controls/Text/UiCtlText.h"
#include "Ui/Pregame/Creation/CrCards.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Pregame/UiPregameFrame.h"

#include <cmath>

namespace ICrBodyScale {
namespace {

constexpr TextId   LABEL_TEXT = 418;
constexpr uint32_t LABEL_STYLE = 0x24000, LABEL_TEXT_STYLE = 8, LABEL_OPTION = 16, LABEL_ARGB = 0xFFFFEAB8;
constexpr CtlSliderRange RANGE{CR_BODY_MIN, CR_BODY_MAX};
constexpr CrBorderArt    MARKER{CR_ART_MARKER, {32, 32}, {1, 3, 1, 3}};
constexpr float  FADE_SECONDS = 1;
constexpr float  MOVE_FRACTION = 0.1f, CLEAR_ALPHA = 0.2f;
constexpr float  SLIDER_BELOW = 48, SLIDER_TALLER = 32, MARKER_SIZE = 32, LABEL_LEFT = 144, LABEL_ABOVE = 82;
constexpr float  STRIP_WIDTH = 16, STRIP_V = 0.693359375f, STRIP_TEXTURE[2] = {64, 64};
constexpr uint32_t STRIP_LAYER = 0;
// The body scale is a signed number of four bits, so it can hold -8 to 7; UpdateSlider restores
// the sign.
constexpr uint32_t BODY_BITS = 4;
// The track's texture sways sideways with the summed render time.
constexpr float TRACK_SWAY_RATE = 5.737337f, TRACK_SWAY = 0.011021f;

// The engine slider whose track, drawn by the base, hands the panel its model.
void SliderProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_PRECREATE: {
        auto * precreate = reinterpret_cast<FrPrecreate *>(data);
        // Makes the engine slider the base, so that FrDefaultProc below passes on to it whatever
        // this procedure does not handle itself.
        precreate->baseProc = CtlSliderProc;
        *precreate->style |= CTL_SLIDER_VERTICAL;
        return;
    }
    case FR_MSG_DRAW_BACKGROUND: {
        // Works on a copy, because the caller's record is const and the model pointer may have to
        // be filled in.
        FrBackgroundRecord record = *reinterpret_cast<const FrBackgroundRecord *>(data);
        if (record.kind != CTL_SLIDER_KIND_TRACK)
            break;
        HandleRec * model = nullptr;
        // If the caller asked for the model, its own pointer is used, so it still gets the result.
        // Otherwise a local takes the model for this call.
        if (!record.model)
            record.model = &model;
        // The base must draw first, since the model is read through the pointer afterwards. It may
        // be null, and then the panel is sent nothing.
        FrDefaultProc(msg, reinterpret_cast<uintptr_t>(&record), result);
        // The panel gets a handle of its own and must close it; it does so when the next model
        // arrives or when it is destroyed.
        if (*record.model)
            FrSendMessage(FrGetParent(msg->frame), CR_BODY_TRACK_MODEL, reinterpret_cast<uintptr_t>(HandleDuplicate(*record.model)), 0);
        return;
    }
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

#ifdef OV_DEV
CrBodyPlaceHook s_placeHook;
CrBodyTrackHook s_trackHook;
#endif

class CCrBodyScale : public CUiCtl {
public:
    void OnCreate(uintptr_t param) override {
        m_context = reinterpret_cast<CCrContext *>(param);
        ASSERT(m_context);
        const FrameId label = FrCreate(m_frame, LABEL_STYLE, CR_BODY_CHILD_LABEL, UiCtlTextProc,
                                       reinterpret_cast<uintptr_t>(TextEncodeId(LABEL_TEXT)), L"Label");
        FrSetTextStyle(label, LABEL_TEXT_STYLE);
        FrSendMessage(label, CTL_TEXT_SET_COLOR, reinterpret_cast<uintptr_t>(&LABEL_ARGB), 0);
        FrSendMessage(label, CTL_TEXT_SET_FLAGS, LABEL_OPTION, 0);
        FrSetMouseFlags(label, 0, ~0u);
        FrCreate(m_frame, 0, CR_BODY_CHILD_SLIDER, SliderProc, reinterpret_cast<uintptr_t>(&RANGE), L"ScaleSlider");
        FrCreate(m_frame, 0, CR_BODY_CHILD_MARKER, CrBorderArtProc, reinterpret_cast<uintptr_t>(&MARKER),
                 L"SliderMarker");
        // Needs the slider child, so it comes after the creation above.
        UpdateSlider();
        FrApplyForm(m_frame, L"CharCreate-AppearanceBodyScale");
        for (uint32_t message : {uint32_t(FR_MSG_RENDER), uint32_t(CR_MSG_APPEARANCE_CHANGED),
                                 uint32_t(CR_MSG_SEX_CHANGED), uint32_t(CR_MSG_PROFESSION_CHANGED)})
            FrSubscribeMessage(m_frame, message);
    }

    void OnChildNotify(uintptr_t data) override {
        const auto & n = *reinterpret_cast<const FrNotify *>(data);
        if (n.childId != CR_BODY_CHILD_SLIDER ||
            (n.code != CTL_SLIDER_NOTIFY_CHANGED && n.code != CTL_SLIDER_NOTIFY_RELEASED))
            return;
        // Changes and releases are both stored. The panel also listens for appearance changes, and
        // on such a message UpdateSlider sets the slider from the stored value again.
        CrContextSetField(m_context, CR_FIELD_BODY_SCALE, n.value);
        CrPlaySound(CR_SOUND_SCALE);
    }

    void OnShow(uintptr_t shown) override {
        if (!shown)
            return;
        FrFadeContent(m_frame, CR_FADE_FROM_START, 0, 1, FADE_SECONDS);
        UpdateSlider();
    }

    void OnDrawContent(uintptr_t data) override {
        const auto & record = *reinterpret_cast<const FrContentRecord *>(data);
        // Draws only when the strip's layer is among those requested; layer 0 is bit 1 of the
        // mask.
        if (!(record.layers & 1u << STRIP_LAYER))
            return;
        // The strip is as tall as the root client area, not the panel, and takes the last 16 units
        // of the panel's width.
        const float screen = FrGetRootClientSize().y;
        const FrRect strip{record.width - STRIP_WIDTH, 0, record.width, screen};
        // Takes the full width of the texture but part of its height: 64 * 0.693359375 = 44.375.
        const float origin[2] = {0, 0}, extent[2] = {STRIP_TEXTURE[0], STRIP_TEXTURE[1] * STRIP_V};
        UiArtDrawTexturePart(m_frame, strip, CR_ART_BODY_STRIP, STRIP_TEXTURE, origin, extent, CR_ART_BLEND, 0, STRIP_LAYER,
                             nullptr);
    }

    // A render without a time still places the slider and sways the track; the sway just does not
    // advance.
    void OnRender(uintptr_t data) override {
        if (data)
            m_renderSeconds += *reinterpret_cast<const float *>(data);
        Render();
        SwayTrack();
    }

    void OnDestroy() override { HandleCloseClear(&m_track); }

    void OnMessage(uint32_t message, uintptr_t data, uintptr_t) {
        switch (message) {
        case CR_BODY_TRACK_MODEL:
            // The message hands over ownership of the new handle. The old one is closed first, or
            // it would leak each time the track is redrawn.
            HandleCloseClear(&m_track);
            m_track = reinterpret_cast<HandleRec *>(data);
            break;
        case CR_MSG_APPEARANCE_CHANGED:
        case CR_MSG_SEX_CHANGED:
        case CR_MSG_PROFESSION_CHANGED: UpdateSlider(); break;
        default: break;
        }
    }

private:
    CCrContext * m_context = nullptr;
    // The extent[1] of the last placement, on the scale from -1 to 1. 0 means there was none to
    // compare with.
    float        m_lastBottom = 0;
    float        m_renderSeconds = 0;
    HandleRec *  m_track = nullptr;  // the slider track's model, a handle of our own
    bool         m_faded = false;  // faded out for an extent off screen

    FrameId Slider() const { return FrGetChild(m_frame, CR_BODY_CHILD_SLIDER); }

    void UpdateSlider() const {
        const uint32_t stored = CrContextGetField(m_context, CR_FIELD_BODY_SCALE);
        // Moves the low four bits to the top and shifts them back with the sign: stored 0xE
        // becomes -2 and 3 stays 3. Higher bits are dropped.
        const int32_t value = int32_t(stored << (32 - BODY_BITS)) >> (32 - BODY_BITS);
        FrSendMessage(Slider(), CTL_SLIDER_SET_VALUE, uintptr_t(intptr_t(value)), 0);
    }

    // Shifts the texture sideways by at most about 0.011 either way, one full sway taking about
    // 1.1 seconds. The shift is built on a pushed identity and popped afterwards, so the texture
    // transform in use before is left as it was. Does nothing until the track has been drawn once
    // and its model handed over.
    void SwayTrack() const {
        if (!m_track)
            return;
        GrTransformPush(GR_TRANSFORM_TEXTURE);
        GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
        GrTransformTranslate(GR_TRANSFORM_TEXTURE, {std::sin(m_renderSeconds * TRACK_SWAY_RATE) * TRACK_SWAY, 0, 0});
        GrModelSetTextureTransform(m_track, 0);
        GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
#ifdef OV_DEV
        if (s_trackHook)
            s_trackHook(m_track, m_renderSeconds);
#endif
    }

    void Render() {
        // Stays 0, 0 if the screen fills in nothing, which CrBodyScalePlan takes for no figure.
        float extent[2] = {0, 0};
        FrSendMessage(CrContextGetPregameFrame(m_context), UI_PREGAME_GET_CREATION_SPAN, 0,
                      reinterpret_cast<uintptr_t>(extent));
        const CrBodyPlan plan = CrBodyScalePlan(extent, m_lastBottom, FrGetAlpha(Slider()));
        // While there is no usable span, the slider is set from the context again at each render.
        if (!plan.valid)
            UpdateSlider();
        if (plan.place)
            Place(plan.valid, extent);
    }

    void Place(bool valid, const float extent[2]) {
        const FrameId slider = Slider();
        if (!valid) {
            // Render comes here each time the span is invalid, so the flag lets the fade out start
            // once and not afresh with every render.
            if (!m_faded)
                FrFadeContent(slider, 0, 1, 0, FADE_SECONDS);
            m_faded = true;
#ifdef OV_DEV
            if (s_placeHook)
                s_placeHook(m_frame, false, {}, {});
#endif
            return;
        }
        m_faded = false;
        if (FrGetAlpha(slider) < 1)
            FrFadeContent(slider, 0, 0, 1, FADE_SECONDS);
        // Recorded on placement alone, so small movements add up against the last placed position
        // until they are large enough to follow.
        m_lastBottom = extent[1];
        const Vec2 screen = FrGetRootClientSize();
        // Turns the span's -1 to 1 into screen units and then into the panel's own coordinates. On
        // a screen 768 high, -0.5 gives 192 before the mapping.
        const float top = FrMapPoint(0, {0, (extent[0] + 1) / 2 * screen.y}, m_frame).y;
        const float bottom = FrMapPoint(0, {0, (extent[1] + 1) / 2 * screen.y}, m_frame).y;
        const float half = screen.x / 2;
        // The slider starts 48 before the span and is 32 longer: a span from 100 to 500 gives y =
        // 52 and height 432, so it ends at 484.
        const Vec2 position{0, top - SLIDER_BELOW}, size{half, bottom - top + SLIDER_TALLER};
        FrSetPosition(slider, position, size);
        // The marker lies against the middle of the screen's width with exactly the span's length:
        // on a screen 1024 wide it runs from x = 480 to 512.
        FrSetPosition(FrGetChild(m_frame, CR_BODY_CHILD_MARKER), {half - MARKER_SIZE, top - MARKER_SIZE},
                      {MARKER_SIZE, bottom - top});
        const FrameId label = FrGetChild(m_frame, CR_BODY_CHILD_LABEL);
        FrSetPosition(label, {half - LABEL_LEFT, top + LABEL_ABOVE}, FrMeasure(label, screen));
#ifdef OV_DEV
        if (s_placeHook)
            s_placeHook(m_frame, true, position, size);
#endif
    }
};

} // namespace
} // namespace ICrBodyScale

// Decides whether Render should call Place and whether the figure has a usable span. A slider
// below 0.2 alpha is placed at every call, as a jump hardly shows then; above that it must pass
// the movement test.
CrBodyPlan CrBodyScalePlan(const float extent[2], float lastBottom, float sliderAlpha) {
    using namespace ICrBodyScale;
    const float t = extent[0], b = extent[1];
    // The span is usable if it is not 0, 0 and reaches neither below -1 at its start nor beyond 1
    // at its end.
    const bool valid = !(t == 0 && b == 0) && b <= 1 && t >= -1;
    // Placement is still requested, because Place is what fades the slider out.
    if (!valid)
        return {true, false};
    // With no placement before, or one at b = 0, there is no relative change to judge.
    if (lastBottom == 0 || sliderAlpha < CLEAR_ALPHA)
        return {true, true};
    // Relative to the last placed value, with a tenth as the limit. From -0.8, a move to -0.85 is
    // a change of 0.0625 and ignored; a move to -0.9 is 0.125 and followed.
    const float change = (b - lastBottom) / lastBottom;
    return {change > MOVE_FRACTION || change < -MOVE_FRACTION, true};
}

void CrBodyScaleProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    CrPanelInstance<ICrBodyScale::CCrBodyScale>(msg, data, result);
}

#ifdef OV_DEV
// The hook runs when Place has positioned the slider, and also, with false and empty values, when
// there is no usable span.
void CrBodyScaleTestSetPlaceHook(CrBodyPlaceHook hook) {
    ICrBodyScale::s_placeHook = hook;
}

// The hook gets the track model and the summed time after each sway; the model remains the
// panel's, so the hook must not close it.
void CrBodyScaleTestSetTrackHook(CrBodyTrackHook hook) {
    ICrBodyScale::s_trackHook = hook;
}
#endif
