// The in-game view's part in cinematics: it answers the cinematic client's camera
// query, takes the cinematic camera each drawn frame while a cinematic runs, and logs the
// cinematic notifications.
#pragma once
#include "Base/rtl/RtlMath.h"
#include "Engine/Frame/Frame.h"

// Subscribes the view to the cinematic notifications.
void GmViewCinematicSubscribe(FrameId view);
// True for a cinematic notification, handled.
bool GmViewCinematicMessage(uint32_t message, uintptr_t data);
// The frame's camera: the view's own, replaced by the cinematic's while one runs; remembered as
// the game camera's answer to the query.
void GmViewCinematicCamera(Vec3 * eye, Vec3 * lookAt, float * fieldOfView, float elapsed);
