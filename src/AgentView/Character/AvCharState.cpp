// The server's state flags as a character view shows them: material, stances, bundles and
// sheathed weapons, the state link, and the character's death and resurrection.
#include "AgentView/Character/AvChar.h"
#include "AgentView/Character/AvCharData.h"
#include "AgentView/Character/AvCharLink.h"
#include "AgentView/Character/AvCharView.h"
#include "AgentView/AvManager.h"
#include "AgentView/Selection/AvSelect.h"
#include "AgentView/AvUtil.h"
#include "Base/rtl/EdError.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliModel.h"
#include "Engine/Frame/Frame.h"

namespace IAvCharState {

// Turns changes of the server's state flags into what the view shows. ApplyStateFlags compares the
// new word with data.stateFlags and works through the changed bits in a fixed order, leaving the
// dead bit to SetDead. Death comes in stages: SetDead marks it pending, CompleteDeath sets
// AV_CHAR_DEAD and starts the dying animation, and DeathShown finishes the actions and fades the
// shadow. Resurrection is done in SetDead in one go.
constexpr uint32_t MATERIAL_EFFECT_3 = 3;
constexpr uint32_t SLOT_ENTER_SPECIAL = 14, SLOT_LEAVE_SPECIAL = 16;
constexpr uint32_t SLOT_ENTER_B = 10, SLOT_LEAVE_B = 11, SLOT_ENTER_A = 8, SLOT_LEAVE_A = 9;
constexpr uint32_t SLOT_RESURRECT = 34, SLOT_DEAD = 61, SLOT_DYING = 62;
constexpr uint32_t LINK_KEEP_AURAS = 1, LINK_SHOWN = AV_LINK_UNIQUE | AV_LINK_UNCHECKED;
constexpr float    SHADOW_FADE = 5.0f;
constexpr uint32_t ALLEGIANCE_OWN = 1;

using Action = IAgentView::ActionChar;

// Only the highlighted character's death and resurrection are broadcast.
void Post(const CCharView * view, uint32_t message) {
    if (view->viewFlags & AV_CHAR_HIGHLIGHTED)
        FrBroadcastMessage(message, reinterpret_cast<const void *>(uintptr_t(view->agent)), 0);
}

void FadeShadow(CCharView * view, float seconds) {
    if (const auto hook = AvCharGetHooks().shadowFade)
        hook(view, seconds);
}

} // namespace IAvCharState

using namespace IAvCharState;

void CCharView::ApplyStateFlags(uint32_t n) {
    const uint32_t o = data.stateFlags;
    if (n == o)
        return;
    const uint32_t changed = n ^ o;
    // Moves just the given bits into data.stateFlags, so that the call after it finds its own flag
    // new while flags handled later still read old. From binary 01 to 10, taking the low bit gives
    // 00, and taking the high bit then gives 10.
    auto take = [&](uint32_t bits) { data.stateFlags = (data.stateFlags & ~bits) | (n & bits); };
    if ((changed & AV_CHAR_STATE_EFFECT_3) && model) {
        if (n & AV_CHAR_STATE_EFFECT_3)
            ModelAddMaterialEffect(model, MATERIAL_EFFECT_3);
        else
            ModelRemoveMaterialEffect(model, MATERIAL_EFFECT_3);
    }
    // The dead bit is not taken over beforehand: SetDead asserts that it still differs and then
    // writes it itself.
    if (changed & AV_CHAR_STATE_DEAD)
        SetDead(n);
    if (changed & AV_CHAR_STATE_SPECIAL) {
        take(AV_CHAR_STATE_SPECIAL);
        if (n & AV_CHAR_STATE_SPECIAL) {
            PlaySlot(SLOT_ENTER_SPECIAL);
        } else if (viewFlags & AV_CHAR_SPECIAL) {
            // Created in the special stance: it ends, and the character is back to its own slots.
            viewFlags &= ~AV_CHAR_SPECIAL;
            PlaySlot(ChooseDefaultAnimation());
        } else {
            PlaySlot(SLOT_LEAVE_SPECIAL);
        }
    }
    if (changed & AV_CHAR_STATE_2000) {
        take(AV_CHAR_STATE_2000);
        PlaySlot(n & AV_CHAR_STATE_2000 ? SLOT_ENTER_B : SLOT_LEAVE_B);
    }
    if (changed & AV_CHAR_STATE_4000) {
        take(AV_CHAR_STATE_4000);
        PlaySlot(n & AV_CHAR_STATE_4000 ? SLOT_ENTER_A : SLOT_LEAVE_A);
    }
    if (changed & AV_CHAR_STATE_BUNDLE) {
        take(AV_CHAR_STATE_BUNDLE);
        ApplyBundle();
        ApplySheathed();
    }
    if (changed & AV_CHAR_STATE_SHEATHED) {
        take(AV_CHAR_STATE_SHEATHED);
        ApplySheathed();
    }
    if (changed & AV_CHAR_STATE_LINK_6) {
        if (n & AV_CHAR_STATE_LINK_6)
            AttachLinkFile(AV_LINK_KIND_STATE, 0, AV_LINK_STATE_FILE, 0.0f, LINK_SHOWN);
        else
            DetachLink(AV_LINK_KIND_STATE, 0);
    }
    // Takes over the remaining bits as well, including those that no branch above handles.
    data.stateFlags = n;
    AvCharPostStateFlags(agent, n, changed & AV_CHAR_REPORTED_FLAGS);
}

