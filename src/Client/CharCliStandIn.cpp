// Stands in for the character client's handlers that are not built yet: records each call.
#include "Client/CharCli.h"

#include "Base/rtl/Log.h"
#include "Client/CliRecord.h"
#include "Client/PyCli.h"

namespace ICharCli {

#ifdef OV_DEV
CharCliTestRequestHook s_requestHook;
#endif

} // namespace ICharCli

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

void CharCliOnSkillBarSet(uint32_t agent, uint32_t count, const uint32_t * first, const uint32_t * second,
                          uint32_t value) {
    CCliCall("CharCliOnSkillBarSet").U(agent).U(count).Words(first, count).Words(second, count).U(value);
}

// Message 53 (agent, player number): the party member's agent.
void CharCliOnMsg53(uint32_t value1, uint32_t value2) {
    CCliCall("CharCliOnMsg53").U(value1).U(value2);
    PyCliSetMemberAgent(value2, value1);
}

void CharCliOnAttribChangeAck(uint32_t value1, uint32_t value2) {
    CCliCall("CharCliOnAttribChangeAck").U(value1).U(value2);
}

void CharCliOnAttribSetAdd(uint32_t value1, uint32_t value2, uint32_t value3) {
    CCliCall("CharCliOnAttribSetAdd").U(value1).U(value2).U(value3);
}

void CharCliOnAttribFreePoints(uint32_t value1, uint32_t value2) {
    CCliCall("CharCliOnAttribFreePoints").U(value1).U(value2);
}

void CharCliOnAttribTotalPoints(uint32_t value1, uint32_t value2) {
    CCliCall("CharCliOnAttribTotalPoints").U(value1).U(value2);
}

void CharCliOnAttribUpdate(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4) {
    CCliCall("CharCliOnAttribUpdate").U(value1).U(value2).U(value3).U(value4);
}

void CharCliOnBuffSourceAdd(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5) {
    CCliCall("CharCliOnBuffSourceAdd").U(value1).U(value2).U(value3).U(value4).U(value5);
}

void CharCliOnBuffSourceRemove(uint32_t value1, uint32_t value2) {
    CCliCall("CharCliOnBuffSourceRemove").U(value1).U(value2);
}

void CharCliOnBuffTargetAdd(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5) {
    CCliCall("CharCliOnBuffTargetAdd").U(value1).U(value2).U(value3).U(value4).U(value5);
}

void CharCliOnBuffTargetAddTimed(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5) {
    CCliCall("CharCliOnBuffTargetAddTimed").U(value1).U(value2).U(value3).U(value4).U(value5);
}

void CharCliOnBuffTargetExtendTimed(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4) {
    CCliCall("CharCliOnBuffTargetExtendTimed").U(value1).U(value2).U(value3).U(value4);
}

void CharCliOnBuffTargetRemove(uint32_t value1, uint32_t value2) {
    CCliCall("CharCliOnBuffTargetRemove").U(value1).U(value2);
}

void CharCliOnClientFlags(uint32_t value1) {
    CCliCall("CharCliOnClientFlags").U(value1);
}

void CharCliOnCommanderMsg98(uint32_t value1, uint32_t value2) {
    CCliCall("CharCliOnCommanderMsg98").U(value1).U(value2);
}

void CharCliOnCommanderMsg99(uint32_t value1, uint32_t value2) {
    CCliCall("CharCliOnCommanderMsg99").U(value1).U(value2);
}

void CharCliOnSkillMsg100(uint32_t value1, uint32_t value2, uint32_t value3) {
    CCliCall("CharCliOnSkillMsg100").U(value1).U(value2).U(value3);
}

void CharCliOnSkillMsg101(uint32_t value1, uint32_t value2) {
    CCliCall("CharCliOnSkillMsg101").U(value1).U(value2);
}

void CharCliOnHeroMoveToPoint(uint32_t value1, const AgPosition * position2) {
    CCliCall("CharCliOnHeroMoveToPoint").U(value1).Pos(position2);
}

void CharCliOnSkillMsg104(uint32_t value1, uint32_t value2, uint32_t value3) {
    CCliCall("CharCliOnSkillMsg104").U(value1).U(value2).U(value3);
}

void CharCliOnSkillMsg105(uint32_t value1) {
    CCliCall("CharCliOnSkillMsg105").U(value1);
}

void CharCliOnEquipmentSet2(uint32_t value1, const uint32_t * words2) {
    CCliCall("CharCliOnEquipmentSet2").U(value1).Words(words2, 2);
}

void CharCliOnEquipmentSetAll(uint32_t value1, const uint32_t * words2) {
    CCliCall("CharCliOnEquipmentSetAll").U(value1).Words(words2, 9);
}

void CharCliOnEquipmentSlot(uint32_t value1, uint32_t value2, uint32_t value3) {
    CCliCall("CharCliOnEquipmentSlot").U(value1).U(value2).U(value3);
}

