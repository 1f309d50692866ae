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

// A game connection to tools/game_server.py on the port, entered as on a travel (the thread's
// clock, the application's posts caught); the end disconnects and shuts the layer down.
class CGuCliSession {
public:
    explicit CGuCliSession(uint16_t port);
    ~CGuCliSession();
    CGuCliSession(const CGuCliSession &) = delete;
    CGuCliSession & operator=(const CGuCliSession &) = delete;

    // Pumps the connection until the bench saw the line; every line so far goes to `seen`.
    bool PumpUntil(CGameModelBench & bench, Lines * seen, const std::string & line);
};
