// The walk module's timelines: key actions raised through the event context into the view's key
// handling, mouse operations and frame ticks at set times of the thread clock, each row's
// requests, facings and camera requests as lines. The character stands at (1000, 1000) facing
// +x; the camera looks toward +y (90 degrees), so walking forward is a velocity of (0, 768) and
// the turn-around a 2-unit move toward -y. Keys: 87 forward, 83 backward, 65 and 68 strafe, 81
// and 69 turn, 88 turn around, 82 autorun. Kinds of request 67: 1 forward, 4 backward, 7 and 8
// strafe, 3 forward and strafe.
#include "GmWalkSupport.h"
#include "Ui/Game/Walk/GmWalk.h"


namespace {

// Plays scripted timelines against the walk module and compares what came back with a full list of
// expected lines. A table row carries the script, the double-tap setting and the expected lines;
// the first test rebuilds the bench for each row, makes the character the player's, drops the
// lines of that preparation and then plays the row. The second test calls the move and travel
// functions directly, shuts the module down and checks that further calls send nothing. In both,
// the character is made before its readiness notice, and leftover lines are taken before a
// comparison.
struct Row {
    const char *             name;
    // With it on, two presses of forward 100 ms apart start the autorun, and two of backward turn
    // the character toward the camera.
    bool                     doubleTap;
    // A key step shows at the next tick, not when it is played: in the double-tap row forward goes
    // down at 0 and 100, yet the first line is stamped 120.
    std::vector<std::string> steps;
    // The vectors are compared for equality, so an extra line fails the row just as a missing one
    // does. A facing is listed only where it changes: switching from forward to backward gives a
    // new velocity but no face line.
    WalkLines                want;
};

using GmWalkTest = CGmWalkTest;

// The rows aim at state that outlives a single key: the autorun, the double-tap window, the turn
// rate, the last target sent and the camera request. Ticks before and after a change show when it
// takes effect.
TEST_F(GmWalkTest, EdgeCases) {
    // A walking velocity has length 768. Forward and strafe mix two to one, so 768 * (1, 2) /
    // sqrt(5) gives (343.46, 686.92). The velocity follows the facing: 95.1 degrees gives (-68.27,
    // 764.96). Turning in place covers 12 degrees in 100 ms and wraps at 180, so 176.2 becomes
    // -171.8; while moving it starts at 5.1 degrees per 100 ms and has reached 12 by the ticks at
    // 1000 and 1200.
    const Row rows[] = {
        {"backward over forward, forward again on release", false,
         {"0 kd 87", "0 tick", "100 kd 83", "100 tick", "200 ku 83", "200 tick", "300 ku 87", "300 tick"},
         {"0 face 90.0", "0 67 k1 v(0.00 768.00)", "0 cam4 on", "100 67 k4 v(0.00 -768.00)",
          "200 67 k1 v(0.00 768.00)", "300 77", "300 cam4 off"}},
        {"double tap of forward: autorun, a late press walks and opens a new window", true,
         {"0 kd 87", "0 ku 87", "100 kd 87", "100 ku 87", "120 tick", "1000 tick", "1100 kd 87", "1100 tick",
          "1200 ku 87", "1200 tick", "1250 kd 87", "1250 ku 87", "1250 tick"},
         {"120 face 90.0", "120 67 k1 v(0.00 768.00)", "120 cam4 on", "1200 77", "1200 cam4 off",
          "1250 67 k1 v(0.00 768.00)", "1250 cam4 on"}},
        {"double tap of backward turns toward the camera", true,
         {"0 kd 83", "0 ku 83", "100 kd 83", "100 tick", "150 ku 83", "200 tick", "700 tick"},
         {"100 face -90.0", "100 67 k1 v(0.00 -2.00)", "100 cam4 on", "700 cam4 off"}},
        {"autorun: inverted, off by backward and a single forward", false,
         {"0 kd 82", "0 ku 82", "0 tick", "100 kd 82", "100 ku 82", "100 tick", "200 kd 82", "200 ku 82", "200 tick",
          "300 kd 83", "300 ku 83", "300 tick", "400 kd 82", "400 ku 82", "400 tick", "500 kd 87", "500 ku 87",
          "500 tick"},
         {"0 face 90.0", "0 67 k1 v(0.00 768.00)", "0 cam4 on", "100 77", "100 cam4 off", "200 67 k1 v(0.00 768.00)",
          "200 cam4 on", "300 77", "300 cam4 off", "400 67 k1 v(0.00 768.00)", "400 cam4 on", "500 77",
          "500 cam4 off"}},
        {"autorun off by a click, a hold, a move of the left walk and a suspension", false,
         {"0 kd 82", "0 ku 82", "0 tick", "100 click 0 0", "100 tick", "200 lrelease", "200 kd 82", "200 ku 82",
          "200 tick", "300 hold", "300 tick", "400 lrelease", "400 kd 82", "400 ku 82", "400 tick", "500 hold",
          "500 kd 82", "500 ku 82", "500 tick", "600 move 0.3 0", "600 tick", "700 lrelease", "700 tick", "800 kd 82",
          "800 ku 82", "800 tick", "900 suspend", "1000 tick"},
         {"0 face 90.0", "0 67 k1 v(0.00 768.00)", "0 cam4 on", "100 face -90.0", "100 68 (1000.00 1000.76)",
          "100 cam4 off", "200 face 90.0", "200 67 k1 v(0.00 768.00)", "200 cam4 on", "300 77", "300 cam4 off",
          "400 67 k1 v(0.00 768.00)", "400 cam4 on", "600 cam4 off", "700 77", "800 67 k1 v(0.00 768.00)",
          "800 cam4 on", "900 cam4 off"}},
        {"right button: turn keys strafe, forward and strafe mix", false,
         {"0 buttons 4 1", "0 kd 81", "0 tick", "100 ku 81", "100 kd 69", "100 tick", "200 kd 87", "200 tick",
          "300 ku 69", "300 ku 87", "300 tick"},
         {"0 face 90.0", "0 67 k7 v(-768.00 0.00)", "0 cam4 on", "100 67 k8 v(768.00 0.00)",
          "200 67 k3 v(343.46 686.92)", "300 77", "300 cam4 off"}},
        {"turn ramp while moving, full rate in place and kept", false,
         {"0 kd 87", "0 tick", "100 kd 81", "100 tick", "200 tick", "600 tick", "800 tick", "1000 tick",
          "1200 tick", "1300 ku 81", "1300 ku 87", "1300 tick", "1900 tick", "2000 kd 81", "2000 tick", "2100 tick",
          "2200 kd 87", "2200 tick", "2300 tick", "2400 ku 81", "2400 ku 87", "2400 tick"},
         {"0 face 90.0", "0 67 k1 v(0.00 768.00)", "0 cam4 on", "100 face 95.1", "100 67 k1 v(-68.27 764.96)",
          "200 face 100.2", "600 face 120.6", "600 67 k1 v(-390.94 661.05)", "800 face 134.2",
          "800 67 k1 v(-535.04 550.96)", "1000 face 152.2", "1000 67 k1 v(-679.41 358.09)", "1200 face 176.2",
          "1200 67 k1 v(-766.32 50.79)", "1300 77", "1300 cam4 off", "2000 face -171.8", "2000 70", "2000 cam4 on",
          "2100 face -159.8", "2200 face -147.8", "2200 67 k1 v(-649.82 -409.34)", "2300 face -135.8", "2400 77",
          "2400 cam4 off"}},
        {"resends: a near target, then deviations by time", false,
         {"0 kd 87", "0 tick", "100 place 1000 1600", "100 tick", "200 place 1300 1600", "200 tick", "400 tick",
          "650 tick", "700 place 1900 1600", "750 tick", "950 tick"},
         {"0 face 90.0", "0 67 k1 v(0.00 768.00)", "0 cam4 on", "100 67 k1 v(0.00 768.00)",
          "650 67 k1 v(0.00 768.00)", "950 67 k1 v(0.00 768.00)"}},
        {"turn-around: a short move toward the camera, request 4 for 500 ms, not with a mouse flag", false,
         {"0 kd 88", "0 ku 88", "0 tick", "100 tick", "400 tick", "500 tick", "600 buttons 2 1", "600 kd 88",
          "600 ku 88", "600 tick"},
         {"0 face -90.0", "0 67 k1 v(0.00 -2.00)", "0 cam4 on", "500 cam4 off"}},
        {"the same ground point twice is sent once", false,
         {"0 click 0 0", "0 lrelease", "100 click 0 0", "100 lrelease", "200 click 0.5 0", "200 lrelease"},
         {"0 face 90.0", "0 68 (1000.00 1000.76)", "200 face 2.8", "200 68 (1243.94 1011.98)"}},
        {"a button during the cursor walk ends it", false,
         {"0 click 0 0", "0 tick", "750 tick", "800 move 0.2 0", "850 tick", "900 buttons 4 1", "900 tick",
          "1000 buttons 0 0", "1000 lrelease", "1000 tick"},
         {"0 face 90.0", "0 68 (1000.00 1000.76)", "750 67 k1 v(-0.12 768.00)", "750 cam6 on",
          "850 67 k1 v(751.25 159.53)", "900 77", "900 cam6 off", "900 67 k1 v(0.00 768.00)", "900 cam4 on",
          "1000 77", "1000 cam4 off"}},
        {"enabling while keys move sends a stop", false,
         {"0 kd 87", "0 tick", "100 enable", "100 tick", "200 tick"},
         {"0 face 90.0", "0 67 k1 v(0.00 768.00)", "0 cam4 on", "100 cam4 off", "100 77"}},
    };
    for (const Row & row : rows) {
        SCOPED_TRACE(row.name);
        // The test framework has already set the bench up once and tears it down once after the
        // body, so each pass tears down first and leaves a fresh bench behind. Without this a row
        // would inherit the autorun, held keys or tap window of the row before.
        TearDown();
        SetUp();
        MakeOwn(1000.0f, 1000.0f);
        Notify(1);
        // Set for false as well as true, so that a row never depends on a default.
        GmWalkSetDoubleTap(row.doubleTap);
        // The result is dropped on purpose: lines caused by the preparation must not stand in
        // front of the row's own.
        Sent();
        EXPECT_EQ(Play(row.steps), row.want);
    }
}

} // namespace

