// The base view's flags with the name-tag notifications they cause, the floating texts, and the
// two ray tests of picking.
#include "AgentView/Av.h"
#include "AgentView/AvManager.h"
#include "AgentView/AvViewInternal.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Const/ConstSkill.h"
#include "Engine/Frame/Frame.h"
#include "Text/Text.h"

#include <cmath>

namespace IAvNotify {

// Any one of these bits shows the tag at every distance; only AV_VIEW_HIDDEN overrules them.
constexpr uint32_t TAG_ALWAYS = AV_VIEW_HOVER | AV_VIEW_LOCKED | AV_VIEW_TARGETED | AV_VIEW_SECONDARY |
                                AV_VIEW_TAG_MASK_A;
constexpr float    FLOAT_RANGE = 5000.0f;
constexpr uint8_t  FLOAT_MIN_ALPHA_LIMIT = 2;
constexpr uint32_t SKILL_KIND = 7;

// True when nearness is the sole reason the tag shows. UpdateTag then picks the near colour and
// may drop the emphasis.
bool ShownByProximity(uint32_t flags) {
    return !(flags & AV_VIEW_HIDDEN) && !(flags & TAG_ALWAYS) && !(flags & AV_VIEW_NO_NEAR_TAG) &&
           (flags & AV_VIEW_TAG_MASK_B) && (flags & AV_VIEW_NEAR);
}

// The lock is tested first, so a view both locked and targeted gets -4.
int32_t Style(uint32_t flags) {
    if (flags & AV_VIEW_LOCKED)
        return -4;
    return (flags & AV_VIEW_TARGETED) ? -5 : -6;
}

// Compares what two flag words mean for the tag and broadcasts at most one message: hide, show or
// update. With `force` the comparison is skipped, so a refresh with equal words still sends the
// tag's current contents.
void UpdateTag(CAgentView * view, uint32_t before, uint32_t after, bool force) {
    const bool wasShown = AvViewTagShownWith(before), shown = AvViewTagShownWith(after);
    if (wasShown && !shown) {
        AvViewPostTagHide(view);
        return;
    }
    const bool near = ShownByProximity(after);
    // Flag changes that alter neither style, visibility nor the nearness case end here, before the
    // view is asked for its tag.
    if (!force && Style(before) == Style(after) && wasShown == shown && ShownByProximity(before) == near)
        return;
    const bool locked = after & AV_VIEW_LOCKED, targeted = after & AV_VIEW_TARGETED;
    AvNameTag tag = {};
    AvNameText text = {};
    // The extra text is asked for only while locked; otherwise `text` stays zeroed and the record
    // carries empty text fields.
    view->GetNameTag(&tag, locked ? &text : nullptr);
    if (!tag.name)
        return;
    // Comes out 0 only for a tag shown by nearness alone, not targeted, whose own emphasis is 0.
    const uint32_t emphasis = (tag.emphasis != 0 || !near || targeted) ? 1 : 0;
    const AvTagRecord record = {
        view->agent, {emphasis, emphasis}, tag.name, Style(after), (near && !targeted) ? tag.nearColor : tag.color,
        tag.value,   locked ? 0x100u : 0u, text.text, text.color, text.value,
    };
    // The show message needs a change from not shown to shown. A forced refresh passes the same
    // word twice, so it goes out as an update.
    FrBroadcastMessage(shown && !wasShown ? UI_MSG_AGENT_TAG_SHOW : UI_MSG_AGENT_TAG_UPDATE, &record, 0);
}

// Floating texts only for views the player can see.
bool MayFloat(const CAgentView * view) {
    return AvManagerViewsActive() && AvGetCameraDistance(view->position) <= FLOAT_RANGE &&
           view->alphaLimit >= FLOAT_MIN_ALPHA_LIMIT;
}

} // namespace IAvNotify

bool AvViewTagShownWith(uint32_t flags) {
    if (flags & AV_VIEW_HIDDEN)
        return false;
    if (flags & IAvNotify::TAG_ALWAYS)
        return true;
    return !(flags & AV_VIEW_NO_NEAR_TAG) && (flags & AV_VIEW_TAG_MASK_B) && (flags & AV_VIEW_NEAR);
}

void AvViewPostTagHide(const CAgentView * view) {
    const uint32_t agent = view->agent;
    FrBroadcastMessage(UI_MSG_AGENT_TAG_HIDE, &agent, 0);
}

// Sets or clears all of `bits` together: 0x6 on a word of 0x3 gives 0x7 when on and 0x1 when off.
// One call gives one tag update, however many bits change.
void AvViewSetFlags(CAgentView * view, uint32_t bits, bool on) {
    ASSERT(view);
    const uint32_t before = view->flags;
    const uint32_t after = on ? before | bits : before & ~bits;
    if (after == before)
        return;
    // Stored before the tag update, because that calls the view's GetNameTag, which must find the
    // new flags in place.
    view->flags = after;
    IAvNotify::UpdateTag(view, before, after, false);
}

