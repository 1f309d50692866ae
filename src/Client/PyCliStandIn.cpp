// Stands in for the party client until it is built: records each message's words.
#include "Client/PyCli.h"

#include "Client/CliRecord.h"

// Each handler wraps its own name in a temporary CCliCall, passes the raw record with a fixed
// length to Record, and returns 1 whatever the record held. The handlers share no state of their
// own and impose no order of calls on each other. The second parameter is unnamed because no
// handler reads it. What differs from one handler to the next is the name literal and the length,
// so those two are the parts to check when one is added or changed.
int PyCliOnOwnPartySet(const void * record, void *) {
    CCliCall("PyCliOnOwnPartySet").Record(record, 12);
    return 1;
}

// The length of 88 is the same as for PyCliOnPartyListAddQuiet, so the two recorded calls can be
// told apart by the name literal but not by their size.
int PyCliOnPartyListAdd(const void * record, void *) {
    CCliCall("PyCliOnPartyListAdd").Record(record, 88);
    return 1;
}

// A length of 4 leaves room for a single 32-bit word. The pointer is passed on without a null
// check here, as in the other handlers, although so little is recorded.
int PyCliOnPartyListClear(const void * record, void *) {
    CCliCall("PyCliOnPartyListClear").Record(record, 4);
    return 1;
}

// The name literal is separate from the function's own name. Renaming the function leaves the
// recorded name as it was, so anything that compares recorded names depends on the literal and not
// on the symbol.
int PyCliOnPartyListAddQuiet(const void * record, void *) {
    CCliCall("PyCliOnPartyListAddQuiet").Record(record, 88);
    return 1;
}

int PyCliOnPartyListRefresh(const void * record, void *) {
    CCliCall("PyCliOnPartyListRefresh").Record(record, 4);
    return 1;
}

int PyCliOnPartyListRemove(const void * record, void *) {
    CCliCall("PyCliOnPartyListRemove").Record(record, 8);
    return 1;
}

int PyCliOnRequestRefused(const void * record, void *) {
    CCliCall("PyCliOnRequestRefused").Record(record, 8);
    return 1;
}

// This handler and PyCliOnStateFlag40Clear both pass 4. Which of the two ran shows in the recorded
// name, not in the length.
int PyCliOnStateFlag40Set(const void * record, void *) {
    CCliCall("PyCliOnStateFlag40Set").Record(record, 4);
    return 1;
}

int PyCliOnStateFlag40Clear(const void * record, void *) {
    CCliCall("PyCliOnStateFlag40Clear").Record(record, 4);
    return 1;
}

// 256 is the largest length in these handlers, shared with PyCliOnMsg478. The caller must supply a
// record at least as long as the length given, because nothing here checks its real size.
int PyCliOnMsg448(const void * record, void *) {
    CCliCall("PyCliOnMsg448").Record(record, 256);
    return 1;
}

int PyCliOnRequestRefusedB(const void * record, void *) {
    CCliCall("PyCliOnRequestRefusedB").Record(record, 8);
    return 1;
}

int PyCliOnMsg450(const void * record, void *) {
    CCliCall("PyCliOnMsg450").Record(record, 8);
    return 1;
}

int PyCliOnMsg451(const void * record, void *) {
    CCliCall("PyCliOnMsg451").Record(record, 8);
    return 1;
}

// Every length in these handlers is a multiple of four, so a record divides evenly into 32-bit
// words: 60 makes 15 of them, and the 24 of PyCliOnMsg455 makes 6.
int PyCliOnMsg452(const void * record, void *) {
    CCliCall("PyCliOnMsg452").Record(record, 60);
    return 1;
}

int PyCliOnMsg453(const void * record, void *) {
    CCliCall("PyCliOnMsg453").Record(record, 12);
    return 1;
}

int PyCliOnMsg454(const void * record, void *) {
    CCliCall("PyCliOnMsg454").Record(record, 8);
    return 1;
}

int PyCliOnMsg455(const void * record, void *) {
    CCliCall("PyCliOnMsg455").Record(record, 24);
    return 1;
}

int PyCliOnMsg456(const void * record, void *) {
    CCliCall("PyCliOnMsg456").Record(record, 16);
    return 1;
}

int PyCliOnMsg457(const void * record, void *) {
    CCliCall("PyCliOnMsg457").Record(record, 8);
    return 1;
}

int PyCliOnMsg458(const void * record, void *) {
    CCliCall("PyCliOnMsg458").Record(record, 8);
    return 1;
}

int PyCliOnMsg459(const void * record, void *) {
    CCliCall("PyCliOnMsg459").Record(record, 8);
    return 1;
}

int PyCliOnMsg460(const void * record, void *) {
    CCliCall("PyCliOnMsg460").Record(record, 8);
    return 1;
}

