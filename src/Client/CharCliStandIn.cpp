// Stands in for the character client until it is built: records each handler call.
#include "Client/CharCli.h"

#include "Client/CliRecord.h"

void CharCliOnAttribUpdateAll(uint32_t agent, uint32_t count, const uint32_t * first, const uint32_t * second,
                              const uint32_t * third) {
    CCliCall("CharCliOnAttribUpdateAll").U(agent).U(count).Words(first, count).Words(second, count).Words(third, count);
}

void CharCliOnMsg120(uint32_t value, uint32_t count, const CharCliMsg120Record * records) {
    CCliCall call("CharCliOnMsg120");
    call.U(value).U(count);
    if (!records)
        call.Text(nullptr);
    for (uint32_t i = 0; records && i < count; ++i)
        call.Words(records[i].words, 9);
}

void CharCliOnNpcInteraction(const CharCliNpcInteraction * interaction) {
    CCliCall("CharCliOnNpcInteraction")
        .U(uint32_t(interaction->value0))
        .Text(interaction->text)
        .U(uint32_t(interaction->value1))
        .U(uint32_t(interaction->value2));
}

void CharCliOnCompassMsg146(uint32_t value, uint32_t value2, uint32_t count, const int32_t * pairs) {
    CCliCall("CharCliOnCompassMsg146").U(value).U(value2).U(count).Ints(pairs, count * 2);
}

void CharCliOnCompassMsg147(const int32_t * pair, uint32_t value) {
    CCliCall("CharCliOnCompassMsg147").Ints(pair, 2).U(value);
}

void CharCliOnSkillBarSet(uint32_t agent, uint32_t count, const uint32_t * first, const uint32_t * second,
                          uint32_t value) {
    CCliCall("CharCliOnSkillBarSet").U(agent).U(count).Words(first, count).Words(second, count).U(value);
}

void CharCliOnPendingRecordCreate(const wchar_t * a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5, uint32_t a6, uint32_t a7) {
    CCliCall("CharCliOnPendingRecordCreate").Text(a1).U(a2).U(a3).U(a4).U(a5).U(a6).U(a7);
}

void CharCliOnPendingRecordSetText(const wchar_t * a1) {
    CCliCall("CharCliOnPendingRecordSetText").Text(a1);
}

void CharCliOnPendingRecordSetValues(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5, uint32_t a6) {
    CCliCall("CharCliOnPendingRecordSetValues").U(a1).U(a2).U(a3).U(a4).U(a5).U(a6);
}

void CharCliOnMsg52(const wchar_t * a1) {
    CCliCall("CharCliOnMsg52").Text(a1);
}

void CharCliOnMsg53(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnMsg53").U(a1).U(a2);
}

void CharCliOnAgentViewAction7(uint32_t a1, uint32_t a2, uint32_t a3) {
    CCliCall("CharCliOnAgentViewAction7").U(a1).U(a2).U(a3);
}

void CharCliOnAttribChangeAck(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnAttribChangeAck").U(a1).U(a2);
}

void CharCliOnAttribSetAdd(uint32_t a1, uint32_t a2, uint32_t a3) {
    CCliCall("CharCliOnAttribSetAdd").U(a1).U(a2).U(a3);
}

void CharCliOnAttribFreePoints(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnAttribFreePoints").U(a1).U(a2);
}

void CharCliOnAttribTotalPoints(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnAttribTotalPoints").U(a1).U(a2);
}

void CharCliOnAttribUpdate(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4) {
    CCliCall("CharCliOnAttribUpdate").U(a1).U(a2).U(a3).U(a4);
}

void CharCliOnMsg61(const wchar_t * a1, const wchar_t * a2, uint32_t a3, uint32_t a4) {
    CCliCall("CharCliOnMsg61").Text(a1).Text(a2).U(a3).U(a4);
}

void CharCliOnAgentDataRemove(uint32_t a1) {
    CCliCall("CharCliOnAgentDataRemove").U(a1);
}

void CharCliOnBuffSourceAdd(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5) {
    CCliCall("CharCliOnBuffSourceAdd").U(a1).U(a2).U(a3).U(a4).U(a5);
}

