// Run by tools/gm_camera_model.py with its folder in OV_GM_CAMERA_DIR: reads the terrain grid the
// tool wrote (grid.txt), makes it the current map's terrain (whose grid the eye push reads),
// answers the map's altitude, terrain line and sight queries from it and writes each of
// 1,000 seeded solves (the rig before, the step's arguments, the rig after) and the sphere sweeps
// of seeded eyes over the grid's triangles (solves_out.txt).
#include "Ui/Game/Camera/GmCamRig.h"
#include "Engine/Map/Map.h"
#include "GmCamScript.h"
#include "Ui/Game/Camera/GmCamNoise.h"
#include "GmCamTestMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// World units between neighbouring grid points, along x and along y. The grid's right and lower
// edges, the cell lookup in Height and the triangles of the sweeps are all worked out from it.
constexpr float CELL = 96.0f;

// Row 0 lies on the upper edge y1 and y falls as the row grows, while x rises with the column.
// Only the left and upper edges are stored; the other two follow from the cell counts.
struct Grid {
    int columns = 0, rows = 0;  // cells
    float x0 = 0.0f, y1 = 0.0f;
    float wallX = 0.0f, wallY0 = 0.0f, wallY1 = 0.0f;
    std::vector<float> heights;  // (columns + 1) x (rows + 1), rows from y1 down
    // Takes point indices, 0 to columns and 0 to rows inclusive, and checks neither. With 64
    // columns a row holds 65 points, so At(2, 1) reads element 67.
    float At(int c, int r) const { return heights[size_t(r) * size_t(columns + 1) + size_t(c)]; }
};
// Height and Wall are plain functions handed to the map without an object of their own, so they
// reach the grid through this variable.
Grid s_grid;

// The two triangles of a cell, split from its upper right to its lower left corner; points
// beyond the grid take its edge.
float Height(float x, float y) {
    const float u0 = std::clamp((x - s_grid.x0) / CELL, 0.0f, float(s_grid.columns));
    const float v0 = std::clamp((s_grid.y1 - y) / CELL, 0.0f, float(s_grid.rows));
    // A point on the right or lower edge belongs to the last cell, with a fraction of 1. With 64
    // columns u0 = 64 gives c = 63 and u = 1; without the min, c + 1 would read past the row.
    const int c = std::min(int(u0), s_grid.columns - 1), r = std::min(int(v0), s_grid.rows - 1);
    const float u = u0 - float(c), v = v0 - float(r);
    const float h00 = s_grid.At(c, r), h10 = s_grid.At(c + 1, r), h01 = s_grid.At(c, r + 1), h11 = s_grid.At(c + 1, r + 1);
    // The upper left triangle blends from h00, the other one from h11. At u = 0.25, v = 0.5 the
    // weights are 0.25 for h00, 0.25 for h10 and 0.5 for h01. On the diagonal u + v = 1 both
    // formulas give u * h10 + v * h01, so the surface has no step there.
    if (u + v <= 1.0f)
        return h00 + u * (h10 - h00) + v * (h01 - h00);
    return h11 + (1.0f - u) * (h01 - h11) + (1.0f - v) * (h10 - h11);
}

// A wall of any height along x = wallX between wallY0 and wallY1.
bool Wall(const Vec3 & from, const Vec3 & to, uint32_t, float * fraction) {
    // Signed distances of both ends from the wall. Ends at -10 and 30 lie on opposite sides and
    // cross at f = -10 / -40 = 0.25 of the line. An end exactly on the wall counts with the
    // positive side. z plays no part, and fraction is written only on a hit.
    const float a = from.x - s_grid.wallX, b = to.x - s_grid.wallX;
    if ((a < 0.0f) == (b < 0.0f) || a == b)
        return false;
    const float f = a / (a - b);
    const float y = from.y + (to.y - from.y) * f;
    if (y < s_grid.wallY0 || y > s_grid.wallY1)
        return false;
    *fraction = f;
    return true;
}

