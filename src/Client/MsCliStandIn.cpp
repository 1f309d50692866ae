// Stands in for the mission client's configuration, announcement, load-notice, manifest and travel
// messages until they are built: records each message's words.
#include "Client/MsCli.h"

#include "Client/CliRecord.h"

// The handlers here share one pattern: a temporary call object, labelled with the handler's name,
// takes the record and a fixed size, and is destroyed at the end of that statement. The user
// pointer is ignored and the result is 1 whatever the record holds.
int MsCliOnMsg393(const void * record, void *) {
    CCliCall("MsCliOnMsg393").Record(record, 264);
    return 1;
}

int MsCliOnMsg394(const void * record, void *) {
    CCliCall("MsCliOnMsg394").Record(record, 772);
    return 1;
}

int MsCliOnMsg395(const void * record, void *) {
    CCliCall("MsCliOnMsg395").Record(record, 264);
    return 1;
}

int MsCliOnMsg403(const void * record, void *) {
    // The smallest size here; each size belongs to its own message and has to change with that
    // record's layout.
    CCliCall("MsCliOnMsg403").Record(record, 4);
    return 1;
}

int MsCliOnMsg405(const void * record, void *) {
    CCliCall("MsCliOnMsg405").Record(record, 12);
    return 1;
}

// Labelled by name instead of message number, but handled like the others.
int OnErrorRedirect(const void * record, void *) {
    CCliCall("OnErrorRedirect").Record(record, 8);
    return 1;
}

int MsCliOnMsg410(const void * record, void *) {
    CCliCall("MsCliOnMsg410").Record(record, 36);
    return 1;
}

int MsCliOnMsg411(const void * record, void *) {
    // The largest size in this group.
    CCliCall("MsCliOnMsg411").Record(record, 1032);
    return 1;
}

int MsCliOnMsg412(const void * record, void *) {
    CCliCall("MsCliOnMsg412").Record(record, 16);
    return 1;
}

int MsCliOnMsg413(const void * record, void *) {
    CCliCall("MsCliOnMsg413").Record(record, 8);
    return 1;
}

int MsCliOnMsg420(const void * record, void *) {
    CCliCall("MsCliOnMsg420").Record(record, 144);
    return 1;
}

int MsCliOnTerritory(const void * record, void *) {
    CCliCall("MsCliOnTerritory").Record(record, 48);
    return 1;
}