int PyCliOnMsg461(const void * record, void *) {
    CCliCall("PyCliOnMsg461").Record(record, 8);
    return 1;
}

int PyCliOnMsg462(const void * record, void *) {
    CCliCall("PyCliOnMsg462").Record(record, 8);
    return 1;
}

int PyCliOnMsg463(const void * record, void *) {
    CCliCall("PyCliOnMsg463").Record(record, 8);
    return 1;
}

// The temporary CCliCall lives until the end of the full expression, so it has been destroyed
// before the return statement runs and nothing carries over to the next message.
int PyCliOnMsg464(const void * record, void *) {
    CCliCall("PyCliOnMsg464").Record(record, 16);
    return 1;
}

int PyCliOnMsg465(const void * record, void *) {
    CCliCall("PyCliOnMsg465").Record(record, 12);
    return 1;
}

int PyCliOnMsg466(const void * record, void *) {
    CCliCall("PyCliOnMsg466").Record(record, 12);
    return 1;
}

int PyCliOnMsg467(const void * record, void *) {
    CCliCall("PyCliOnMsg467").Record(record, 12);
    return 1;
}

int PyCliOnMsg468(const void * record, void *) {
    CCliCall("PyCliOnMsg468").Record(record, 12);
    return 1;
}

int PyCliOnMsg469(const void * record, void *) {
    CCliCall("PyCliOnMsg469").Record(record, 12);
    return 1;
}

int PyCliOnMsg470(const void * record, void *) {
    CCliCall("PyCliOnMsg470").Record(record, 16);
    return 1;
}

int PyCliOnMsg471(const void * record, void *) {
    CCliCall("PyCliOnMsg471").Record(record, 8);
    return 1;
}

int PyCliOnMsg472(const void * record, void *) {
    CCliCall("PyCliOnMsg472").Record(record, 8);
    return 1;
}

// PyCliOnMsg476 and PyCliOnMsg489 pass the same 248, or 62 words. Each length is written out on
// its own, so changing one record's size does not update the others.
int PyCliOnMsg473(const void * record, void *) {
    CCliCall("PyCliOnMsg473").Record(record, 248);
    return 1;
}

int PyCliOnMsg474(const void * record, void *) {
    CCliCall("PyCliOnMsg474").Record(record, 4);
    return 1;
}

int PyCliOnMsg475(const void * record, void *) {
    CCliCall("PyCliOnMsg475").Record(record, 8);
    return 1;
}

int PyCliOnMsg476(const void * record, void *) {
    CCliCall("PyCliOnMsg476").Record(record, 248);
    return 1;
}

int PyCliOnMsg477(const void * record, void *) {
    CCliCall("PyCliOnMsg477").Record(record, 4);
    return 1;
}

int PyCliOnMsg478(const void * record, void *) {
    CCliCall("PyCliOnMsg478").Record(record, 256);
    return 1;
}

int PyCliOnMsg479(const void * record, void *) {
    CCliCall("PyCliOnMsg479").Record(record, 12);
    return 1;
}

int PyCliOnMsg480(const void * record, void *) {
    CCliCall("PyCliOnMsg480").Record(record, 12);
    return 1;
}

int PyCliOnMsg481(const void * record, void *) {
    CCliCall("PyCliOnMsg481").Record(record, 12);
    return 1;
}

// No other handler here uses 152, which makes 38 words.
int PyCliOnMsg482(const void * record, void *) {
    CCliCall("PyCliOnMsg482").Record(record, 152);
    return 1;
}

int PyCliOnMsg483(const void * record, void *) {
    CCliCall("PyCliOnMsg483").Record(record, 8);
    return 1;
}

int PyCliOnMsg484(const void * record, void *) {
    CCliCall("PyCliOnMsg484").Record(record, 8);
    return 1;
}

int PyCliOnMsg485(const void * record, void *) {
    CCliCall("PyCliOnMsg485").Record(record, 16);
    return 1;
}

// The numbers in the names step from 485 to 487 here, so a handler's position cannot be worked out
// by counting on from an earlier one.
int PyCliOnMsg487(const void * record, void *) {
    CCliCall("PyCliOnMsg487").Record(record, 16);
    return 1;
}

int PyCliOnMsg488(const void * record, void *) {
    CCliCall("PyCliOnMsg488").Record(record, 8);
    return 1;
}

int PyCliOnMsg489(const void * record, void *) {
    CCliCall("PyCliOnMsg489").Record(record, 248);
    return 1;
}

int PyCliOnMsg490(const void * record, void *) {
    CCliCall("PyCliOnMsg490").Record(record, 8);
    return 1;
}

int PyCliOnMsg491(const void * record, void *) {
    CCliCall("PyCliOnMsg491").Record(record, 8);
    return 1;
}