void CharCliOnHeroActivate(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4) {
    CCliCall("CharCliOnHeroActivate").U(value1).U(value2).U(value3).U(value4);
}

void CharCliOnHeroDataAdd(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5,
                          uint32_t value6, uint32_t value7, uint32_t value8, uint32_t value9, const uint32_t * words10,
                          const uint32_t * words11, const wchar_t * text12) {
    CCliCall("CharCliOnHeroDataAdd")
        .U(value1)
        .U(value2)
        .U(value3)
        .U(value4)
        .U(value5)
        .U(value6)
        .U(value7)
        .U(value8)
        .U(value9)
        .Words(words10, 5)
        .Words(words11, 5)
        .Text(text12);
}

void CharCliOnHeroDeactivate(uint32_t value1) {
    CCliCall("CharCliOnHeroDeactivate").U(value1);
}

void CharCliOnHeroDisable(uint32_t value1) {
    CCliCall("CharCliOnHeroDisable").U(value1);
}

void CharCliOnHeroEnable(uint32_t value1) {
    CCliCall("CharCliOnHeroEnable").U(value1);
}

void CharCliOnHeroMsg121(uint32_t value1, uint32_t value2) {
    CCliCall("CharCliOnHeroMsg121").U(value1).U(value2);
}

void CharCliOnEffectListSet(uint32_t value1, uint32_t value2) {
    CCliCall("CharCliOnEffectListSet").U(value1).U(value2);
}

void CharCliOnAgentAppearanceOverride(uint32_t value1, uint32_t value2) {
    CCliCall("CharCliOnAgentAppearanceOverride").U(value1).U(value2);
}

void CharCliOnAgentNameSet(uint32_t value1, const wchar_t * text2) {
    CCliCall("CharCliOnAgentNameSet").U(value1).Text(text2);
}

void CharCliOnCharacterMsg158(uint32_t value1, uint32_t value2, uint32_t value3) {
    CCliCall("CharCliOnCharacterMsg158").U(value1).U(value2).U(value3);
}

void CharCliOnAgentValueUpdate(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4) {
    CCliCall("CharCliOnAgentValueUpdate").U(value1).U(value2).U(value3).U(value4);
}

void CharCliOnAgentViewEffect10(const AgPosition * position1, uint32_t value2, uint32_t value3, uint32_t value4,
                                uint32_t value5) {
    CCliCall("CharCliOnAgentViewEffect10").Pos(position1).U(value2).U(value3).U(value4).U(value5);
}

void CharCliOnAgentStateUpdate(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4) {
    CCliCall("CharCliOnAgentStateUpdate").U(value1).U(value2).U(value3).U(value4);
}

void CharCliOnAgentViewAction11(uint32_t value1, const AgPosition * position2, uint32_t value3, uint32_t value4,
                                uint32_t value5, uint32_t value6) {
    CCliCall("CharCliOnAgentViewAction11").U(value1).Pos(position2).U(value3).U(value4).U(value5).U(value6);
}

void CharCliOnAgentTableValue(uint32_t value1, uint32_t value2, uint32_t value3) {
    CCliCall("CharCliOnAgentTableValue").U(value1).U(value2).U(value3);
}

void CharCliOnAgentViewAction12(uint32_t value1, uint32_t value2, uint32_t value3) {
    CCliCall("CharCliOnAgentViewAction12").U(value1).U(value2).U(value3);
}

void CharCliOnPetAdd(uint32_t value1, uint32_t value2, const wchar_t * text3, uint32_t value4, uint32_t value5,
                     uint32_t value6) {
    CCliCall("CharCliOnPetAdd").U(value1).U(value2).Text(text3).U(value4).U(value5).U(value6);
}

void CharCliOnPetRemove(uint32_t value1) {
    CCliCall("CharCliOnPetRemove").U(value1);
}

void CharCliOnPetRename(uint32_t value1, const wchar_t * text2) {
    CCliCall("CharCliOnPetRename").U(value1).Text(text2);
}

void CharCliOnSkillMsg208(uint32_t value1, uint32_t value2) {
    CCliCall("CharCliOnSkillMsg208").U(value1).U(value2);
}

void CharCliOnSkillMsg209(uint32_t value1) {
    CCliCall("CharCliOnSkillMsg209").U(value1);
}

void CharCliOnSkillMsg210(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4) {
    CCliCall("CharCliOnSkillMsg210").U(value1).U(value2).U(value3).U(value4);
}

void CharCliOnSkillMsg211(uint32_t value1, uint32_t value2, uint32_t value3) {
    CCliCall("CharCliOnSkillMsg211").U(value1).U(value2).U(value3);
}

void CharCliOnSkillMsg212(uint32_t size1, const uint32_t * list1) {
    CCliCall("CharCliOnSkillMsg212").U(size1).Words(list1, size1 / 4);
}

