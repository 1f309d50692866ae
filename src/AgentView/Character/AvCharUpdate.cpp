// A character view's frame and its small setters: focus, water, sounds that follow it, opacity,
// the bars of its copy of the record.
#include "AgentView/Character/AvCharView.h"
#include "AgentView/AvManager.h"
#include "AgentView/AvUtil.h"
#include "Base/rtl/EdError.h"
#include "Engine/Map/Map.h"

#include <algorithm>
#include <cmath>

namespace IAvCharUpdate {

// Advances a character view by one frame and holds the small setters that feed it. Update runs the
// base view first, then water, effects, actions, sounds, movement, opacity and bars; work defined
// elsewhere is reached through hooks, and a null hook is skipped. The sounds are handles the view
// owns and closes once they have ended.
constexpr uint32_t DROP_SLOT_A = 12, DROP_SLOT_B = 13;
constexpr uint32_t BAR_LOCKS = AV_VIEW_LOCKED | AV_VIEW_TARGETED | AV_VIEW_SECONDARY;
constexpr uint32_t SOUND_NOT_GLOBAL = 0x40, SOUND_PLAYER = 0x2000, SOUND_LOOPS = 0x10000;
constexpr float    SOUND_RANGE = 0.0f;  // the sound's own range
constexpr float    BAR_NEAR = 100.0f, BAR_FAR = 3000.0f;
bool               s_fullTextures;

void Call(void (*hook)(CCharView *), CCharView * view) {
    if (hook)
        hook(view);
}

// A sound that ended is let go; true while it plays.
bool Follow(HSound sound, const Vec3 & position) {
    if (!SndIsPlaying(sound))
        return false;
    SndSetPosition(sound, position);
    return true;
}

} // namespace IAvCharUpdate

const AvCharHooks & AvCharGetHooks();

void AvCharSetFullTextures(bool on) {
    IAvCharUpdate::s_fullTextures = on;
}

bool AvCharFullTextures() {
    return IAvCharUpdate::s_fullTextures;
}

void CCharView::Update(float elapsed) {
    using namespace IAvCharUpdate;
    const AvCharHooks & hooks = AvCharGetHooks();
    CAgentView::Update(elapsed);
    if (viewFlags & AV_CHAR_HIGHLIGHTED)
        AvManagerSetFocusPoint(position);

    // z grows downwards, so a z above the water level means below the surface: with the level at
    // 0, z 5 is in water and z 0 is not. The deep flag needs AV_CHAR_DEEP_WATER_DEPTH more.
    const float w = MapGetWaterLevel(), z = position.z;
    const uint32_t before = viewFlags;
    if (z > w + AV_CHAR_DEEP_WATER_DEPTH)
        viewFlags |= AV_CHAR_DEEP_WATER;
    else
        viewFlags &= ~AV_CHAR_DEEP_WATER;
    if (w >= z && (before & AV_CHAR_IN_WATER))
        viewFlags &= ~AV_CHAR_IN_WATER;
    else if (w < z && !(before & AV_CHAR_IN_WATER))
        viewFlags |= AV_CHAR_IN_WATER;
    // The hook runs only when the in-water flag flips, after both flags hold their new values; a
    // change of the deep flag alone does not call it.
    if ((before ^ viewFlags) & AV_CHAR_IN_WATER)
        Call(hooks.waterChanged, this);

    Call(hooks.applyEffects, this);
    Call(hooks.workActions, this);

    // Each entry is a duplicate made by AddFollowingSound, so an ended sound has its handle closed
    // before the entry is erased.
    std::erase_if(following, [this](HSound sound) {
        if (Follow(sound, position))
            return false;
        HandleClose(sound);
        return true;
    });
    if (namedSound && !Follow(namedSound, position)) {
        HandleClose(namedSound);
        namedSound = nullptr;
    }

    Call(hooks.movement, this);

    if (loopSound) {
        if (SndIsPlaying(loopSound)) {
            // The talking sequence follows the sound's loudness, capped at full weight.
            if (model)
                ModelSetSequenceWeight(model, AV_CHAR_SEQ_TALK, std::min(SndGetLevel(loopSound), 1.0f));
        } else {
            StopLoopSound();
        }
    }
    if (opacity != opacityTarget) {
        const float next = opacity + opacityRate * elapsed;
        // Stops at the target once the step reaches or passes it, in either direction. Rising from
        // 0.9 to 1.0 at 2 per second, a 0.1 s frame gives 1.1 and so 1.0; falling from 0.5 to 0 at
        // -1 per second, it gives 0.4 and goes on.
        opacity = (opacityRate > 0.0f) == (next >= opacityTarget) ? opacityTarget : next;
        ApplyOpacity();
    }

    // Slots 12 and 13 keep the aura and the profession ghost; any other slot drops them. Clearing
    // the flags afterwards makes the hook run once instead of every frame.
    if ((viewFlags & (AV_CHAR_AURA | AV_CHAR_PROF_GHOST)) && slot != int32_t(DROP_SLOT_A) &&
        slot != int32_t(DROP_SLOT_B)) {
        Call(hooks.dropAuras, this);
        viewFlags &= ~(AV_CHAR_AURA | AV_CHAR_PROF_GHOST);
    }
    if (viewFlags & AV_CHAR_DEAD)
        return;
    CharBarAdvance(&data.bars[0], elapsed);
    CharBarAdvance(&data.bars[1], elapsed);
    // A full bar is left alone unless the view is locked, targeted or secondary. DrawHealthBar
    // makes the same test, so the bar is not drawn then either.
    if (!(flags & BAR_LOCKS) && CharBarShown(data.bars[1]) >= 1.0f)
        return;
    Call(hooks.healthBar, this);
}

