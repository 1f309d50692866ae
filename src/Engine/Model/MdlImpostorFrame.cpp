// The impostor's part of an instance's frame: how far it has faded in, whether its picture can be
// shown (drawn first when missing), where its quad stands and how it shares the opacity.
#include "Engine/Model/MdlImpostorInt.h"

#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Model/MdlView.h"
#include "Engine/Model/Model.h"

#include <algorithm>
#include <cmath>

namespace IMdlImpostorFrame {

// Turns an instance's distance from the camera into a fade weight and a picture, and sets up the
// quad that carries it. Select steps the weight, counts the demand that the half-second update
// ranks by, and allocates and renders a missing picture. Fade splits the opacity by the weight
// Select left, and PlaceQuad writes the quad's transform. The weight and the material last put on
// the quad stay in the use between frames, while the pictures are shared through the impostor.
constexpr float INSET = 0.006f;  // keeps bilinear reads inside the picture's rectangle

// The clamped step of the weight towards full (far) or none.
void Weigh(ModelImpostorUse * u, bool far, int64_t clock, uint32_t flags) {
    // The first call jumps straight to the end value, so an instance that starts out far shows no
    // fade.
    if (u->weight == -1) {
        u->lastTime = clock;
        u->weight = far ? MODEL_IMPOSTOR_FULL_WEIGHT : 0;
    }
    // lastTime stands still too, so the next step without this flag covers the whole held time.
    if (flags & MODEL_ANIMATE_KEEP_DETAIL)
        return;
    const int64_t elapsed = clock - u->lastTime;
    // From 140000, a far step of 30000 is held at 150000, while a near step of the same length
    // gives 110000.
    u->weight = std::clamp<int64_t>(u->weight + (far ? elapsed : -elapsed), 0, MODEL_IMPOSTOR_FULL_WEIGHT);
    u->lastTime = clock;
}

// For a 64-pixel picture at left 64, u0 and u1 are 0.25 and 0.5, so u runs from 0.256 to 0.494.
// The negative scale flips v, which runs from 1 - top to 1 - bottom.
void ShowPicture(ModelImpostorUse * u, const ModelImpostorView & view) {
    GrModelSetPartMaterial(u->quad, 0, view.material);
    u->shown = view.material;
    const float left = view.u0 + INSET, right = view.u1 - INSET, top = view.v0 + INSET, bottom = view.v1 - INSET;
    GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
    GrTransformTranslate(GR_TRANSFORM_TEXTURE, {left, 1 - top, 0});
    GrTransformScale(GR_TRANSFORM_TEXTURE, {right - left, -(bottom - top), 1});
    GrModelSetTextureTransform(u->quad, 0);
}

} // namespace IMdlImpostorFrame

uint32_t ModelImpostorSelect(uint32_t use, const ModelViewEntry & entry, float distanceSq, int64_t clock,
                             uint32_t flags, uint32_t * considered) {
    using namespace IMdlImpostorFrame;
    ModelImpostorUse & u = ModelImpostorUseAt(use);
    const float dx = u.position.x - entry.camera.x, dy = u.position.y - entry.camera.y;
    const float dz = u.position.z - entry.camera.z;
    const float d2 = dx * dx + dy * dy + dz * dz;
    float scale = dx * dx + dy * dy;
    MathFastInvSqrt(scale);
    const uint32_t k = ModelImpostorOctant(dx * scale, dy * scale);
    ModelImpostor & imp = ModelImpostorAt(u.impostor);
    ModelImpostorView & view = imp.views[k];
    const bool allocated = view.texture != nullptr;
    // Only a view without its picture needs a sheet with room.
    const bool room = allocated || ModelImpostorHasRoom(view.size);
    // Without a picture or space for one the instance counts as near, so the model comes back
    // instead of fading into nothing.
    const bool far = d2 >= distanceSq && (room || allocated);
    Weigh(&u, far, clock, flags);
    if ((flags & MODEL_ANIMATE_IMPOSTOR_ONLY) && d2 < distanceSq)
        return 0;
    // Demand is counted even when no picture can be made, since that is how a missing one gains
    // priority in the update. The first user at a new clock restarts the count.
    if (!(flags & MODEL_ANIMATE_KEEP_DETAIL) && (d2 >= distanceSq || u.weight != 0)) {
        if (view.stamp != clock) {
            view.stamp = clock;
            view.uses = 0;
        }
        ++view.uses;
    }
    *considered = 1;
    if (!allocated && !room)
        return 0;
    if (!u.quad)
        ModelImpostorMakeQuad(&u);
    if (!view.texture && ModelImpostorAllocate(&view))
        ModelImpostorRender(&imp, k);
    ASSERT(view.texture && view.material);
    if (u.shown != view.material)
        ShowPicture(&u, view);
    return 1;
}

