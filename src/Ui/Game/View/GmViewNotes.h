// The chat notes the in-game view posts on entering a map: the guild's pending counts and each
// active hero's reminders.
#pragma once
#include <cstdint>

struct CharCliHeroEntry;

void GmViewPostGuildNotes(uint32_t instanceKind);
// Each active hero's attribute, skill-bar, weapon and chapter notes.
void GmViewPostHeroNotes(uint32_t instanceKind, uint32_t mapFlags);
// A hero joining: its attribute and chapter notes.
void GmViewPostHeroActivated(const CharCliHeroEntry & hero, uint32_t mapFlags);
// The hero's new behaviour (0..2) on the hero channel.
void GmViewPostHeroBehaviour(const CharCliHeroEntry & hero, uint32_t behaviour);
