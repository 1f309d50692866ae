// The character client's handlers of the game server's character messages, called by the
// receive glue. Texts and records passed by pointer live only during the call. Parameters are
// the message's fields in order unless a comment says otherwise; a list comes as its count and
// its first element.
#pragma once
#include <cstdint>

struct AgPosition;

// Message 59: three parallel sequences of `count` words.
void CharCliOnAttribUpdateAll(uint32_t agent, uint32_t count, const uint32_t * first, const uint32_t * second,
                              const uint32_t * third);

// Message 120: one record per entry; words 0-6 and 8 are set.
struct CharCliMsg120Record {
    uint32_t words[30];
};
static_assert(sizeof(CharCliMsg120Record) == 120);
void CharCliOnMsg120(uint32_t value, uint32_t count, const CharCliMsg120Record * records);

// Message 126 (and gadget message 269).
struct CharCliNpcInteraction {
    uintptr_t value0;
    const wchar_t * text;
    uintptr_t value1;
    uintptr_t value2;
};
void CharCliOnNpcInteraction(const CharCliNpcInteraction * interaction);

// Messages 146 and 147: pairs of signed 16-bit halves, low half first.
void CharCliOnCompassMsg146(uint32_t value, uint32_t value2, uint32_t count, const int32_t * pairs);
void CharCliOnCompassMsg147(const int32_t * pair, uint32_t value);

// Message 219: `count` entries of the first list and the same places of the second.
void CharCliOnSkillBarSet(uint32_t agent, uint32_t count, const uint32_t * first, const uint32_t * second,
                          uint32_t value);

void CharCliOnPendingRecordCreate(const wchar_t * text1, uint32_t value2, uint32_t value3, uint32_t value4,
                                  uint32_t value5, uint32_t value6, uint32_t value7);
void CharCliOnPendingRecordSetText(const wchar_t * text1);
void CharCliOnPendingRecordSetValues(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4,
                                     uint32_t value5, uint32_t value6);
void CharCliOnMsg52(const wchar_t * text1);
void CharCliOnMsg53(uint32_t value1, uint32_t value2);
void CharCliOnAgentScale(uint32_t value1, uint32_t value2, uint32_t value3);
void CharCliOnAttribChangeAck(uint32_t value1, uint32_t value2);
void CharCliOnAttribSetAdd(uint32_t value1, uint32_t value2, uint32_t value3);
void CharCliOnAttribFreePoints(uint32_t value1, uint32_t value2);
void CharCliOnAttribTotalPoints(uint32_t value1, uint32_t value2);
void CharCliOnAttribUpdate(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4);
void CharCliOnMsg61(const wchar_t * text1, const wchar_t * text2, uint32_t value3, uint32_t value4);
void CharCliOnAgentDataRemove(uint32_t value1);
void CharCliOnBuffSourceAdd(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5);
void CharCliOnBuffSourceRemove(uint32_t value1, uint32_t value2);
void CharCliOnBuffTargetAdd(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5);
void CharCliOnBuffTargetAddTimed(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5);
void CharCliOnBuffTargetExtendTimed(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4);
void CharCliOnBuffTargetRemove(uint32_t value1, uint32_t value2);
void CharCliOnMsg69(uint32_t value1, uint32_t value2);
void CharCliOnMsg70(uint32_t value1, uint32_t value2, uint32_t value3);
void CharCliOnMsg71(const AgPosition * position1, uint32_t value2, uint32_t value3);
void CharCliOnMsg72(uint32_t value1, uint32_t value2);
void CharCliOnQuestAdd(uint32_t value1, const AgPosition * position2, uint32_t value3, uint32_t value4,
                       const wchar_t * text5, const wchar_t * text6, const wchar_t * text7, uint32_t value8);
