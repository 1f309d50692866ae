// Stands in for the account client until it is built: records each message's words.
#include "Client/AcctCli.h"

#include "Client/CliRecord.h"

// Each handler passes its record to a CCliCall under the handler's own name, ignores the user
// value and returns 1, so no message handled here ends the connection. No state is kept in this
// code and the handlers don't call each other, so they can run in any order. What differs is the
// number given to Record, from 4 to 520: it has to match the layout of that message's record and
// change along with it.
int AcctCliOnFeatureSet(const void * record, void *) {
    CCliCall("AcctCliOnFeatureSet").Record(record, 16);
    return 1;
}

int AcctCliOnFlag17Cleared(const void * record, void *) {
    CCliCall("AcctCliOnFlag17Cleared").Record(record, 8);
    return 1;
}

int AcctCliOnPvpUnlockRemoved(const void * record, void *) {
    CCliCall("AcctCliOnPvpUnlockRemoved").Record(record, 8);
    return 1;
}

int AcctCliOnSkillUnlockRemoved(const void * record, void *) {
    CCliCall("AcctCliOnSkillUnlockRemoved").Record(record, 8);
    return 1;
}

int AcctCliOnTimedEntryRemoved(const void * record, void *) {
    CCliCall("AcctCliOnTimedEntryRemoved").Record(record, 8);
    return 1;
}

int AcctCliOnTimedEntrySet(const void * record, void *) {
    CCliCall("AcctCliOnTimedEntrySet").Record(record, 16);
    return 1;
}

int AcctCliOnTimedEntryTime(const void * record, void *) {
    CCliCall("AcctCliOnTimedEntryTime").Record(record, 12);
    return 1;
}

int AcctCliOnMsg23(const void * record, void *) {
    CCliCall("AcctCliOnMsg23").Record(record, 248);
    return 1;
}

int AcctCliOnFlagSet(const void * record, void *) {
    CCliCall("AcctCliOnFlagSet").Record(record, 24);
    return 1;
}

int AcctCliOnListSet(const void * record, void *) {
    CCliCall("AcctCliOnListSet").Record(record, 40);
    return 1;
}

int AcctCliOnPvpUnlockAdded(const void * record, void *) {
    // Four more than AcctCliOnUnlockPending passes (272 against 268), so the two numbers aren't
    // interchangeable.
    CCliCall("AcctCliOnPvpUnlockAdded").Record(record, 272);
    return 1;
}

int AcctCliOnUnlockPending(const void * record, void *) {
    CCliCall("AcctCliOnUnlockPending").Record(record, 268);
    return 1;
}

int AcctCliOnUnlockCommit(const void * record, void *) {
    // The CCliCall is a temporary that is destroyed at the end of this statement, before the
    // handler returns.
    CCliCall("AcctCliOnUnlockCommit").Record(record, 4);
    return 1;
}

int AcctCliOnSkillUnlocked(const void * record, void *) {
    CCliCall("AcctCliOnSkillUnlocked").Record(record, 12);
    return 1;
}

int AcctCliOnSkillUnlocksSet(const void * record, void *) {
    CCliCall("AcctCliOnSkillUnlocksSet").Record(record, 520);
    return 1;
}
