// The game camera as if it had last written a still view: the view's tests that are not about
// the camera stand it where they project from (no followed agent moves it).
#pragma once
#include "Ui/Game/Camera/GmCam.h"
#include "Ui/Game/View/GmViewState.h"

inline void GmTestStillCamera(const Vec3 & eye, const Vec3 & target, float fieldOfView) {
    GmCamRig * rig = GmCamDevRig();
    rig->eye.current = eye;
    rig->lookAt.current = target;
    GmViewState & s = GmViewGetState();
    s.eye = eye;
    s.target = target;
    s.fieldOfView = fieldOfView;
}
