// The post-processing manager: springs, the passes a frame needs, and the three roads a frame
// takes (direct, motion blur over the back buffer, the bloom and colour chain).
#include "Engine/Gr/PostProcManager.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Gr/PostProc.h"
#include "Ui/Map/MapSpring.h"

#include <algorithm>
#include <cmath>

namespace IPostProcManager {

namespace {

// Turns smoothed effect settings into full-screen passes around the drawing of a scene. The
// setters write spring targets and the environment calls write resting values; PostProcUpdate
// steps the springs, mixes both into output values and derives from those the request bits that
// PostProcRenderScene acts on. A new setting therefore mostly shows only after the next update.
// Everything is held in one record, whose supported mask stays 0, and the passes off, until
// PostProcDetectSupport finds the device able.
constexpr const char SOURCE[] = "PostProcManager";
// At or below this an effect counts as off; it is about half of one 8-bit colour step (1/255).
constexpr float IDLE = 1.0f / 512.0f;
constexpr uint32_t ALL_SUPPORTED = 0xFF;
// Capability bits of device option 19.
constexpr uint32_t CAP_TARGET_FORMATS = 0x80000;
constexpr uint32_t CAP_ANY_TEXTURE_SIZE = 0x4000;
constexpr uint32_t MIN_VIDEO_MEMORY = 0x2000000;
constexpr uint32_t OVERLAY_OP = 14;
constexpr uint32_t OVERLAY_STAGE_FLAGS = 0x1A;
constexpr uint32_t OVERLAY_SORT = 15;
constexpr uint32_t MATERIAL_FLAGS = 0x3E0;

// The bits serve two words: `active` tells which effects have been given targets, `requests` what
// the coming frame needs.
enum : uint32_t {
    BLOOM = 0x1,
    DISTORTION = 0x2,
    OVERLAY = 0x2,  // a request bit only: the distortion is never requested
    MOTION_BLUR = 0x4,
    COLOUR_GRADE = 0x8,
};

// Springs of one or three values; the pairs are the map panels' springs.
struct Spring {
    float smoothing = 1.0f;
    float current[3] = {};
    float target[3] = {};
    float velocity[3] = {};
};

// Only the first `count` elements take part, so a one-value spring leaves the other two at 0.
void Step(Spring & spring, uint32_t count, float dt) {
    SpringSmoothValues(spring.smoothing, dt, count, spring.current, spring.target, spring.velocity);
}

// Most effects have three layers here: the resting value of the environment, the spring of the
// effect, and the output mixed from both by the current blend. The passes read mainly the outputs.
// A pair rests at {0, 1}: no amount, and a neutral zoom or saturation.
struct Manager {
    Spring     blend;
    Spring     bloom;
    Spring     distortion;  // amplitude, frequency, speed
    MapSpring2 motion;      // amount, zoom
    MapSpring2 grade;       // tint amount, saturation
    Spring     tint;        // red, green, blue
    float      restingBloom = 0;
    bool       alternate = false;
    float      restingMotion[2] = {0, 1};
    float      restingGrade[2] = {0, 1};
    float      restingTint[3] = {1, 1, 1};
    float      bloomOut = 0;
    float      motionOut[2] = {0, 1};
    float      gradeOut[2] = {0, 1};
    float      tintOut[3] = {1, 1, 1};
    float      phase = 0;
    // Set by the target setters; cleared by PostProcReset and whenever an update finds the blend
    // idle.
    uint32_t   active = 0;
    uint32_t   requests = 0;
    uint32_t   supported = 0;
    bool       enabled = false;
    HGrModel   overlay = nullptr;
};
Manager s_manager;

// The alpha byte is dropped: 0xFF804000 gives about 0.502, 0.251 and 0.
void ColourOf(uint32_t argb, float out[3]) {
    out[0] = float((argb >> 16) & 0xFF) * (1.0f / 255.0f);
    out[1] = float((argb >> 8) & 0xFF) * (1.0f / 255.0f);
    out[2] = float(argb & 0xFF) * (1.0f / 255.0f);
}

float Mix(float resting, float current, float weight) {
    return resting + (current - resting) * weight;
}

// A white full-screen rectangle whose colour carries the bloom when the passes cannot.
HGrModel OverlayModel() {
    if (s_manager.overlay)
        return s_manager.overlay;
    HGrTexture texture = GrBuildSolidTexture(0xFFFFFFFFu);
    HGrMaterial material = GrMaterialCreate(1, &texture, &OVERLAY_OP, &OVERLAY_STAGE_FLAGS, nullptr, nullptr,
                                            MATERIAL_FLAGS, OVERLAY_SORT);
    HandleClose(texture);
    const float rect[4] = {0, 0, 1, 1};
    s_manager.overlay = GrBuildRectModel(rect, 1, 0, material);
    HandleClose(material);
    // The model is bound under its own transforms, with an orthographic range equal to the 0 to 1
    // rectangle so that it fills the view. Each push is matched by a pop below, which leaves the
    // caller's stacks as they were. This happens once, as later calls return the kept model.
    for (uint32_t stack : {GR_TRANSFORM_WORLD, GR_TRANSFORM_VIEW, GR_TRANSFORM_PROJECTION}) {
        GrTransformPush(stack);
        GrTransformLoadIdentity(stack);
    }
    GrTransformOrtho(GR_TRANSFORM_PROJECTION, {0, 0, 1, 1}, 1.0f);
    GrModelBindView(s_manager.overlay);
    GrModelSetTransform(s_manager.overlay, 0);
    for (uint32_t stack : {GR_TRANSFORM_WORLD, GR_TRANSFORM_VIEW, GR_TRANSFORM_PROJECTION})
        GrTransformPop(stack, 1);
    return s_manager.overlay;
}

void AppendOverlay(TArray<HGrModel> * models) {
    const float k = s_manager.alternate ? 0.125f : 0.25f;
    // Bloom 1 gives 0.25 * 255 + 128 = 191.75, so 191, or 159 with the alternate factor. The limit
    // of 255 is reached at a bloom of about 2 (about 4 with the alternate factor). The caller only
    // comes here with a bloom above 0, so the conversion to unsigned never sees a negative.
    const uint32_t c = std::min(uint32_t(std::floor(k * s_manager.bloomOut * 255.0f + 128.0f)), 255u);
    HGrModel model = OverlayModel();
    // The product repeats the byte in all four channels: 191 becomes 0xBFBFBFBF.
    GrModelSetColor(model, c * 0x01010101u);
    // This goes into the caller's own list and is still there after the frame is drawn.
    models->Push(model);
}

PostProcGrade Grade() {
    const Manager & m = s_manager;
    // The values follow the member order of PostProcGrade. Only the distortion's amplitude is
    // scaled by the blend, so the effect fades while its frequency and phase run on unscaled.
    return {m.bloomOut,
            m.gradeOut[0],
            m.gradeOut[1],
            {m.tintOut[0], m.tintOut[1], m.tintOut[2]},
            {m.blend.current[0] * m.distortion.current[0], m.distortion.current[1], m.phase}};
}

// Downsample, blur twice each way, and composite the scene in target 3 onto the back buffer.
void BloomChain(uint32_t requests) {
    const Manager & m = s_manager;
    PostProcDrawDownsample(3, 1);
    // Each round goes from target 1 to 2 and back, so the result ends in 1, where the composite
    // reads it.
    for (int pass = 0; pass < 2; ++pass) {
        PostProcDrawBlur(1, 2, false, 1.0f);
        PostProcDrawBlur(2, 1, true, 1.0f);
    }
    PostProcComposite kind = POSTPROC_ADDITIVE;
    // Distortion wins over the colour grade, and that over the alternate composite. It is looked
    // up in `active` because the same bit in `requests` means the overlay.
    if (m.active & DISTORTION) {
        kind = POSTPROC_DISTORTED;
    } else if (requests & COLOUR_GRADE) {
        ASSERTMSG(!m.alternate, SOURCE);
        kind = m.gradeOut[0] > 0 ? POSTPROC_TINTED : POSTPROC_SATURATION;
    } else if (m.alternate) {
        kind = POSTPROC_SCREEN_BLEND;
    }
    PostProcDrawComposite(kind, 3, 1, 0, Grade());
}

// Leaves the scene open; the next target switch or pass ends it. Depth is attached because both
// clear modes used here clear it.
void DrawScene(uint32_t target, const TArray<HGrModel> & models, uint32_t clear, uint32_t argb) {
    PostProcSelectTarget(target, true);
    GrDeviceClear(nullptr, clear, argb);
    GrDeviceRenderModels(nullptr, uint32_t(models.Count()), models.Data(), 0);
}

} // namespace

} // namespace IPostProcManager