void CharCliOnBuffSourceRemove(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnBuffSourceRemove").U(a1).U(a2);
}

void CharCliOnBuffTargetAdd(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5) {
    CCliCall("CharCliOnBuffTargetAdd").U(a1).U(a2).U(a3).U(a4).U(a5);
}

void CharCliOnBuffTargetAddTimed(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5) {
    CCliCall("CharCliOnBuffTargetAddTimed").U(a1).U(a2).U(a3).U(a4).U(a5);
}

void CharCliOnBuffTargetExtendTimed(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4) {
    CCliCall("CharCliOnBuffTargetExtendTimed").U(a1).U(a2).U(a3).U(a4);
}

void CharCliOnBuffTargetRemove(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnBuffTargetRemove").U(a1).U(a2);
}

void CharCliOnMsg69(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnMsg69").U(a1).U(a2);
}

void CharCliOnMsg70(uint32_t a1, uint32_t a2, uint32_t a3) {
    CCliCall("CharCliOnMsg70").U(a1).U(a2).U(a3);
}

void CharCliOnMsg71(const AgPosition * a1, uint32_t a2, uint32_t a3) {
    CCliCall("CharCliOnMsg71").Pos(a1).U(a2).U(a3);
}

void CharCliOnMsg72(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnMsg72").U(a1).U(a2);
}

void CharCliOnQuestAdd(uint32_t a1, const AgPosition * a2, uint32_t a3, uint32_t a4, const wchar_t * a5, const wchar_t * a6, const wchar_t * a7, uint32_t a8) {
    CCliCall("CharCliOnQuestAdd").U(a1).Pos(a2).U(a3).U(a4).Text(a5).Text(a6).Text(a7).U(a8);
}

void CharCliOnQuestComplete(uint32_t a1) {
    CCliCall("CharCliOnQuestComplete").U(a1);
}

void CharCliOnQuestDoneBitsSet(uint32_t a1Bytes, const uint32_t * a1) {
    CCliCall("CharCliOnQuestDoneBitsSet").U(a1Bytes).Words(a1, a1Bytes / 4);
}

void CharCliOnQuestTexts(uint32_t a1, const wchar_t * a2, const wchar_t * a3) {
    CCliCall("CharCliOnQuestTexts").U(a1).Text(a2).Text(a3);
}

void CharCliOnQuestUpdate77(uint32_t a1, const AgPosition * a2, uint32_t a3) {
    CCliCall("CharCliOnQuestUpdate77").U(a1).Pos(a2).U(a3);
}

void CharCliOnQuestMsg78(uint32_t a1, uint32_t a2, uint32_t a3) {
    CCliCall("CharCliOnQuestMsg78").U(a1).U(a2).U(a3);
}

void CharCliOnQuestAddEx(uint32_t a1, uint32_t a2, const wchar_t * a3, const wchar_t * a4, const wchar_t * a5, uint32_t a6) {
    CCliCall("CharCliOnQuestAddEx").U(a1).U(a2).Text(a3).Text(a4).Text(a5).U(a6);
}

void CharCliOnQuestSetActive(uint32_t a1, const AgPosition * a2, uint32_t a3) {
    CCliCall("CharCliOnQuestSetActive").U(a1).Pos(a2).U(a3);
}

void CharCliOnQuestRemove(uint32_t a1) {
    CCliCall("CharCliOnQuestRemove").U(a1);
}

void CharCliOnQuestUpdate83(uint32_t a1, const AgPosition * a2, uint32_t a3) {
    CCliCall("CharCliOnQuestUpdate83").U(a1).Pos(a2).U(a3);
}

void CharCliOnQuestText84(uint32_t a1, const wchar_t * a2) {
    CCliCall("CharCliOnQuestText84").U(a1).Text(a2);
}

void CharCliOnNpcDefine(uint32_t a1, const uint32_t * a2, const wchar_t * a3) {
    CCliCall("CharCliOnNpcDefine").U(a1).Words(a2, 8).Text(a3);
}