void CharCliOnQuestComplete(uint32_t value1);
void CharCliOnQuestDoneBitsSet(uint32_t size1, const uint32_t * list1);
void CharCliOnQuestTexts(uint32_t value1, const wchar_t * text2, const wchar_t * text3);
void CharCliOnQuestUpdate77(uint32_t value1, const AgPosition * position2, uint32_t value3);
void CharCliOnQuestMsg78(uint32_t value1, uint32_t value2, uint32_t value3);
void CharCliOnQuestAddEx(uint32_t value1, uint32_t value2, const wchar_t * text3, const wchar_t * text4,
                         const wchar_t * text5, uint32_t value6);
void CharCliOnQuestSetActive(uint32_t value1, const AgPosition * position2, uint32_t value3);
void CharCliOnQuestRemove(uint32_t value1);
void CharCliOnQuestUpdate83(uint32_t value1, const AgPosition * position2, uint32_t value3);
void CharCliOnQuestText84(uint32_t value1, const wchar_t * text2);
void CharCliOnNpcDefine(uint32_t value1, const uint32_t * words2, const wchar_t * text3);
void CharCliOnNpcCompositeList(uint32_t value1, uint32_t count2, const uint32_t * list2);
void CharCliOnPlayerName(uint32_t value1, const wchar_t * text2);
void CharCliOnPlayerAdd(uint32_t value1, uint32_t value2, const uint32_t * words3, const wchar_t * text4);
void CharCliOnPlayerRemove(uint32_t value1);
void CharCliOnClientFlags(uint32_t value1);
void CharCliOnOwnEffect3(uint32_t value1, uint32_t value2, uint32_t value3);
void CharCliOnCodedTextAppend(const wchar_t * text1);
void CharCliOnPlayerChat(uint32_t value1, uint32_t value2);
void CharCliOnAgentChat(uint32_t value1, const wchar_t * text2, uint32_t value3);
void CharCliOnNamedChat(const wchar_t * text1, const wchar_t * text2, uint32_t value3);
void CharCliOnPlayerChat97(uint32_t value1, uint32_t value2);
void CharCliOnCommanderMsg98(uint32_t value1, uint32_t value2);
void CharCliOnCommanderMsg99(uint32_t value1, uint32_t value2);
void CharCliOnSkillMsg100(uint32_t value1, uint32_t value2, uint32_t value3);
void CharCliOnSkillMsg101(uint32_t value1, uint32_t value2);
void CharCliOnHeroMoveToPoint(uint32_t value1, const AgPosition * position2);
void CharCliOnMapPointSet(const AgPosition * position1);
void CharCliOnSkillMsg104(uint32_t value1, uint32_t value2, uint32_t value3);
void CharCliOnSkillMsg105(uint32_t value1);
void CharCliOnDownloadRequest(uint32_t value1);
void CharCliOnMsg107(uint32_t value1, uint32_t value2);
void CharCliOnMsg108(uint32_t value1, uint32_t value2, uint32_t value3);
void CharCliOnEquipmentSet2(uint32_t value1, const uint32_t * words2);
void CharCliOnEquipmentSetAll(uint32_t value1, const uint32_t * words2);
void CharCliOnEquipmentSlot(uint32_t value1, uint32_t value2, uint32_t value3);
void CharCliOnFormationValue(uint32_t value1);
void CharCliOnHenchmanAdd(uint32_t value1);
void CharCliOnHeroActivate(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4);
void CharCliOnHeroDataAdd(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5,
                          uint32_t value6, uint32_t value7, uint32_t value8, uint32_t value9, const uint32_t * words10,
                          const uint32_t * words11, const wchar_t * text12);
void CharCliOnHeroDeactivate(uint32_t value1);
void CharCliOnHeroDisable(uint32_t value1);
void CharCliOnHeroEnable(uint32_t value1);
void CharCliOnHeroMsg121(uint32_t value1, uint32_t value2);
void CharCliOnMsg122(uint32_t value1, const wchar_t * text2, uint32_t value3, uint32_t value4, uint32_t value5);
void CharCliOnMsg123(uint32_t value1);
void CharCliOnValue124(uint32_t value1);
void CharCliOnValue125(uint32_t value1);
void CharCliOnDialogTextAppend(const wchar_t * text1);
void CharCliOnDialogShow(uint32_t value1);
void CharCliOnMsg130(uint32_t value1, uint32_t value2);
void CharCliOnMsg131(const uint32_t * words1);
void CharCliOnStringList(uint32_t count1, const uint32_t * list1);
void CharCliOnVendorMsg133(uint32_t value1);
void CharCliOnVendorMsg134(uint32_t value1);
void CharCliOnMannequinSet(uint32_t value1, uint32_t value2, uint32_t value3, const uint32_t * words4,
                              const uint32_t * words5, const uint32_t * words6);
