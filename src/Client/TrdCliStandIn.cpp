// Stands in for the trade client until it is built: records each message's words.
#include "Client/TrdCli.h"

#include "Client/CliRecord.h"

// Each handler hands its record to a temporary CCliCall under a fixed name and length, then
// returns 1 without touching any trade session. Several functions, such as TrdCliOnSession, have
// the same names and signatures as those in Trade/TrdCliSess.cpp, so one program cannot link both.
int TrdCliOnAnswer2(const void * record, void *) {
    CCliCall("TrdCliOnAnswer2").Record(record, 8);
    return 1;
}

int TrdCliOnSession(const void * record, void *) {
    CCliCall("TrdCliOnSession").Record(record, 8);
    return 1;
}

// Twelve bytes hold three 32-bit words, one more than the 8 used by TrdCliOnAnswer2.
int TrdCliOnAnswer10(const void * record, void *) {
    CCliCall("TrdCliOnAnswer10").Record(record, 12);
    return 1;
}

int TrdCliOnPartnerItem(const void * record, void *) {
    CCliCall("TrdCliOnPartnerItem").Record(record, 8);
    return 1;
}

int TrdCliOnPartnerItemCount(const void * record, void *) {
    CCliCall("TrdCliOnPartnerItemCount").Record(record, 12);
    return 1;
}

int TrdCliOnAnswer5(const void * record, void *) {
    CCliCall("TrdCliOnAnswer5").Record(record, 8);
    return 1;
}

int TrdCliOnAnswer6(const void * record, void *) {
    CCliCall("TrdCliOnAnswer6").Record(record, 4);
    return 1;
}

int TrdCliOnAnswer7(const void * record, void *) {
    CCliCall("TrdCliOnAnswer7").Record(record, 4);
    return 1;
}

int TrdCliOnAnswer8(const void * record, void *) {
    CCliCall("TrdCliOnAnswer8").Record(record, 4);
    return 1;
}

int TrdCliOnOfferChanged(const void * record, void *) {
    CCliCall("TrdCliOnOfferChanged").Record(record, 4);
    return 1;
}
