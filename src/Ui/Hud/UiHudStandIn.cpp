// Stands in for the in-game view and HUD until they are built: logs each call (level 0) and
// gives empty frames.
#include "Ui/Hud/UiHud.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"

void GmContextInit() {
    LogPrintA(0, "GmContextInit()");
}

void GmContextReset() {
    LogPrintA(0, "GmContextReset()");
}

void GmContextDestroy() {
    LogPrintA(0, "GmContextDestroy()");
}

void DnStatEnable(bool enable) {
    LogPrintA(0, "DnStatEnable(%d)", int(enable));
}

void DnStatProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    FrDefaultProc(msg, data, result);
}

void GmCamComputeStartView(const Vec3 & point, Vec3 * eye, float yaw, Vec3 * target) {
    ASSERT(eye && target);
    LogPrintA(0, "GmCamComputeStartView(%g)", double(yaw));
    *eye = *target = point;
}

void GmCamSetFovDeg(float degrees) {
    LogPrintA(0, "GmCamSetFovDeg(%g)", double(degrees));
}

void GmCamSetRotateSpeed(float factor) {
    ASSERT(factor >= 0.001f);
    LogPrintA(0, "GmCamSetRotateSpeed(%g)", double(factor));
}