void CharCliOnMannequinClear(uint32_t value1);
void CharCliOnMannequinInit(uint32_t value1, const uint32_t * words2, const float * point3);
void CharCliOnExploreGridData(uint32_t count1, const uint32_t * list1);
void CharCliOnExploreGridBegin(const uint32_t * words1, uint32_t value2);
void CharCliOnExploreMark(const uint32_t * words1);
void CharCliOnMapMarkerAdd(uint32_t value1, const AgPosition * position2, uint32_t value3, uint32_t value4,
                           uint32_t value5, const wchar_t * text6);
void CharCliOnMapMarkerRemove(uint32_t value1);
void CharCliOnMapMarkerUpdate144(uint32_t value1, uint32_t value2);
void CharCliOnMapMarkerUpdate145(uint32_t value1, uint32_t value2);
void CharCliOnEffectListSet(uint32_t value1, uint32_t value2);
void CharCliOnProgressBitsSet(uint32_t size1, const uint32_t * list1, uint32_t size2, const uint32_t * list2,
                              uint32_t size3, const uint32_t * list3, uint32_t size4, const uint32_t * list4,
                              uint32_t size5, const uint32_t * list5);
void CharCliOnProgressBit(uint32_t value1, uint32_t value2);
void CharCliOnLocationMsg151(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5);
void CharCliOnLocationMsg152(uint32_t value1, const wchar_t * text2);
void CharCliOnMsg153(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4);
void CharCliOnMsg154(uint32_t value1, uint32_t value2);
void CharCliOnAgentAppearanceOverride(uint32_t value1, uint32_t value2);
void CharCliOnAgentNameSet(uint32_t value1, const wchar_t * text2);
void CharCliOnMorale(uint32_t value1, uint32_t value2);
void CharCliOnCharacterMsg158(uint32_t value1, uint32_t value2, uint32_t value3);
void CharCliOnMsg159(uint32_t value1, const wchar_t * text2, const wchar_t * text3, uint32_t value4);
void CharCliOnAgentValueUpdate(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4);
void CharCliOnAgentViewEffect10(const AgPosition * position1, uint32_t value2, uint32_t value3, uint32_t value4,
                                uint32_t value5);
void CharCliOnAgentStateUpdate(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4);
void CharCliOnAgentViewAction11(uint32_t value1, const AgPosition * position2, uint32_t value3, uint32_t value4,
                                uint32_t value5, uint32_t value6);
void CharCliOnMsg166(uint32_t value1, const wchar_t * text2);
void CharCliOnAgentTableValue(uint32_t value1, uint32_t value2, uint32_t value3);
void CharCliOnAgentViewAction12(uint32_t value1, uint32_t value2, uint32_t value3);
void CharCliOnPositionSound(const AgPosition * position1, uint32_t value2);
void CharCliOnAgentSound(uint32_t value1, uint32_t value2);
void CharCliOnMinionAdd(uint32_t value1, uint32_t value2, uint32_t value3);
void CharCliOnAgentInitReporting();
void CharCliOnObserveAgent(uint32_t value1, uint32_t value2);
void CharCliOnObserverMsg174(uint32_t value1, uint32_t value2);
void CharCliOnAppearanceSwitch(uint32_t value1, uint32_t value2);
void CharCliOnOwnNameOverride(const wchar_t * text1);
void CharCliOnPlayerObserverTimer(uint32_t value1, uint32_t value2);
void CharCliOnPlayerObserve(uint32_t value1, uint32_t value2);
void CharCliOnPetAdd(uint32_t value1, uint32_t value2, const wchar_t * text3, uint32_t value4, uint32_t value5,
                     uint32_t value6);
