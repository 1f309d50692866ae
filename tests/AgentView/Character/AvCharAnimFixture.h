// Tests of the Character folder: character views: data, models, animation, weapons, bars, tags
// and markers, mannequins.
// A character view on one of the generator's character models, registered with the view
// manager so that its triggers reach it, with the agent-view clock at 0.
#pragma once
#include "AgentView/AvTestSupport.h"
#include "AgentView/Actions/AvCharAction.h"
#include "AgentView/Character/AvCharAnim.h"
#include "AgentView/Character/AvCharData.h"
#include "AgentView/Character/AvCharView.h"
#include "AgentView/AvManager.h"
#include "AgentView/AvTrigger.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

constexpr float AV_TEST_NATURAL = std::numeric_limits<float>::infinity();

class CAvCharAnimFixture : public testing::Test {
protected:
    void SetUp() override {
        AvManagerInit();
        AvTriggersReset();
    }
    void TearDown() override {
        for (CCharView * view : m_views)
            AvManagerDestroyView(view);
        m_views.clear();
        m_model.reset();
        m_context.reset();
        AvCharAnimShutdown();
        AvCharDataShutdown();
        AvManagerShutdown();
    }
    void LoadModel(const std::string & name) {
        for (CCharView * view : m_views)
            AvManagerDestroyView(view);
        m_views.clear();
        m_model.reset();
        // Each model file in a context of its own, with its own thread clock.
        m_context.reset();
        m_context = std::make_unique<CAvTestContext>();
        m_model = std::make_unique<CCatalogueModel>(name);
    }
    // A view of an agent that is not on the map, showing the model as a view of the agent would;
    // its idle-variation timer is stopped unless asked for.
    CCharView * View(AgentId agent, uint32_t player = 0, uint32_t infoFlags = 0) {
        auto * view = new CCharView(agent, 0, 1, player);
        view->infoFlags = infoFlags;
        AvViewSetModel(view, m_model->model);
        view->animData = AvCharAnimAcquire(m_model->model, infoFlags & AV_CHAR_INFO_IDLE_VARIATIONS);
        EXPECT_TRUE(AvManagerRegisterView(view));
        view->CancelTrigger(9);
        m_views.push_back(view);
        return view;
    }
    void Remove(CCharView * view) {
        std::erase(m_views, view);
        AvManagerDestroyView(view);
    }
    // The animation step of a frame that draws nothing.
    static void Step(CCharView * view) { view->Animate(true, 0.0f, nullptr); }
    // One frame as the agent view runs it: the dummy view's actions, the triggers, the views'
    // update (their effects and actions), then the animation step.
    void Frame(float elapsed) {
        AvCharActionsFrame();
        AvTriggersUpdate(elapsed);
        AvManagerUpdate(elapsed);
        for (CCharView * view : m_views)
            Step(view);
    }
    static uint32_t SlotId(uint32_t slot, uint32_t stance) {
        return AvCharStanceSeqId(AvCharSlot(slot).key1, stance);
    }
    // The view's pending triggers of the type, in the order they were added.
    static std::vector<const AvTrigger *> Pending(const CCharView * view, uint32_t type) {
        std::vector<const AvTrigger *> out;
        for (auto * t = static_cast<const AvTrigger *>(ListNext(&view->triggers, nullptr)); t;
             t = static_cast<const AvTrigger *>(ListNext(&view->triggers, t)))
            if (t->kind == type)
                out.push_back(t);
        return out;
    }

    std::unique_ptr<CAvTestContext>  m_context;
    std::unique_ptr<CCatalogueModel> m_model;
    std::vector<CCharView *>         m_views;
};
