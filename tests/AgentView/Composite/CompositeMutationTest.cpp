// 20,000 random composite calls in random order (fixed seed, printed): slot items of every kind
// (held items, armour, costumes, headgear, unknown and refused items), colours, item changes and
// refreshes, the refresh switch, frames and handle closes. No assertion or crash; after each frame
// every attach point is built and linked; at the end every handle and model is gone.
#include "CompositeFixture.h"
#include "Const/ConstView.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

constexpr uint32_t SEED = 0xC0A7;
constexpr uint32_t STEPS = 20000;
constexpr uint32_t MAX_LIVE = 12;
constexpr uint32_t FIRST_ITEM = 100, ITEMS = 24;  // items 100-123; 124 and up are unknown

using CompositeMutation = CCompositeFixture;

TEST_F(CompositeMutation, RandomCallsKeepTheCompositesWhole) {
    CMutationPicks pick("composite mutation", SEED, STEPS);
    const uint32_t files[] = {HELD, MISSING, BODY, ConstGetCostumePiece(1, 0, 0), ConstGetCostumePiece(2, 0, 0),
                              ConstGetCostumeValue2(12, 0), 0x7000};
    const uint32_t types[] = {32, 5, 1, 16, 24, 7, 20, 12, 42};
    auto randomItem = [&](uint32_t id) {
        // A composite-flagged item names a composite id the data file lacks: refused.
        const uint32_t flags = pick(8) == 0 ? CPS_ITEM_COMPOSITE : (pick(3) == 0 ? CPS_ITEM_OWN_COLOR : 0u);
        Item(id, files[pick(std::size(files))], types[pick(std::size(types))], flags, pick(3) ? 0 : pick(0x10000),
             pick(256));
    };
    for (uint32_t id = FIRST_ITEM; id < FIRST_ITEM + ITEMS; ++id)
        randomItem(id);
    const uint32_t bodies[] = {BODY, BODY_40, BODY_108};
    std::vector<HComposite> live;
    uint32_t frames = 0, held = 0, overridden = 0;
    for (uint32_t step = 0; step < STEPS; ++step) {
        const uint32_t op = pick(100);
        if (live.empty() || (op < 4 && live.size() < MAX_LIVE)) {
            const uint32_t body = bodies[pick(3)];
            live.push_back(pick(2) ? Plain(body) : Recording(pick(13), body));
        } else if (op < 7) {
            const uint32_t n = pick(uint32_t(live.size()));
            Close(live[n]);
            live.erase(live.begin() + n);
        } else if (op < 70) {
            const uint32_t item = pick(6) == 0 ? 0 : FIRST_ITEM + pick(ITEMS + 2);
            const uint32_t color = pick(4) == 0 ? 1 + pick(0xFFFF) : 0;
            CpsSetSlotItem(live[pick(uint32_t(live.size()))], pick(CPS_SLOTS), item, color);
        } else if (op < 76) {
            const uint32_t item = FIRST_ITEM + pick(ITEMS);
            randomItem(item);
            CpsRefreshItem(item);
        } else if (op < 78) {
            SetCostumeRefreshFix(pick(2));
        } else if (op < 82) {
            HComposite composite = live[pick(uint32_t(live.size()))];
            const uint32_t slot = pick(CPS_SLOTS);
            HandleCloseSafe(CpsGetSlotModel(composite, slot));
            CpsGetItemClassFlags(composite, slot);
            HandleClose(CpsGetModel(composite));
        } else {
            CpsUpdatePending(0.016f);
            ++frames;
            ASSERT_EQ(CpsPendingCount(), 0u) << "step " << step;
            for (HComposite handle : live) {
                const CIComposite * c = CpsFromHandle(handle);
                ASSERT_EQ(c->attachDirty, 0u);
                const std::vector<size_t> linked = Linked(handle);
                for (uint32_t point = 0; point < CPS_ATTACH_POINTS; ++point) {
                    ASSERT_EQ(linked[point], c->attached[point] ? 1u : 0u) << "step " << step << " point " << point;
                    held += c->attached[point] ? 1 : 0;
                }
                for (uint32_t slot = 0; slot < CPS_SLOTS; ++slot)
                    overridden += c->overrides[slot] ? 1 : 0;
            }
        }
        if (m_calls.size() > 1000)
            TakeCalls();
    }
    std::printf("composite mutation: %u frames, %u held models and %u costume overrides seen, %zu composites left\n",
                frames, held, overridden, live.size());
    // The run reaches what it is for.
    EXPECT_GT(held, frames);
    EXPECT_GT(overridden, frames);
    for (HComposite handle : live)
        Close(handle);
    CpsUpdatePending(0);
    EXPECT_EQ(CpsLiveCount(), 0u);
}

} // namespace