using namespace IPostProcManager;

void PostProcDetectSupport() {
    const uint32_t caps = GrDeviceGetOption(nullptr, GR_OPT_CAPS);
    const uint32_t memory = GrDeviceGetOption(nullptr, GR_OPT_VIDEO_MEMORY);
    // Bit 0x200 (the back end refuses program materials) is not read: the passes are stored
    // shaders, which the back end takes whatever that bit says.
    const uint32_t needed = CAP_TARGET_FORMATS | CAP_ANY_TEXTURE_SIZE;
    if ((caps & needed) == needed && memory >= MIN_VIDEO_MEMORY) {
        s_manager.supported = ALL_SUPPORTED;
        PostProcCreateQuad();
        // The result is not needed here: PostProcRenderScene prepares the targets again and draws
        // directly when that fails.
        PostProcRequestTargets(POSTPROC_TARGET_1 | POSTPROC_TARGET_2 | POSTPROC_TARGET_3);
        PostProcRegisterConstants();
    }
    s_manager.enabled = true;
}

// Clearing the supported mask sends any later frame down the direct road, and a null overlay lets
// OverlayModel build a new one if it is needed again.
void PostProcShutdown() {
    PostProcReleaseAtExit();
    PostProcReset();
    s_manager.supported = 0;
    s_manager.enabled = false;
    if (s_manager.overlay)
        HandleClose(s_manager.overlay);
    s_manager.overlay = nullptr;
}

