// Every request of the cinematic, guild, item, trade, mission and party groups that has a sender,
// with the values tools/gc_groups_check.py expects: field i of request c is c * 100 + i (cut to
// its width), a text "t" + c, a blob the bytes 0, 1, ..., a list the two values 1 and 2.
#include "Net/Game/Protocol/CiMsgSend.h"
#include "Net/Game/Protocol/GuMsgSend.h"
#include "Net/Game/Protocol/ItMsgSend.h"
#include "Net/Game/Protocol/MsMsgSend.h"
#include "Net/Game/Protocol/PyMsgSend.h"
#include "Net/Game/Protocol/TrdMsgSend.h"

#include "Net/Game/GcTestSupport.h"

// Each group goes out in rising request number, and fields count from 1. The largest value is
// 19802, which fits 16 bits, so only narrower fields are cut: in a one-byte field 18201 would
// arrive as 18201 - 71 * 256 = 25.
void GcTestSendEveryGroupRequest() {
    const uint8_t blob[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const uint32_t words[] = {1, 2};
    // The same list for senders that take 16-bit elements; words serves those with 32-bit ones.
    // Both hold two values, to match the count of 2 passed with them.
    const uint16_t halves[] = {1, 2};
    CiMsgSend105();
    // Request 186, field 1: 186 * 100 + 1 = 18601. The text is field 2.
    GuCliSend186(18601, L"t186");
    GuCliSend187(18701, L"t187");
    // The text takes up field 2, so the next number is 18803 and not 18802. A blob uses up a field
    // number in the same way, as in the next call.
    GuCliSendInvite(18801, L"t188", 18803);
    GuCliSendInviteAccept(18901, blob, 18903);
    GuCliSendInviteDecline(19001, blob, 19003);
    GuCliSend191(19101, L"t191");
    GuCliSend192(19201, 19202);
    GuCliSend193(19301, L"t193");
    GuCliSendRequest194(19401);
    GuCliSend195(19501);
    GuCliSend196(19601, L"t196");
    GuCliSendAnnouncement(19701, L"t197");
    GuCliSend198(19801, 19802, L"t198");
    ItCliSendItemAction107(10701);
    ItCliSendUseItemOnItem(10801, 10802, 10803);
    ItCliSendItemToSlot(10901, 10902, 10903, 10904);
    ItCliSendItemAction111(11101);
    // Count and list together stand for one field, field 2.
    ItCliSendApplyItems(11201, 2, words);
    ItCliSendItemAction113(11301, 11302);
    ItCliSendItemOnItem114(11401, 11402);
    ItCliSendUseTome(11501, 11502);
    ItCliSendItemAction118(11801);
    ItCliSendItemMove(12001, 12002, 12003);
    ItCliSendItemAction121(12101);
    ItCliSendBagAction122(12201, 12202);
    ItCliSendItemSplitMove(12301, 12302, 12303, 12304);
    ItCliSendAgentEquipItem(12501, 12502, 12503);
    // A request without fields has no values to check, only that it arrives.
    ItCliSendCancel126();
    ItCliSendCancel127();
    ItCliSendCancel128();
    ItCliSendItemAction129(12901);
    ItCliSendChangeGold(13001, 13002);
    ItCliSendEquipBag(13101, 13102, 13103);
    ItCliSendItemAction132(13201);
    ItCliSendRequest133(13301, 13302);
    ItCliSendAgentItem134(13401, 13402);
    ItCliSendAction135();
    ItCliSendAction136();
    ItCliSendRequest138(13801, 13802);
    ItCliSendRequest139(13901);
    // The list is field 3, so the numbers go on with 14004.
    ItCliSendAgentSetEquipment(14001, 14002, 2, halves, 14004, 14005, 14006);
    // Trade requests are numbered from 0, which gives small values: 0 * 100 + 1 = 1 here and 2 *
    // 100 + 1 = 201 for the added item.
    TrdCliSend0(1);
    TrdCliSendCancel();
    TrdCliSendAddItem(201, 202);
    TrdCliSend3(301);
    TrdCliSendAccept();
    TrdCliSendRemoveItem(501, 502);
    TrdCliSend6();
    TrdCliSendSubmitOffer();
    MsCliSendManifest142();
    MsCliSendConfig143();
    MsCliSendObserve144();
    // Text and blob fill both fields, so the request number shows only in the text.
    MsCliSendCreateCode145(L"t145", blob);
    MsCliSendConfig146();
    MsCliSendFeat147(14701, 14702);
    MsCliSendObserveMatch(14801);
    MsCliSendObserveList();
    MsCliSendConfig151(blob);
    MsCliSendConfig152(15201, 15202);
    MsCliSendManifest154(15401);
    MsCliSendLanguageA(15501);
    MsCliSendLanguageB(15601);
    MsCliSendTourn157(15701, 15702, 15703);
    PyCliSendEnterMission();
    PyCliSendEnterMissionAlt();
    PyCliSendRequest161();
    PyCliSendSetReady(16201);
    PyCliSendAcceptInvitation(16301);
    PyCliSendRequest164(16401);
    PyCliSendRejectInvitation(16501);
    PyCliSendJoin(16601);
    PyCliSendInviteAgent(16701);
    PyCliSendInviteByName(L"t168");
    PyCliSendRequest169();
    PyCliSendRequest170();
    PyCliSendRequest171(17101, L"t171");
    PyCliSendTravelOutpost(17201);
    PyCliSendTravel(17301, 17302, 17303);
    PyCliSendRequest174();
    PyCliSendKickMember(17501);
    PyCliSendLeaveParty(17601);
    PyCliSendSearch(17701, L"t177", 17703);
    PyCliSendRequest178();
    PyCliSendSearchRequest179(17901);
    PyCliSendSearchRequest180(18001);
    PyCliSendSearchRequest181(18101);
    PyCliSendSetPlayerFlag(18201);
    // Here the blob is field 1, and the first number is therefore 18302.
    PyCliSendRequest183(blob, 18302);
    PyCliSendRequest184(18401, 18402, 18403, 18404, 18405);
    PyCliSendRequest185(18501);
}