void CharCliOnNpcCompositeList(uint32_t a1, uint32_t a2Count, const uint32_t * a2) {
    CCliCall("CharCliOnNpcCompositeList").U(a1).U(a2Count).Words(a2, a2Count);
}

void CharCliOnPlayerName(uint32_t a1, const wchar_t * a2) {
    CCliCall("CharCliOnPlayerName").U(a1).Text(a2);
}

void CharCliOnPlayerAdd(uint32_t a1, uint32_t a2, const uint32_t * a3, const wchar_t * a4) {
    CCliCall("CharCliOnPlayerAdd").U(a1).U(a2).Words(a3, 8).Text(a4);
}

void CharCliOnPlayerRemove(uint32_t a1) {
    CCliCall("CharCliOnPlayerRemove").U(a1);
}

void CharCliOnClientFlags(uint32_t a1) {
    CCliCall("CharCliOnClientFlags").U(a1);
}

void CharCliOnPlayerAction12(uint32_t a1, uint32_t a2, uint32_t a3) {
    CCliCall("CharCliOnPlayerAction12").U(a1).U(a2).U(a3);
}

void CharCliOnCodedTextAppend(const wchar_t * a1) {
    CCliCall("CharCliOnCodedTextAppend").Text(a1);
}

void CharCliOnPlayerChat(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnPlayerChat").U(a1).U(a2);
}

void CharCliOnAgentChat(uint32_t a1, const wchar_t * a2, uint32_t a3) {
    CCliCall("CharCliOnAgentChat").U(a1).Text(a2).U(a3);
}

void CharCliOnNamedChat(const wchar_t * a1, const wchar_t * a2, uint32_t a3) {
    CCliCall("CharCliOnNamedChat").Text(a1).Text(a2).U(a3);
}

void CharCliOnPlayerChat97(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnPlayerChat97").U(a1).U(a2);
}

void CharCliOnCommanderMsg98(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnCommanderMsg98").U(a1).U(a2);
}

void CharCliOnCommanderMsg99(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnCommanderMsg99").U(a1).U(a2);
}

void CharCliOnSkillMsg100(uint32_t a1, uint32_t a2, uint32_t a3) {
    CCliCall("CharCliOnSkillMsg100").U(a1).U(a2).U(a3);
}

void CharCliOnSkillMsg101(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnSkillMsg101").U(a1).U(a2);
}

void CharCliOnHeroMoveToPoint(uint32_t a1, const AgPosition * a2) {
    CCliCall("CharCliOnHeroMoveToPoint").U(a1).Pos(a2);
}

void CharCliOnMapPointSet(const AgPosition * a1) {
    CCliCall("CharCliOnMapPointSet").Pos(a1);
}

void CharCliOnSkillMsg104(uint32_t a1, uint32_t a2, uint32_t a3) {
    CCliCall("CharCliOnSkillMsg104").U(a1).U(a2).U(a3);
}

void CharCliOnSkillMsg105(uint32_t a1) {
    CCliCall("CharCliOnSkillMsg105").U(a1);
}

void CharCliOnDownloadRequest(uint32_t a1) {
    CCliCall("CharCliOnDownloadRequest").U(a1);
}

void CharCliOnMsg107(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnMsg107").U(a1).U(a2);
}

void CharCliOnMsg108(uint32_t a1, uint32_t a2, uint32_t a3) {
    CCliCall("CharCliOnMsg108").U(a1).U(a2).U(a3);
}

void CharCliOnEquipmentSet2(uint32_t a1, const uint32_t * a2) {
    CCliCall("CharCliOnEquipmentSet2").U(a1).Words(a2, 2);
}

void CharCliOnEquipmentSetAll(uint32_t a1, const uint32_t * a2) {
    CCliCall("CharCliOnEquipmentSetAll").U(a1).Words(a2, 9);
}

void CharCliOnEquipmentSlot(uint32_t a1, uint32_t a2, uint32_t a3) {
    CCliCall("CharCliOnEquipmentSlot").U(a1).U(a2).U(a3);
}

void CharCliOnValue1668(uint32_t a1) {
    CCliCall("CharCliOnValue1668").U(a1);
}

