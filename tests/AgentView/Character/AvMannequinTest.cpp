// Mannequins on the small composite data file: the table growing to the slot, the place kept for
// the next set, the 5000-unit range, the item files asked of the downloader with flags 16, and
// refusals of what the server may send.
#include "AgentView/Character/AvMannequin.h"
#include "Engine/Model/MdlInstance.h"
#include "Net/Game/Download/Dn.h"

#include "AgentView/Composite/CpsPlayerFixture.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

namespace {

// Holds its own copy of the ids, so a test can compare them after the call that asked for them has
// returned.
struct Request {
    std::vector<uint32_t> files;
    uint32_t              flags;
};
std::vector<Request> g_requests;

void KeepRequest(uint32_t count, const uint32_t ids[], uint32_t flags) {
    g_requests.push_back({std::vector<uint32_t>(ids, ids + count), flags});
}

// Only the first hook is set; the tests here look at nothing but the file requests.
const DnTestHooks HOOKS = {KeepRequest, nullptr, nullptr};

} // namespace

class AvMannequinTest : public CCpsPlayerFixture {
protected:
    // The request list is global to this file, so it is emptied for each test before the hook
    // starts filling it.
    void SetUp() override {
        CCpsPlayerFixture::SetUp();
        g_requests.clear();
        DnTestSetHooks(&HOOKS);
    }
    // The mannequins go while the composite fixture is still up, and every test thereby also
    // checks that destroying them empties the table.
    void TearDown() override {
        AvMannequinDestroyAll();
        EXPECT_EQ(AvMannequinTableSize(), 0u);
        DnTestSetHooks(nullptr);
        CCpsPlayerFixture::TearDown();
    }
    // The arrays hold five entries and count says how many of them are in use. Set(5, 6) therefore
    // depends on the count being refused before the sixth entry is read.
    void Set(uint32_t slot, uint32_t count = 0) {
        const uint32_t ids[5] = {m_helm, m_cover, 0, 0, 0}, dyes[5] = {}, flags[5] = {};
        AvMannequinSet(slot, Word(0, 0, 0), count, ids, dyes, flags);
    }
    // The point travels as the bit patterns of its floats, so NaN and infinity reach
    // AvMannequinInit unchanged.
    static void Init(uint32_t slot, const Vec3 & at, float fx = 1.0f, float fy = 0.0f) {
        const uint32_t words[3] = {std::bit_cast<uint32_t>(at.x), std::bit_cast<uint32_t>(at.y),
                                   std::bit_cast<uint32_t>(at.z)};
        const float facing[2] = {fx, fy};
        AvMannequinInit(slot, words, facing);
    }
    // The slot must hold a mannequin with a model; neither pointer is checked here.
    static Vec3 Standing(uint32_t slot) {
        return ModelFromHandle(AvMannequinGet(slot)->model)->position;
    }
    // The handles in the list are the caller's to close. Closing them does not shorten the list,
    // so its size is still the number of figures drawn.
    static size_t Drawn(const Vec3 & camera) {
        ModelRenderList models;
        AvMannequinAnimate(camera, 0.5f, &models);
        for (HGrModel model : models)
            HandleClose(model);
        return models.size();
    }
};

TEST_F(AvMannequinTest, SettingSlotTenFirstGrowsTheTableToEleven) {
    Set(10);
    ASSERT_EQ(AvMannequinTableSize(), 11u);
    // The slots passed over while growing stay null rather than being filled with empty
    // mannequins.
    for (uint32_t slot = 0; slot < 10; ++slot)
        EXPECT_EQ(AvMannequinGet(slot), nullptr) << slot;
    const CMannequin * m = AvMannequinGet(10);
    ASSERT_NE(m, nullptr);
    EXPECT_NE(m->composite, nullptr);
    EXPECT_NE(m->model, nullptr);
    EXPECT_FLOAT_EQ(ModelGetScale(m->model), AV_MANNEQUIN_SCALE);
    // Clearing keeps the slot; clearing one never made or past the table does nothing.
    AvMannequinClear(10);
    // The pointer taken before the clear is still good: the mannequin stays in its slot and only
    // its model is gone.
    EXPECT_EQ(m->model, nullptr);
    AvMannequinClear(3);
    AvMannequinClear(40);
    EXPECT_EQ(AvMannequinTableSize(), 11u);
}

TEST_F(AvMannequinTest, InitAfterSetMovesTheFigureOnlyAtTheNextSet) {
    Init(2, {10.0f, 20.0f, 0.0f});
    Set(2);
    EXPECT_EQ(Standing(2).x, 10.0f);
    // The facing (0, 3) has length 3 and is stored as (0, 1).
    Init(2, {500.0f, 600.0f, -5.0f}, 0.0f, 3.0f);
    EXPECT_EQ(Standing(2).x, 10.0f);
    EXPECT_EQ(Standing(2).y, 20.0f);
    Set(2);
    EXPECT_EQ(Standing(2).x, 500.0f);
    EXPECT_EQ(Standing(2).y, 600.0f);
    EXPECT_EQ(Standing(2).z, -5.0f);
    // The facing is taken as a direction.
    EXPECT_EQ(AvMannequinGet(2)->facing.y, 1.0f);
}

