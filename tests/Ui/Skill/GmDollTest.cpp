// The character doll over the generated composites on the recording device: anchors of the
// generated body, a view anchor asked before the model is ready, the camera's smoothing written
// for tools/gm_doll_camera.py, mouse input without a model, and random messages.
#include "Ui/Skill/GmDollState.h"

#include "../Pregame/UiPregameSetFiles.h"
#include "Base/rtl/Rand.h"
#include "Exe/ExeFile.h"
#include "GmSkillSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <utility>

namespace {

class GmDollTest : public CGmSkillTest {
protected:
    void SetUp() override {
        CGmSkillTest::SetUp();
        m_handles = HandleTestOpenCount();
        m_models = ModelGetLiveCount();
        m_files.emplace(false);
        ASSERT_TRUE(m_files->Parsed());
    }
    void TearDown() override {
        if (FrIsValid(m_doll))
            FrDestroy(m_doll);
        m_files.reset();
        EXPECT_EQ(ModelGetLiveCount(), m_models) << "the doll's models released with it";
        EXPECT_EQ(HandleTestOpenCount(), m_handles) << "the doll's composites, lights and zone released";
        CGmSkillTest::TearDown();
    }
    GmDoll * Doll(uint32_t style = 0) {
        m_doll = Control(GmDollProc, 0, {100, 100}, {400, 300}, style);
        const GmDollMouse mouse{1, 0, GM_DOLL_NO_ANCHOR};
        FrSendMessage(m_doll, GM_DOLL_SET_MOUSE, reinterpret_cast<uintptr_t>(&mouse), 0);
        return GmDollOfFrame(m_doll);
    }
    void Word(uint32_t word = CUiPregameSetFiles::CharacterWord()) const {
        FrSendMessage(m_doll, GM_DOLL_SET_APPEARANCE, word, 0);
    }
    void Anchor(uint32_t kind, uint32_t immediate) const {
        const GmDollViewAnchor anchor{kind, immediate};
        FrSendMessage(m_doll, GM_DOLL_SET_VIEW_ANCHOR, reinterpret_cast<uintptr_t>(&anchor), 0);
    }