void CharCliOnHenchmanAdd(uint32_t a1) {
    CCliCall("CharCliOnHenchmanAdd").U(a1);
}

void CharCliOnHeroActivate(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4) {
    CCliCall("CharCliOnHeroActivate").U(a1).U(a2).U(a3).U(a4);
}

void CharCliOnHeroDataAdd(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5, uint32_t a6, uint32_t a7, uint32_t a8, uint32_t a9, const uint32_t * a10, const uint32_t * a11, const wchar_t * a12) {
    CCliCall("CharCliOnHeroDataAdd").U(a1).U(a2).U(a3).U(a4).U(a5).U(a6).U(a7).U(a8).U(a9).Words(a10, 5).Words(a11, 5).Text(a12);
}

void CharCliOnHeroDeactivate(uint32_t a1) {
    CCliCall("CharCliOnHeroDeactivate").U(a1);
}

void CharCliOnHeroDisable(uint32_t a1) {
    CCliCall("CharCliOnHeroDisable").U(a1);
}

void CharCliOnHeroEnable(uint32_t a1) {
    CCliCall("CharCliOnHeroEnable").U(a1);
}

void CharCliOnHeroMsg121(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnHeroMsg121").U(a1).U(a2);
}

void CharCliOnMsg122(uint32_t a1, const wchar_t * a2, uint32_t a3, uint32_t a4, uint32_t a5) {
    CCliCall("CharCliOnMsg122").U(a1).Text(a2).U(a3).U(a4).U(a5);
}

void CharCliOnMsg123(uint32_t a1) {
    CCliCall("CharCliOnMsg123").U(a1);
}

void CharCliOnValue1672(uint32_t a1) {
    CCliCall("CharCliOnValue1672").U(a1);
}

void CharCliOnValue1680(uint32_t a1) {
    CCliCall("CharCliOnValue1680").U(a1);
}

void CharCliOnDialogTextAppend(const wchar_t * a1) {
    CCliCall("CharCliOnDialogTextAppend").Text(a1);
}

void CharCliOnDialogShow(uint32_t a1) {
    CCliCall("CharCliOnDialogShow").U(a1);
}

void CharCliOnMsg130(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnMsg130").U(a1).U(a2);
}

void CharCliOnMsg131(const uint32_t * a1) {
    CCliCall("CharCliOnMsg131").Words(a1, 3);
}

void CharCliOnStringList(uint32_t a1Count, const uint32_t * a1) {
    CCliCall("CharCliOnStringList").U(a1Count).Words(a1, a1Count);
}

void CharCliOnVendorMsg133(uint32_t a1) {
    CCliCall("CharCliOnVendorMsg133").U(a1);
}

void CharCliOnVendorMsg134(uint32_t a1) {
    CCliCall("CharCliOnVendorMsg134").U(a1);
}

void CharCliOnMannequinCreate(uint32_t a1, uint32_t a2, uint32_t a3, const uint32_t * a4, const uint32_t * a5, const uint32_t * a6) {
    CCliCall("CharCliOnMannequinCreate").U(a1).U(a2).U(a3).Words(a4, 5).Words(a5, 5).Words(a6, 5);
}

void CharCliOnMsg136(uint32_t a1) {
    CCliCall("CharCliOnMsg136").U(a1);
}

void CharCliOnMannequinDestroy(uint32_t a1, const uint32_t * a2, const float * a3) {
    CCliCall("CharCliOnMannequinDestroy").U(a1).Words(a2, 3).Floats(a3, 2);
}

void CharCliOnExploreGridData(uint32_t a1Count, const uint32_t * a1) {
    CCliCall("CharCliOnExploreGridData").U(a1Count).Words(a1, a1Count);
}

void CharCliOnExploreGridBegin(const uint32_t * a1, uint32_t a2) {
    CCliCall("CharCliOnExploreGridBegin").Words(a1, 2).U(a2);
}

void CharCliOnExploreMark(const uint32_t * a1) {
    CCliCall("CharCliOnExploreMark").Words(a1, 2);
}

