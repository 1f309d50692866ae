// The DirectSound device's listener: deferred position and orientation, their guarded commit,
// and the distance model.
#include "Engine/Sound/Win32/DsDevInt.h"
#include "Base/rtl/Log.h"
#include "Os/OsGuard.h"

namespace IDsDev {
namespace {

void Commit(void *) {
    Dev().listener->CommitDeferredSettings();
}

} // namespace
} // namespace IDsDev

using namespace IDsDev;

void CDsDev::SetListener(const Vec3 & position, const Vec3 & front) {
    State & d = Dev();
    if (!d.listener)
        return;
    d.listener->SetPosition(position.x, position.y, position.z, DS3D_DEFERRED);
    d.listener->SetOrientation(front.x, front.y, front.z, 0.0f, 0.0f, -1.0f, DS3D_DEFERRED);
    if (OsCallGuarded(Commit, nullptr))
        return;
    LogPrintA(LOG_LEVEL_ERROR, "DirectSound initialization exception caught");
    // A driver that faults once may recover; twice, it is taken as gone.
    if (++d.listenerExceptions >= 2) {
        d.lost = true;
        LogPrintA(LOG_LEVEL_ERROR, "DsDevice::UpdateListener(): Unhandled exception in CommitDeferredSettings().");
    }
}

void CDsDev::SetRolloffFactor(float rolloff, float minFactor, float maxFactor, float defaultScale) {
    State & d = Dev();
    d.rolloff = rolloff;
    d.minFactor = minFactor;
    d.maxFactor = maxFactor;
    d.defaultScale = defaultScale;
    if (d.listener)
        Check(d.listener->SetRolloffFactor(rolloff, DS3D_IMMEDIATE));
}
