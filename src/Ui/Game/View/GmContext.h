// The in-game UI context: what several in-game windows keep across their own lifetimes for as
// long as the player stays logged in.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct GmHeroCommandRecord {
    uint32_t words[3];
};
static_assert(sizeof(GmHeroCommandRecord) == 12);

constexpr uint32_t GM_HERO_SLOTS = 7;

struct CGmContext {
    uint32_t                          deckBuilder;
    std::array<uint32_t, 7>           words;
    std::vector<GmHeroCommandRecord>  heroCommands;
    std::array<uint32_t, GM_HERO_SLOTS> heroSlots;
    float                             worldMapScale;
    uint32_t                          word11;
    std::wstring                      text;
    std::vector<uint16_t>             battleGuide;
    uint32_t                          partySearch;
};

CGmContext & GmContextGet();
