// The party client on tools/game_server.py, run by tools/party_client_check.py: the server plays a
// party session (its notifications and the model dump go to the file in OV_PARTY_OUT for the script
// to compare with its fixture), then every party request goes out for the server's codec to decode.
#include "PyCliTestSupport.h"
#include "Client/ClientLoopback.h"
#include "Client/Communication/CommCli.h"
#include "Client/Party/PyCli.h"
#include "Client/Party/PyCliModel.h"
#include "Net/Game/Protocol/PyMsgSend.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace {

// Pumps the connection until the bench saw the line; every line so far goes to `seen`.
// The state bits a request needs, as the server's answers would leave them.
void State(uint32_t bits) {
    PyCliGetContext()->state = bits;
}

// Every party request with the values tools/party_client_check.py expects.
void SendEveryPartyRequest() {
    const uint32_t in = PYCLI_STATE_IN_PARTY;
    State(in);
    PyCliEnterMission();
    State(in | PYCLI_STATE_BATTLE_LIST);
    PyCliEnterMissionAlt();
    PyCliSetReady(1);
    PyCliAcceptInvitation(2);
    PyCliRequestAction164(4);
    PyCliRejectInvitation(2);
    PyCliRequestJoin(16601);
    PyCliInviteAgent(16701);
    PyCliInviteByName(L"Ann");
    PyCliRequestAction169();
    PyCliRequestAction170();
    State(in | PYCLI_STATE_BATTLE_LIST);
    PyCliRequestAction171(2, L"go");
    State(in);
    PyCliTravelToOutpost(7);
    State(in);
    PyCliTravel(878, 17302, 3);
    State(in | PYCLI_STATE_477);
    PyCliRequestAction174();
    PyCliKickMember(17501);
    PyCliLeaveParty(17601);
    PyCliSearchSend(17, L"seek", 3);
    PyCliRequest178();
    PyCliSearchRequest179(3);
    PyCliSearchRequest180(3);
    PyCliSearchRequest181(18);
    PyCliSetPlayerFlag(1);
    const uint8_t blob[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    PyCliSendRequest183(blob, 183);
    PyCliRequest184(18401, 84, 18403, 86, 87);
    PyCliSendRequest185(185);
}

} // namespace

TEST(PyCliLoopback, APartySessionAndEveryRequest) {
    const char * port = std::getenv("OV_GAME_PORT");
    const char * out = std::getenv("OV_PARTY_OUT");
    if (!port || !out)
        GTEST_SKIP() << "run through tools/party_client_check.py";
    CGameModelBench bench(PyCliTestFormat);
    CClientLoopback session(uint16_t(std::atoi(port)));

    // The session ends with the own search entry; then request 161 is answered from message 476.
    Lines seen;
    EXPECT_TRUE(session.PumpUntil(bench, &seen, "S483 3"));
    PyCliRequestAction161();
    for (std::string & l : bench.Take())
        seen.push_back(std::move(l));
    {
        std::ofstream file(out);
        for (const std::string & line : seen)
            file << line << "\n";
        file << PyCliDevDump();
    }

    // After the reset request 161 goes out; the server answers it with 491.
    SendEveryPartyRequest();
    PyCliReset();
    PyCliRequestAction161();
    EXPECT_TRUE(session.PumpUntil(bench, &seen, "S491 0 #33746"));
}