// Nine significant digits are enough to read the same float back, so a value loses nothing on its
// way through the text file.
void Put(FILE * out, float v) { std::fprintf(out, " %.9g", double(v)); }
void Put(FILE * out, const Vec3 & v) {
    Put(out, v.x);
    Put(out, v.y);
    Put(out, v.z);
}
// Values are told apart by position alone: two integers, 19 floats and three smoothed points of
// six floats, 39 in all. A field added or moved here shifts everything after it on the line.
void PutRig(FILE * out, const GmCamRig & r) {
    std::fprintf(out, " %u %u", r.pitchMode, r.flags);
    for (float v : {r.farPitch, r.nearPitch, r.farDistance, r.nearDistance, r.yaw, r.pitch, r.distance, r.heightOffset,
                    r.storedYaw, r.storedDistance, r.lastRate, r.yawTarget, r.pitchTarget, r.distanceTarget,
                    r.maxDistance, r.minDistance, r.heightOffsetTarget, r.fov, r.fovTarget})
        Put(out, v);
    for (const GmCamSmoothedPoint * p : {&r.eye, &r.reverseEye, &r.lookAt}) {
        Put(out, p->current);
        Put(out, p->target);
    }
}

// The tool's grid as the current map, its queries answered from it while the object lives.
class CGridMap {
public:
    // gtest's ASSERT macros cannot be used in a constructor, hence EXPECT. The file is read first
    // because the map's size, its heights and the edges x1 and y0 all come from it.
    explicit CGridMap(const std::string & dir) {
        std::ifstream in(dir + "/grid.txt");
        EXPECT_TRUE(in >> s_grid.columns >> s_grid.rows >> s_grid.x0 >> s_grid.y1 >> s_grid.wallX >> s_grid.wallY0 >>
                    s_grid.wallY1);
        s_grid.heights.resize(size_t(s_grid.columns + 1) * size_t(s_grid.rows + 1));
        for (float & h : s_grid.heights)
            EXPECT_TRUE(in >> h);
        x1 = s_grid.x0 + CELL * float(s_grid.columns);
        y0 = s_grid.y1 - CELL * float(s_grid.rows);
        m_map = std::make_unique<CGmCamTestMap>(x1 - s_grid.x0);
        // The test map is given only a width, so the corner it chose is compared with the grid's.
        // If they differed, the map's own heights and the Height function would describe different
        // places.
        const RectF rect = m_map->Rect();
        EXPECT_EQ(rect.minX, s_grid.x0);
        EXPECT_EQ(rect.maxY, s_grid.y1);
        for (int r = 0; r <= s_grid.rows; ++r) {
            for (int c = 0; c <= s_grid.columns; ++c)
                m_map->SetHeight(uint32_t(c), uint32_t(r), s_grid.At(c, r));
        }
        MapDevReset();
        MapDevSetRect(s_grid.x0, y0, x1, s_grid.y1);
        MapDevSetTerrain(Height);
        MapDevSetSight(Wall);
    }
    // The body runs before m_map is destroyed, so Height and Wall are unhooked while the map still
    // exists.
    ~CGridMap() {
        MapDevSetTerrain(nullptr);
        MapDevSetSight(nullptr);
        MapDevReset();
    }
    CGridMap(const CGridMap &) = delete;
    CGridMap & operator=(const CGridMap &) = delete;

    float x1 = 0.0f, y0 = 0.0f;

private:
    std::unique_ptr<CGmCamTestMap> m_map;
};

