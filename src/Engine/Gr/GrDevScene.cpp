// Scenes and frames: begin and end of a scene, flush, present and the per-frame upkeep.
#include "Engine/Gr/GrDevInt.h"
#include "Base/rtl/Time.h"
#include "Engine/Gr/GrFont.h"
#include "Engine/Gr/GrGeom.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrPerfInt.h"
#include "Engine/Gr/GrTexture.h"

namespace IGrDev {

// Frame-time smoothing, shared by every device.
float s_average = 0.03f;
// Time taken in but not yet handed out: the sum of the inputs so far less the sum of the answers.
float s_carry = 0.0f;

// Seconds in, seconds out; a long frame passes through without disturbing the average.
float SmoothFrameTime(float seconds) {
    if (seconds >= 0.25f) {
        // The carry is paid out in full here, so no time owed from earlier short frames is lost.
        float answer = seconds + s_carry;
        s_carry = 0.0f;
        return answer;
    }
    // From the starting values a 0.05 s frame moves the average to 0.0325 and returns 0.0325,
    // leaving 0.0175 in the carry. An eighth of the carry joins the next answer, so smoothed time
    // keeps catching up with real time.
    s_average += (seconds - s_average) * 0.125f;
    float answer = s_carry * 0.125f + s_average;
    s_carry += seconds - answer;
    return answer;
}

// Wraps a call that takes an argument in the plain signature the upkeep table needs.
void ReleaseIdleRamps() {
    FntColorRelease(false);
}

struct UpkeepStep {
    const char * name;
    void (*run)();
};

// The other modules' per-frame upkeep, in this order.
constexpr UpkeepStep UPKEEP[] = {
    {"fonts", GrFontUpdate},
    {"lights", GrLightFrameStatistic},
    {"counters", GrPerfFrame},
    {"texture budget", GrTextureResetBudget},
    {"material files", GrMaterialFilePump},
    {"textures", GrTextureFrameWork},
    {"cube textures", GrTextureCubeFrameWork},
    {"glyph ramps", ReleaseIdleRamps},
};

#ifdef OV_DEV
void (*s_upkeepHook)(const char step[]);
#endif

void SampleFrameTime(GrDevice * device) {
    uint64_t now = TimeGetFileTime();
    // File time counts units of 100 ns, so 166,667 of them become about 16.7 ms; the smoothing
    // itself works in seconds.
    float raw = float(double(now - device->previousPresent) * 0.0001);
    float smoothed = SmoothFrameTime(raw * 0.001f) * 1000.0f;
    device->previousPresent = now;
    const float samples[] = {raw, smoothed};
    IGrPerf::AddSample(device->frameGraph.Get(), samples);
}

} // namespace IGrDev

void IGrDev::BeginScene(GrDevice * device) {
    // EndScene leaves this set, so state changed between two scenes of one frame still applies at
    // once; present clears it.
    device->inFrame = 1;
    if (device->sceneOpen)
        return;
    if (device->pending)
        ApplyPending(device);
    device->sceneOpen = 1;
}

bool IGrDev::EndScene(GrDevice * device) {
    ASSERT(device->sceneOpen);
    bool ok = Flush(device);
    GrModelReleaseQueue(device->Id());
    GrLightForgetBindings();
    device->sceneOpen = 0;
    return ok;
}

bool GrDeviceEndScene(HGrDevice device) {
    GrDevice * found = IGrDev::Resolve(device);
    // EndScene asserts an open scene, so one is opened if needed, which also applies pending
    // changes.
    IGrDev::BeginScene(found);
    return IGrDev::EndScene(found);
}

void GrDeviceFlush(HGrDevice device) {
    GrDevice * found = IGrDev::Resolve(device);
    IGrDev::Flush(found);
    // This command bypasses the buffers, so it must follow the flush that sends the queued
    // drawing.
    DdiCommand command{sizeof(command), DDI_CMD_END_SCENE};
    IGrDdi::Execute(found->backEnd, found->Id(), sizeof(command), &command);
    ++found->frameStamp;
}

void GrDevicePresent(HGrDevice device) {
    GrDevice * found = IGrDev::Resolve(device);
    IGrDev::BeginScene(found);
    ASSERT(found->inFrame);
    if (found->frameGraph.Get())
        IGrDev::SampleFrameTime(found);
    // Queued before EndScene, whose flush sends it behind the frame's drawing. The skip flag
    // serves one present and is then reset.
    IGrDev::Append<DdiCmdWord>(found, DDI_BUFFER_MAIN, DDI_CMD_PRESENT)->value = found->skipNextPresent;
    found->skipNextPresent = 0;
    if (found->sceneOpen)
        IGrDev::EndScene(found);
    found->inFrame = 0;
    for (const IGrDev::UpkeepStep & step : IGrDev::UPKEEP) {
#ifdef OV_DEV
        if (IGrDev::s_upkeepHook)
            IGrDev::s_upkeepHook(step.name);
#endif
        step.run();
    }
}

#ifdef OV_DEV
void GrDeviceTestSetUpkeepHook(void (*hook)(const char step[])) {
    IGrDev::s_upkeepHook = hook;
}
#endif
