// The compass: its mapping, layout and ring on their own, and the frame the in-game view made
// (child 13 of the play HUD) driven through the view's frames, its commands and timers, over the
// real mission, character and party clients.
#include "CompassTestSupport.h"

#include "AgentView/AvManager.h"
#include "App/PrApi.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Client/Character/CharCliContext.h"
#include "Client/Mission/MsCliContext.h"
#include "Client/Party/PyCli.h"
#include "Engine/Map/MapNav.h"
#include "Ui/Game/Compass/Compass.h"
#include "Ui/Game/Compass/CompassMap.h"
#include "Ui/Game/UiGame.h"
#include "Ui/Game/View/GmViewState.h"

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(CompassMath, RoundTripOverBothOrientations) {
    std::mt19937 random(289);
    // The fixed seed repeats the same draws on each run. Offsets up to 9,000 reach twice the
    // ring's 4,500 units, so the inverse is also checked for points far outside the ring.
    std::uniform_real_distribution<float> place(-4000, 4000), near(-9000, 9000), angle(0, 6.2831853f);
    const FrRect rect = CompassLayoutRect(174.5f, 192.0f);
    for (int i = 0; i < 1000; ++i) {
        const float a = angle(random);
        for (const Vec2 r : {Vec2{0, 1}, Vec2{std::cos(a), std::sin(a)}}) {
            const Vec2 centre{place(random), place(random)};
            const CompassView view{rect, centre, r};
            const Vec2 world{centre.x + near(random), centre.y + near(random)};
            const Vec2 back = CompassFrameToWorld(view, centre, CompassWorldToFrame(view, world));
            // World coordinates reach 13,000, where neighbouring floats lie about 0.00098 apart,
            // so this tolerance leaves room for a single rounding step.
            ASSERT_NEAR(back.x, world.x, 1e-3) << i;
            ASSERT_NEAR(back.y, world.y, 1e-3) << i;
        }
    }
}

TEST(CompassMath, NorthUpPutsTheRingAt4500Units) {
    const CompassView view{{0, 20, 200, 220}, {1000, -500}, {0, 1}};
    // The point lies 4000 - (-500) = 4,500 units north of the centre, so it must land straight
    // above the rect's middle, (100, 120).
    const Vec2 north = CompassWorldToFrame(view, {1000, 4000});
    EXPECT_NEAR(north.x, 100, 1e-3);
    EXPECT_NEAR(north.y, 20 + 100 + COMPASS_RING * 200, 1e-3);
    // Facing east: east is up.
    const CompassView east{view.rect, view.centre, {1, 0}};
    // Here the 4,500 units are 5500 - 1000 along x. With east as the heading they must land on the
    // same frame point as north did above.
    const Vec2 up = CompassWorldToFrame(east, {5500, -500});
    EXPECT_NEAR(up.x, 100, 1e-3);
    EXPECT_NEAR(up.y, 20 + 100 + COMPASS_RING * 200, 1e-3);
}

TEST(CompassMath, MeasureAndLayout) {
    struct Case {
        float w, h;
        Vec2 measured;
        FrRect rect;
    };
    // The measured height is 1.1 times the width, and the width is capped at h / 1.1: 300 x 220
    // gives 220 / 1.1 = 200, while 100 x 220 keeps its 100 and needs only 110 of the height.
    const Case cases[] = {
        {200, 220, {200, 220}, {0, 20, 200, 220}},
        // Wider than 1/1.1 of its height: the square of side h / 1.1 at its top, the band below.
        {300, 220, {200, 220}, {0, 20, 200, 220}},
        {100, 220, {100, 110}, {0, 120, 200, 220}},
        {192, 192, {174.54546f, 192}, {0, 17.454544f, 174.54546f, 192}},
    };
    for (const Case & c : cases) {
        const Vec2 m = CompassMeasure(c.w, c.h);
        EXPECT_NEAR(m.x, c.measured.x, 1e-3) << c.w << "x" << c.h;
        EXPECT_NEAR(m.y, c.measured.y, 1e-3) << c.w << "x" << c.h;
        // The layout gets the raw size, not the measured one. Frame y grows upward, so for 192 x
        // 192 the band takes y from 0 to 192 - 174.545 = 17.455 and the disc's square sits above
        // it.
        const FrRect r = CompassLayoutRect(c.w, c.h);
        EXPECT_NEAR(r.x0, c.rect.x0, 1e-3);
        EXPECT_NEAR(r.y0, c.rect.y0, 1e-3);
        EXPECT_NEAR(r.x1, c.rect.x1, 1e-3);
        EXPECT_NEAR(r.y1, c.rect.y1, 1e-3);
    }
}

