// Post-processing render targets: made lazily at the client size, checked once per flush, and
// given up when the device cannot draw into them.
#include "Engine/Gr/PostProcInt.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrDevice.h"

#include <iterator>

namespace IPostProc {

// Keeps up to four off-screen textures matched to the client size and remembers which one the
// device draws into. Preparing compares the stored size and flush stamp with the device's, then
// returns at once, checks the textures again or remakes them. All of this state sits in one shared
// record. Preparing has to come before a target is selected, since it may resize the textures.
Targets s_targets;

namespace {

// Targets 3 and 4 first: the full-size ones are the likeliest to fail.
constexpr uint32_t CHECK_ORDER[] = {3, 4, 1, 2};

// Textures not made yet are left out, and the check passes only when the device call returns the
// number handed to it.
bool CheckTargets() {
    HandleRec * made[std::size(CHECK_ORDER)];
    uint32_t count = 0;
    for (uint32_t target : CHECK_ORDER)
        if (s_targets.textures[target])
            made[count++] = s_targets.textures[target];
    const bool ok = GrDeviceCheckRenderTargets(nullptr, count, made) == count;
    // The check ends on the back buffer: none of ours is selected.
    if (count)
        s_targets.selected = -1;
    return ok;
}

void MakeTargets() {
    // Target 0 is the back buffer, so its slot stays null. Wanted bit n stands for target n: 0x8
    // makes target 3.
    for (uint32_t target = 1; target < TARGETS; ++target) {
        if (!(s_targets.wanted & (1u << target)))
            continue;
        uint32_t width = 0, height = 0;
        TargetSize(target, &width, &height);
        if (s_targets.textures[target])
            GrTextureResizeTarget(s_targets.textures[target], {width, height}, IMG_XRGB_8888);
        else
            s_targets.textures[target] = GrTextureCreateTarget({width, height}, IMG_XRGB_8888, true);
    }
}

void CloseTargets() {
    for (HGrTexture & texture : s_targets.textures) {
        if (texture)
            HandleClose(texture);
        texture = nullptr;
    }
}

} // namespace

void TargetSize(uint32_t target, uint32_t * width, uint32_t * height) {
    const uint32_t divisor = target == 1 || target == 2 ? 4 : 1;
    *width = s_targets.width / divisor;
    *height = s_targets.height / divisor;
}

} // namespace IPostProc

using namespace IPostProc;

bool PostProcRequestTargets(uint32_t bits) {
    // A failed preparation clears the wanted bits, so a retry has to name all its targets again.
    s_targets.wanted |= bits;
    s_targets.failed = false;
    return PostProcPrepareTargets();
}

bool PostProcPrepareTargets() {
    if (s_targets.failed)
        return false;
    ASSERTMSG(s_targets.selected <= 0, SOURCE);
    const uint32_t flushes = GrDeviceGetFlushCount(nullptr);
    const uint32_t width = GrDeviceGetOption(nullptr, GR_OPT_WIDTH);
    const uint32_t height = GrDeviceGetOption(nullptr, GR_OPT_HEIGHT);
    // An empty client area never counts as prepared, even before the first targets exist.
    if (width == s_targets.width && height == s_targets.height && width && height) {
        if (flushes == s_targets.stamp)
            return true;
        // A failed check at an unchanged size is not final: it falls through, and the targets are
        // remade before giving up.
        if (CheckTargets()) {
            s_targets.stamp = flushes;
            return true;
        }
    }
    s_targets.stamp = flushes;
    // Stored before MakeTargets runs, which sizes the textures from these fields through
    // TargetSize.
    s_targets.width = width;
    s_targets.height = height;
    if (width == 0 || height == 0)
        return false;
    MakeTargets();
    if (!CheckTargets()) {
        s_targets.failed = true;
        PostProcReleaseTargets();
        return false;
    }
    GrDeviceFlush(nullptr);
    // Read after the flush, so a call before the next one finds the same count and skips the
    // check.
    s_targets.stamp = GrDeviceGetFlushCount(nullptr);
    return true;
}

void PostProcReleaseTargets() {
    s_targets.width = s_targets.height = 0;
    s_targets.wanted = 0;
    CloseTargets();
}

HGrTexture PostProcGetTexture(uint32_t target) {
    ASSERTMSG(target < TARGETS, SOURCE);
    return s_targets.textures[target];
}

void PostProcSelectTarget(uint32_t target, bool withDepth) {
    ASSERTMSG(target < TARGETS, SOURCE);
    if (s_targets.selected == int32_t(target))
        return;
    GrDeviceEndScene(nullptr);
    // Slot 0 is null, which selects the back buffer, and that one gets depth whatever the caller
    // asks.
    GrDeviceSetRenderTarget(nullptr, s_targets.textures[target], withDepth || target == 0);
    s_targets.selected = int32_t(target);
}

void PostProcSelectBackBuffer() {
    if (s_targets.selected <= 0)
        return;
    GrDeviceEndScene(nullptr);
    GrDeviceSetRenderTarget(nullptr, nullptr, true);
    s_targets.selected = -1;
}