void CharCliOnPetRemove(uint32_t value1);
void CharCliOnPetRename(uint32_t value1, const wchar_t * text2);
void CharCliOnMsg182(uint32_t count1, const uint8_t * bytes1);
void CharCliOnProfessionSecondaryBits(uint32_t value1, uint32_t value2);
void CharCliOnProfessionSet(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4);
void CharCliOnMsg185();
void CharCliOnDamageMonitorAdd(const wchar_t * text1, uint32_t value2);
void CharCliOnDamageMonitorClear();
void CharCliOnMissionAdd(uint32_t value1, uint32_t value2, const wchar_t * text3);
void CharCliOnMissionMsg189(uint32_t value1);
void CharCliOnMissionMsg190(uint32_t value1, const wchar_t * text2);
void CharCliOnCharacterRefresh(uint32_t value1);
void CharCliOnMsg192(uint32_t count1, const uint32_t * list1);
void CharCliOnMsg193(uint32_t value1, const wchar_t * text2, uint32_t value3, const wchar_t * text4, uint32_t value5);
void CharCliOnScoresSet(uint32_t value1, uint32_t value2);
void CharCliOnScoresAppend(uint32_t value1, uint32_t value2);
void CharCliOnNpcWindow196(uint32_t value1, uint32_t value2);
void CharCliOnInteractionAgent(uint32_t value1);
void CharCliOnNpcWindow198(uint32_t value1, const wchar_t * text2);
void CharCliOnVendorReply(uint32_t value1, uint32_t value2);
void CharCliOnNpcWindow200(uint32_t value1, uint32_t value2, uint32_t count3, const uint32_t * list3);
void CharCliOnNpcWindow201(uint32_t value1, uint32_t value2, uint32_t value3);
void CharCliOnNpcWindow202(uint32_t value1, uint32_t value2);
void CharCliOnNpcWindow203(uint32_t value1, uint32_t value2);
void CharCliOnNpcWindow204(uint32_t value1);
void CharCliOnVendorNotice(uint32_t value1);
void CharCliOnNpcWindow206(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4);
void CharCliOnVendorMsg207(uint32_t value1, uint32_t value2);
void CharCliOnSkillMsg208(uint32_t value1, uint32_t value2);
void CharCliOnSkillMsg209(uint32_t value1);
void CharCliOnSkillMsg210(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4);
void CharCliOnSkillMsg211(uint32_t value1, uint32_t value2, uint32_t value3);
void CharCliOnSkillMsg212(uint32_t size1, const uint32_t * list1);
void CharCliOnMsg213();
void CharCliOnMsg214();
void CharCliOnSkillMsg215(uint32_t value1, uint32_t value2, uint32_t value3);
void CharCliOnListSet217(uint32_t count1, const uint32_t * list1);
void CharCliOnSkillMsg218(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4);
void CharCliOnSkillMsg220(uint32_t count1, const uint32_t * list1);
void CharCliOnSkillMsg221(uint32_t value1, uint32_t value2);
void CharCliOnSkillMsg222(uint32_t value1, uint32_t value2);
void CharCliOnSkillMsg223(uint32_t value1);
void CharCliOnSkillPrefs(uint32_t value1, uint32_t value2);
void CharCliOnMsg225(uint32_t value1, uint32_t count2, const uint32_t * list2);
void CharCliOnVendorMsg226(uint32_t value1);
void CharCliOnSkillMsg227(uint32_t value1, uint32_t value2, uint32_t value3);
void CharCliOnSkillMsg229(uint32_t value1, uint32_t value2, uint32_t value3);
void CharCliOnSkillMsg230(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4);
void CharCliOnSkillMsg231(uint32_t value1, uint32_t value2, uint32_t value3);
void CharCliOnSkillMsg232(uint32_t value1, uint32_t value2, uint32_t value3);
void CharCliOnSkillMsg233(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5);
void CharCliOnPointCounters(const uint32_t * words1);
void CharCliOnFactionPoints1(uint32_t value1);
void CharCliOnFactionPoints2(uint32_t value1);
void CharCliOnFactionPoints3(uint32_t value1);
void CharCliOnFactionPoints4(uint32_t value1);
void CharCliOnOwnCharacterEffect(uint32_t value1, uint32_t value2);
void CharCliOnUnlockBits(uint32_t value1, uint32_t value2);
void CharCliOnCharacterMsg241(uint32_t value1, uint32_t value2);
void CharCliOnCharacterMsg242(uint32_t value1, uint32_t value2);
void CharCliOnPlayerTeam(uint32_t value1);
void CharCliOnTitleTrackAdd(uint32_t value1, const uint32_t * words2, const wchar_t * text3);
void CharCliOnPlayerTitle(uint32_t value1, uint32_t value2);
void CharCliOnTitleUpdate(uint32_t value1, uint32_t value2);
void CharCliOnTitleAdd(uint32_t value1, const uint32_t * words2, const wchar_t * text3, const wchar_t * text4);
void CharCliOnTraderMsg248(uint32_t value1, uint32_t value2);
void CharCliOnAgentCharacterRemove(uint32_t value1);
void CharCliOnList2108Set(uint32_t size1, const uint32_t * list1);
void CharCliOnEffectMsg252(uint32_t value1, uint32_t value2, uint32_t value3);
void CharCliOnEffectValues253(uint32_t value1, uint32_t value2);
void CharCliOnMsg254(const wchar_t * text1, uint32_t value2);

