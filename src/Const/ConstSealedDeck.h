// Sealed decks: the skills a player may use on sealed-deck maps, dealt from a seed exactly as
// the server deals them.
#pragma once
#include <cstdint>
#include <vector>

constexpr uint32_t CONST_SEALED_DECK_STANDARD = 20;   // the deck code with per-profession sizes
constexpr uint32_t CONST_SEALED_DECK_ALL = 11;        // selector dealing every profession

// Appends the deck to `out`: selector 11 every profession, 1-10 one profession, 0 only the
// common skills. Seed 0 deals nothing.
void ConstSealedDeckGenerate(std::vector<uint32_t> * out, uint32_t seed, uint32_t deckCode, uint32_t selector,
                             bool noElites);
// True when the standard deck of the seed holds the skill among the profession's elite picks
// (elite) or its fixed and normal picks; seed 0 holds every skill, profession 0 the common ones.
bool ConstSealedDeckContains(uint32_t skill, uint32_t seed, uint32_t profession, bool elite);
bool ConstIsSealedDeckMap(uint32_t map);
bool ConstIsAllSkillsMap(uint32_t map);
