// Scripted agent views for the game camera on a flat test map: each agent's position, facing and
// height, the player's agent, the opacity the camera gave each view, the collected views and
// teams, and the map id.
#pragma once
#include "Ui/Game/Camera/GmCam.h"
#include "Ui/Game/Camera/GmCamViews.h"
#include "GmCamTestMap.h"
#include "Support/GameModelBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

struct GmCamScriptView {
    Vec3     position{};
    Vec2     facing{1.0f, 0.0f};
    float    height = 100.0f;
    uint32_t team = 0;
    uint32_t mask = 0;  // the collection masks it answers to
    uint32_t opacity = 255;
};

class CGmCamScript : public ::testing::Test {
public:
    static std::map<uint32_t, GmCamScriptView> s_views;
    static uint32_t s_player;
    static uint32_t s_mapId;
    static uint32_t s_opacityCalls;
    static const GmCamViews TABLE;

protected:
    void SetUp() override {
        s_views.clear();
        s_player = 0;
        s_mapId = 100;
        s_opacityCalls = 0;
        GmCamDevSetViews(&TABLE);
        GmCamSetFovDeg(75.0f);
        GmCamSetRotateSpeed(1.0f);
        GmCamReset();
        // What a reset keeps, as at the program's start.
        *GmCamDevRig() = GmCamRig{};
        GmCamReset();
    }
    void TearDown() override {
        // First person outlives resets: three outward notches leave it.
        if (GmCamIsFirstPerson()) {
            GmCamReset();
            FollowPlayer();
            GmCamWheel(-3.0f);
            Run(2);
            EXPECT_FALSE(GmCamIsFirstPerson());
        }
        GmCamReset();
        GmCamDevSetViews(nullptr);
    }

    // The player's agent 1 at the origin, followed.
    void FollowPlayer() {
        s_views[1] = {};
        s_player = 1;
        GmCamSetFollowed(1);
    }
    // Frames of `dt`; the camera of the last one.
    void Run(int frames, float dt = 0.05f) {
        for (int i = 0; i < frames; ++i)
            GmCamUpdate(dt, &m_eye, &m_lookAt, &m_fov);
    }
    float EyeDistance() const {
        const Vec3 d = Vec3Sub(m_eye, m_lookAt);
        return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    }

    // The character client's context: the own character's steering is asked for (none here).
    CGameModelBench m_bench{[](uint32_t, const void *) { return std::string(); }};
    CGmCamTestMap m_map{6144.0f};
    Vec3  m_eye{}, m_lookAt{};
    float m_fov = 0.0f;
};
