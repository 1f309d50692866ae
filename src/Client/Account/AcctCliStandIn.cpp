// Stands in for the account client's timed entries (codes 20-22) until they are built: records
// each message's words.
#include "Client/Account/AcctCli.h"

#include "Client/CliRecord.h"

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
