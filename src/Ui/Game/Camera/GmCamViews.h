// The agent views and the game state the camera reads, through one table so the camera's checks
// can script them.
#pragma once
#include "Base/rtl/RtlMath.h"

#include <cstdint>
#include <vector>

struct GmCamViews {
    bool     (*exists)(uint32_t agent);
    Vec3     (*position)(uint32_t agent);
    Vec2     (*facing)(uint32_t agent);
    float    (*height)(uint32_t agent);
    uint32_t (*player)();
    void     (*setOpacity)(uint32_t agent, uint8_t opacity);
    void     (*collect)(uint32_t mask, std::vector<uint32_t> * out);
    uint32_t (*team)(uint32_t agent);
    uint32_t (*mapId)();
};
const GmCamViews & GmCamGetViews();
#ifdef OV_DEV
// Null: the agent view's own.
void GmCamDevSetViews(const GmCamViews * views);
#endif

// A followed agent's view as the follow controllers read it.
struct GmCamPose {
    Vec3  position;
    Vec2  facing;
    float height;
};
// False without a view, or with a position, facing or height that is not finite.
bool GmCamReadPose(uint32_t agent, GmCamPose * pose);
