// The controllers the manager creates for each mode.
#pragma once
#include "Ui/Game/Camera/GmCam.h"

#include <memory>

// Each call returns a new controller the caller owns; the follow, walk and mouse-walk ones already
// restore the rig's stored view while being made.
std::unique_ptr<CGmCamController> GmCamCreateFollow(GmCamRig * rig, uint32_t lookTarget);
std::unique_ptr<CGmCamController> GmCamCreateWalk(GmCamRig * rig);
std::unique_ptr<CGmCamController> GmCamCreateMouseWalk(GmCamRig * rig);
std::unique_ptr<CGmCamController> GmCamCreateTwoShot(GmCamRig * rig);
std::unique_ptr<CGmCamController> GmCamCreateCinematic();
