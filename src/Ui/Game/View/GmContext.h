// The in-game UI context: what several in-game windows keep across their own lifetimes for as
// long as the player stays logged in.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A hero commander: the hero's place among the local player's heroes in the party (-1 until
// known), its commander slot (the window kind of its window) and the hero id.
struct GmHeroCmdRecord {
    int32_t  order;
    uint32_t slot;
    uint32_t hero;
};

constexpr uint32_t GM_HERO_SLOTS = 7;

struct CGmContext {
    uint32_t                          deckBuilder;
    std::array<uint32_t, 7>           words;
    std::vector<GmHeroCmdRecord>      heroCommands;  // sorted by hero id
    std::array<uint32_t, GM_HERO_SLOTS> heroSlots;  // hero ids, 0 free
    float                             worldMapScale;
    uint32_t                          word11;
    std::wstring                      text;
    std::vector<uint16_t>             battleGuide;
    uint32_t                          partySearch;
};

CGmContext & GmContextGet();