// Expects the whole new flag word while data.stateFlags still holds the old dead bit; a call
// without a change trips the assertion.
void CCharView::SetDead(uint32_t flags) {
    ASSERT((flags ^ data.stateFlags) & AV_CHAR_STATE_DEAD);
    if (flags & AV_CHAR_STATE_DEAD) {
        data.stateFlags |= AV_CHAR_STATE_DEAD;
        for (CharBar & bar : data.bars) {
            // The rates are zeroed along with the values because Update goes on advancing the bars
            // until CompleteDeath sets AV_CHAR_DEAD.
            bar.value = 0.0f;
            bar.valueRate = 0.0f;
        }
        if (allegiance != ALLEGIANCE_OWN)
            AvSelectOnViewRemoved(agent, false);
        DetachAllLinks(false, LINK_KEEP_AURAS);
        SetHitFlash(false);
        // Players keep their weapons in death. Others lose both here and get them back from the
        // character client on resurrection.
        if (!IsPlayer()) {
            Unequip(0);
            Unequip(1);
        }
        ReleaseCarriedItems();
        animState &= ~AV_ANIM_WAITS;
        // Death is only pending at this point. Name colour, picking and the health bar go by
        // AV_CHAR_DEAD, which CompleteDeath sets.
        viewFlags |= AV_CHAR_DEATH_PENDING;
        if (const auto hook = AvCharGetHooks().ghostEnd)
            hook(this);
    } else {
        data.stateFlags &= ~AV_CHAR_STATE_DEAD;
        if (CharBarShown(data.bars[1]) != 0.0f)
            AvCharLogLine(this, L"Health non-zero on resurrect");
        // The character client's weapons, while it still knows the character.
        if (!IsPlayer() && CharCliFindCharacter(agent)) {
            for (uint32_t slot : {0u, 1u})
                if (const uint32_t item = CharCliCharacterGetEquippedItem(agent, slot))
                    Equip(slot, item);
        }
        AttachMapEffect();
        // Both flags must go before the tag and the bar colour are worked out, since GetNameColour
        // gives the dead their own colour. Clearing the pending flag also covers a resurrection
        // that comes before CompleteDeath.
        viewFlags &= ~(AV_CHAR_DEAD | AV_CHAR_DEATH_PENDING);
        AvViewSetGroundAlign(this, false);
        AvManagerEvaluateTags(this);
        healthBar.SetColour(GetNameColour(false));
        FadeShadow(this, 0.0f);
        PlaySlot(SLOT_RESURRECT);
        Post(this, UI_MSG_PLAYER_RESURRECTED);
        AvViewRefreshTag(this);
        AvSelectRefresh(agent);
    }
    // Runs for death and resurrection alike, with the dead bit already at its new value.
    ApplyBundle();
}

void CCharView::CompleteDeath() {
    viewFlags &= ~AV_CHAR_DEATH_PENDING;
    animState &= ~AV_ANIM_WAITS;
    LeaveAlert(false);
    viewFlags |= AV_CHAR_DEAD;
    AvManagerEvaluateTags(this);
    // AV_CHAR_DEAD is set before this flush so that a resurrection among the triggers can clear
    // it. The test that follows then keeps the dying animation and the ground alignment off a
    // living character.
    ProcessTriggers();
    if (!(viewFlags & AV_CHAR_DEAD))
        return;  // the flush brought the resurrection
    AvViewSetGroundAlign(this, true);
    if (!PlaySlot(SLOT_DYING)) {
        // A model without the dying sequence lies down at once.
        AvCharLogLine(this, L"No dying sequence: laid down at once");
        PlaySlot(SLOT_DEAD);
        DeathShown();
    }
    AvViewRefreshTag(this);
    AvSelectRefresh(agent);
}

void CCharView::DeathShown() {
    // The loop fetches the head of the list each time, so it relies on FinishAction taking the
    // action off the list; otherwise it would never end.
    while (auto * action = static_cast<Action *>(ListNext(&actions, nullptr)))
        FinishAction(action);
    Post(this, UI_MSG_PLAYER_DEATH_SHOWN);
    FadeShadow(this, SHADOW_FADE);
}
