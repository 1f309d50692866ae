// The camera the agent view was given for the frame: the draw pass, the fade, floating texts and
// target search read it.
#include "AgentView/Av.h"
#include "AgentView/AvUtil.h"

#include <cmath>

namespace IAvCamera {

struct Camera {
    Vec3 eye;
    Vec3 lookAt;
    Vec3 direction;
    Vec2 direction2D;
};

constexpr Camera NO_FRAME = {{}, {}, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f}};
Camera           s_camera = NO_FRAME;

} // namespace IAvCamera

void AvSetCamera(const Vec3 & eye, const Vec3 & lookAt) {
    IAvCamera::Camera & c = IAvCamera::s_camera;
    c.eye = eye;
    c.lookAt = lookAt;
    const Vec3 d = {lookAt.x - eye.x, lookAt.y - eye.y, lookAt.z - eye.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (length > 0.0f)
        c.direction = {d.x / length, d.y / length, d.z / length};
    // Looking straight down keeps the last horizontal direction.
    const float across = std::sqrt(d.x * d.x + d.y * d.y);
    if (across > 0.0f)
        c.direction2D = {d.x / across, d.y / across};
}

Vec3 AvGetCameraEye() {
    return IAvCamera::s_camera.eye;
}

Vec2 AvGetCameraDir2D() {
    return IAvCamera::s_camera.direction2D;
}

float AvGetCameraDistance(const Vec3 & point) {
    const Vec3 & e = IAvCamera::s_camera.eye;
    const float dx = point.x - e.x, dy = point.y - e.y, dz = point.z - e.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void AvResetCamera() {
    IAvCamera::s_camera = IAvCamera::NO_FRAME;
}

void AvDebugDraw(const Vec3 &, const Vec3 &) {}
