// The creation steps' gallery in its headless form: random clicks and double clicks anywhere on
// it, pointer moves and device resets between frames; nothing asserts, the server stand-in's
// answers keep the context moving, and the render targets, pictures and previews are released
// once the gallery goes.
#include "CrStepsSupport.h"

#include "Base/rtl/Handle.h"
#include "Engine/Gr/Support/GrRecorder.h"
#include "Ui/Pregame/Creation/CrStepsGallery.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr uint32_t GALLERY_CHILD = 1;
constexpr uint32_t EVENTS = 5000;

class CrStepsMutation : public CCrStepsTest {
protected:
    // A gallery over the parent under the seed's events, then destroyed: how many events found
    // each step current.
    std::vector<uint32_t> Play(uint32_t seed, uint32_t events) {
        std::mt19937 random(seed);
        const FrameId host = CrStepsGalleryBuild(m_parent, GALLERY_CHILD);
        FrSetPosition(host, {0, 0}, {800, 600});
        Frames(0.5f);
        std::uniform_real_distribution<float> x(0, 800), y(0, 600);
        std::vector<uint32_t> steps(CR_STEPS);
        for (uint32_t event = 0; event < events; ++event) {
            // A quarter of the events near the lower edge, where the step bar lies.
            const float at[2] = {x(random), random() % 4 ? y(random) : y(random) / 10};
            switch (random() % 8) {
            case 0: m_device.Recorder().Table().deviceNotifyReset(GrTestDeviceId(m_device.Get())); break;
            case 1:
            case 2: Move(at[0], at[1]); break;
            default: {
                const int32_t button = random() % 5 ? 0 : 2;
                Move(at[0], at[1]);
                Down(button, at[0], at[1], 0, random() % 3 ? 0 : 1);
                Up(button, at[0], at[1]);
                break;
            }
            }
            Advance(random() % 80);
            Frames(0.02f, 20);
            ++steps[CrContextGetStep(CrStepsGalleryContext())];
        }
        FrDestroy(host);
        Frames(0.1f);
        EXPECT_EQ(CrStepsGalleryContext(), nullptr);
        EXPECT_EQ(CrSexTargetTexture(0), nullptr);
        return steps;
    }

    // A gallery of the first campaign, whose pickers have figures, shown at every step in turn
    // long enough for the figures to fade in, then destroyed.
    void VisitSteps() {
        const FrameId host = CrStepsGalleryBuild(m_parent, GALLERY_CHILD);
        FrSetPosition(host, {0, 0}, {800, 600});
        CrContextSetCampaign(CrStepsGalleryContext(), 1);
        for (uint32_t step = 0; step < CR_STEPS; ++step) {
            CrContextSetStep(CrStepsGalleryContext(), step);
            Frames(3.0f);
        }
        FrDestroy(host);
        Frames(0.1f);
    }
};

TEST_F(CrStepsMutation, RandomClicksHoversAndResetsLeaveNothingBehind) {
    const uint32_t seed = 0xC5E9204;
    std::printf("CrSteps mutation seed %#x\n", seed);
    // A first short run and a visit to every step fill the caches the art, texts and previews share.
    Play(seed, EVENTS / 10);
    VisitSteps();
    const uint32_t handles = HandleTestOpenCount();
    const std::vector<uint32_t> steps = Play(seed, EVENTS);
    for (uint32_t step = 0; step < CR_STEPS; ++step)
        std::printf("step %u current after %u events\n", step, steps[step]);
    for (uint32_t step : {CR_STEP_PROFESSION, CR_STEP_SEX, CR_STEP_NAME})
        EXPECT_GT(steps[step], 0u) << "the events reach step " << step;
    EXPECT_LE(HandleTestOpenCount(), handles) << "targets, pictures and previews released";
}

} // namespace