bool PostProcIsEnabled() {
    return s_manager.enabled;
}

void PostProcUpdate(float dt) {
    Manager & m = s_manager;
    m.requests = 0;
    Step(m.blend, 1, dt);
    // Idle needs both a faded value and no target above 0; a blend-in that has just begun still
    // has a tiny current value and must not be dropped.
    if (!(m.blend.current[0] > IDLE) && !(m.blend.target[0] > 0)) {
        // With the bits gone, the next setter call starts its spring afresh instead of going on
        // from old values.
        m.active = 0;
        m.bloomOut = m.restingBloom;
        std::copy_n(m.restingMotion, 2, m.motionOut);
        std::copy_n(m.restingGrade, 2, m.gradeOut);
        std::copy_n(m.restingTint, 3, m.tintOut);
    } else {
        Step(m.blend, 1, dt);
        const float weight = m.blend.current[0];
        if (m.active & DISTORTION) {
            Step(m.distortion, 3, dt);
            // Summed from the current speed rather than computed from time, so a change of speed
            // does not make the phase jump.
            m.phase += dt * m.distortion.current[2];
        }
        m.bloomOut = m.restingBloom;
        if (m.active & BLOOM) {
            Step(m.bloom, 1, dt);
            // With a resting bloom of 0.2, a spring at 1 and a weight of 0.5 the output is 0.6.
            m.bloomOut = Mix(m.restingBloom, m.bloom.current[0], weight);
        }
        std::copy_n(m.restingMotion, 2, m.motionOut);
        if (m.active & MOTION_BLUR) {
            SpringSmooth2(&m.motion, dt);
            for (int i = 0; i < 2; ++i)
                m.motionOut[i] = Mix(m.restingMotion[i], m.motion.current[i], weight);
        }
        if (m.active & COLOUR_GRADE) {
            SpringSmooth2(&m.grade, dt);
            Step(m.tint, 3, dt);
            for (int i = 0; i < 2; ++i)
                m.gradeOut[i] = Mix(m.restingGrade[i], m.grade.current[i], weight);
            // The tint output closes on the current tint by the blend fraction each update.
            for (int i = 0; i < 3; ++i)
                m.tintOut[i] = Mix(m.tintOut[i], m.tint.current[i], weight);
        } else {
            std::copy_n(m.restingGrade, 2, m.gradeOut);
            std::copy_n(m.restingTint, 3, m.tintOut);
        }
    }
    // Requests come from the outputs, so resting environment values alone can ask for a pass, even
    // with the blend idle.
    if (m.bloomOut > IDLE)
        m.requests |= BLOOM;
    if (m.motionOut[0] > IDLE)
        m.requests |= MOTION_BLUR;
    // A saturation from 0.98 up counts as neutral and asks for nothing by itself.
    if (m.gradeOut[0] > IDLE || m.gradeOut[1] < 0.98f)
        m.requests |= COLOUR_GRADE;
}