// Sends character request 75 with the character preference blob while the own character exists;
// otherwise does nothing.
void CharCliSendPropRequest75(uint32_t length, const void * bytes);

#ifdef OV_DEV
// Test seam: sees every request 75 (null: none).
using CharCliTestRequestHook = void (*)(uint32_t length, const void * bytes);
void CharCliTestSetPropRequestHook(CharCliTestRequestHook hook);
#endif

// Attributes: the player's changes are applied at once and stay pending until acknowledged. The
// operations need the agent's record (message 56); the queries answer null or 0 without one.
struct CharCliAttribute;
void                     CharCliAttribRaise(uint32_t agent, uint32_t attribute);
void                     CharCliAttribLower(uint32_t agent, uint32_t attribute);
void                     CharCliAttribSendRequest16(uint32_t agent, uint32_t count, const uint32_t * attributes,
                                                    const uint32_t * ranks);
const CharCliAttribute * CharCliAttribEnum(uint32_t agent, uint32_t * iterator);
const CharCliAttribute * CharCliAttribGet(uint32_t agent, uint32_t attribute);
int32_t                  CharCliAttribGetFreePoints(uint32_t agent);
int32_t                  CharCliAttribGetTotalPoints(uint32_t agent);

// Buffs an agent maintains and buffs on it, by BuffId; null at the end.
struct CharCliBuffSource;
struct CharCliBuffTarget;
const CharCliBuffSource * CharCliBuffEnumSources(uint32_t agent, uint32_t * iterator);
const CharCliBuffTarget * CharCliBuffEnumTargets(uint32_t agent, uint32_t * iterator);

// Pets by agent id; 0 at the end.
struct CharCliPetEntry;
uint32_t CharCliPetEnum(uint32_t * iterator);
bool     CharCliPetGetEntry(uint32_t agent, CharCliPetEntry * out);

// Skill bars. Slots are 0-7; the operations act only on an agent with a bar.
void     CharCliSkillBarRequest98(uint32_t agent, uint32_t slot, uint32_t skill, uint32_t copy);
void     CharCliSkillBarLoad(uint32_t agent, uint32_t count, const uint32_t * skills);
void     CharCliSkillBarRequest100(uint32_t agent, uint32_t slotA, uint32_t slotB);
void     CharCliSkillRequest32(uint32_t agent, uint32_t slot, uint32_t value);
void     CharCliSkillRequest33(uint32_t agent, uint32_t slot);
uint32_t CharCliSkillBarGetSkill(uint32_t agent, uint32_t slot, uint32_t * copy);
uint32_t CharCliSkillBarFindSlot(uint32_t agent, uint32_t slot, uint32_t * copy);
uint32_t CharCliSkillBarGetSlotWord1(uint32_t agent, uint32_t slot);
uint32_t CharCliSkillBarIsSlotDisabled(uint32_t agent, uint32_t slot);
bool     CharCliSkillBarIsSlotPending(uint32_t agent, uint32_t slot);
bool     CharCliSkillBarIsActiveSlot(uint32_t agent, uint32_t slot);
uint32_t CharCliSkillBarGetRecharge(uint32_t agent, uint32_t slot);
void     CharCliSkillPendingAdd(uint32_t agent, uint32_t skill, uint32_t copy);
void     CharCliSkillPendingRemove(uint32_t agent, uint32_t skill, uint32_t copy);

