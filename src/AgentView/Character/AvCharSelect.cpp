// How picking and selection see a character: the cylinder a pick ray meets, the selection mask's
// tests in their order, and the ally flag of the own party's members.
#include "AgentView/Character/AvCharView.h"
#include "AgentView/AvManager.h"
#include "AgentView/AvUtil.h"
#include "Base/rtl/EdError.h"
#include "Client/Character/CharCliModel.h"
#include "Client/Party/PyCli.h"

namespace IAvCharSelect {

// Decides whether and where a character can be picked. IntersectRay gives the geometric hit, while
// CanSelect judges the view against a mask, where some bits admit a character and others refuse
// it. UpdateAlly keeps the ally flag and, through it, this view's share in the manager's count of
// engaged allies.
constexpr uint32_t INFO_UNSELECTABLE = 0x10000, INFO_HERO = 0x10, INFO_DEAD_SELECTABLE = 0x8;
constexpr uint32_t INFO_BY_NAME = 0x20;  // a henchman: the party lists it by its name
constexpr uint32_t MASK_PLAYERS = 0x100, MASK_HEROES = 0x20, MASK_MARKED = 0x4;
constexpr uint32_t MASK_DEAD_OF = 0x800, MASK_ALIVE_OF = 0x40000;  // shifted by allegiance - 1
constexpr uint32_t MASK_NOT_STATE_4 = 0x20000, MASK_DEAD_WEIGHT = 0x4000000;
constexpr uint32_t MASK_NOT_HIGHLIGHTED = 0x2000000, MASK_KIND_6_WEIGHT = 0x8000000;
constexpr uint32_t VIEW_NPC_MARKER = 0x2, STATE_4 = 0x4;
constexpr uint32_t INSTANCE_BATTLE = 1;
// The mask bit each allegiance 1-6 needs.
constexpr uint32_t ALLEGIANCE_BITS[7] = {0, 0x1, 0x2, 0x8, 0x10, 0x40, 0x80};
constexpr float    ALIVE_TOP = 0.8f, ALIVE_BOTTOM = 0.2f, DEAD_TOP = 0.2f;

// Tests the bit for an allegiance in a run that starts at first: allegiance 3 with MASK_DEAD_OF
// tests 0x800 << 2, which is 0x2000. The range check comes first, or allegiance 0 would wrap to a
// huge shift count.
bool AllegianceBit(uint32_t allegiance, uint32_t mask, uint32_t first) {
    return allegiance >= 1 && allegiance <= 6 && (mask & first << (allegiance - 1));
}

} // namespace IAvCharSelect

using namespace IAvCharSelect;

bool CCharView::IntersectRay(const Vec3 & origin, const Vec3 & direction, float * distance) {
    ASSERT(distance);
    // A character with zero alpha cannot be hit by the ray.
    if (!alpha)
        return false;
    const float h = Height(), z = position.z;
    const bool dead = viewFlags & AV_CHAR_DEAD;
    // Smaller z is higher up. With z 100 and height 50, a living character's cylinder runs from 60
    // down to 90 and a dead one's from 90 down to 100.
    const float top = z - (dead ? DEAD_TOP : ALIVE_TOP) * h, bottom = dead ? z : z - ALIVE_BOTTOM * h;
    return AvRayHitsCylinder(position, origin, Radius(), top, bottom, direction, distance);
}

bool CCharView::CanSelect(uint32_t mask, float * priority) {
    float weight = 0.0f;
    // Set at once so that every refusal below leaves 0; the weight is written only on success.
    if (priority)
        *priority = 0.0f;
    if (infoFlags & INFO_UNSELECTABLE)
        return false;
    // A direct match skips the kind and allegiance tests, but still has to pass the death and
    // highlight tests further down.
    const bool direct = ((mask & MASK_PLAYERS) && IsPlayer()) || ((mask & MASK_HEROES) && (infoFlags & INFO_HERO)) ||
                        ((mask & MASK_MARKED) && (viewFlags & VIEW_NPC_MARKER));
    if (!direct) {
        if (!(mask & AV_KIND_CHAR))
            return false;
        if (allegiance < 1 || allegiance > 6 || !(mask & ALLEGIANCE_BITS[allegiance]))
            return false;
    }
    if (viewFlags & AV_CHAR_DEAD) {
        // The dead need info flag 0x8, and the mask's bit for their allegiance refuses them even
        // then. The bits for the living work the same way: set means excluded.
        if (!(infoFlags & INFO_DEAD_SELECTABLE) || AllegianceBit(allegiance, mask, MASK_DEAD_OF))
            return false;
        if ((data.stateFlags & STATE_4) && (mask & MASK_NOT_STATE_4))
            return false;
        if (mask & MASK_DEAD_WEIGHT)
            weight = 1.0f;
    } else if (AllegianceBit(allegiance, mask, MASK_ALIVE_OF)) {
        return false;
    }
    if ((mask & MASK_NOT_HIGHLIGHTED) && (viewFlags & AV_CHAR_HIGHLIGHTED))
        return false;
    // The two weights do not add up; either one alone or both together give 1.0.
    if ((mask & MASK_KIND_6_WEIGHT) && allegiance == 6)
        weight = 1.0f;
    if (priority)
        *priority = weight;
    return true;
}

void CCharView::UpdateAlly() {
    // Only the members of the own party in a battle count as allies.
    if (!agent || AvMapGetInstanceKind() != INSTANCE_BATTLE)
        return;
    // The first matching kind decides: players by number, heroes by agent, henchmen by name, and
    // the rest count only as minions. A henchman whose name is not available is no ally.
    const uint32_t own = PyCliGetOwnPartyId();
    const uint16_t * name = (infoFlags & INFO_BY_NAME) ? CharCliCharacterGetName(agent) : nullptr;
    const bool ally = IsPlayer()                 ? PyCliPartyLookupHelper(own, player)
                      : (infoFlags & INFO_HERO)    ? PyCliPartyHasAgent(own, agent)
                      : (infoFlags & INFO_BY_NAME) ? name && PyCliPartyHasName(own, reinterpret_cast<const wchar_t *>(name))
                                                   : CharCliIsMinionAgent(agent);
    const bool was = viewFlags & AV_CHAR_ALLY;
    if (ally == was)
        return;
    viewFlags = ally ? viewFlags | AV_CHAR_ALLY : viewFlags & ~AV_CHAR_ALLY;
    // The manager counts the allies in alert stance.
    if (!(viewFlags & AV_CHAR_ALERT))
        return;
    // m_engaged records whether this view is in the manager's count, so that each addition here is
    // matched by one removal and a repeated call does not count twice.
    if (ally && !m_engaged) {
        AvManagerAddEngaged();
        m_engaged = true;
    } else if (!ally && m_engaged) {
        AvManagerRemoveEngaged();
        m_engaged = false;
    }
}
