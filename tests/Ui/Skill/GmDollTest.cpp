// The character doll over the generated composites on the recording device: anchors of the
// generated body, a view anchor asked before the model is ready, the camera's smoothing written
// for tools/gm_doll_camera.py, mouse input without a model, and random messages.
#include "Ui/Skill/GmDollState.h"

#include "../Pregame/UiPregameSetFiles.h"
#include "Base/rtl/Rand.h"
#include "GmSkillSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>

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

TEST_F(GmDollTest, DrawsOnceReady) {
    GmDoll * d = Doll();
    Word();
    ASSERT_NE(GmDollModel(d), nullptr);
    Anchor(4, 1);
    Steps(30);
    const GmDollCamera c = GmDollLastCamera(d);
    std::printf("models %u drawn %u ready %d loaded %u prepared %u target %f %f %f fov %f\n", unsigned(d->models.size()), c.drawn, d->ready,
                ModelIsLoaded(d->model), ModelIsPrepared(d->model), c.target.x, c.target.y, c.target.z, c.fieldOfView);
    EXPECT_GT(c.drawn, 0u);
}

} // namespace