void CharCliOnMapMarkerAdd(uint32_t a1, const AgPosition * a2, uint32_t a3, uint32_t a4, uint32_t a5, const wchar_t * a6) {
    CCliCall("CharCliOnMapMarkerAdd").U(a1).Pos(a2).U(a3).U(a4).U(a5).Text(a6);
}

void CharCliOnMapMarkerRemove(uint32_t a1) {
    CCliCall("CharCliOnMapMarkerRemove").U(a1);
}

void CharCliOnMapMarkerUpdate144(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnMapMarkerUpdate144").U(a1).U(a2);
}

void CharCliOnMapMarkerUpdate145(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnMapMarkerUpdate145").U(a1).U(a2);
}

void CharCliOnEffectListSet(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnEffectListSet").U(a1).U(a2);
}

void CharCliOnProgressBitsSet(uint32_t a1Bytes, const uint32_t * a1, uint32_t a2Bytes, const uint32_t * a2, uint32_t a3Bytes, const uint32_t * a3, uint32_t a4Bytes, const uint32_t * a4, uint32_t a5Bytes, const uint32_t * a5) {
    CCliCall("CharCliOnProgressBitsSet").U(a1Bytes).Words(a1, a1Bytes / 4).U(a2Bytes).Words(a2, a2Bytes / 4).U(a3Bytes).Words(a3, a3Bytes / 4).U(a4Bytes).Words(a4, a4Bytes / 4).U(a5Bytes).Words(a5, a5Bytes / 4);
}

void CharCliOnProgressBit(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnProgressBit").U(a1).U(a2);
}

void CharCliOnLocationMsg151(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5) {
    CCliCall("CharCliOnLocationMsg151").U(a1).U(a2).U(a3).U(a4).U(a5);
}

void CharCliOnLocationMsg152(uint32_t a1, const wchar_t * a2) {
    CCliCall("CharCliOnLocationMsg152").U(a1).Text(a2);
}

void CharCliOnMsg153(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4) {
    CCliCall("CharCliOnMsg153").U(a1).U(a2).U(a3).U(a4);
}

void CharCliOnMsg154(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnMsg154").U(a1).U(a2);
}

void CharCliOnAgentAppearanceOverride(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnAgentAppearanceOverride").U(a1).U(a2);
}

void CharCliOnAgentNameSet(uint32_t a1, const wchar_t * a2) {
    CCliCall("CharCliOnAgentNameSet").U(a1).Text(a2);
}

void CharCliOnMorale(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnMorale").U(a1).U(a2);
}

void CharCliOnCharacterMsg158(uint32_t a1, uint32_t a2, uint32_t a3) {
    CCliCall("CharCliOnCharacterMsg158").U(a1).U(a2).U(a3);
}

void CharCliOnMsg159(uint32_t a1, const wchar_t * a2, const wchar_t * a3, uint32_t a4) {
    CCliCall("CharCliOnMsg159").U(a1).Text(a2).Text(a3).U(a4);
}

void CharCliOnAgentValueUpdate(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4) {
    CCliCall("CharCliOnAgentValueUpdate").U(a1).U(a2).U(a3).U(a4);
}

void CharCliOnAgentViewEffect10(const AgPosition * a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5) {
    CCliCall("CharCliOnAgentViewEffect10").Pos(a1).U(a2).U(a3).U(a4).U(a5);
}

void CharCliOnAgentStateUpdate(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4) {
    CCliCall("CharCliOnAgentStateUpdate").U(a1).U(a2).U(a3).U(a4);
}

void CharCliOnAgentViewAction11(uint32_t a1, const AgPosition * a2, uint32_t a3, uint32_t a4, uint32_t a5, uint32_t a6) {
    CCliCall("CharCliOnAgentViewAction11").U(a1).Pos(a2).U(a3).U(a4).U(a5).U(a6);
}

void CharCliOnMsg166(uint32_t a1, const wchar_t * a2) {
    CCliCall("CharCliOnMsg166").U(a1).Text(a2);
}

void CharCliOnAgentTableValue(uint32_t a1, uint32_t a2, uint32_t a3) {
    CCliCall("CharCliOnAgentTableValue").U(a1).U(a2).U(a3);
}

