// The character effects other than health changes and knockdown, as the view applies them:
// floating texts, the state byte, the type byte, hit reactions, and the bar and state values the
// record took when they arrived.
#include "AgentView/Character/AvCharData.h"
#include "AgentView/Actions/AvCharEffect.h"
#include "AgentView/Character/AvCharLink.h"
#include "AgentView/Character/AvCharView.h"
#include "AgentView/AvManager.h"
#include "AgentView/Selection/AvSelect.h"
#include "AgentView/AvUtil.h"
#include "Client/Character/CharCliModel.h"
#include "Client/Mission/MsCli.h"
#include "Const/ConstView.h"
#include "Engine/Frame/Frame.h"
#include "Text/Text.h"

#include <bit>

namespace IAvCharEffectApply {

constexpr TextId   TEXT_POINTS = 1149, TEXT_POINTS_KIND = 1150;
constexpr uint32_t FLOAT_KIND = 2, FLOAT_SIZE = 8, MESSAGE_SIZE = 9, MESSAGE_STYLE = 2;
constexpr uint32_t COLOR_POINTS = 0xFF00FF00;
constexpr uint32_t POINT_COLORS[4] = {0xFF0000FF, 0xFFFF0000, 0xFFFADC46, 0xFF7D6E96};
constexpr uint32_t COLOR_OTHER = 0xFFFFFFFF;
// Indexed by the hit kind; the last entry serves kind 5 and everything above.
constexpr TextId   HIT_TEXTS[6] = {471, 473, 475, 476, 478, 480};
constexpr float    VALUES70_A = 16.0f, VALUES70_B = 0.25f;
constexpr uint32_t AURA_KIND = 1;
constexpr float    RADIUS_UNIT = 14.0f;
constexpr uint32_t TYPE_CHANGE_GHOST = 0x010024E5;
constexpr uint32_t DIRECTIONAL_FROM_SUBJECT = 1;
constexpr float    GROUND_RADIUS = 5.0f;

} // namespace IAvCharEffectApply

using namespace IAvCharEffectApply;