void PostProcBlendIn(float smoothingTime) {
    s_manager.blend.target[0] = 1;
    s_manager.blend.smoothing = smoothingTime;
}

void PostProcBlendOut(float smoothingTime) {
    // A time of 0 drops the blend at once and keeps the old smoothing time; otherwise the fade
    // happens over the following updates.
    s_manager.blend.target[0] = 0;
    if (smoothingTime == 0)
        s_manager.blend.current[0] = 0;
    else
        s_manager.blend.smoothing = smoothingTime;
}

void PostProcSetScalarTarget(float bloom) {
    Manager & m = s_manager;
    m.bloom.target[0] = bloom;
    // The first call starts the spring at the resting bloom, so it moves away from the
    // environment's level; later calls only redirect the running spring.
    if (!(m.active & BLOOM)) {
        m.bloom.current[0] = m.restingBloom;
        m.active |= BLOOM;
    }
}

void PostProcSetVectorTarget(float amplitude, float frequency, float speed) {
    Manager & m = s_manager;
    const float target[3] = {amplitude, frequency, speed};
    std::copy_n(target, 3, m.distortion.target);
    if (!(m.active & DISTORTION)) {
        // Only the amplitude grows from 0. Frequency and speed start at their targets, so the
        // pattern does not sweep while it appears.
        const float start[3] = {0, frequency, speed};
        std::copy_n(start, 3, m.distortion.current);
        m.phase = 0;
        m.active |= DISTORTION;
    }
}

void PostProcSetPairTarget(float amount, float zoom) {
    Manager & m = s_manager;
    m.motion.target[0] = amount;
    m.motion.target[1] = zoom;
    if (!(m.active & MOTION_BLUR)) {
        // Starts right at the target: the blend weight alone fades the effect in. Later calls move
        // by the spring.
        std::copy_n(m.motion.target, 2, m.motion.current);
        m.active |= MOTION_BLUR;
    }
}

void PostProcSetColorTarget(uint32_t argb, float tintAmount, float saturation) {
    Manager & m = s_manager;
    m.grade.target[0] = tintAmount;
    m.grade.target[1] = saturation;
    ColourOf(argb, m.tint.target);
    if (!(m.active & COLOUR_GRADE)) {
        std::copy_n(m.grade.target, 2, m.grade.current);
        std::copy_n(m.tint.target, 3, m.tint.current);
        m.active |= COLOUR_GRADE;
    }
}

void PostProcSetEnvironmentScalar(bool alternateComposite, float restingBloom) {
    s_manager.alternate = alternateComposite;
    s_manager.restingBloom = restingBloom;
}

void PostProcSetEnvironmentColor(uint32_t argb, float tintAmount, float saturation) {
    s_manager.restingGrade[0] = tintAmount;
    s_manager.restingGrade[1] = saturation;
    ColourOf(argb, s_manager.restingTint);
}

// Outputs and requests keep their last values until the next PostProcUpdate; support, the enabled
// state and the overlay model are not touched.
void PostProcReset() {
    Manager & m = s_manager;
    m.alternate = false;
    m.active = 0;
    m.restingMotion[0] = 0;
    m.restingMotion[1] = 1;
    m.restingGrade[0] = 0;
    m.restingGrade[1] = 1;
    m.blend.target[0] = m.blend.current[0] = 0;
    m.restingBloom = 0;
    std::fill_n(m.restingTint, 3, 1.0f);
}

