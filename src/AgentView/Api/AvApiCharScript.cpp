// The character entry points the cinematic scripts drive: opacity, equipment, script animations
// and sequences, and the looping sound; each does nothing for an agent without a character view.
#include "AgentView/Api/AvApiEntry.h"
#include "AgentView/Character/AvChar.h"
#include "AgentView/Character/AvCharView.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliModel.h"
#include "Engine/Model/Model.h"

namespace IAvApiCharScript {

// Model play flags of a script sequence.
constexpr uint32_t SEQUENCE_LOOPING = 4;
// 12 is 8 + 4, so it contains the looping value as well. Testing for 4 alone does not tell the two
// apart; the 8 does.
constexpr uint32_t SEQUENCE_ONCE = 12;

} // namespace IAvApiCharScript

// The time comes before the opacity here, but the view's SetOpacity takes the opacity first, so
// the arguments are swapped on the way.
void AvCharSetOpacity(uint32_t agent, uint32_t ms, float opacity) {
    AvApiTrace("AvCharSetOpacity(%u, %u, %.4f)", agent, ms, double(opacity));
    if (CCharView * view = AvApiCharView("AvCharSetOpacity", agent))
        view->SetOpacity(opacity, ms);
}

// A nonzero flag queues action 27 for both hands. Zero queues action 9 with whatever the client's
// character has equipped in each hand.
void AvCharEquip(uint32_t agent, uint32_t flag) {
    AvApiTrace("AvCharEquip(%u, %u)", agent, flag);
    // Tested once up front because actions 9 and 27 log a refusal for a missing view; without this
    // return a script could write a line per hand.
    if (!AvApiCharView("AvCharEquip", agent))
        return;
    // Each hand is handled on its own. The client's character must be found before its items are
    // read, and item 0 means an empty hand: with item 812 in hand 0 and none in hand 1, only
    // AvCharAction9(agent, 0, 812) is called.
    for (uint32_t hand : {0u, 1u}) {
        if (flag)
            AvCharAction27(agent, hand);
        else if (CharCliFindCharacter(agent))
            if (const uint32_t item = CharCliCharacterGetEquippedItem(agent, hand))
                AvCharAction9(agent, hand, item);
    }
}

void AvCharFindAnimation(uint32_t agent, uint32_t id, uint32_t looping, uint32_t variant) {
    AvApiTrace("AvCharFindAnimation(%u, %u, %u, %u)", agent, id, looping, variant);
    if (CCharView * view = AvApiCharView("AvCharFindAnimation", agent))
        view->PlayScriptSequence(id, looping != 0, variant);
}

void AvCharApplyScriptPose(uint32_t agent) {
    AvApiTrace("AvCharApplyScriptPose(%u)", agent);
    if (CCharView * view = AvApiCharView("AvCharApplyScriptPose", agent))
        view->EndScriptSequence();
}

// Plays straight on the model and not through the view's script sequence, as AvCharFindAnimation
// does, so it also needs the view to have a model.
void AvCharPlaySequence(uint32_t agent, uint32_t id, uint32_t looping) {
    AvApiTrace("AvCharPlaySequence(%u, %u, %u)", agent, id, looping);
    CCharView * view = AvApiCharView("AvCharPlaySequence", agent);
    if (view && view->model)
        ModelPlaySequenceEx(view->model, id, 1.0f, looping ? IAvApiCharScript::SEQUENCE_LOOPING
                                                           : IAvApiCharScript::SEQUENCE_ONCE);
}

// Returns 0 when the view or its model is missing, so callers should not read 0 as a found
// sequence.
int32_t AvCharQuerySequence(uint32_t agent, uint32_t id) {
    AvApiTrace("AvCharQuerySequence(%u, %u)", agent, id);
    CCharView * view = AvApiCharView("AvCharQuerySequence", agent);
    return view && view->model ? ModelGetSequenceById(view->model, id) : 0;
}

void AvCharSetSequenceParam(uint32_t agent, uint32_t id, float weight) {
    AvApiTrace("AvCharSetSequenceParam(%u, %u, %.4f)", agent, id, double(weight));
    CCharView * view = AvApiCharView("AvCharSetSequenceParam", agent);
    if (view && view->model)
        ModelSetSequenceWeight(view->model, id, weight);
}

void AvCharSetLoopSound(uint32_t agent, HSound sound) {
    // Traces only whether a sound was given, not the handle itself.
    AvApiTrace("AvCharSetLoopSound(%u, %s)", agent, sound ? "sound" : "none");
    if (CCharView * view = AvApiCharView("AvCharSetLoopSound", agent))
        view->SetLoopSound(sound);
}

void AvCharStopLoopSound(uint32_t agent) {
    AvApiTrace("AvCharStopLoopSound(%u)", agent);
    if (CCharView * view = AvApiCharView("AvCharStopLoopSound", agent))
        view->StopLoopSound();
}