// Handles the types ApplyEffect does not take itself, reading the raw params by type. The record
// stays owned by ApplyEffect, which frees it afterwards, so nothing here may keep a pointer to it.
void CCharView::ApplyOther(const IAgentView::EffectChar * effect) {
    const uint32_t * p = effect->params;
    switch (effect->type) {
    case 1: {
        const AvCharValues70Record record = {VALUES70_A, VALUES70_B, agent};
        FrBroadcastMessage(UI_MSG_CHAR_VALUES70, &record, 0);
        break;
    }
    case 3: {
        // The view keeps only the low byte, while the broadcast carries the full word.
        stateByte = uint8_t(p[0]);
        const AvCharStateByteRecord record = {agent, p[0]};
        FrBroadcastMessage(UI_MSG_AGENT_STATE_BYTE, &record, 0);
        break;
    }
    case 4:
        AvViewFloatText(this, FLOAT_KIND, TextEncodeIdParams(TEXT_POINTS, TEXT_PARAM_NUM1, p[0], TEXT_PARAM_END),
                        COLOR_POINTS, FLOAT_SIZE, 0);
        break;
    case 5:
        // p[0] chooses the colour and p[1] is the number shown; kinds from 4 up fall back to white
        // instead of reading past the table.
        AvViewFloatText(this, FLOAT_KIND, TextEncodeIdParams(TEXT_POINTS_KIND, TEXT_PARAM_NUM1, p[1], TEXT_PARAM_END),
                        p[0] < 4 ? POINT_COLORS[p[0]] : COLOR_OTHER, FLOAT_SIZE, 0);
        break;
    case 6: {
        // Stored before the broadcast, so a receiver that looks at the view already finds the new
        // type.
        data.type = uint8_t(p[0]);
        AttachEffectGhostFile(TYPE_CHANGE_GHOST, (viewFlags & AV_CHAR_HIGHLIGHTED) ? 5 : 1, 0);
        const AvCharTypeRecord record = {agent, p[0]};
        FrBroadcastMessage(UI_MSG_AGENT_TYPE_CHANGED, &record, 0);
        break;
    }
    case 7: {
        EnterAlert();
        // The other side comes from the action the effect is bound to, not from p[0]. An unbound
        // effect therefore alerts only this view and plays no reaction sound.
        CCharView * other = effect->bound && effect->bound->agent ? AvCharFindView(effect->bound->agent) : nullptr;
        if (other) {
            other->EnterAlert();
            if (const auto hook = AvCharGetLinkHooks().reactionSound)
                hook(other->weaponSound, StruckArmourClass(), p[1], position,
                     ((viewFlags | other->viewFlags) & AV_CHAR_HIGHLIGHTED) != 0);
        }
        // The directional effect is shown for kind 0 only, and only when there is a subject.
        if (p[1] == 0 && p[0])
            ShowDirectional(p[0], DIRECTIONAL_FROM_SUBJECT);
        // The text appears only when the subject is the player's own agent. Kind 2 shows text 475;
        // kind 7 is held to index 5 and shows 480.
        if (p[0] && p[0] == AvManagerGetPlayerAgent())
            AvViewFloatMessage(this, TextEncodeId(HIT_TEXTS[p[1] < 5 ? p[1] : 5]), AV_CHAR_COLOR_ENEMY, MESSAGE_SIZE,
                               MESSAGE_STYLE);
        break;
    }
    case AV_CHAR_EFFECT_ALLEGIANCE:
        allegiance = p[0];
        AvSelectRefresh(agent);
        healthBar.SetColour(GetNameColour(false));
        break;
    case 12:
        // p[0] must be a valid bar index when the effect is queued; the same holds for types 14
        // and 15.
        data.bars[p[0]].cap = std::bit_cast<float>(p[1]);
        data.bars[p[0]].capRate = std::bit_cast<float>(p[2]);
        break;
    case 13:
        AvViewFloatValue(this, agent, 1, p[1]);
        break;
    case 14:
        AvCharBarTakeMax(&data.bars[p[0]], p[1], data.stateFlags);
        // Comes after the new maximum is taken, so in instance kind 0 the bar ends up full
        // whatever value that left.
        if (MsCliGetInstanceKind() == 0)
            data.bars[p[0]].value = 1.0f;
        break;
    case 15:
        data.bars[p[0]].valueRate = std::bit_cast<float>(p[1]);
        break;
    case 16:
        CharBarAdd(&data.bars[0], std::bit_cast<float>(p[1]));
        break;
    case 17:
    // Both types apply the same way here, but ApplyUpTo looks only at type 18 for the knockdown
    // flag.
    case 18:
        ApplyStateFlags(p[0]);
        break;
    case 0:
        // Removal is tested first, so an aura can be detached without its id being looked up. The
        // range test must stay ahead of ConstGetAura, which is called only with ids below
        // CONST_AURAS.
        if (!p[1])
            DetachLink(AURA_KIND, p[0]);
        else if (p[0] >= CONST_AURAS)
            AvLogPrintf(2, L"Agent %u: aura %u unknown", agent, p[0]);
        else
            AttachLinkFile(AURA_KIND, p[0], ConstGetAura(p[0])->model, Radius() / RADIUS_UNIT, 0);
        break;
    case 9:
        AttachEffectFile(AvCharEffectFile(p[1]), p[0]);
        break;
    case 10: {
        // On the dummy view: a ghost standing on the ground, its scale and value from the packed word.
        const uint32_t packed = p[4];
        // The low 16 bits of the packed word are the plane and the two upper bytes go to the
        // ghost. 0x64030002 means plane 2, with 100 and then 3 passed on.
        Vec3 point;
        AvGroundPoint(&point, {std::bit_cast<float>(p[2]), std::bit_cast<float>(p[3])}, packed & 0xFFFF,
                      GROUND_RADIUS);
        AttachGroundGhost(AvCharEffectFile(p[1]), point, 0, packed >> 24, (packed >> 16) & 0xFF);
        break;
    }
    // Unknown types do nothing here, and ApplyEffect still frees their records.
    default:
        break;
    }
}
