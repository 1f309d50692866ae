// Stands in for the mission client's tournament, configuration, announcement, feat, load-notice,
// manifest, observe and travel messages until they are built: records each message's words.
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
    CCliCall("MsCliOnMsg403").Record(record, 4);
    return 1;
}

int MsCliOnMsg405(const void * record, void *) {
    CCliCall("MsCliOnMsg405").Record(record, 12);
    return 1;
}

int OnErrorRedirect(const void * record, void *) {
    CCliCall("OnErrorRedirect").Record(record, 8);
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

int MsCliOnMsg410(const void * record, void *) {
    CCliCall("MsCliOnMsg410").Record(record, 36);
    return 1;
}

int MsCliOnMsg411(const void * record, void *) {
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

int MsCliOnMsg418(const void * record, void *) {
    CCliCall("MsCliOnMsg418").Record(record, 428);
    return 1;
}

int MsCliOnObserveListDone(const void * record, void *) {
    CCliCall("MsCliOnObserveListDone").Record(record, 4);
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
