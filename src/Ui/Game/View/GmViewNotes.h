// The chat notes the in-game view posts on entering a map: the guild's pending counts and each
// active hero's reminders.
#pragma once
#include <cstdint>

void GmViewPostGuildNotes(uint32_t instanceKind);
// Each active hero's attribute, skill-bar, weapon and chapter notes.
void GmViewPostHeroNotes(uint32_t instanceKind, uint32_t mapFlags);
