// The character doll's state and the steps its messages and drawing share.
#pragma once
#include "AgentView/Composite/Cps.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Model/Model.h"
#include "Ui/Skill/GmDoll.h"

#include <cstdint>

struct GmDoll {
    FrameId           frame = 0;
    uint32_t          style = 0;
    uint32_t          appearance = 0;
    MathSmoothDampRec target[3];       // x, y, z of the camera's target point (z grows downwards)
    MathSmoothDampRec fieldOfView{0.25f, GM_DOLL_FOV, GM_DOLL_FOV, 0};
    MathSmoothDampRec zoom{0.5f, 0, 0, 0};
    MathSmoothDampRec yaw;
    HComposite        shown = nullptr;      // a duplicate of the composite that slots go to
    HCompositePlayer  composite = nullptr;  // the player composite of the appearance word
    HModel            model = nullptr;      // the composite's model
    uint32_t          hideMask = 0;
    uint32_t          slotItems[CPS_SLOTS] = {};
    uint32_t          slotDyes[CPS_SLOTS] = {};
    HandleRec *       lightZone = nullptr;
    HandleRec *       lights[2] = {};
    bool              ready = false;
    bool              rotate = true;
    bool              boundsFlag = false;
    uint32_t          zoomAnchor = GM_DOLL_NO_ANCHOR;
    uint32_t          viewAnchor = GM_DOLL_NO_ANCHOR;
    uint32_t          pendingAnchor = GM_DOLL_NO_ANCHOR;
    bool              pendingImmediate = false;
    float             heightOffset = 0;
    ModelRenderList   models;
#ifdef OV_DEV
    GmDollCamera      camera{};
#endif

    GmDoll();
};

// Smoothing of field of view, yaw, zoom and target over dt.
void GmDollSmooth(GmDoll * doll, float dt);
// Message 82's request; kept pending while the anchor can't be computed.
void GmDollSetViewAnchor(GmDoll * doll, uint32_t kind, bool immediate);
// While a zoom anchor is set: the field of view and target between the full view and the anchor.
void GmDollApplyZoomFraming(GmDoll * doll);
void GmDollZoomBy(GmDoll * doll, float amount);
// Mouse input: turning by the horizontal motion, zooming by the vertical one.
void GmDollMouseTrack(GmDoll * doll, float dx, float dy, uint32_t held);
// The eye of the current target, yaw, zoom and height offset, and the view direction.
Vec3 GmDollEye(const GmDoll * doll, Vec3 * view);
// Drawing on the frame's cache draw, dt the elapsed seconds.
void GmDollDraw(GmDoll * doll, float dt);