void CharCliOnAgentViewAction12(uint32_t a1, uint32_t a2, uint32_t a3) {
    CCliCall("CharCliOnAgentViewAction12").U(a1).U(a2).U(a3);
}

void CharCliOnPositionSound(const AgPosition * a1, uint32_t a2) {
    CCliCall("CharCliOnPositionSound").Pos(a1).U(a2);
}

void CharCliOnAgentSound(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnAgentSound").U(a1).U(a2);
}

void CharCliOnMinionAdd(uint32_t a1, uint32_t a2, uint32_t a3) {
    CCliCall("CharCliOnMinionAdd").U(a1).U(a2).U(a3);
}

void CharCliOnAgentInitReporting() {
    CCliCall("CharCliOnAgentInitReporting");
}

void CharCliOnObserveAgent(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnObserveAgent").U(a1).U(a2);
}

void CharCliOnObserverMsg174(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnObserverMsg174").U(a1).U(a2);
}

void CharCliOnAppearanceSwitch(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnAppearanceSwitch").U(a1).U(a2);
}

void CharCliOnOwnNameOverride(const wchar_t * a1) {
    CCliCall("CharCliOnOwnNameOverride").Text(a1);
}

void CharCliOnPlayerObserverTimer(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnPlayerObserverTimer").U(a1).U(a2);
}

void CharCliOnPlayerObserve(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnPlayerObserve").U(a1).U(a2);
}

void CharCliOnPetAdd(uint32_t a1, uint32_t a2, const wchar_t * a3, uint32_t a4, uint32_t a5, uint32_t a6) {
    CCliCall("CharCliOnPetAdd").U(a1).U(a2).Text(a3).U(a4).U(a5).U(a6);
}

void CharCliOnPetRemove(uint32_t a1) {
    CCliCall("CharCliOnPetRemove").U(a1);
}

void CharCliOnPetRename(uint32_t a1, const wchar_t * a2) {
    CCliCall("CharCliOnPetRename").U(a1).Text(a2);
}

void CharCliOnMsg182(uint32_t a1Count, const uint8_t * a1) {
    CCliCall("CharCliOnMsg182").U(a1Count).Bytes(a1, a1Count);
}

void CharCliOnProfessionSecondaryBits(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnProfessionSecondaryBits").U(a1).U(a2);
}

void CharCliOnProfessionSet(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4) {
    CCliCall("CharCliOnProfessionSet").U(a1).U(a2).U(a3).U(a4);
}

void CharCliOnMsg185() {
    CCliCall("CharCliOnMsg185");
}

void CharCliOnDamageMonitorAdd(const wchar_t * a1, uint32_t a2) {
    CCliCall("CharCliOnDamageMonitorAdd").Text(a1).U(a2);
}

void CharCliOnDamageMonitorClear() {
    CCliCall("CharCliOnDamageMonitorClear");
}

void CharCliOnMissionAdd(uint32_t a1, uint32_t a2, const wchar_t * a3) {
    CCliCall("CharCliOnMissionAdd").U(a1).U(a2).Text(a3);
}

void CharCliOnMissionMsg189(uint32_t a1) {
    CCliCall("CharCliOnMissionMsg189").U(a1);
}

void CharCliOnMissionMsg190(uint32_t a1, const wchar_t * a2) {
    CCliCall("CharCliOnMissionMsg190").U(a1).Text(a2);
}

void CharCliOnCharacterRefresh(uint32_t a1) {
    CCliCall("CharCliOnCharacterRefresh").U(a1);
}

void CharCliOnMsg192(uint32_t a1Count, const uint32_t * a1) {
    CCliCall("CharCliOnMsg192").U(a1Count).Words(a1, a1Count);
}

void CharCliOnMsg193(uint32_t a1, const wchar_t * a2, uint32_t a3, const wchar_t * a4, uint32_t a5) {
    CCliCall("CharCliOnMsg193").U(a1).Text(a2).U(a3).Text(a4).U(a5);
}

void CharCliOnScoresSet(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnScoresSet").U(a1).U(a2);
}

void CharCliOnScoresAppend(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnScoresAppend").U(a1).U(a2);
}