    std::optional<CUiPregameSetFiles> m_files;
    FrameId                           m_doll = 0;
    uint32_t                          m_handles = 0, m_models = 0;
};

TEST_F(GmDollTest, AViewAnchorAskedBeforeTheModelIsReadyWaitsForTheFirstDrawAfter) {
    GmDoll * d = Doll();
    Word();
    ASSERT_NE(GmDollModel(d), nullptr);
    Anchor(4, 1);
    EXPECT_EQ(d->pendingAnchor, 4u) << "the model is not loaded yet";
    EXPECT_EQ(d->viewAnchor, GM_DOLL_NO_ANCHOR);
    uint32_t draws = 0;
    while (!d->ready && draws < 100) {
        Steps(1);
        ++draws;
    }
    ASSERT_TRUE(d->ready);
    EXPECT_EQ(d->viewAnchor, 4u);
    EXPECT_EQ(d->pendingAnchor, GM_DOLL_NO_ANCHOR);
    GmDollAnchor a;
    ASSERT_TRUE(GmDollComputeAnchor(d, 4, &a));
    // Immediate: the camera is there at once.
    EXPECT_FLOAT_EQ(d->target[2].current, a.position.z);
    EXPECT_FLOAT_EQ(d->fieldOfView.current, a.fieldOfView);
}

TEST_F(GmDollTest, WithoutAModelMouseInputStillTurnsAndZooms) {
    GmDoll * d = Doll();
    const GmDollMouse mouse{1, 0, 5};
    FrSendMessage(m_doll, GM_DOLL_SET_MOUSE, reinterpret_cast<uintptr_t>(&mouse), 0);
    const float yaw = d->yaw.current;
    GmDollMouseTrack(d, 100, 0, 1);
    EXPECT_NEAR(d->yaw.current, yaw - 0.2f, 1e-6f);
    EXPECT_EQ(d->yaw.target, d->yaw.current);
    // The middle button alone zooms without turning.
    GmDollMouseTrack(d, 100, 50, 2);
    EXPECT_NEAR(d->yaw.current, yaw - 0.2f, 1e-6f);
    EXPECT_NEAR(d->zoom.current, 0.1f, 1e-6f);
    for (int32_t i = 0; i < 2000; ++i)
        GmDollZoomBy(d, 0.002f);
    EXPECT_EQ(d->zoom.current, 1.0f) << "zoom stays within 0..1";
    Steps(3);
    EXPECT_EQ(GmDollLastCamera(d).drawn, 0u) << "nothing drawn without a model";
}

TEST_F(GmDollTest, AutomaticFieldOfViewNeverBelowTenDegrees) {
    GmDoll * d = Doll(GM_DOLL_STYLE_FIXED_HEIGHT);
    Word();
    Steps(3);
    GmDollAnchor a;
    ASSERT_TRUE(GmDollComputeAnchor(d, 3, &a));
    EXPECT_GE(a.fieldOfView, GM_DOLL_MIN_FOV);
}

// Random messages 71, 73, 77 and 82 and draws: words of the generated bodies and others the
// composite refuses, anchor kinds 0-14; no assertion, and every handle and model gone with the
// dolls once the composites' data and caches are (the fixture's end checks both counts).
TEST_F(GmDollTest, RandomMessagesAndDraws) {
    constexpr uint32_t seed = 205127;
    std::printf("seed %u\n", seed);
    std::mt19937 rng(seed);
    const uint32_t words[] = {CUiPregameSetFiles::CharacterWord(), CUiPregameSetFiles::CharacterWord(-8),
                              CUiPregameSetFiles::CharacterWord(7), 0, 0xFFFFFFFF, 0x00F00001, 0x40100000};
    for (uint32_t round = 0; round < 5; ++round) {
        Doll(rng() % 2 ? GM_DOLL_STYLE_FIXED_HEIGHT : GM_DOLL_STYLE_SEPARATE_PASS);
        for (uint32_t i = 0; i < 1000; ++i) {
            switch (rng() % 5) {
            case 0: Word(words[rng() % std::size(words)]); break;
            case 1: FrSendMessage(m_doll, GM_DOLL_SET_HIDE_MASK, rng() % 3 == 0 ? 0xFFFFFFFF : rng() % 4, 0); break;
            case 2: {
                const GmDollMouse mouse{rng() % 2, 0, rng() % 15};
                FrSendMessage(m_doll, GM_DOLL_SET_MOUSE, reinterpret_cast<uintptr_t>(&mouse), 0);
                break;
            }
            case 3: Anchor(rng() % 15, rng() % 2); break;
            default: Steps(1, float(rng() % 100) / 1000); break;
            }
        }
        FrDestroy(m_doll);
        Steps(1);
    }
}

// A doll whose composite the pending builds made, destroyed beside another figure that keeps the
// composites' texture caches (as the pre-game figure does beside the pickers): every handle its
// build opened goes with it at once, the model clock's sweep not waited for.
TEST_F(GmDollTest, ADestroyedDollReleasesWhatItsBuildOpened) {
    const FrameId keeper = FrCreate(m_parent, 0, 2, GmDollProc, 0, nullptr);
    FrSetPosition(keeper, {0, 0}, {100, 100});
    FrSendMessage(keeper, GM_DOLL_SET_APPEARANCE, CUiPregameSetFiles::CharacterWord(), 0);
    Steps(5);
    ASSERT_TRUE(GmDollOfFrame(keeper)->ready);
    // The first doll leaves the files its build opened in their caches.
    uint32_t before = 0;
    for (uint32_t style : {0u, 0u, GM_DOLL_STYLE_FIXED_HEIGHT, 0u}) {
        GmDoll * d = Doll(style);
        Word();
        Steps(5);
        ASSERT_TRUE(d->ready);
        // The texture reads still in flight end and their files close first: the loader looks at
        // a pending file once in ten frames, so one read late (a busy machine) would close later,
        // inside the count below.
        ExeFileWaitIdle();
        Steps(12);
        FrDestroy(std::exchange(m_doll, 0));
        Steps(2);
        if (before)
            EXPECT_EQ(HandleTestOpenCount(), before) << "style " << style;
        else
            before = HandleTestOpenCount();
    }
    FrDestroy(keeper);
}

// Run by tools/gm_doll_camera.py with its folder in OV_GM_DOLL_DIR: writes the anchors of kinds
// 3, 4 and 5 of the generated body, then the camera of each draw after view anchor 4 is asked
// for (not immediate) before the model is ready.
TEST_F(GmDollTest, DISABLED_WriteCamera) {
    const char * dir = std::getenv("OV_GM_DOLL_DIR");
    ASSERT_NE(dir, nullptr);
    std::ofstream out(std::string(dir) + "/camera_out.txt");
    GmDoll * d = Doll();
    Word();
    Anchor(4, 0);
    while (!d->ready)
        Steps(1);
    for (uint32_t kind : {3u, 4u, 5u}) {
        GmDollAnchor a;
        ASSERT_TRUE(GmDollComputeAnchor(d, kind, &a));
        char line[200];
        std::snprintf(line, sizeof line, "anchor %u %.7g %.7g %.7g %.7g", kind, double(a.position.x),
                      double(a.position.y), double(a.position.z), double(a.fieldOfView));
        out << line << "\n";
    }
    FrDestroy(m_doll);
    Doll();
    Word();
    Anchor(4, 0);
    for (uint32_t i = 0; i < 90; ++i) {
        Steps(1);
        const GmDollCamera c = GmDollLastCamera(d = GmDollOfFrame(m_doll));
        if (c.drawn == 0)
            continue;
        char line[300];
        std::snprintf(line, sizeof line, "draw %u %.9g %.7g %.7g %.7g %.7g %.7g %.7g %.7g %.7g %.7g", c.drawn,
                      double(c.dt), double(c.eye.x), double(c.eye.y), double(c.eye.z), double(c.target.x),
                      double(c.target.y), double(c.target.z), double(c.fieldOfView), double(c.zoom), double(c.yaw));
        out << line << (d->viewAnchor == 4 ? " anchored" : "") << "\n";
    }
}

} // namespace