void AvCharBarStep(CCharView * view) {
    view->healthBar.SetFraction(CharBarShown(view->data.bars[1]));
}

void CCharView::DrawHealthBar(ModelRenderList * models) {
    using namespace IAvCharUpdate;
    if (viewFlags & (AV_CHAR_OWN | AV_CHAR_DEAD) || AvMapGetInstanceKind() == 0 || !AvManagerViewsActive())
        return;
    if (!(flags & BAR_LOCKS) && CharBarShown(data.bars[1]) >= 1.0f)
        return;
    const float d = AvGetCameraDistance(position);
    // Written as a negated range so that a distance that is not a number also draws nothing.
    if (!(d >= BAR_NEAR && d <= BAR_FAR))
        return;
    healthBar.Draw({position.x, position.y, position.z - Height()}, flags, models);
}

void CCharView::ApplyOpacity() {
    // Opacity becomes a byte by rounding: 0.5 gives 127.5 and so 128. Only 255 counts as opaque
    // and turns the keep-alpha setting off.
    const auto byte = uint8_t(std::lround(std::clamp(opacity, 0.0f, 1.0f) * 255.0f));
    AvViewSetAlphaLimit(this, byte);
    AvViewSetKeepAlpha(this, byte < 255);
}

void CCharView::SetOpacity(float target, uint32_t ms) {
    // Tested before the clamp, which would let a value that is not a number through.
    if (!std::isfinite(target)) {
        AvLogPrintf(2, L"Agent %u: opacity %g refused", agent, double(target));
        return;
    }
    target = std::clamp(target, 0.0f, 1.0f);
    opacityTarget = target;
    if (ms == 0) {
        opacity = target;
        opacityRate = 0.0f;
    } else {
        // The rate is signed and per second: from 1.0 to 0.25 in 500 ms it is -0.75 / 0.5 = -1.5.
        // Zero milliseconds is handled above, as it would divide by zero.
        opacityRate = (target - opacity) / (float(ms) * 0.001f);
    }
    ApplyOpacity();
}

void CCharView::SetEmblemShown(bool shown) {
    const uint32_t before = viewFlags;
    if (shown)
        viewFlags &= ~AV_CHAR_NO_EMBLEM;
    else
        viewFlags |= AV_CHAR_NO_EMBLEM;
    // RefreshLook takes off and rebuilds the tabard, so it is run only when the flag has really
    // changed.
    if (before != viewFlags)
        RefreshLook();
}

void CCharView::SetHighlighted(bool on) {
    if (on)
        viewFlags |= AV_CHAR_HIGHLIGHTED;
    else
        viewFlags &= ~AV_CHAR_HIGHLIGHTED;
}

void CCharView::SetAttackTiming(float duration, float factor) {
    // Zero is refused along with infinities and non-numbers, and the previous timing then stays in
    // force.
    if (!(duration != 0.0f && factor != 0.0f && std::isfinite(duration) && std::isfinite(factor))) {
        AvLogPrintf(2, L"Agent %u: attack timing %g %g refused", agent, double(duration), double(factor));
        return;
    }
    attackDuration = duration;
    attackFactor = factor;
}

void CCharView::SetLoopSound(HSound sound) {
    // The old sound and its talking sequence end first, so a null sound simply stops the loop. The
    // view keeps a duplicate, and the caller's handle stays the caller's.
    StopLoopSound();
    if (!sound)
        return;
    loopSound = HandleDuplicate(sound);
    if (model)
        ModelPlayLayeredSequence(model, AV_CHAR_SEQ_TALK, 1.0f, 0);
}

void CCharView::StopLoopSound() {
    if (!loopSound)
        return;
    if (SndIsPlaying(loopSound))
        SndStop(loopSound, 0);
    // A sound that outlives its stop is let go all the same.
    if (SndIsPlaying(loopSound)) {
        AvLogPrintf(2, L"Agent %u: loop sound outlived its stop", agent);
        SndRelease(loopSound);
    }
    HandleClose(loopSound);
    loopSound = nullptr;
    // Ends the layered talking sequence that SetLoopSound started on the model.
    if (model)
        ModelStopLayeredSequence(model, AV_CHAR_SEQ_TALK);
}

void CCharView::PlayNamedSound(const wchar_t name[], uint32_t soundFlags) {
    using namespace IAvCharUpdate;
    // A named sound that is still playing wins and the new request is dropped; one that has ended
    // is closed and replaced.
    if (namedSound && SndIsPlaying(namedSound))
        return;
    if (namedSound)
        HandleClose(namedSound);
    // Flag 0x40 is stripped whatever the caller passed, and players gain 0x2000, both before the
    // sound starts.
    soundFlags &= ~SOUND_NOT_GLOBAL;
    if (player)
        soundFlags |= SOUND_PLAYER;
    namedSound = SndPlayAt(name, soundFlags, position, SOUND_RANGE);
    // SetLoopSound makes its own duplicate, so namedSound and loopSound are two handles that are
    // closed separately.
    if (namedSound && (soundFlags & SOUND_LOOPS))
        SetLoopSound(namedSound);
}

void CCharView::AddFollowingSound(HSound sound) {
    if (sound)
        following.push_back(HandleDuplicate(sound));
}
