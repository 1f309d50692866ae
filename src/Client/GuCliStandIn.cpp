// Stands in for the guild client until it is built: records each message's words.
#include "Client/GuCli.h"

#include "Client/CliRecord.h"

// Answers the guild messages without any guild model behind them. Each handler builds a temporary
// CCliCall labelled with its own name, passes it the record with a number fixed for that message,
// and returns 1. The user value stays unnamed because nothing reads it, and the handlers call none
// of each other. The functions are the ones Client/Guild/GuCli.h also declares, so a program can
// link just one set of definitions.
int GuCliOnAllianceGuildAdd(const void * record, void *) {
    CCliCall("GuCliOnAllianceGuildAdd").Record(record, 32);
    // Any non-zero value keeps the connection, so no message handled here ends it.
    return 1;
}

int GuCliOnAllianceGuildUpdate(const void * record, void *) {
    // The label is a plain string, so renaming the handler doesn't rename what is recorded; the
    // two have to be changed together.
    CCliCall("GuCliOnAllianceGuildUpdate").Record(record, 20);
    return 1;
}

int GuCliOnGuildSet(const void * record, void *) {
    CCliCall("GuCliOnGuildSet").Record(record, 28);
    return 1;
}

int GuCliOnGuildLeft(const void * record, void *) {
    CCliCall("GuCliOnGuildLeft").Record(record, 4);
    return 1;
}

int GuCliOnGuildHallAdd(const void * record, void *) {
    CCliCall("GuCliOnGuildHallAdd").Record(record, 124);
    return 1;
}

int GuCliOnGuildHallsUpdated(const void * record, void *) {
    CCliCall("GuCliOnGuildHallsUpdated").Record(record, 12);
    return 1;
}

int GuCliOnMsg287(const void * record, void *) {
    CCliCall("GuCliOnMsg287").Record(record, 4);
    return 1;
}

int GuCliOnMsg288(const void * record, void *) {
    CCliCall("GuCliOnMsg288").Record(record, 8);
    return 1;
}

int GuCliOnMsg289(const void * record, void *) {
    CCliCall("GuCliOnMsg289").Record(record, 12);
    return 1;
}

int GuCliOnEventAdd(const void * record, void *) {
    CCliCall("GuCliOnEventAdd").Record(record, 136);
    return 1;
}

int GuCliOnGuildInfo(const void * record, void *) {
    CCliCall("GuCliOnGuildInfo").Record(record, 144);
    return 1;
}

int GuCliOnGuildInfoFull(const void * record, void *) {
    CCliCall("GuCliOnGuildInfoFull").Record(record, 160);
    return 1;
}

int GuCliOnMsg293(const void * record, void *) {
    CCliCall("GuCliOnMsg293").Record(record, 16);
    return 1;
}

int GuCliOnInvitationAdd(const void * record, void *) {
    CCliCall("GuCliOnInvitationAdd").Record(record, 148);
    return 1;
}

int GuCliOnInvitationRemove(const void * record, void *) {
    CCliCall("GuCliOnInvitationRemove").Record(record, 24);
    return 1;
}

int GuCliOnMsg296(const void * record, void *) {
    CCliCall("GuCliOnMsg296").Record(record, 12);
    return 1;
}

int GuCliOnMsg297(const void * record, void *) {
    CCliCall("GuCliOnMsg297").Record(record, 12);
    return 1;
}

int GuCliOnMemberAdd(const void * record, void *) {
    CCliCall("GuCliOnMemberAdd").Record(record, 272);
    return 1;
}

int GuCliOnMemberRemove(const void * record, void *) {
    CCliCall("GuCliOnMemberRemove").Record(record, 44);
    return 1;
}

int GuCliOnMsg300(const void * record, void *) {
    // The removal, this message and the member update all pass 44, so the label is what tells
    // their calls apart.
    CCliCall("GuCliOnMsg300").Record(record, 44);
    return 1;
}

int GuCliOnMemberUpdate(const void * record, void *) {
    CCliCall("GuCliOnMemberUpdate").Record(record, 44);
    return 1;
}

int GuCliOnMsg302(const void * record, void *) {
    CCliCall("GuCliOnMsg302").Record(record, 136);
    return 1;
}

int GuCliOnMsg303(const void * record, void *) {
    CCliCall("GuCliOnMsg303").Record(record, 12);
    return 1;
}

int GuCliOnMsg304(const void * record, void *) {
    CCliCall("GuCliOnMsg304").Record(record, 8);
    return 1;
}

int GuCliOnMsg305(const void * record, void *) {
    CCliCall("GuCliOnMsg305").Record(record, 8);
    return 1;
}

int GuCliOnGuildText(const void * record, void *) {
    // The largest number passed here; like the others, it is a multiple of four.
    CCliCall("GuCliOnGuildText").Record(record, 556);
    return 1;
}

int GuCliOnMsg307(const void * record, void *) {
    CCliCall("GuCliOnMsg307").Record(record, 12);
    return 1;
}

int GuCliOnGuildLeftB(const void * record, void *) {
    // Passes the same 4 as GuCliOnGuildLeft; the trailing B in the label keeps the two messages
    // distinct.
    CCliCall("GuCliOnGuildLeftB").Record(record, 4);
    return 1;
}

int GuCliOnError(const void * record, void *) {
    // An error message is recorded like the rest and also returns 1, so it doesn't end the
    // connection.
    CCliCall("GuCliOnError").Record(record, 12);
    return 1;
}

int GuCliOnMsg310(const void * record, void *) {
    CCliCall("GuCliOnMsg310").Record(record, 8);
    return 1;
}

int GuCliOnMsg311(const void * record, void *) {
    CCliCall("GuCliOnMsg311").Record(record, 4);
    return 1;
}
