// A character knocked down: the fall and the get-up fitted into the knockdown's time, lying in
// between, and the get-up when its trigger comes.
#include "AgentView/Character/AvCharAnim.h"
#include "AgentView/Character/AvCharView.h"
#include "AgentView/AvTrigger.h"
#include "AgentView/AvUtil.h"

#include <bit>
#include <cmath>
#include <limits>

namespace IAvCharKnockdown {

// Plays the fall, leaves the character lying and sets a trigger for the get-up, timed so that both
// fit the knockdown. Knockdown works out the two lengths and sends the get-up's through the
// trigger's integer parameter as raw float bits, which GetUp turns back. Neither interrupts a slot
// whose priority is above 513.
constexpr uint32_t SLOT_FALL = 56, SLOT_LIE = 57, SLOT_GET_UP = 58;
constexpr uint32_t TRIGGER_GET_UP = 19;
constexpr uint32_t MAX_PRIORITY = 513;
constexpr float    NATURAL = std::numeric_limits<float>::infinity();

uint32_t Priority(int32_t slot) {
    return slot == int32_t(AV_CHAR_SLOT_NONE) ? 0 : AvCharSlot(uint32_t(slot)).priority;
}

} // namespace IAvCharKnockdown

using namespace IAvCharKnockdown;

void CCharView::Knockdown(float duration) {
    if (Priority(slot) > MAX_PRIORITY)
        return;
    // The server's time; one that fits nothing plays both at their own length.
    const bool timed = std::isfinite(duration) && duration > 0.0f;
    uint32_t fallId = AV_SEQ_NO_ID, upId = AV_SEQ_NO_ID;
    int32_t fallIndex = AV_SEQ_NONE, upIndex = AV_SEQ_NONE;
    const bool fall = GetAnimation(SLOT_FALL, &fallId, &fallIndex);
    const bool up = GetAnimation(SLOT_GET_UP, &upId, &upIndex);
    if (!fall || !up) {
        if (up)
            PlayAnimation(SLOT_GET_UP, upId, upIndex, timed ? duration : NATURAL);
        return;
    }
    float l56 = AvSeqLength(model, fallIndex), l58 = AvSeqLength(model, upIndex);
    // A fall of 1.5 and a get-up of 2.5 in a duration of 2 are halved to 0.75 and 1.25, with the
    // trigger at 0.75. In a duration of 6 they keep their lengths and the trigger comes at 3.5.
    if (timed && l56 + l58 > duration) {
        const float s = duration / (l56 + l58);
        l56 *= s;
        l58 *= s;
    }
    // Already down: the fall is not replayed, but the old trigger must go or it would end the new
    // knockdown early.
    if ((animState & AV_ANIM_DOWN) && (slot == int32_t(SLOT_FALL) || slot == int32_t(SLOT_LIE)))
        CancelTrigger(TRIGGER_GET_UP);
    else
        PlayAnimation(SLOT_FALL, fallId, fallIndex, l56);
    AddTrigger(timed ? duration - l58 : l56, TRIGGER_GET_UP, std::bit_cast<uint32_t>(l58), 0);
}

void CCharView::GetUp(const AvTrigger * trigger) {
    if (!(animState & AV_ANIM_DOWN) || Priority(slot) > MAX_PRIORITY)
        return;
    uint32_t id = AV_SEQ_NO_ID;
    int32_t index = AV_SEQ_NONE;
    if (GetAnimation(SLOT_GET_UP, &id, &index))
        PlayAnimation(SLOT_GET_UP, id, index, std::bit_cast<float>(trigger->param));
    else
        PlaySlot(ChooseStanceAnimation());
}
