// Mode 1: the running cinematic's camera, taken as it is or smoothed about its look-at point.
#include "Ui/Game/Camera/GmCamControllers.h"
#include "AgentView/Cinematic/CiCli.h"
#include "Base/rtl/Log.h"

#include <cmath>

namespace IGmCamCinematic {
namespace {

bool Finite(const Vec3 & v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

class CGmCamCinematic : public CGmCamController {
public:
    int Update(GmCamRig * rig, float dt, uint32_t) override {
        Vec3 eye{}, lookAt{};
        float fov = 0.0f;
        uint32_t flags = 0;
        CiCliGetCamera(&eye, &lookAt, dt, &fov, &flags);
        // The script comes from the server: a camera without a field of view keeps the last one.
        if (!(fov > 0.0f) || !std::isfinite(fov) || !Finite(eye) || !Finite(lookAt)) {
            LogPrintA(LOG_LEVEL_ERROR, "Cinematic camera refused: field of view %g", double(fov));
        } else {
            GmCamRigSetDirect(rig, dt, eye, lookAt, fov, (flags & CICLI_CAMERA_MOVING) != 0);
        }
        if (flags & CICLI_CAMERA_ENDED)
            GmCamSetModeRequest(GM_CAM_REQUEST_CINEMATIC, false);
        return 1;
    }
    void OnMouseMove(GmCamRig *, uint32_t, const Vec2 &) override {}
    void OnWheel(GmCamRig *, float) override {}
};

} // namespace
} // namespace IGmCamCinematic

std::unique_ptr<CGmCamController> GmCamCreateCinematic() {
    return std::make_unique<IGmCamCinematic::CGmCamCinematic>();
}
