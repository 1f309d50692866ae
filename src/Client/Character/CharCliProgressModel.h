// The character client's point counters, titles, and the hero tables.
#pragma once
#include "Engine/Agent/Agent.h"

#include <cstdint>
#include <vector>

// Point counters: the UI shows `shown`; gains collect in `pending` until the flush.
constexpr uint32_t CHARCLI_POINT_COUNTERS = 15;
// Title and track numbers stay below this; larger ones are refused.
constexpr uint32_t CHARCLI_TITLE_LIMIT = 1u << 16;

struct CharCliPointCounter {
    uint32_t pending = 0;
    uint32_t shown = 0;
};

struct CharCliTitle {
    uint32_t              words[8] = {};  // word 1 non-zero while held
    std::vector<uint16_t> text1;          // encoded; empty: none
    std::vector<uint16_t> text2;
};

struct CharCliTitleTrack {
    uint32_t              rankFlags = 0;  // bit 0: the rank counts in tenths
    uint32_t              rankValue = 0;
    std::vector<uint16_t> name;
};

// Heroes active as agents (by agent id) and the player's hero pool (by hero id).
constexpr uint32_t CHARCLI_HERO_LOOK_PARTS = 5;
constexpr uint32_t CHARCLI_HERO_NAME = 20;  // with the terminator

struct CharCliHeroEntry {
    uint32_t hero;
    AgentId  agent;
    uint32_t inventoryId;
    uint32_t aiMode;
    float    pointX, pointY;  // both +infinity until the first move-to point
    uint32_t pointValue;
    uint32_t reserved;
    AgentId  target;
};

struct CharCliHeroPoolEntry {
    uint32_t hero;
    AgentId  agent;  // 0 while not active
    uint32_t level;
    uint32_t primary;
    uint32_t secondary;
    uint32_t modelFile;
    uint32_t modelWord;
    uint32_t sex;
    uint32_t flags;  // bit 0: disabled
    uint32_t look;   // 0: its own look, else the stored one below
    uint32_t parts[CHARCLI_HERO_LOOK_PARTS];
    uint32_t colours[CHARCLI_HERO_LOOK_PARTS];
    wchar_t  name[CHARCLI_HERO_NAME];
};