TEST(CompassMath, RingEdge) {
    const FrRect rect{0, 32, 256, 288};
    for (const float angle : {0.0f, 0.7f, 2.0f, 3.9f, 5.5f})
        for (const auto & [squared, inside] : {std::pair{0.1650390625 - 1e-6, true}, {0.1650390625 + 1e-6, false}}) {
            // 0.1650390625 is 0.40625 squared, a radius of 104 in this 256-wide rect. The 1e-6
            // either way moves the point by about 0.0003, still well above float rounding at these
            // coordinates, so the two cases stay on their own sides of the edge.
            const double r = std::sqrt(squared) * 256;
            const Vec2 point{float(128 + r * std::cos(angle)), float(32 + 128 + r * std::sin(angle))};
            EXPECT_EQ(CompassInRing(rect, point), inside) << angle << " " << squared;
        }
}

TEST(CompassMath, HeadingKeptLookingDown) {
    const Vec2 previous{0.6f, 0.8f};
    const Vec2 kept = CompassHeading({0.0316f, 0.0f, -500.0f}, previous);  // 0.0316² < 0.001
    EXPECT_EQ(kept.x, previous.x);
    EXPECT_EQ(kept.y, previous.y);
    // 0.0317 squared is 0.001005, just over the limit. Only x and y count towards it: the -500 in
    // z neither helps the vector pass nor shortens the unit result.
    const Vec2 taken = CompassHeading({0.0317f, 0.0f, -500.0f}, previous);
    EXPECT_FLOAT_EQ(taken.x, 1.0f);
    EXPECT_FLOAT_EQ(taken.y, 0.0f);
    // The horizontal length is 50, so -30 and 40 become -0.6 and 0.8.
    const Vec2 turned = CompassHeading({-30, 40, 100}, previous);
    EXPECT_FLOAT_EQ(turned.x, -0.6f);
    EXPECT_FLOAT_EQ(turned.y, 0.8f);
    // Ordered comparisons with NaN are false, so the length check has to be phrased so that a NaN
    // falls to the previous heading. Otherwise it would be kept and spoil later frames.
    const Vec2 nan = CompassHeading({NAN, 1, 0}, previous);
    EXPECT_EQ(nan.x, previous.x);
}

TEST_F(CompassTest, MadeByThePlayHudWithItsMapPart) {
    ASSERT_NE(Compass(), 0u);
    ASSERT_NE(Map(), nullptr);
    ASSERT_NE(CompassMapTestBuffer(Map()), nullptr);
    EXPECT_EQ(Send(COMPASS_CMD_ARMED_SLOT), COMPASS_NO_SLOT);
    // Send presets its answer to 0xDEAD, so a 0 here means the compass did reply to the command.
    EXPECT_EQ(Send(COMPASS_CMD_IS_ARMED), 0u);
}

TEST_F(CompassTest, CentreJumpsOutsideObserverModeAndSpringsWhenObserving) {
    Observe(1000, 2000);
    Frame(0.1f);
    const auto centre = [&] {
        // The disc's texture transform carries the centre: u0 = (x - left) / (128 * 96).
        const GrMatrix4x3 * transforms = nullptr;
        EXPECT_EQ(GrModelObjectGetTextureTransforms(CompassMapTestDisc(Map()), &transforms) > 0, true);
        const MapRect rect = MapGetRect();
        // Texture v runs down from the map's north edge, hence the subtraction from maxY. 128
        // texels of 96 units make the 12,288 units that one texture width covers.
        return Vec2{transforms[0].m[0][3] * 128 * 96 + rect.minX, rect.maxY - transforms[0].m[1][3] * 128 * 96};
    };
    EXPECT_NEAR(centre().x, 1000, 0.5);
    EXPECT_NEAR(centre().y, 2000, 0.5);
    Observe(3000, 2000);
    Frame(0.1f);
    EXPECT_NEAR(centre().x, 3000, 0.5);
    Mission().observing = true;
    Observe(5000, 2000);
    Frame(0.1f);
    const float first = centre().x;
    // The bounds tell a spring from a jump: after one frame the centre has left 3000 by more than
    // the tolerance used above, yet has covered less than half of the 2,000 units.
    EXPECT_GT(first, 3000.5f);
    EXPECT_LT(first, 4000.0f);
    for (int i = 0; i < 40; ++i)
        Frame(0.1f);
    EXPECT_NEAR(centre().x, 5000, 1.0);
}