// The local player's learnable skills: the lowest known skill at or above the iterator with its
// count (the iterator moves past it); false, 0 and 0 when none is left.
bool     CharCliSkillLearnableEnum(uint32_t * iterator, uint32_t * skill, uint32_t * count);
uint32_t CharCliSkillIsLearnable(uint32_t skill);  // the count, 0 when unknown

// The local player's point counters (0-14), faction points, unlock word (bits 0-7) and titles.
// Numbers from callers must lie inside the tables.
struct CharCliTitle;
struct CharCliTitleTrack;
uint32_t                  CharCliGetPointCounter(uint32_t i);
uint32_t                  CharCliPointCounterCompare();  // 4 equal, 1 counter 3 greater, else 0
void                      CharCliFlushPointCounters();   // the view's deferred call
uint32_t                  CharCliGetFactionPoints1();
uint32_t                  CharCliGetFactionPoints2();
uint32_t                  CharCliGetFactionPoints3();
uint32_t                  CharCliGetFactionPoints4();
uint32_t                  CharCliGetUnlockBits();
bool                      CharCliHasUnlockBit(uint32_t n);
int32_t                   CharCliTitleEnum(uint32_t * iterator);  // the next held title, -1 at the end
const CharCliTitle *      CharCliTitleGet(uint32_t n);
uint32_t                  CharCliTitleGetWord1(uint32_t n);  // 0 beyond the table
const uint16_t *          CharCliTitleGetText1(uint32_t n);
const uint16_t *          CharCliTitleGetText2(uint32_t n);
const CharCliTitleTrack * CharCliTitleTrackGet(uint32_t n);
const uint16_t *          CharCliFormatTitleRank(uint32_t flags, uint32_t value);
const uint16_t *          CharCliTitleTrackGetName(uint32_t n, bool female, bool withRank);
uint32_t                  CharCliGetSkillPrice(uint32_t n);
void                      CharCliGetLevelXpRange(uint32_t xp, uint64_t * levelStart, uint64_t * nextLevelStart);

// Heroes active as agents (by agent id) and the hero pool (by hero id); null at the end or when
// absent.
struct CharCliHeroEntry;
struct CharCliHeroPoolEntry;
const CharCliHeroEntry *     CharCliHeroEnumActive(uint32_t * iterator);
const CharCliHeroPoolEntry * CharCliHeroEnumPool(uint32_t * iterator);
uint32_t                     CharCliHeroGetActiveCount();
uint32_t                     CharCliHeroGetPoolCount();
const CharCliHeroPoolEntry * CharCliHeroPoolFind(uint32_t hero);
const CharCliHeroEntry *     CharCliHeroFindByAgent(uint32_t agent);
uint32_t                     CharCliHeroIsDisabled(uint32_t hero);  // 0 also for a hero not in the pool