void ModelImpostorPlaceQuad(uint32_t use, const float rows[3][4], const Vec3 & direction, float scale) {
    ModelImpostorUse & u = ModelImpostorUseAt(use);
    // The current world transform is overwritten, not pushed; a caller that still needs it must
    // save it first.
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    const GrMatrixRow r0 = {rows[0][0], rows[0][1], rows[0][2], u.position.x};
    const GrMatrixRow r1 = {rows[1][0], rows[1][1], rows[1][2], u.position.y};
    const GrMatrixRow r2 = {rows[2][0], rows[2][1], rows[2][2], u.position.z};
    GrTransformMultMatrix(GR_TRANSFORM_WORLD, r0, r1, r2);
    // The tilt: B blended towards A (mirrored when looking from the other side) by v.y squared.
    const float w = direction.y * direction.y;
    float a[4];
    std::copy(u.tiltA, u.tiltA + 4, a);
    if (direction.y > 0)
        a[1] = -a[1];
    const float * b = u.tiltB;
    // q and -q are the same rotation, so the sign is chosen to blend along the shorter way.
    const float sign = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]) < 0 ? -1.0f : 1.0f;
    float q[4];
    for (int i = 0; i < 4; ++i)
        q[i] = b[i] * (1 - w) + a[i] * w * sign;
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // Only y and w can be nonzero, which makes this a turn about the local y axis: y = s = 0.707
    // is a quarter turn.
    const float y = q[1] / length, s = q[3] / length;
    const GrMatrixRow t0 = {1 - 2 * y * y, 0, 2 * y * s, 0};
    const GrMatrixRow t1 = {0, 1, 0, 0};
    const GrMatrixRow t2 = {-2 * y * s, 0, 1 - 2 * y * y, 0};
    GrTransformMultMatrix(GR_TRANSFORM_WORLD, t0, t1, t2);
    if (scale != 1)
        GrTransformScaleUniform(GR_TRANSFORM_WORLD, scale);
    if (!u.quad)
        ModelImpostorMakeQuad(&u);
    GrModelSetTransform(u.quad, 0);
}

uint32_t ModelImpostorFade(uint32_t use, uint32_t * modelOpacity, uint32_t requested) {
    ModelImpostorUse & u = ModelImpostorUseAt(use);
    // Requested 255 at weight 75000 gives the quad 127 and the model the remaining 128, so
    // truncation loses no opacity. An unset weight of -1 counts as 0.
    const uint32_t alpha = uint32_t(int64_t(requested) * std::max<int64_t>(u.weight, 0) / MODEL_IMPOSTOR_FULL_WEIGHT);
    *modelOpacity = requested - alpha;
    if (alpha != u.alpha) {
        u.alpha = alpha;
        if (u.quad)
            GrModelSetPartColor(u.quad, 0, (alpha << 24) | 0xFFFFFF);
    }
    return u.weight > MODEL_IMPOSTOR_FULL_WEIGHT - 1 ? 1 : 0;
}
