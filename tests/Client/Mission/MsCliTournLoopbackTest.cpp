// Tournaments, observable matches and feat lists on tools/game_server.py, run by
// tools/ms_tourn_check.py: the server's scenes change the model (its notifications and query
// answers go to the file in OV_TOURN_OUT for the script to compare with its fixture), and the
// requests go out for the server's codec to decode. The thread's clock stands still but where the
// test moves it, so the seconds left in the notices are exact.
#include "Client/ClientLoopback.h"
#include "Client/MsCliListsSupport.h"
#include "Client/Mission/MsCliFeat.h"
#include "Client/Mission/MsCliObserve.h"
#include "Client/Mission/MsCliTourn.h"
#include "Support/TestText.h"

#include <cstdlib>
#include <fstream>

namespace {

void DumpTournaments(std::ofstream & file) {
    uint32_t position = 0;
    while (const MissionClient::Tournament * t = MsCliTournGetList(&position)) {
        file << "tournament " << t->id << " kind " << t->kind << " phase " << t->phase << " registered "
             << MsCliTournFindById(t->id) << "\n";
        for (uint32_t slot = 0; slot < t->slots.size(); ++slot)
            for (uint32_t n = 0; n < MsCliTournGetSlotEntryCount(t->id, slot); ++n) {
                const MissionClient::TournamentParticipant * p = MsCliTournGetSlotEntry(t->id, slot, n);
                file << "  slot " << slot << " #" << p->position << " " << TestNarrow(p->name) << " ["
                     << TestNarrow(p->tag) << "] g1 " << p->g1 << " g4 " << p->g4 << " g20 " << p->g20 << "\n";
            }
    }
}

void DumpMatches(std::ofstream & file) {
    for (uint32_t i = 0; const MissionClient::ObservableMatchInfo * m = MsCliObserveGetMatch(i); ++i) {
        file << "match " << m->matchId << " map " << m->map << " parties " << m->partyCount;
        for (uint32_t k = 0; k < m->partyCount; ++k)
            file << " " << TestNarrow(m->parties[k].name) << "/" << m->parties[k].colour;
        file << "\n";
    }
}

void Write(std::ofstream & file, Lines * seen) {
    for (const std::string & line : *seen)
        file << line << "\n";
    seen->clear();
}

} // namespace

TEST(MsCliTournLoopback, ScenesOfTheServerAndTheListRequests) {
    const char * port = std::getenv("OV_GAME_PORT");
    const char * out = std::getenv("OV_TOURN_OUT");
    if (!port || !out)
        GTEST_SKIP() << "run through tools/ms_tourn_check.py";
    CGameModelBench bench(MsListsFormat);
    std::ofstream file(out);
    {
        CClientLoopback loopback(uint16_t(std::atoi(port)));
        TimeUseThreadClocks();
        // First scene: a refresh begun and a feat list; the queries still see the old table.
        Lines seen;
        EXPECT_TRUE(CClientLoopback::PumpUntil(bench, &seen, "FEAT_LIST 7 2"));
        Write(file, &seen);
        file << "-- before 373\n";
        DumpTournaments(file);
        const MissionClient::FeatEntry * feat = MsCliFeatGetEntry(7, 2, 1);
        file << "feat " << (feat ? TestNarrow(feat->text) : "none") << " names " << (feat ? feat->nameCount : 0)
             << "\n";

        // Request 150 brings the refresh's end, a registration, slots and matches.
        MsCliObserveRefresh();
        EXPECT_TRUE(CClientLoopback::PumpUntil(bench, &seen, "OBSERVE_LIST"));
        Write(file, &seen);
        file << "-- after 373\n";
        DumpTournaments(file);
        DumpMatches(file);

        // One 157 within 2 s, then generation 0 after a minute; 147 and 148; 148 brings the notices
        // on a map of type 15.
        TimeAdvanceThreadClock(2000);
        MsCliTournRequestSlot(3, 1);
        MsCliTournRequestSlot(3, 1);
        TimeAdvanceThreadClock(61000);
        MsCliTournRequestSlot(3, 1);
        MsCliFeatRequest(8, 1);
        MsCliObserveRequestMatch(MsCliObserveGetMatch(0)->matchId);
        EXPECT_TRUE(CClientLoopback::PumpUntil(bench, &seen, "OBSERVE_LIST"));
        Write(file, &seen);
        file << "-- notices\n";
        DumpTournaments(file);
        TimeUseRealClock();
    }
}