void PostProcRenderScene(TArray<HGrModel> * models, const TArray<HGrModel> * overlay, bool clearColour,
                         const uint32_t & argb) {
    Manager & m = s_manager;
    const bool withOverlay = overlay && overlay->Count();
    uint32_t requests = (m.requests | (withOverlay ? uint32_t(OVERLAY) : 0u)) & m.supported;
    const uint32_t debugMode = GrDeviceGetDebugMode(nullptr);
    // Debug modes other than 0 and 1 turn off the passes and also the bloom rectangle that
    // replaces them.
    const bool debugDrawing = debugMode != 0 && debugMode != 1;
    if (GrDeviceGetOption(nullptr, GR_OPT_SHADER_LEVEL) == 0 || debugDrawing)
        requests = 0;
    // Targets are prepared only for frames that need them, and a failure falls back to direct
    // drawing.
    if (requests && !PostProcPrepareTargets())
        requests = 0;
    const uint32_t clear = clearColour ? GR_CLEAR_COLOR | GR_CLEAR_DEPTH : GR_CLEAR_DEPTH;
    if (!requests) {
        if (m.bloomOut > 0 && !debugDrawing)
            AppendOverlay(models);
        GrDeviceClear(nullptr, clear, argb);
        GrDeviceRenderModels(nullptr, uint32_t(models->Count()), models->Data(), 0);
        GrDeviceEndScene(nullptr);
        return;
    }
    if (GrDeviceGetOption(nullptr, GR_OPT_ANTIALIAS) != 0 || (requests & MOTION_BLUR)) {
        DrawScene(0, *models, clear, argb);
        // Drawn before the capture, while target 3 still holds what was put there earlier. The
        // capture then stores the blurred picture, which the next blurred frame can draw from; the
        // other way round, the blur would read the current frame.
        if (requests & MOTION_BLUR)
            PostProcDrawMotionBlur(3, 0, m.motionOut[0], m.motionOut[1]);
        PostProcCaptureBackBuffer(3);
    } else {
        // Without antialiasing or motion blur the scene goes straight into target 3, which saves
        // the capture.
        DrawScene(3, *models, clear, argb);
    }
    // The chain and the plain copy both bring target 3 to the back buffer. With motion blur alone
    // neither runs, as the picture is there already.
    if (requests & (BLOOM | COLOUR_GRADE))
        BloomChain(requests);
    else if (requests & OVERLAY)
        PostProcDrawCopy(3, 0);
    PostProcSelectBackBuffer();
    // Drawn after the composite and without a clear, so bloom and colour grading do not touch
    // these models.
    if (withOverlay) {
        GrDeviceRenderModels(nullptr, uint32_t(overlay->Count()), overlay->Data(), GR_RENDER_CLASS_16);
        GrDeviceEndScene(nullptr);
    }
}

#ifdef OV_DEV
PostProcTestOutputs PostProcTestGetOutputs() {
    const Manager & m = s_manager;
    return {m.bloomOut,
            {m.motionOut[0], m.motionOut[1]},
            {m.gradeOut[0], m.gradeOut[1]},
            {m.tintOut[0], m.tintOut[1], m.tintOut[2]},
            m.phase,
            m.blend.current[0],
            m.active,
            m.requests};
}

PostProcTestTargets PostProcTestGetTargets() {
    const Manager & m = s_manager;
    return {m.blend.target[0],
            m.blend.smoothing,
            m.bloom.target[0],
            {m.motion.target[0], m.motion.target[1]},
            {m.grade.target[0], m.grade.target[1]},
            {m.tint.target[0], m.tint.target[1], m.tint.target[2]},
            m.active,
            {m.distortion.target[0], m.distortion.target[1], m.distortion.target[2]}};
}

HGrModel PostProcTestOverlayModel() {
    // Null until a frame has needed the rectangle; asking does not build it.
    return s_manager.overlay;
}
#endif