void CharCliOnNpcWindow196(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnNpcWindow196").U(a1).U(a2);
}

void CharCliOnInteractionAgent(uint32_t a1) {
    CCliCall("CharCliOnInteractionAgent").U(a1);
}

void CharCliOnNpcWindow198(uint32_t a1, const wchar_t * a2) {
    CCliCall("CharCliOnNpcWindow198").U(a1).Text(a2);
}

void CharCliOnVendorReply(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnVendorReply").U(a1).U(a2);
}

void CharCliOnNpcWindow200(uint32_t a1, uint32_t a2, uint32_t a3Count, const uint32_t * a3) {
    CCliCall("CharCliOnNpcWindow200").U(a1).U(a2).U(a3Count).Words(a3, a3Count);
}

void CharCliOnNpcWindow201(uint32_t a1, uint32_t a2, uint32_t a3) {
    CCliCall("CharCliOnNpcWindow201").U(a1).U(a2).U(a3);
}

void CharCliOnNpcWindow202(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnNpcWindow202").U(a1).U(a2);
}

void CharCliOnNpcWindow203(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnNpcWindow203").U(a1).U(a2);
}

void CharCliOnNpcWindow204(uint32_t a1) {
    CCliCall("CharCliOnNpcWindow204").U(a1);
}

void CharCliOnVendorNotice(uint32_t a1) {
    CCliCall("CharCliOnVendorNotice").U(a1);
}

void CharCliOnNpcWindow206(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4) {
    CCliCall("CharCliOnNpcWindow206").U(a1).U(a2).U(a3).U(a4);
}

void CharCliOnVendorMsg207(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnVendorMsg207").U(a1).U(a2);
}

void CharCliOnSkillMsg208(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnSkillMsg208").U(a1).U(a2);
}

void CharCliOnSkillMsg209(uint32_t a1) {
    CCliCall("CharCliOnSkillMsg209").U(a1);
}

void CharCliOnSkillMsg210(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4) {
    CCliCall("CharCliOnSkillMsg210").U(a1).U(a2).U(a3).U(a4);
}

void CharCliOnSkillMsg211(uint32_t a1, uint32_t a2, uint32_t a3) {
    CCliCall("CharCliOnSkillMsg211").U(a1).U(a2).U(a3);
}

void CharCliOnSkillMsg212(uint32_t a1Bytes, const uint32_t * a1) {
    CCliCall("CharCliOnSkillMsg212").U(a1Bytes).Words(a1, a1Bytes / 4);
}

void CharCliOnMsg213() {
    CCliCall("CharCliOnMsg213");
}

void CharCliOnMsg214() {
    CCliCall("CharCliOnMsg214");
}

void CharCliOnSkillMsg215(uint32_t a1, uint32_t a2, uint32_t a3) {
    CCliCall("CharCliOnSkillMsg215").U(a1).U(a2).U(a3);
}

void CharCliOnListSet217(uint32_t a1Count, const uint32_t * a1) {
    CCliCall("CharCliOnListSet217").U(a1Count).Words(a1, a1Count);
}

void CharCliOnSkillMsg218(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4) {
    CCliCall("CharCliOnSkillMsg218").U(a1).U(a2).U(a3).U(a4);
}

void CharCliOnSkillMsg220(uint32_t a1Count, const uint32_t * a1) {
    CCliCall("CharCliOnSkillMsg220").U(a1Count).Words(a1, a1Count);
}

void CharCliOnSkillMsg221(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnSkillMsg221").U(a1).U(a2);
}

void CharCliOnSkillMsg222(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnSkillMsg222").U(a1).U(a2);
}

void CharCliOnSkillMsg223(uint32_t a1) {
    CCliCall("CharCliOnSkillMsg223").U(a1);
}

void CharCliOnSkillPrefs(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnSkillPrefs").U(a1).U(a2);
}

void CharCliOnMsg225(uint32_t a1, uint32_t a2Count, const uint32_t * a2) {
    CCliCall("CharCliOnMsg225").U(a1).U(a2Count).Words(a2, a2Count);
}