TEST_F(CompassTest, SlotKeysOnTheFrameClock) {
    Send(COMPASS_CMD_SLOT_KEY, 2);
    Frames(0.4f, 50);
    EXPECT_EQ(Send(COMPASS_CMD_ARMED_SLOT), COMPASS_NO_SLOT) << "no flag control outside a battle";
    WithFlags();
    // Calls drains the log, so the later lists hold only what was recorded after this point.
    const std::vector<std::string> made = Calls();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].rfind("CompassFlagsCreate(", 0), 0u);

    // One press arms after 0.2 s.
    Send(COMPASS_CMD_SLOT_KEY, 2);
    Frames(0.15f, 50);
    EXPECT_EQ(Send(COMPASS_CMD_ARMED_SLOT), COMPASS_NO_SLOT);
    // 0.15 + 0.1 = 0.25 s since the press, now past the 0.2 s wait in which a second press could
    // still come.
    Frames(0.1f, 50);
    EXPECT_EQ(Send(COMPASS_CMD_ARMED_SLOT), 2u);
    EXPECT_EQ(Send(COMPASS_CMD_IS_ARMED), 1u);
    // The armed slot's key disarms.
    Send(COMPASS_CMD_SLOT_KEY, 2);
    Frames(0.3f, 50);
    EXPECT_EQ(Send(COMPASS_CMD_ARMED_SLOT), COMPASS_NO_SLOT);

    // A flag placed through command 71, then two presses within 0.2 s remove it, arming nothing.
    Send(COMPASS_CMD_SLOT_KEY, 5);
    Frames(0.3f, 50);
    const float point[2] = {100, 200};
    EXPECT_EQ(Send(COMPASS_CMD_SEND_TO_POINT, reinterpret_cast<uintptr_t>(point)), 1u);
    // Sending the flag uses up the armed slot, so the next click or key starts from nothing armed.
    EXPECT_EQ(Send(COMPASS_CMD_ARMED_SLOT), COMPASS_NO_SLOT);
    EXPECT_EQ(Send(COMPASS_CMD_SLOT_PLACED, 5), 1u);
    Send(COMPASS_CMD_SLOT_KEY, 5);
    Frames(0.1f, 50);
    Send(COMPASS_CMD_SLOT_KEY, 5);
    Frames(0.3f, 50);
    EXPECT_EQ(Send(COMPASS_CMD_SLOT_PLACED, 5), 0u);
    EXPECT_EQ(Send(COMPASS_CMD_ARMED_SLOT), COMPASS_NO_SLOT);
    // The exact list also shows that arming and disarming slot 2 called nothing on the flag
    // control; only placing and removing do.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"CompassFlagsSend(5, 100.0, 200.0)", "CompassFlagsRemove(5)"}));

    // 8 cancels a pending press and an armed slot.
    Send(COMPASS_CMD_SLOT_KEY, 1);
    Send(COMPASS_CMD_SLOT_KEY, 8);
    Frames(0.3f, 50);
    EXPECT_EQ(Send(COMPASS_CMD_ARMED_SLOT), COMPASS_NO_SLOT);
    Send(COMPASS_CMD_SLOT_KEY, 3);
    Frames(0.3f, 50);
    EXPECT_EQ(Send(COMPASS_CMD_ARMED_SLOT), 3u);
    Send(COMPASS_CMD_SLOT_KEY, 8);
    EXPECT_EQ(Send(COMPASS_CMD_ARMED_SLOT), COMPASS_NO_SLOT);
    // Nothing armed: 70 and 71 do nothing.
    EXPECT_EQ(Send(COMPASS_CMD_SEND_TO_POINT, reinterpret_cast<uintptr_t>(point)), 0u);
    Send(COMPASS_CMD_CLEAR_FLAGS);
    // Clearing reaches the flag control even with no slot armed, while the refused send before it
    // left no call behind.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"CompassFlagsRemoveAll()"}));
}