TEST_F(AvMannequinTest, FiguresAreDrawnBelow5000UnitsOnly) {
    // The figure stands at the origin, so the camera's distance from there decides. The limit
    // itself is out: 3000 and 4000 give the root of 25,000,000, exactly 5000, and nothing is
    // drawn.
    struct Case {
        const char * name;
        Vec3         camera;
        size_t       drawn;
    } const cases[] = {
        {"at the figure", {0, 0, 0}, 1},
        {"4999.9 along x", {4999.9f, 0, 0}, 1},
        {"5000 along x", {5000.0f, 0, 0}, 0},
        {"5000 along a diagonal of 3-4-5", {3000.0f, 0, 4000.0f}, 0},
        {"far", {0, -1e6f, 0}, 0},
    };
    Set(0);
    for (const Case & c : cases)
        EXPECT_EQ(Drawn(c.camera), c.drawn) << c.name;
    AvMannequinClear(0);
    EXPECT_EQ(Drawn({0, 0, 0}), 0u);
}

TEST_F(AvMannequinTest, TheItemsFilesAreRequestedWithFlags16) {
    Set(1, 2);
    ASSERT_EQ(g_requests.size(), 1u);
    EXPECT_EQ(g_requests[0].flags, AV_MANNEQUIN_FILE_FLAGS);
    EXPECT_FALSE(g_requests[0].files.empty());
    std::vector<uint32_t> expected;
    const uint32_t items[2] = {m_helm, m_cover};
    // The expected list comes from the composite code itself, and the comparison covers the order
    // of the files as well as their ids.
    CpsPreloadComposites(2, items, &expected);
    EXPECT_EQ(g_requests[0].files, expected);
    // Without items nothing is asked.
    Set(1, 0);
    EXPECT_EQ(g_requests.size(), 1u);
}

TEST_F(AvMannequinTest, WhatTheServerMaySendIsRefusedWithoutATrace) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // Slot 63 is the last one accepted, so 64 is the first past the end.
    Set(64);
    Set(300);
    Init(64, {0, 0, 0});
    Set(5, 6);  // six items
    Init(5, {nan, 0, 0});
    Init(5, {0, 0, 0}, inf, 0);
    // Slot 5 is within range, so an empty table shows that the item count, point and facing are
    // checked before the table grows.
    EXPECT_EQ(AvMannequinTableSize(), 0u);
    // An appearance the tables lack leaves the slot clear.
    const uint32_t none[5] = {};
    AvMannequinSet(63, 0xFFFFFFFF, 0, none, none, none);
    // Unlike the refusals above, an unknown appearance still makes the slot: 63 grows the table to
    // 64.
    ASSERT_EQ(AvMannequinTableSize(), 64u);
    EXPECT_EQ(AvMannequinGet(63)->model, nullptr);
    // A zero facing stands for the default one.
    Init(63, {1, 2, 3}, 0.0f, 0.0f);
    EXPECT_EQ(AvMannequinGet(63)->facing.x, 1.0f);
}

// Random calls with slots 0-300, item lists of known and unknown ids and points from every range:
// nothing asserts, and destroying them all leaves no handle open.
TEST_F(AvMannequinTest, RandomCallsLeaveNothingBehind) {
    const uint32_t seed = 0x1175;
    std::printf("mannequins: seed 0x%x\n", seed);
    std::mt19937 rng(seed);
    // Counted before the first call, so that handles the fixture already holds do not look like
    // leaks.
    const uint32_t open = HandleTestOpenCount();
    // Values on both sides of the drawing limit, together with ones that Init has to refuse.
    const float values[] = {0.0f, -1.0f, 4999.9f, 5000.0f, 1e30f, std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
    auto pick = [&](uint32_t n) { return uint32_t(rng() % n); };
    auto value = [&] { return values[pick(std::size(values))]; };
    const uint32_t known[] = {0, m_helm, m_cover, m_hood, m_foreign, m_keepBase, 0xFFFFFFFF};
    for (int step = 0; step < 3000; ++step) {
        const uint32_t slot = pick(301);
        switch (pick(4)) {
        case 0: {
            uint32_t ids[5], dyes[5], flags[5];
            for (int i = 0; i < 5; ++i)
                ids[i] = known[pick(std::size(known))], dyes[i] = rng() & 0xFFFF, flags[i] = rng() & 0xFF;
            // Three times in four the appearance is built from small parts, otherwise it is any
            // 32-bit value. The count runs from 0 to 6, so one call in seven asks for more items
            // than the arrays hold.
            AvMannequinSet(slot, pick(4) ? Word(pick(2), pick(2), 0) : rng(), pick(7), ids, dyes, flags);
            break;
        }
        case 1: Init(slot, {value(), value(), value()}, value(), value()); break;
        case 2: AvMannequinClear(slot); break;
        default: Drawn({value(), value(), value()}); break;
        }
        // Slots up to 300 are tried, yet the table must stay within its cap after every step.
        ASSERT_LE(AvMannequinTableSize(), size_t(AV_MANNEQUIN_SLOTS));
    }
    AvMannequinDestroyAll();
    // Pending composite work gets one pass before the handles are counted again.
    CpsUpdatePending(0.0f);
    EXPECT_EQ(HandleTestOpenCount(), open);
}