void AvViewRefreshTag(CAgentView * view) {
    ASSERT(view);
    IAvNotify::UpdateTag(view, view->flags, view->flags, true);
}

bool AvViewIsTagShown(const CAgentView * view) {
    ASSERT(view);
    return AvViewTagShownWith(view->flags);
}

// Finds where the ray passes closest to the view's vertical axis, seen from above, then checks the
// sideways distance and the height at that point. The tolerance grows with the ray parameter, so
// distant views are easier to hit.
bool AvViewHoverTest(const CAgentView * view, const Vec3 & o, const Vec3 & d, float length, float tolerance) {
    ASSERT(view);
    if (!view->alpha)
        return false;
    const Vec3 & p = view->position;
    const float dx = o.x - p.x, dy = o.y - p.y;
    const float across = d.x * d.x + d.y * d.y;
    // A vertical ray has no closest point seen from above, and the division by `across` below
    // would be by zero.
    if (across == 0.0f) {
        // Straight down (or up): over the view when within its radius along its whole height.
        if (dx * dx + dy * dy > view->Radius() * view->Radius())
            return false;
        // Smaller z is higher. For a view at z 0 with height 80, a ray from -200 going down 250
        // ends at 50 and spans -80 to 0, a hit; going down 150 it ends at -50 and misses.
        const float end = o.z + length * d.z;
        return std::fmin(o.z, end) <= p.z - view->Height() && std::fmax(o.z, end) >= p.z;
    }
    // From (0, 0) along (1, 0) to a view at (10, 3): dx = -10, dy = -3, so t = 10 and `apart` is
    // 3. With tolerance 0.1 `widen` is 1, and a radius of 2 just reaches it.
    const float t = -(dx * d.x + dy * d.y) / across;
    // Written as a negated comparison so that a NaN is refused too; the radius test below does the
    // same.
    if (!(t <= length))
        return false;
    const float widen = t * tolerance;
    // The ray's horizontal distance from the view's axis.
    const float apart = std::fabs(d.x * dy - dx * d.y) / std::sqrt(across);
    if (!(view->Radius() + widen >= apart))
        return false;
    const float h = o.z + t * d.z;
    return p.z - view->Height() - widen <= h && h <= p.z + widen;
}

bool AvViewModelHitTest(const CAgentView * view, HGrModel model, const Vec3 & origin, const Vec3 & direction,
                        float * distance) {
    ASSERT(view && model && distance);
    // Leaves `distance` untouched when the view is fully transparent or lacks the animated flag.
    if (!view->alpha || !(view->flags & AV_VIEW_ANIMATED))
        return false;
    return GrModelIntersectRay(model, origin, direction, 0.01f, distance, 0);
}

void AvViewFloatText(CAgentView * view, uint32_t kind, const uint16_t * text, uint32_t color, uint32_t size,
                     uint32_t style) {
    ASSERT(view && text);
    if (!IAvNotify::MayFloat(view))
        return;
    const AvFloatTextRecord record = {view->agent, kind, text, color, size, style};
    FrBroadcastMessage(UI_MSG_AGENT_FLOAT_TEXT, &record, 0);
}

void AvViewFloatValue(CAgentView * view, uint32_t a, uint32_t b, uint32_t value) {
    ASSERT(view);
    if (!IAvNotify::MayFloat(view))
        return;
    const AvFloatValueRecord record = {view->agent, value, nullptr, 0, 0, 0, 0, 0, b, a};
    FrBroadcastMessage(UI_MSG_AGENT_FLOAT_VALUE, &record, 0);
}

void AvViewFloatSkill(CAgentView * view, uint32_t skill, uint32_t a, uint32_t b, uint32_t value) {
    ASSERT(view);
    // Tested before the skill number, so a view that may not float text logs nothing about a bad
    // one.
    if (!IAvNotify::MayFloat(view))
        return;
    // Skill numbers come from the server.
    if (skill >= CONST_SKILL_NONE) {
        AvLogPrintf(LOG_LEVEL_ERROR, L"Agent %u: no skill %u to show", view->agent, skill);
        return;
    }
    // Depends on the range check above, since the number is used to look up the skill's record.
    const uint16_t * name = TextEncodeId(ConstGetSkill(skill)->name);
    // The field after the skill number is 2 while the manager has a target agent and 1 otherwise.
    const AvFloatValueRecord record = {
        view->agent, value, name, 0, IAvNotify::SKILL_KIND, 0, skill, AvManagerGetTargetAgent() ? 2u : 1u, b, a,
    };
    FrBroadcastMessage(UI_MSG_AGENT_FLOAT_VALUE, &record, 0);
}

void AvViewFloatMessage(CAgentView * view, const uint16_t * text, uint32_t color, uint32_t size, uint32_t style) {
    ASSERT(view && text);
    if (!IAvNotify::MayFloat(view))
        return;
    const AvFloatMessageRecord record = {view->agent, style, text, color, size, {}};
    FrBroadcastMessage(UI_MSG_AGENT_FLOAT_MESSAGE, &record, 0);
}