void CharCliOnVendorMsg226(uint32_t a1) {
    CCliCall("CharCliOnVendorMsg226").U(a1);
}

void CharCliOnSkillMsg227(uint32_t a1, uint32_t a2, uint32_t a3) {
    CCliCall("CharCliOnSkillMsg227").U(a1).U(a2).U(a3);
}

void CharCliOnSkillMsg229(uint32_t a1, uint32_t a2, uint32_t a3) {
    CCliCall("CharCliOnSkillMsg229").U(a1).U(a2).U(a3);
}

void CharCliOnSkillMsg230(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4) {
    CCliCall("CharCliOnSkillMsg230").U(a1).U(a2).U(a3).U(a4);
}

void CharCliOnSkillMsg231(uint32_t a1, uint32_t a2, uint32_t a3) {
    CCliCall("CharCliOnSkillMsg231").U(a1).U(a2).U(a3);
}

void CharCliOnSkillMsg232(uint32_t a1, uint32_t a2, uint32_t a3) {
    CCliCall("CharCliOnSkillMsg232").U(a1).U(a2).U(a3);
}

void CharCliOnSkillMsg233(uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5) {
    CCliCall("CharCliOnSkillMsg233").U(a1).U(a2).U(a3).U(a4).U(a5);
}

void CharCliOnPointCounters(const uint32_t * a1) {
    CCliCall("CharCliOnPointCounters").Words(a1, 15);
}

void CharCliOnFactionPoints1(uint32_t a1) {
    CCliCall("CharCliOnFactionPoints1").U(a1);
}

void CharCliOnFactionPoints2(uint32_t a1) {
    CCliCall("CharCliOnFactionPoints2").U(a1);
}

void CharCliOnFactionPoints3(uint32_t a1) {
    CCliCall("CharCliOnFactionPoints3").U(a1);
}

void CharCliOnFactionPoints4(uint32_t a1) {
    CCliCall("CharCliOnFactionPoints4").U(a1);
}

void CharCliOnOwnCharacterEffect(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnOwnCharacterEffect").U(a1).U(a2);
}

void CharCliOnUnlockBits(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnUnlockBits").U(a1).U(a2);
}

void CharCliOnCharacterMsg241(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnCharacterMsg241").U(a1).U(a2);
}

void CharCliOnCharacterMsg242(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnCharacterMsg242").U(a1).U(a2);
}

void CharCliOnPlayerTeam(uint32_t a1) {
    CCliCall("CharCliOnPlayerTeam").U(a1);
}

void CharCliOnTitleTrackAdd(uint32_t a1, const uint32_t * a2, const wchar_t * a3) {
    CCliCall("CharCliOnTitleTrackAdd").U(a1).Words(a2, 2).Text(a3);
}

void CharCliOnPlayerTitle(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnPlayerTitle").U(a1).U(a2);
}

void CharCliOnTitleUpdate(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnTitleUpdate").U(a1).U(a2);
}

void CharCliOnTitleAdd(uint32_t a1, const uint32_t * a2, const wchar_t * a3, const wchar_t * a4) {
    CCliCall("CharCliOnTitleAdd").U(a1).Words(a2, 8).Text(a3).Text(a4);
}

void CharCliOnTraderMsg248(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnTraderMsg248").U(a1).U(a2);
}

void CharCliOnAgentCharacterRemove(uint32_t a1) {
    CCliCall("CharCliOnAgentCharacterRemove").U(a1);
}

void CharCliOnList2108Set(uint32_t a1Bytes, const uint32_t * a1) {
    CCliCall("CharCliOnList2108Set").U(a1Bytes).Words(a1, a1Bytes / 4);
}

void CharCliOnEffectMsg252(uint32_t a1, uint32_t a2, uint32_t a3) {
    CCliCall("CharCliOnEffectMsg252").U(a1).U(a2).U(a3);
}

void CharCliOnEffectValues253(uint32_t a1, uint32_t a2) {
    CCliCall("CharCliOnEffectValues253").U(a1).U(a2);
}

void CharCliOnMsg254(const wchar_t * a1, uint32_t a2) {
    CCliCall("CharCliOnMsg254").Text(a1).U(a2);
}
