// 20,000 random player-composite calls (fixed seed, printed): appearance words of any value
// (professions 11-15, race 3, faces and hair beyond their sets) created and changed, armour
// pieces of every record and none, dyes, absent and refused items, costumes, shown masks,
// tabards, the active composite and frames. No assertion or crash; at the end every composite,
// handle and model is gone.
#include "CpsPlayerFixture.h"
#include "Const/ConstView.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t SEED = 0x9A7E;
constexpr uint32_t STEPS = 20000;
constexpr uint32_t MAX_LIVE = 6;
constexpr uint32_t FIRST_ITEM = 200, ITEMS = 16;  // items 200-215; 216 and up are absent

using CpsPlayerMutation = CCpsPlayerFixture;

TEST_F(CpsPlayerMutation, RandomWordsAndItemsKeepTheCompositesWhole) {
    CMutationPicks pick("player composite mutation", SEED, STEPS);
    // Composite ids of the fixture's file and beyond it, special costume files, a held model.
    const uint32_t files[] = {m_keepBase, m_cover, m_helm, m_hood, m_foreign, 1, 0x7FFF, 2801, 3548, 2784, HELD};
    auto randomItem = [&](uint32_t id) {
        const uint32_t flags = pick(3) ? CPS_ITEM_COMPOSITE : (pick(2) ? CPS_ITEM_OWN_COLOR : 0u);
        Item(id, files[pick(std::size(files))], pick(2) ? 7 : 5, flags, pick(3) ? CONST_ITEM_COLOR_DEFAULT : pick(0x10000),
             pick(256));
    };
    auto randomWord = [&] {
        // Mostly the profession of the file's pieces, at times any word at all.
        if (pick(4) == 0)
            return pick(0x10000) << 16 | pick(0x10000);
        return Word(pick(4), pick(2), int32_t(pick(16)) - 8, pick(32), pick(32), pick(64), pick(32),
                    pick(5) ? PROFESSION : pick(16));
    };
    for (uint32_t id = FIRST_ITEM; id < FIRST_ITEM + ITEMS; ++id)
        randomItem(id);
    std::vector<HCompositePlayer> live;
    uint32_t made = 0, refused = 0, frames = 0;
    for (uint32_t step = 0; step < STEPS; ++step) {
        const uint32_t op = pick(100);
        if (live.empty() || (op < 6 && live.size() < MAX_LIVE)) {
            if (HCompositePlayer player = CpsCreatePlayer(pick(8), pick(2), randomWord(), {}, nullptr, nullptr)) {
                live.push_back(player);
                ++made;
            } else {
                ++refused;
            }
            continue;
        }
        HCompositePlayer player = live[pick(uint32_t(live.size()))];
        if (op < 9) {
            const auto it = std::find(live.begin(), live.end(), player);
            live.erase(it);
            HandleClose(player);
        } else if (op < 30) {
            CpsPlayerBuildModel(player, randomWord(), nullptr);
        } else if (op < 65) {
            const uint32_t item = pick(6) == 0 ? 0 : FIRST_ITEM + pick(ITEMS + 2);
            CpsSetSlotItem(player, pick(CPS_SLOTS), item, pick(4) == 0 ? 1 + pick(0xFFFF) : 0);
        } else if (op < 70) {
            randomItem(FIRST_ITEM + pick(ITEMS));
        } else if (op < 75) {
            CpsSetItem(player, 1 + pick(0x7FFF), pick(0x10000), pick(256));
        } else if (op < 78) {
            CpsPlayerSetFlags(player, pick(0x100), pick(0x100), pick(0x100), pick(0x100));
        } else if (op < 80) {
            CpsPlayerClearItems(player);
        } else if (op < 83) {
            const CpsTabardRecord record = {pick(300), pick(300), pick(300), pick(10), pick(40), pick(200), pick(16)};
            if (pick(2))
                CpsPlayerSetGuildTabard(player, record, pick(8));
            else
                CpsPlayerSetTeamTabard(player, pick(9));
        } else if (op < 85) {
            CpsPlayerRemoveTabard(player);
        } else if (op < 88) {
            uint32_t words[CPS_COMPONENT_WORDS];
            CpsPlayerGetComponents(pick(2) ? player : nullptr, words);
        } else if (op < 90) {
            if (pick(3))
                CpsSetActivePlayer(player);
            else
                CpsReleaseActivePlayer();
        } else if (op < 92) {
            HandleClose(CpsCreateItemModel(FIRST_ITEM + pick(ITEMS + 2), {}));
            CpsGetItemGeometry(1 + pick(0x7FFF));
        } else {
            CpsUpdatePending(0);
            ++frames;
        }
    }
    std::printf("player composite mutation: %u made, %u refused, %u frames\n", made, refused, frames);
    EXPECT_GT(made, 100u);
    EXPECT_GT(refused, 100u);
    for (HCompositePlayer player : live)
        HandleClose(player);
    CpsReleaseActivePlayer();
    EXPECT_EQ(CpsLiveCount(), 0u);
}

} // namespace