namespace {

// The second moveto repeats the point of the first and adds no line, as with a repeated click.
TEST_F(GmWalkTest, MovesToPointsAndTravels) {
    MakeOwn(1000.0f, 1000.0f);
    Notify(1);
    Sent();
    // A move to a point suspends the keys' walk first: the held key sends nothing more.
    EXPECT_EQ(Play({"0 kd 87", "0 tick", "100 moveto 1500 1200", "100 tick", "200 moveto 1500 1200", "300 tick"}),
              (WalkLines{"0 face 90.0", "0 67 k1 v(0.00 768.00)", "0 cam4 on", "100 face 20.8",
                         "100 68 (1500.00 1200.00)"}));
    // The same screen point as the clicks at (0, 0) in the table, so the same ground point is
    // expected, but in request 78 instead of 68.
    GmWalkTravelToScreenPoint({0.0f, 0.0f});
    EXPECT_EQ(Sent(), (WalkLines{"78 (1000.00 1000.76)"}));
    // The camera change this causes is collected by the next Play, which is why its line carries
    // 400.
    GmWalkShutdown();
    GmWalkTravelToScreenPoint({0.0f, 0.0f});
    GmWalkTravelToMissionPoint(0);
    // This point and the (2000, 2000) below were not sent earlier in this test, so their silence
    // comes from the shutdown and not from the rule that drops a repeated target.
    GmWalkClickAt({0.5f, 0.0f});
    GmWalkMoveTo({{2000.0f, 2000.0f, 0, 0}});
    // Disabled: nothing moves; the shutdown let go of request 4.
    EXPECT_EQ(Play({"400 tick"}), WalkLines{"400 cam4 off"});
}

} // namespace