// The player's requests. Each checks the own character first (present, alive, the instance kind)
// and sends nothing when that fails; those answering a value answer 0 without an own character
// and a non-zero refusal while it is dead. Modes, slots and hero ids from callers must lie in
// their ranges.
struct AgVector;
void     CharCliSendCommand23(uint32_t agent, uint32_t mode);
void     CharCliSendCommand24(uint32_t agent, uint32_t second);
void     CharCliSendCommand25(uint32_t agent);
void     CharCliSendSkillBarRequest28(uint32_t value, uint32_t slot);
void     CharCliSendCompassRequest30(uint32_t value, const AgPosition * point);
void     CharCliSendCompassRequest31(const AgPosition * point);
void     CharCliSendHeroRequest35(uint32_t hero);
void     CharCliSendHeroRequest36(uint32_t hero);
void     CharCliHeroClearAppearance(uint32_t hero);
// The pool hero wears the local player's look (worn items and costumes); requests 36 and 92 (n + 1).
void     CharCliHeroSetAppearance(uint32_t hero, uint32_t n);
void     CharCliSendRequest37(uint32_t value);
void     CharCliSendEffectRequest38(uint32_t a, uint32_t b);
void     CharCliSendEffectRequest39(uint32_t agent, uint32_t b);
void     CharCliSendAgentAction40(uint32_t mode, uint32_t agent);
void     CharCliSendRequest42(uint32_t a, uint32_t b);
void     CharCliSendWeaponRequest43(uint32_t agent, uint32_t a, uint32_t b);
void     CharCliOwnCharacterRequest44(uint32_t agent, uint32_t value);
void     CharCliOwnCharacterRequest46();
void     CharCliOwnCharacterRequest47(uint32_t value);
void     CharCliSendCompassRequest49(uint32_t value, uint32_t count, const int32_t * pairs);
void     CharCliSendRequest50(uint32_t value);
void     CharCliSendRequest50Ex(uint32_t value, uint32_t b);
void     CharCliDropCarriedItem();
void     CharCliSendRequest53(uint32_t value);
void     CharCliSendWeaponRequest56(uint32_t value);
void     CharCliOwnCharacterRequest57(uint32_t agent);
void     CharCliSendGuildServiceRequest58(uint32_t a, uint32_t b, uint32_t count, const uint32_t * values);
uint32_t CharCliSendGuildFactionRequest59(uint32_t a, uint32_t b, uint32_t c);
void     CharCliSendGuildRegisterRequest60(uint32_t a, const wchar_t * name, const wchar_t * tag);
void     CharCliSendRequest62(uint32_t a, const uint32_t * record);  // seven words
void     CharCliOwnCharacterRequest63(uint32_t agent, uint32_t value);
uint32_t CharCliSendVendorRequest65(uint32_t value);
uint32_t CharCliSendSkillPlaceRequest66(uint32_t value);
void     CharCliOwnCharacterRequest69(uint32_t agent, uint32_t value);
void     CharCliSendRequest71(uint32_t agent, uint32_t value);
void     CharCliSendRequest72(uint32_t value);
// The party member the player now watches.
void     CharCliSendRequest74(uint32_t playerNumber);
void     CharCliSendMapRequest73(uint32_t value);
void     CharCliSendMapTravelRequest78(const AgPosition * point);
uint32_t CharCliOwnCharacterRequest79(uint32_t agent);
// Request 83 with per-item quantities (null: none; dropped when all match the item client's) and
// per-value flags (null: none); request 80 when neither remains.
void     CharCliSendVendorTransaction83(uint32_t a, uint32_t b, uint32_t itemCount, const uint32_t * items,
                                        const uint32_t * quantities, uint32_t c, uint32_t valueCount,
                                        const uint32_t * values, const uint32_t * flags);
uint32_t CharCliSendVendorQuote81(uint32_t value);
void     CharCliSendVendorRequest82(uint32_t a, uint32_t flag, uint32_t b, uint32_t itemCount, const uint32_t * items,
                                    uint32_t c, uint32_t valueCount, const uint32_t * values);
