// What the guild- and account-client tests share: the notifications as text on the game-model
// bench, with the queries they concern read back at once.
#pragma once
#include "Support/GameModelBench.h"
#include "Support/GameMsgDriver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using Lines = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

// "INFO 1 level 19 cape - options 7 values 0 0 0", "ERROR 401 25" and the like; empty for others.
std::string GuCliTestFormat(uint32_t message, const void * record);
// "HERO_UNLOCKED [3 1 2 3] heroes [8] skills [] pvp []" and the like, for the account client.
std::string AcctCliTestFormat(uint32_t message, const void * record);