// The map texture on the recorder: the generated tables' map, no content files here, so every
// part shows the fallback's single all-0xFF block.
TEST_F(CompassTest, MapRebuildsOncePer32PixelsAndTurningOnlyTurns) {
    Observe(100 * 96 - 20000, 20000 - 1000);  // map pixel x 100
    Frame();
    const uint32_t start = CompassMapTestRebuilds(Map());
    EXPECT_GE(start, 1u);
    // Back and forth by two pixels: the region stays.
    for (int i = 0; i < 10; ++i) {
        // 192 units are two pixels of 96, so the centre swings between map pixels 98 and 102 and
        // crosses no multiple of 32.
        Observe(100 * 96 - 20000 + (i % 2 ? 192.0f : -192.0f), 20000 - 1000);
        Frame();
    }
    EXPECT_EQ(CompassMapTestRebuilds(Map()), start);
    // Walking east 4 x 3,072 units in steps of 48.
    for (int step = 1; step <= 4 * 64; ++step) {
        Observe(100 * 96 - 20000 + step * 48.0f, 20000 - 1000);
        Frame();
    }
    EXPECT_EQ(CompassMapTestRebuilds(Map()), start + 4);
    // Turning changes the transform, not the texture.
    const float scale = 4500.0f / (128 * 96);
    const GrMatrix4x3 * transforms = nullptr;
    GrModelObjectGetTextureTransforms(CompassMapTestDisc(Map()), &transforms);
    EXPECT_NEAR(transforms[0].m[0][0], scale, 1e-6);  // R = (0, 1): the stand-in camera looks north
    EXPECT_NEAR(transforms[0].m[0][1], 0, 1e-6);
    // This is the centre where the walk ended, given directly with a new heading, so any further
    // rebuild could come only from the turn.
    CompassMapUpdate(Map(), {100 * 96 - 20000 + 256 * 48.0f, 20000 - 1000}, {0.6f, 0.8f});
    GrModelObjectGetTextureTransforms(CompassMapTestDisc(Map()), &transforms);
    EXPECT_EQ(CompassMapTestRebuilds(Map()), start + 4);
    // The rows are the heading's right and up vectors, (0.8, -0.6) and (0.6, 0.8), read by
    // component: u takes their x parts, v their y parts negated because v runs down. That is why
    // m[1][0] is positive and m[1][1] negative.
    EXPECT_NEAR(transforms[0].m[0][0], 0.8f * scale, 1e-6);
    EXPECT_NEAR(transforms[0].m[0][1], 0.6f * scale, 1e-6);
    EXPECT_NEAR(transforms[0].m[1][0], 0.6f * scale, 1e-6);
    EXPECT_NEAR(transforms[0].m[1][1], -0.8f * scale, 1e-6);
    // The offset is not wrapped into 0 to 1: pixel 228 of a 128-texel texture gives 1.78125.
    EXPECT_NEAR(transforms[0].m[0][3] * 128, 100 + 128, 1e-2);  // u0 in texels: the map pixel
    std::vector<uint8_t> all(COMPASS_MAP_BYTES, 0xFF);
    EXPECT_EQ(std::memcmp(CompassMapTestBuffer(Map()), all.data(), all.size()), 0);
}

TEST_F(CompassTest, MutatedCentresAndMapsNeverAssert) {
    const uint32_t seed = 28900;
    // The seed is printed so that a failing log names the sequence to repeat.
    std::printf("compass mutation seed %u\n", seed);
    std::mt19937 random(seed);
    const float odd[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f, 0, 3e9f, -7.5e8f};
    for (int i = 0; i < 200; ++i) {
        if (i % 50 == 0) {
            // Zero-width and huge maps.
            const float side = i % 100 ? 0.0f : 1e12f;
            MapDevSetRect(-side, -side, side, side);
            // The view is made again so that its compass and map part are also created under the
            // new rect, not just updated. Storing it in m_view keeps Compass() and Map() pointing
            // at the live frames.
            FrDestroy(m_view);
            m_view = FrCreate(m_host, FR_STYLE_FILL, 6, GmViewProc, 0, nullptr);
            Frame();
        }
        // The modulus must match the number of entries in odd. x is an odd value in each round, y
        // in about half of them and otherwise a whole number from -20000 to 19999.
        const float x = odd[random() % 8], y = random() % 2 ? odd[random() % 8] : float(random() % 40000) - 20000;
        Observe(x, y);
        Mission().mapId = random() % 900;
        Frame();
    }
    // There is no value to compare: the test passes by getting through all rounds without an
    // assertion or a crash.
    SUCCEED();
}

} // namespace
