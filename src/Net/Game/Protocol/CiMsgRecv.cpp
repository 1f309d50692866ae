// The cinematic group's receive glue.
#include "AgentView/Cinematic/CiCli.h"
#include "Net/Game/Protocol/CharMsgRecv.h"
#include "Net/Game/Protocol/CiGdMsgRecv.h"

// Unpacks the decoded record of each cinematic message and calls the matching client handler.
// Fields start at offset 4 and each number takes a full 4-byte word, even when its layout says U8
// or U16. Messages without fields ignore the record, and each routine returns 1.
int CiMsgRecv256(const void *, void *) {
    CiCliOnMsg256();
    return 1;
}

int CiMsgRecv257(const void * record, void *) {
    const CCharRecord r(record);
    CiCliOnMsg257(r.Word(4), r.Word(8));
    return 1;
}

int CiMsgRecv258(const void * record, void *) {
    CiCliOnMsg258(CCharRecord(record).Word(4));
    return 1;
}

int CiMsgRecv259(const void * record, void *) {
    CiCliOnMsg259(CCharRecord(record).Word(4));
    return 1;
}

// The U16 at 8 still takes four bytes, so the text begins at 12.
int CiMsgRecv260(const void * record, void *) {
    const CCharRecord r(record);
    CiCliOnMsg260(r.Word(4), r.Word(8), r.Text(12));
    return 1;
}

int CiMsgRecv261(const void *, void *) {
    CiCliOnMsg261();
    return 1;
}

// The one list field becomes two arguments: the word at 4 and the bytes from 8 on.
int CiMsgRecv262(const void * record, void *) {
    const CCharRecord r(record);
    CiCliOnMsg262(r.Word(4), r.Bytes(8));
    return 1;
}

int CiMsgRecv263(const void *, void *) {
    CiCliOnMsg263();
    return 1;
}
