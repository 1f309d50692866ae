// The commander tests' world: the label tests' in-game view over the real clients, with the
// party client fed the server's party messages through the game connection's tables and the
// character client told of heroes and pets as its message handlers tell it. What comes back:
// the requests sent on the game connection, the commander broadcasts, the art cells the buttons
// drew and the decoded captions and tooltips.
#pragma once
#include "../Labels/AtTestSupport.h"
#include "Support/GameMsgDriver.h"

#include <memory>
#include <string>
#include <vector>

using CmdLines = std::vector<std::string>;

constexpr uint32_t CMD_PLAYER = 5, CMD_PARTY = 3;

// "file:cell".
std::string CmdCell(uint32_t file, uint32_t cell);

class CGmCmdTest : public CAtLabelTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Instance kind 1 (explorable) unless told.
    static void SetInstanceKind(uint32_t kind);
    // The own party with the player and these heroes of the player's {agent, hero id}, in order,
    // sent as one party update.
    void SetParty(const std::vector<std::pair<uint32_t, uint32_t>> & heroes);
    void AddPartyHero(uint32_t agent, uint32_t hero);
    void RemovePartyHero(uint32_t agent);
    // A pool hero active as the agent (present in the world with a view) in the mode.
    void MakeHero(uint32_t hero, uint32_t agent, uint32_t mode = 0, const wchar_t * name = L"Hero");
    // The requests since the last call: "23 agent mode" and the like.
    CmdLines Sent();
    // The commander broadcasts since the last call: "open 7", "order 40" and the like.
    CmdLines Broadcasts();
    // The art cells the window's children draw in the next frame: "file:cell" in drawing order.
    CmdLines DrawnCells(FrameId window);
    // A left click at the frame's centre, through the event context.
    void Click(FrameId frame);
    // The decoded caption once it came; the decoded tooltip of the frame hovered.
    std::string Caption(FrameId frame);
    std::string Tip(FrameId frame);
    // The registry window of a kind, placed and laid out.
    FrameId Window(uint32_t kind);

    std::unique_ptr<CGameMsgDriver> m_driver;
};