// gtest skips DISABLED_ tests unless told to run them. A solve line holds the rig before (39
// values), eight argument values and the rig after. All draws come from one seeded sequence, so a
// draw added or removed changes the cases after it.
TEST(GmCamModelTest, DISABLED_WriteSolves) {
    const char * dir = std::getenv("OV_GM_CAMERA_DIR");
    ASSERT_TRUE(dir);
    CGridMap grid(dir);
    const float x1 = grid.x1, y0 = grid.y0;

    FILE * out = std::fopen((std::string(dir) + "/solves_out.txt").c_str(), "w");
    ASSERT_TRUE(out);
    std::mt19937 random(262);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const auto range = [&](float a, float b) { return a + (b - a) * unit(random); };
    const uint32_t flagChoices[] = {0, 0, 0, GM_CAM_FLAG_FLOOR, GM_CAM_FLAG_NO_FLOOR, GM_CAM_FLAG_NO_CLIP,
                                    GM_CAM_FLAG_FLOOR | GM_CAM_FLAG_NO_FLOOR};
    GmCamRig rig;
    GmCamRigReset(&rig, 1.3089969f);
    Vec2 walk = {range(s_grid.x0, x1), range(y0, s_grid.y1)};
    // Ten runs of 100 solves. Each run starts from a reset rig and then carries its state from
    // solve to solve, so the output holds first solves as well as smoothed ones.
    for (int i = 0; i < 1000; ++i) {
        if (i % 100 == 0)
            GmCamRigReset(&rig, 1.3089969f);
        // At most one change before a solve; 5 leaves the rig as it was. The flags case replaces
        // the whole set, and three of its seven choices are no flags.
        switch (random() % 6) {
        case 0: GmCamRigAddYaw(&rig, range(-1.5f, 1.5f), random() % 2); break;
        case 1: GmCamRigAddPitch(&rig, range(-0.6f, 0.6f), random() % 2); break;
        case 2: GmCamRigAddDistance(&rig, range(-300.0f, 300.0f), random() % 2); break;
        case 3: GmCamRigSetAutoPitch(&rig, -0.3926991f, 0.5235988f, 25.0f, 900.0f); break;
        case 4: rig.flags = flagChoices[random() % 7]; break;
        default: break;
        }
        // The look-at point walks over the map and jumps now and then, past its edge too.
        if (random() % 20 == 0)
            walk = {range(s_grid.x0 - 300.0f, x1 + 300.0f), range(y0 - 300.0f, s_grid.y1 + 300.0f)};
        else
            walk = {walk.x + range(-40.0f, 40.0f), walk.y + range(-40.0f, 40.0f)};
        // z grows down, so the subtraction lifts the point up to 120 units above the ground.
        const Vec3 lookAt = {walk.x, walk.y, Height(walk.x, walk.y) - range(0.0f, 120.0f)};
        const float dt = random() % 10 ? range(0.005f, 0.1f) : range(0.1f, 1.0f);
        const float rate = random() % 2 ? 6.0f : range(1.0f, 12.0f);
        const Vec2 facing = {range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
        const float fov = range(0.8f, 1.4f);
        std::fprintf(out, "solve %d", i);
        PutRig(out, rig);
        Put(out, dt);
        Put(out, rate);
        Put(out, lookAt);
        Put(out, facing.x);
        Put(out, facing.y);
        Put(out, fov);
        GmCamRigSolve(&rig, dt, rate, lookAt, facing, fov);
        PutRig(out, rig);
        std::fprintf(out, "\n");
    }
    // Sweeps of seeded eyes onto the triangles under them (the cells a 50-unit sphere touches).
    for (int i = 0; i < 200; ++i) {
        // The margin of 100 is wider than the sphere's radius of 50, which keeps the cells it
        // touches inside the grid; At would not catch an index outside.
        const Vec3 eye = {range(s_grid.x0 + 100.0f, x1 - 100.0f), range(y0 + 100.0f, s_grid.y1 - 100.0f), 0.0f};
        const Vec3 start = {eye.x, eye.y, Height(eye.x, eye.y) - 10000.0f + range(-60.0f, 60.0f)};
        // c1 and r1 are exclusive. An eye 200 units from the left edge gives floor(150 / 96) = 1
        // and ceil(250 / 96) = 3, so columns 1 and 2 are swept.
        const int c0 = int(std::floor((eye.x - s_grid.x0 - 50.0f) / CELL)), c1 = int(std::ceil((eye.x - s_grid.x0 + 50.0f) / CELL));
        const int r0 = int(std::floor((s_grid.y1 - eye.y - 50.0f) / CELL)), r1 = int(std::ceil((s_grid.y1 - eye.y + 50.0f) / CELL));
        // A sweep that misses returns this same value, so the minimum ends as the nearest contact,
        // or stays unset if no triangle is hit.
        float travel = GM_CAM_UNSET;
        for (int r = r0; r < r1; ++r) {
            for (int c = c0; c < c1; ++c) {
                const float x = s_grid.x0 + CELL * float(c), y = s_grid.y1 - CELL * float(r);
                const Vec3 p00 = {x, y, s_grid.At(c, r)}, p10 = {x + CELL, y, s_grid.At(c + 1, r)};
                const Vec3 p01 = {x, y - CELL, s_grid.At(c, r + 1)}, p11 = {x + CELL, y - CELL, s_grid.At(c + 1, r + 1)};
                // The same diagonal as in Height, from p10 to p01, so the swept triangles are the
                // surface that Height describes.
                travel = std::min({travel, GmCamSweepSphereTriangle(start, {0, 0, 1}, 50.0f, p00, p10, p01),
                                   GmCamSweepSphereTriangle(start, {0, 0, 1}, 50.0f, p01, p10, p11)});
            }
        }
        std::fprintf(out, "sweep %d", i);
        Put(out, start);
        Put(out, travel);
        std::fprintf(out, "\n");
    }
    std::fclose(out);
}

void PutTimers(FILE * out, const GmCamRig & r) {
    for (float t : r.timers)
        Put(out, t);
}

// 2,000 frames of the game camera following a scripted walk over the grid: turns, wheel notches,
// mouse turns, and a two-shot partner with its buff from frame 1000 to 1500. Each frame: the rig
// and its timers before it, the frame's inputs, the camera and the mode after it.
TEST(GmCamModelTest, DISABLED_WriteWalk) {
    const char * dir = std::getenv("OV_GM_CAMERA_DIR");
    ASSERT_TRUE(dir);
    CGameModelBench bench{[](uint32_t, const void *) { return std::string(); }};
    CGridMap grid(dir);
    // The script's views are static and outlive a test, so old entries go first. Key 1 is the
    // followed player, key 2 the partner.
    auto & views = CGmCamScript::s_views;
    views.clear();
    CGmCamScript::s_player = 1;
    CGmCamScript::s_mapId = 687;
    GmCamDevSetViews(&CGmCamScript::TABLE);
    GmCamSetFovDeg(75.0f);
    GmCamSetRotateSpeed(1.0f);
    GmCamReset();
    std::mt19937 random(2000);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const auto range = [&](float a, float b) { return a + (b - a) * unit(random); };
    Vec2 p = {-600.0f, -900.0f};
    float heading = 0.7f, turn = 0.0f;
    // Reads p and heading by reference, so it has to run after each move and before the camera's
    // update. The first call puts view 1 in place before it is followed.
    const auto place = [&]() {
        views[1] = {{p.x, p.y, Height(p.x, p.y)}, {std::cos(heading), std::sin(heading)}, 100.0f};
    };
    place();
    GmCamSetFollowed(1);
    FILE * out = std::fopen((std::string(dir) + "/walk_out.txt").c_str(), "w");
    ASSERT_TRUE(out);
    Vec3 partner{};
    for (int i = 0; i < 2000; ++i) {
        const float dt = range(0.01f, 0.05f);
        if (i % 200 == 0)
            turn = range(-1.2f, 1.2f);
        heading += turn * dt;
        p = {p.x + 120.0f * dt * std::cos(heading), p.y + 120.0f * dt * std::sin(heading)};
        // Back toward the middle near the edge.
        if (std::fabs(p.x) > 2300.0f || std::fabs(p.y) > 2300.0f)
            heading = std::atan2(-p.y, -p.x);
        place();
        const GmCamRig & rig = GmCamGetRig();
        const float wheel = i % 97 == 50 ? (rig.distanceTarget > 300.0f ? 1.0f : -1.0f) : 0.0f;
        const float dx = i % 131 == 70 ? range(-200.0f, 200.0f) : 0.0f;
        const int event = i == 1000 ? 1 : i == 1500 ? -1 : 0;
        std::fprintf(out, "frame %d", i);
        PutRig(out, rig);
        PutTimers(out, rig);
        Put(out, dt);
        Put(out, views[1].position);
        Put(out, views[1].facing.x);
        Put(out, views[1].facing.y);
        Put(out, views[1].height);
        Put(out, wheel);
        Put(out, dx);
        std::fprintf(out, " %d", event);
        if (event == 1) {
            // The partner stands 300 units away, one radian off the heading. Its z needs the
            // finished x and y, and its view is stored before the buff is reported to the camera.
            partner = {p.x + 300.0f * std::cos(heading + 1.0f), p.y + 300.0f * std::sin(heading + 1.0f), 0.0f};
            partner.z = Height(partner.x, partner.y);
            views[2] = {partner, {1.0f, 0.0f}, 100.0f, 0x6E6F6E63, 128};
        }
        // Written in every frame to keep the columns fixed: zeros before frame 1000, then the
        // partner's place, even after the buff is gone.
        Put(out, partner);
        // The inputs reach the camera only now, after the rig was written, so the line's first
        // part is the state before them.
        if (wheel != 0.0f)
            GmCamWheel(wheel);
        if (dx != 0.0f)
            GmCamOnMouseMove(GM_CAM_INPUT_ROTATE, dx, 0.0f);
        if (event == 1)
            GmCamOnBuffAdded({2310, 0, 9});
        if (event == -1)
            GmCamOnBuffRemoved(9);
        Vec3 eye{}, lookAt{};
        float fov = 0.0f;
        GmCamUpdate(dt, &eye, &lookAt, &fov);
        Put(out, eye);
        Put(out, lookAt);
        Put(out, fov);
        std::fprintf(out, " %u\n", GmCamGetMode());
    }
    std::fclose(out);
    // The camera and its view table are global, so both are cleared for whatever runs next in the
    // process.
    GmCamReset();
    GmCamDevSetViews(nullptr);
}

// The noise shake's generator: seeded inits and advances, each state and its sample.
TEST(GmCamModelTest, DISABLED_WriteNoise) {
    const char * dir = std::getenv("OV_GM_CAMERA_DIR");
    ASSERT_TRUE(dir);
    FILE * out = std::fopen((std::string(dir) + "/noise_out.txt").c_str(), "w");
    ASSERT_TRUE(out);
    std::mt19937 random(17);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    GmCamNoise noise;
    for (int i = 0; i < 400; ++i) {
        // Drawn and written on init steps too, where it is not used, so all lines have the same
        // columns. The 0 or 1 after the index tells an init from an advance.
        const float dt = unit(random) * 0.3f;
        if (i % 40 == 0)
            GmCamNoiseInit(&noise, 1.0f + 20.0f * unit(random), 0.02f + 0.5f * unit(random));
        else
            GmCamNoiseAdvance(&noise, dt);
        std::fprintf(out, "noise %d %d", i, i % 40 == 0);
        Put(out, dt);
        for (float v : {noise.amplitude, noise.period, noise.t})
            Put(out, v);
        for (const Vec3 & v : {noise.p0, noise.p1, noise.p2})
            Put(out, v);
        Put(out, GmCamNoiseSample(noise));
        std::fprintf(out, "\n");
    }
    std::fclose(out);
}

} // namespace