void CharCliOnSkillMsg215(uint32_t value1, uint32_t value2, uint32_t value3) {
    CCliCall("CharCliOnSkillMsg215").U(value1).U(value2).U(value3);
}

void CharCliOnSkillMsg218(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4) {
    CCliCall("CharCliOnSkillMsg218").U(value1).U(value2).U(value3).U(value4);
}

void CharCliOnSkillMsg220(uint32_t count1, const uint32_t * list1) {
    CCliCall("CharCliOnSkillMsg220").U(count1).Words(list1, count1);
}

void CharCliOnSkillMsg221(uint32_t value1, uint32_t value2) {
    CCliCall("CharCliOnSkillMsg221").U(value1).U(value2);
}

void CharCliOnSkillMsg222(uint32_t value1, uint32_t value2) {
    CCliCall("CharCliOnSkillMsg222").U(value1).U(value2);
}

void CharCliOnSkillMsg223(uint32_t value1) {
    CCliCall("CharCliOnSkillMsg223").U(value1);
}

void CharCliOnSkillMsg227(uint32_t value1, uint32_t value2, uint32_t value3) {
    CCliCall("CharCliOnSkillMsg227").U(value1).U(value2).U(value3);
}

void CharCliOnSkillMsg229(uint32_t value1, uint32_t value2, uint32_t value3) {
    CCliCall("CharCliOnSkillMsg229").U(value1).U(value2).U(value3);
}

void CharCliOnSkillMsg230(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4) {
    CCliCall("CharCliOnSkillMsg230").U(value1).U(value2).U(value3).U(value4);
}

void CharCliOnSkillMsg231(uint32_t value1, uint32_t value2, uint32_t value3) {
    CCliCall("CharCliOnSkillMsg231").U(value1).U(value2).U(value3);
}

void CharCliOnSkillMsg232(uint32_t value1, uint32_t value2, uint32_t value3) {
    CCliCall("CharCliOnSkillMsg232").U(value1).U(value2).U(value3);
}

void CharCliOnSkillMsg233(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5) {
    CCliCall("CharCliOnSkillMsg233").U(value1).U(value2).U(value3).U(value4).U(value5);
}

void CharCliOnPointCounters(const uint32_t * words1) {
    CCliCall("CharCliOnPointCounters").Words(words1, 15);
}

void CharCliOnFactionPoints1(uint32_t value1) {
    CCliCall("CharCliOnFactionPoints1").U(value1);
}

void CharCliOnFactionPoints2(uint32_t value1) {
    CCliCall("CharCliOnFactionPoints2").U(value1);
}

void CharCliOnFactionPoints3(uint32_t value1) {
    CCliCall("CharCliOnFactionPoints3").U(value1);
}

void CharCliOnFactionPoints4(uint32_t value1) {
    CCliCall("CharCliOnFactionPoints4").U(value1);
}

void CharCliOnOwnCharacterEffect(uint32_t value1, uint32_t value2) {
    CCliCall("CharCliOnOwnCharacterEffect").U(value1).U(value2);
}

void CharCliOnUnlockBits(uint32_t value1, uint32_t value2) {
    CCliCall("CharCliOnUnlockBits").U(value1).U(value2);
}

void CharCliOnCharacterMsg241(uint32_t value1, uint32_t value2) {
    CCliCall("CharCliOnCharacterMsg241").U(value1).U(value2);
}

void CharCliOnCharacterMsg242(uint32_t value1, uint32_t value2) {
    CCliCall("CharCliOnCharacterMsg242").U(value1).U(value2);
}

void CharCliOnTitleTrackAdd(uint32_t value1, const uint32_t * words2, const wchar_t * text3) {
    CCliCall("CharCliOnTitleTrackAdd").U(value1).Words(words2, 2).Text(text3);
}

void CharCliOnTitleUpdate(uint32_t value1, uint32_t value2) {
    CCliCall("CharCliOnTitleUpdate").U(value1).U(value2);
}

void CharCliOnTitleAdd(uint32_t value1, const uint32_t * words2, const wchar_t * text3, const wchar_t * text4) {
    CCliCall("CharCliOnTitleAdd").U(value1).Words(words2, 8).Text(text3).Text(text4);
}

void CharCliOnAgentCharacterRemove(uint32_t value1) {
    CCliCall("CharCliOnAgentCharacterRemove").U(value1);
}

void CharCliSendPropRequest75(uint32_t length, const void * bytes) {
    LogPrintA(0, "CharCliSendPropRequest75(%u)", length);
#ifdef OV_DEV
    if (ICharCli::s_requestHook)
        ICharCli::s_requestHook(length, bytes);
#else
    (void)bytes;
#endif
}

#ifdef OV_DEV
void CharCliTestSetPropRequestHook(CharCliTestRequestHook hook) {
    ICharCli::s_requestHook = hook;
}
#endif
