// The key actions that choose among the player's own party and use the heroes' skills.
#pragma once
#include <cstdint>

// Selects entry n of the own party's member order; none, or an entry of another kind, does nothing.
void GmViewSelectPartyMember(uint32_t n);
// The next or previous member that can be selected, after the selection (or the player's own agent
// while the player is passive); one pass through the order at most.
void GmViewCycleParty(bool forward);
// Skill slot 0..7 of the hero in commander slot 0..6.
void GmViewUseHeroSkill(uint32_t hero, uint32_t slot);
