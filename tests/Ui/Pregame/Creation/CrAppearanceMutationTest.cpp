// The appearance group under random key actions, hovers, clicks and changes of sex, campaign and
// profession, which give its pickers from none to twenty choices: nothing asserts and no picker
// loads a figure twice in one round.
#include "CrAppearanceSupport.h"

#include "AgentView/Composite/Cps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t EVENTS = 5000;

using CrAppearanceMutation = CCrAppearanceTest;

TEST_F(CrAppearanceMutation, RandomKeysHoversAndChangesLoadEachFigureOncePerRound) {
    const uint32_t seed = 0x5EED206;
    std::printf("CrAppearance mutation seed %#x\n", seed);
    std::mt19937 random(seed);
    Combination(1, 0, 1);
    // The figures' composites are built on each frame, as the pre-game screen builds them.
    On(m_pregame, FR_MSG_RENDER, [](const FrameMsg *, uintptr_t data) {
        CpsUpdatePending(*reinterpret_cast<const float *>(data));
    });
    FrSubscribeMessage(m_pregame, FR_MSG_RENDER);
    OpenGroup();
    std::set<uint32_t> counts;
    std::map<std::pair<FrameId, uint32_t>, std::set<uint32_t>> loaded;  // (picker, round): indexes
    uint32_t twice = 0;
    for (uint32_t event = 0; event < EVENTS; ++event) {
        const FrameId picker = Picker(random() % CR_PICKS);
        switch (random() % 10) {
        case 0: CrContextSetSex(m_context, random() % 2); break;
        case 1:
            CrContextSetCampaign(m_context, 1 + random() % 3);
            CrContextSetProfession(m_context, random() % CR_PROFESSIONS);
            break;
        case 2: CrContextSetProfession(m_context, random() % CR_PROFESSIONS); break;
        case 3:
        case 4: Hover(picker); break;
        case 5:
            if (const FrameId choice = FrGetChild(picker, CR_PICK_CHILD_FIRST_CHOICE + random() % CR_PICK_MAX_CHOICES))
                Click(choice);
            break;
        default: {
            const uint32_t key = 28 + random() % 4;
            Run("kd " + std::to_string(key));
            Run("ku " + std::to_string(key));
            break;
        }
        }
        for (uint32_t field : {uint32_t(CR_FIELD_HAIR_STYLE), uint32_t(CR_FIELD_FACE), uint32_t(CR_FIELD_HAIR_COLOR),
                               uint32_t(CR_FIELD_SKIN_COLOR)})
            counts.insert(CrAppearanceChoiceCount(field, CrContextGetCampaignIndex(m_context), CrContextGetSex(m_context),
                                                  CrContextGetProfession(m_context)));
        Ticks(random() % 12);
        for (const CrLoad & l : TakeLoads())
            twice += loaded[{l.picker, l.round}].insert(l.index).second ? 0 : 1;
    }
    EXPECT_EQ(twice, 0u) << "figures loaded twice in one round";
    EXPECT_TRUE(counts.count(0) && counts.count(20)) << "the choices ran from none to twenty";
    std::printf("choice counts seen: %zu, rounds: %zu\n", counts.size(), loaded.size());
}

} // namespace
