// The guild client on tools/game_server.py, run by tools/guild_client_check.py: the server plays a
// guild session (its notifications and the model dump go to the file in OV_GUILD_OUT for the
// script to compare with its fixture), then the guild requests go out at ranks 4 and 5 for the
// server's codec to decode.
#include "GuCliTestSupport.h"
#include "Client/ClientLoopback.h"
#include "Client/Guild/GuCli.h"
#include "Client/Guild/GuCliModel.h"
#include "Net/Game/Protocol/GuMsgSend.h"

#include <cstdlib>
#include <fstream>

namespace {

constexpr const wchar_t * LONG_NAME = L"Abcdefghijklmnopqrstuvwxy";   // 25 units

// Every rank-checked request at a rank, tokens from `token` on.
void RankedRequests(uint32_t rank, uint32_t token) {
    GuCliGetContext()->rank = rank;
    GuCliRequest186(LONG_NAME, token++);
    GuCliRequest187(LONG_NAME, token++);
    GuCliInviteKind0(LONG_NAME, token++);
    GuCliInviteMember(L"Ann", token++);
    GuCliInviteGuest(L"Bob", token++);
    GuCliRequest191(LONG_NAME, token++);
    GuCliRequest192(1920, token++);
    GuCliRequest193(LONG_NAME, token++);
    GuCliRequest196(LONG_NAME, token++);
    GuCliSetAnnouncement(L"Welcome", token++);
    GuCliRequest198Kind0(LONG_NAME, token++);
    GuCliRequest198Kind2(L"Cy", token++);
}

} // namespace

TEST(GuCliLoopback, AGuildSessionAndTheRequests) {
    const char * port = std::getenv("OV_GAME_PORT");
    const char * out = std::getenv("OV_GUILD_OUT");
    if (!port || !out)
        GTEST_SKIP() << "run through tools/guild_client_check.py";
    CGameModelBench bench(GuCliTestFormat);
    CClientLoopback session(uint16_t(std::atoi(port)));

    // The session ends with message 311 after the last peak.
    Lines seen;
    EXPECT_TRUE(session.PumpUntil(bench, &seen, "S311 peak 9"));

    // Requests: rank 4, rank 5, the invitation answers, 195 while the own guild leads.
    RankedRequests(4, 401);
    RankedRequests(5, 501);
    GuCliInviteAccept(0, 601);
    uint32_t cursor = 0;
    const GuildClient::Invitation * invitation = GuCliNextInvitation(&cursor);
    ASSERT_TRUE(invitation);
    GuCliInviteAccept(invitation->id, 602);
    GuCliInviteDecline(invitation->id, 603);
    GuCliInviteDecline(invitation->id + 1, 604);
    GuCliRequest195(605);
    // The server answers 194 with another guild leading the alliance; now 195 goes out.
    GuCliSendRequest194(606);
    EXPECT_TRUE(session.PumpUntil(bench, &seen, "ALLIANCE_CHANGED 7 leader 7 standing 1 40 list 7/3"));
    GuCliRequest195(607);
    for (std::string & l : bench.Take())
        seen.push_back(std::move(l));
    {
        std::ofstream file(out);
        for (const std::string & line : seen)
            file << line << "\n";
        file << GuCliDevDump();
    }

    GuCliClear();
}
