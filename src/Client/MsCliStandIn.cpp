// Stands in for the mission client until it is built: records each message's words.
#include "Client/MsCli.h"

#include "Client/CliRecord.h"

int MsCliOnMapFlags(const void * record, void *) {
    CCliCall("MsCliOnMapFlags").Record(record, 8);
    return 1;
}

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

int MsCliOnMsg383(const void * record, void *) {
    CCliCall("MsCliOnMsg383").Record(record, 8);
    return 1;
}

int MsCliOnMsg384(const void * record, void *) {
    CCliCall("MsCliOnMsg384").Record(record, 4);
    return 1;
}

int MsCliOnInstanceName(const void * record, void *) {
    CCliCall("MsCliOnInstanceName").Record(record, 44);
    return 1;
}

int MsCliOnMsg388(const void * record, void *) {
    CCliCall("MsCliOnMsg388").Record(record, 4);
    return 1;
}

int MsCliOnMsg389(const void * record, void *) {
    CCliCall("MsCliOnMsg389").Record(record, 8);
    return 1;
}

int MsCliOnMsg390(const void * record, void *) {
    CCliCall("MsCliOnMsg390").Record(record, 260);
    return 1;
}

int MsCliOnMsg391(const void * record, void *) {
    CCliCall("MsCliOnMsg391").Record(record, 8);
    return 1;
}

int MsCliOnMsg392(const void * record, void *) {
    CCliCall("MsCliOnMsg392").Record(record, 252);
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

int MsCliOnMsg396(const void * record, void *) {
    CCliCall("MsCliOnMsg396").Record(record, 8);
    return 1;
}

int MsCliOnMsg397(const void * record, void *) {
    CCliCall("MsCliOnMsg397").Record(record, 1092);
    return 1;
}

int MsCliOnMsg398(const void * record, void *) {
    CCliCall("MsCliOnMsg398").Record(record, 4);
    return 1;
}

int MsCliOnObserveStart(const void * record, void *) {
    CCliCall("MsCliOnObserveStart").Record(record, 4);
    return 1;
}

int MsCliOnMsg400(const void * record, void *) {
    CCliCall("MsCliOnMsg400").Record(record, 8);
    return 1;
}

int MsCliOnMsg401(const void * record, void *) {
    CCliCall("MsCliOnMsg401").Record(record, 8);
    return 1;
}

int MsCliOnMsg403(const void * record, void *) {
    CCliCall("MsCliOnMsg403").Record(record, 4);
    return 1;
}

int MsCliOnEnvFade(const void * record, void *) {
    CCliCall("MsCliOnEnvFade").Record(record, 16);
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

int MsCliOnMsg409(const void * record, void *) {
    CCliCall("MsCliOnMsg409").Record(record, 8);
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

int MsCliOnInstanceInfo(const void * record, void *) {
    CCliCall("MsCliOnInstanceInfo").Record(record, 28);
    return 1;
}

int MsCliOnServerLoad(const void * record, void *) {
    CCliCall("MsCliOnServerLoad").Record(record, 8);
    return 1;
}

int MsCliOnRegionMusic(const void * record, void *) {
    CCliCall("MsCliOnRegionMusic").Record(record, 8);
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

int MsCliOnMsg421(const void * record, void *) {
    CCliCall("MsCliOnMsg421").Record(record, 516);
    return 1;
}

int MsCliOnMsg422(const void * record, void *) {
    CCliCall("MsCliOnMsg422").Record(record, 8);
    return 1;
}

int MsCliOnMsg423(const void * record, void *) {
    CCliCall("MsCliOnMsg423").Record(record, 28);
    return 1;
}

int MsCliOnMsg424(const void * record, void *) {
    CCliCall("MsCliOnMsg424").Record(record, 496);
    return 1;
}

int MsCliOnInstanceLoad(const void * record, void *) {
    CCliCall("MsCliOnInstanceLoad").Record(record, 100);
    return 1;
}

int MsCliOnTerritory(const void * record, void *) {
    CCliCall("MsCliOnTerritory").Record(record, 48);
    return 1;
}

int MsCliOnMsg427(const void * record, void *) {
    CCliCall("MsCliOnMsg427").Record(record, 520);
    return 1;
}

int MsCliOnMsg428(const void * record, void *) {
    CCliCall("MsCliOnMsg428").Record(record, 8);
    return 1;
}

int MsCliOnMsg429(const void * record, void *) {
    CCliCall("MsCliOnMsg429").Record(record, 12);
    return 1;
}

int MsCliOnMsg430(const void * record, void *) {
    CCliCall("MsCliOnMsg430").Record(record, 12);
    return 1;
}

int MsCliOnSky(const void * record, void *) {
    CCliCall("MsCliOnSky").Record(record, 8);
    return 1;
}

int MsCliOnMsg432(const void * record, void *) {
    CCliCall("MsCliOnMsg432").Record(record, 8);
    return 1;
}

int MsCliOnMsg433(const void * record, void *) {
    CCliCall("MsCliOnMsg433").Record(record, 56);
    return 1;
}

int MsCliOnMsg434(const void * record, void *) {
    CCliCall("MsCliOnMsg434").Record(record, 64);
    return 1;
}

int MsCliOnMsg435(const void * record, void *) {
    CCliCall("MsCliOnMsg435").Record(record, 120);
    return 1;
}

int MsCliOnMsg436(const void * record, void *) {
    CCliCall("MsCliOnMsg436").Record(record, 248);
    return 1;
}

int MsCliOnDistrict(const void * record, void *) {
    CCliCall("MsCliOnDistrict").Record(record, 8);
    return 1;
}

int MsCliOnMsg438(const void * record, void *) {
    CCliCall("MsCliOnMsg438").Record(record, 16);
    return 1;
}