uint32_t CharCliSendNameRequest84(uint32_t a, const wchar_t * name);
void     CharCliSendItemRequest85(uint32_t a, uint32_t b, uint32_t c);
void     CharCliSendItemRequest86(uint32_t agent, uint32_t a, uint32_t b, uint32_t c);
void     CharCliOwnCharacterRequest87(uint32_t agent, uint32_t value);
uint32_t CharCliOwnCharacterRequest88(uint32_t agent, uint32_t value);
void     CharCliSendNpcRequest89(uint32_t value);
void     CharCliSendHairStyleRequest91(uint32_t value);
void     CharCliSendRequest93(uint32_t a, uint32_t b);
void     CharCliSendTitleRequest94(uint32_t value);
void     CharCliSendTitleRequest95();
void     CharCliSendSkillCaptureRequest96();
void     CharCliSendSkillCaptureRequest97(uint32_t value);
void     CharCliSendCreateRequest102(uint32_t a, uint32_t b);
void     CharCliSendVoteRequest199(const wchar_t * name, uint32_t choice);
// Own-character helpers: steering (alive), auto-facing, the steering pair ({0, 0} without an own
// character), a focus within the last 2.5 s, and bit 0 of its character flags.
void     CharCliOwnCharacterSetSteerDirection(AgVector vector);
void     CharCliOwnCharacterSetAutoFace(bool on);
// Control flag 4 of the own character: the camera is inside its figure.
void     CharCliOwnCharacterSetHidden(bool hidden);
AgVector CharCliGetOwnCharacterPair();
bool     CharCliOwnCharacterTimestampRecent();
uint32_t CharCliOwnCharacterFlag0();
// The next store skill after the iterator whose type and recharge words are the keys (the iterator
// moves to it); false when none is left. Start with the iterator at -1.
bool     CharCliFindSkillByKeys(uint32_t key1, uint32_t key2, uint32_t * iterator, uint32_t * skill);
// The item the character agent carries in its hands, else 0.
uint32_t CharCliGetAgentCarriedItem(uint32_t agent);

// The local player's moves and skill use. Keyboard moves take the direction, the forward and
// sideways inputs and the speed; clicks outside the map's rectangle are dropped; turns take an
// input in -1..1. Request 77 reports the own position when it moved by 1 or more or changed
// plane. Skill use answers the instance kind outside kind 1, a refusal while dead, or the
// slot's remaining recharge; 0 otherwise.
void     CharCliMoveOwnCharacter(AgVector direction, float f, float speed, float s, bool send);
void     CharCliMoveOwnCharacterToPoint(const AgPosition * point);
void     CharCliRotateOwnCharacter(float input);
uint32_t CharCliOwnCharacterRequest77();
uint32_t CharCliUseSkill(uint32_t agent, uint32_t slot, uint32_t target, uint32_t value);

// The value of the agent's entry in the effect list (message 148), 0 when none.
uint32_t CharCliEffectListFind(uint32_t agent);
// Runs the observer update at once (its answer is the observed-parties notification).
void     CharCliObserverGetState();
// The agent's professions (11: none) and the professions it may take as secondary (bits).
uint32_t CharCliGetPrimaryProfession(uint32_t agent);
uint32_t CharCliGetSecondaryProfession(uint32_t agent);
uint32_t CharCliGetProfessionBits(uint32_t agent);
// The agent of the last typed value 64 (character creation), 0 after a reset.
uint32_t CharCliGetCreationAgent();

// Looks and visible slots. The agent must be a character where a query reads its record; slot
// types and composite indexes from callers must lie in their ranges (0-8, 0-4).
uint32_t CharCliEquipSlotToIndex(uint32_t slot);
uint32_t CharCliCharacterGetEquippedItem(uint32_t agent, uint32_t slot);
uint32_t CharCliCharacterGetAppearance(uint32_t agent);
uint32_t CharCliAgentGetCompositeAppearance(uint32_t agent);  // 0 when none
uint32_t CharCliAgentGetCompositeItem(uint32_t agent, uint32_t n);
uint32_t CharCliAgentGetCompositePart(uint32_t agent, uint32_t n);
uint32_t CharCliAgentGetInfoWord7(uint32_t agent);
// The NPC composite ids the record does not mask, from the iterator on; false at the end and
// at once for a player.
bool     CharCliCharacterEnumCompositeData(uint32_t agent, uint32_t * iterator, uint32_t * id);
uint32_t CharCliAppearanceMakeField(uint32_t field, uint32_t value);
uint32_t CharCliAppearanceGetField(uint32_t field, uint32_t word);
