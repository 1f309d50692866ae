// Stands in for the mission client's tournament, feat and observe messages until they are built:
// records each message's words.
#include "Client/MsCli.h"

#include "Client/CliRecord.h"

int MsCliOnMsg372(const void * record, void *) {
    CCliCall("MsCliOnMsg372").Record(record, 4);
    return 1;
}

int MsCliOnMsg373(const void * record, void *) {
    CCliCall("MsCliOnMsg373").Record(record, 4);
    return 1;
}

int MsCliOnMsg374(const void * record, void *) {
    CCliCall("MsCliOnMsg374").Record(record, 96);
    return 1;
}

int MsCliOnMsg375(const void * record, void *) {
    CCliCall("MsCliOnMsg375").Record(record, 8);
    return 1;
}

int MsCliOnMsg376(const void * record, void *) {
    CCliCall("MsCliOnMsg376").Record(record, 8);
    return 1;
}

int MsCliOnMsg377(const void * record, void *) {
    CCliCall("MsCliOnMsg377").Record(record, 96);
    return 1;
}

int MsCliOnMsg378(const void * record, void *) {
    CCliCall("MsCliOnMsg378").Record(record, 144);
    return 1;
}

int MsCliOnMsg379(const void * record, void *) {
    CCliCall("MsCliOnMsg379").Record(record, 12);
    return 1;
}

int MsCliOnMsg380(const void * record, void *) {
    CCliCall("MsCliOnMsg380").Record(record, 144);
    return 1;
}

int MsCliOnMsg381(const void * record, void *) {
    CCliCall("MsCliOnMsg381").Record(record, 216);
    return 1;
}

int MsCliOnMsg382(const void * record, void *) {
    CCliCall("MsCliOnMsg382").Record(record, 16);
    return 1;
}

int MsCliOnFeatList(const void * record, void *) {
    CCliCall("MsCliOnFeatList").Record(record, 516);
    return 1;
}

int MsCliOnFeatValue(const void * record, void *) {
    CCliCall("MsCliOnFeatValue").Record(record, 12);
    return 1;
}

int MsCliOnMsg418(const void * record, void *) {
    CCliCall("MsCliOnMsg418").Record(record, 428);
    return 1;
}

int MsCliOnObserveListDone(const void * record, void *) {
    CCliCall("MsCliOnObserveListDone").Record(record, 4);
    return 1;
}
