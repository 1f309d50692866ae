// Receive glue of the character messages whose handlers take the fields (or runs, small
// records and positions made of them) as they stand.
#include "Net/Game/Protocol/CharMsgRecv.h"

#include "Client/Character/CharCli.h"

// The record opens with its message code at byte 0, so the fields start at 4, and a fixed-size
// field moves what lies behind it: the text here takes bytes 4 to 67, which puts the six numbers
// at 68 to 88. The offsets are written by hand and must follow the field list of the message; a
// field added in the middle shifts the later ones. The result is 1 whatever the handler did.
int CharMsgRecv49(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnPendingRecordCreate(r.Text(4), r.Word(68), r.Word(72), r.Word(76), r.Word(80), r.Word(84), r.Word(88));
    return 1;
}

// The text sits at 4 as in message 49, but no numbers are read behind it.
int CharMsgRecv50(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnPendingRecordSetText(r.Text(4));
    return 1;
}

// Six numbers as in message 49, but with no text before them, so they begin at 4 instead of 68.
int CharMsgRecv51(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnPendingRecordSetValues(r.Word(4), r.Word(8), r.Word(12), r.Word(16), r.Word(20), r.Word(24));
    return 1;
}

int CharMsgRecv52(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnMsg52(r.Text(4));
    return 1;
}

int CharMsgRecv53(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnMsg53(r.Word(4), r.Word(8));
    return 1;
}

// The three words go on as raw 32-bit values; no conversion takes place here.
int CharMsgRecv54(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnAgentScale(r.Word(4), r.Word(8), r.Word(12));
    return 1;
}

int CharMsgRecv55(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnAttribChangeAck(r.Word(4), r.Word(8));
    return 1;
}

int CharMsgRecv56(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnAttribSetAdd(r.Word(4), r.Word(8), r.Word(12));
    return 1;
}

// Shares its layout with message 58; only the handler tells the two apart, so swapping them would
// go unnoticed by the record.
int CharMsgRecv57(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnAttribFreePoints(r.Word(4), r.Word(8));
    return 1;
}

int CharMsgRecv58(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnAttribTotalPoints(r.Word(4), r.Word(8));
    return 1;
}

int CharMsgRecv60(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnAttribUpdate(r.Word(4), r.Word(8), r.Word(12), r.Word(16));
    return 1;
}

// Two texts of different room: 16 bytes from 4 to 19, then 256 bytes from 20 to 275, which leaves
// the numbers at 276 and 280.
int CharMsgRecv61(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnMsg61(r.Text(4), r.Text(20), r.Word(276), r.Word(280));
    return 1;
}

int CharMsgRecv62(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnAgentDataRemove(r.Word(4));
    return 1;
}

// Five words in record order. Messages 65 and 66 have the same layout, each with a handler of its
// own.
int CharMsgRecv63(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnBuffSourceAdd(r.Word(4), r.Word(8), r.Word(12), r.Word(16), r.Word(20));
    return 1;
}

int CharMsgRecv64(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnBuffSourceRemove(r.Word(4), r.Word(8));
    return 1;
}

int CharMsgRecv65(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnBuffTargetAdd(r.Word(4), r.Word(8), r.Word(12), r.Word(16), r.Word(20));
    return 1;
}

// Reads exactly what message 65 reads; the choice of handler is the whole difference.
int CharMsgRecv66(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnBuffTargetAddTimed(r.Word(4), r.Word(8), r.Word(12), r.Word(16), r.Word(20));
    return 1;
}

// One word shorter than message 66: the last field is at 16, and reading a fifth at 20 would go
// beyond the fields used here.
int CharMsgRecv67(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnBuffTargetExtendTimed(r.Word(4), r.Word(8), r.Word(12), r.Word(16));
    return 1;
}

int CharMsgRecv68(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnBuffTargetRemove(r.Word(4), r.Word(8));
    return 1;
}

int CharMsgRecv69(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnMsg69(r.Word(4), r.Word(8));
    return 1;
}

// The field at 12 is the handler's first argument. Putting the offsets in rising order would hand
// over all three values in the wrong places.
int CharMsgRecv70(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnMsg70(r.Word(12), r.Word(4), r.Word(8));
    return 1;
}

int CharMsgRecv71(const void * record, void *) {
    const CCharRecord r(record);
    // A position is built from two places: 8 bytes at the first offset and a separate field at the
    // second, here 12 and 20.
    const AgPosition pos0 = r.Position(12, 20);
    // The pointer leads to a local, so it is good only until this function returns; a handler that
    // keeps the position has to copy it.
    CharCliOnMsg71(&pos0, r.Word(4), r.Word(8));
    return 1;
}

int CharMsgRecv72(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnMsg72(r.Word(4), r.Word(8));
    return 1;
}

// After the number at 4 the position takes bytes 8 to 19. The words at 20 and 24 follow, then
// three texts of 16 bytes each at 28, 44 and 60, and the last number at 76.
int CharMsgRecv73(const void * record, void *) {
    const CCharRecord r(record);
    const AgPosition pos0 = r.Position(8, 16);
    CharCliOnQuestAdd(r.Word(4), &pos0, r.Word(20), r.Word(24), r.Text(28), r.Text(44), r.Text(60), r.Word(76));
    return 1;
}

int CharMsgRecv74(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnQuestComplete(r.Word(4));
    return 1;
}

int CharMsgRecv75(const void * record, void *) {
    const CCharRecord r(record);
    // The word at 4 counts 32-bit words while the handler gets a size in bytes: a count of 3
    // becomes 12. Without the factor only a quarter of the bits would be covered.
    CharCliOnQuestDoneBitsSet(r.Word(4) * 4, r.Words(8));
    return 1;
}

// The first text has 256 bytes, 8 to 263, so the second starts at 264 however short the first one
// is.
int CharMsgRecv76(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnQuestTexts(r.Word(4), r.Text(8), r.Text(264));
    return 1;
}

// Number, position, number: messages 81 and 83 are read the same way and differ only in the
// handler they reach.
int CharMsgRecv77(const void * record, void *) {
    const CCharRecord r(record);
    const AgPosition pos0 = r.Position(8, 16);
    CharCliOnQuestUpdate77(r.Word(4), &pos0, r.Word(20));
    return 1;
}

int CharMsgRecv78(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnQuestMsg78(r.Word(4), r.Word(8), r.Word(12));
    return 1;
}

// Like message 73 but with no position, so the second number is at 8 and the three 16-byte texts
// move up to 12, 28 and 44.
int CharMsgRecv80(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnQuestAddEx(r.Word(4), r.Word(8), r.Text(12), r.Text(28), r.Text(44), r.Word(60));
    return 1;
}

int CharMsgRecv81(const void * record, void *) {
    const CCharRecord r(record);
    const AgPosition pos0 = r.Position(8, 16);
    CharCliOnQuestSetActive(r.Word(4), &pos0, r.Word(20));
    return 1;
}

int CharMsgRecv82(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnQuestRemove(r.Word(4));
    return 1;
}

// Same offsets as messages 77 and 81; a change to the shared layout has to be made in all three.
int CharMsgRecv83(const void * record, void *) {
    const CCharRecord r(record);
    const AgPosition pos0 = r.Position(8, 16);
    CharCliOnQuestUpdate83(r.Word(4), &pos0, r.Word(20));
    return 1;
}

int CharMsgRecv84(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnQuestText84(r.Word(4), r.Text(8));
    return 1;
}

int CharMsgRecv86(const void * record, void *) {
    const CCharRecord r(record);
    // The handler takes a run of eight words but the record carries seven of them. The place with
    // index 6 is filled with 0, and the word at 32 goes to index 7; leaving out the 0 would move
    // that word one place down.
    const uint32_t words0[] = {r.Word(8), r.Word(12), r.Word(16), r.Word(20), r.Word(24), r.Word(28), 0, r.Word(32)};
    // The array is a local, so the handler may use it only during the call.
    CharCliOnNpcDefine(r.Word(4), words0, r.Text(36));
    return 1;
}

int CharMsgRecv88(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnPlayerName(r.Word(4), r.Text(8));
    return 1;
}

int CharMsgRecv90(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnPlayerRemove(r.Word(4));
    return 1;
}

int CharMsgRecv91(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnClientFlags(r.Word(4));
    return 1;
}

int CharMsgRecv92(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnOwnEffect3(r.Word(4), r.Word(8), r.Word(12));
    return 1;
}

// The record holds one text and no length for it; the handler gets just the pointer.
int CharMsgRecv93(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnCodedTextAppend(r.Text(4));
    return 1;
}

// Two numbers, no text: the chat text is not part of this record, unlike message 96.
int CharMsgRecv94(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnPlayerChat(r.Word(4), r.Word(8));
    return 1;
}

int CharMsgRecv95(const void * record, void *) {
    const CCharRecord r(record);
    // The text lies behind both numbers in the record but is passed between them, so the offsets
    // read 4, 12, 8.
    CharCliOnAgentChat(r.Word(4), r.Text(12), r.Word(8));
    return 1;
}

int CharMsgRecv96(const void * record, void *) {
    const CCharRecord r(record);
    // The number at 4 is passed last. The first text has 64 bytes, 8 to 71, which puts the second
    // at 72.
    CharCliOnNamedChat(r.Text(8), r.Text(72), r.Word(4));
    return 1;
}

// Laid out as message 94, with a separate handler.
int CharMsgRecv97(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnPlayerChat97(r.Word(4), r.Word(8));
    return 1;
}

int CharMsgRecv98(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnCommanderMsg98(r.Word(4), r.Word(8));
    return 1;
}

int CharMsgRecv99(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnCommanderMsg99(r.Word(4), r.Word(8));
    return 1;
}

// Three words in record order; message 104 is read alike, so only the code says which handler
// applies.
int CharMsgRecv100(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnSkillMsg100(r.Word(4), r.Word(8), r.Word(12));
    return 1;
}

int CharMsgRecv101(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnSkillMsg101(r.Word(4), r.Word(8));
    return 1;
}

// The number comes first, so the position starts at 8 with its separate field at 16.
int CharMsgRecv102(const void * record, void *) {
    const CCharRecord r(record);
    const AgPosition pos0 = r.Position(8, 16);
    CharCliOnHeroMoveToPoint(r.Word(4), &pos0);
    return 1;
}

int CharMsgRecv103(const void * record, void *) {
    const CCharRecord r(record);
    // No number stands before the position, so both of its offsets are 4 lower than in message
    // 102.
    const AgPosition pos0 = r.Position(4, 12);
    CharCliOnMapPointSet(&pos0);
    return 1;
}

int CharMsgRecv104(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnSkillMsg104(r.Word(4), r.Word(8), r.Word(12));
    return 1;
}

int CharMsgRecv105(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnSkillMsg105(r.Word(4));
    return 1;
}

int CharMsgRecv106(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnDownloadRequest(r.Word(4));
    return 1;
}

int CharMsgRecv107(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnMsg107(r.Word(4), r.Word(8));
    return 1;
}

int CharMsgRecv108(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnMsg108(r.Word(4), r.Word(8), r.Word(12));
    return 1;
}

int CharMsgRecv109(const void * record, void *) {
    const CCharRecord r(record);
    // The run starts at 8, and the word at 4 goes along unscaled. Apart from that word nothing
    // tells the handler how many words it may read, so its reach must agree with the field list.
    CharCliOnEquipmentSet2(r.Word(4), r.Words(8));
    return 1;
}

// Read like message 109, yet the two handlers need not use the same number of words from the run.
int CharMsgRecv110(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnEquipmentSetAll(r.Word(4), r.Words(8));
    return 1;
}

int CharMsgRecv111(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnEquipmentSlot(r.Word(4), r.Word(8), r.Word(12));
    return 1;
}

int CharMsgRecv112(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnFormationValue(r.Word(4));
    return 1;
}

int CharMsgRecv113(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnHenchmanAdd(r.Word(4));
    return 1;
}

// Four single words; the hero's longer data comes with message 116.
int CharMsgRecv114(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnHeroActivate(r.Word(4), r.Word(8), r.Word(12), r.Word(16));
    return 1;
}

int CharMsgRecv116(const void * record, void *) {
    const CCharRecord r(record);
    // Two runs of five words each, at 40 to 56 and 60 to 76, are gathered in locals because the
    // handler takes them as arrays. Both arrays end with this call.
    const uint32_t words0[] = {r.Word(40), r.Word(44), r.Word(48), r.Word(52), r.Word(56)};
    const uint32_t words1[] = {r.Word(60), r.Word(64), r.Word(68), r.Word(72), r.Word(76)};
    // Nine single words fill 4 to 36 before the runs, and the text begins behind them at 80.
    // Arguments are in record order, so a slip by one field would shift the rest.
    CharCliOnHeroDataAdd(r.Word(4), r.Word(8), r.Word(12), r.Word(16), r.Word(20), r.Word(24), r.Word(28), r.Word(32),
                         r.Word(36), words0, words1, r.Text(80));
    return 1;
}

int CharMsgRecv117(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnHeroDeactivate(r.Word(4));
    return 1;
}

int CharMsgRecv118(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnHeroDisable(r.Word(4));
    return 1;
}

int CharMsgRecv119(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnHeroEnable(r.Word(4));
    return 1;
}

int CharMsgRecv121(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnHeroMsg121(r.Word(4), r.Word(8));
    return 1;
}

// A short text of 16 bytes, 8 to 23, lies between the first number and the other three.
int CharMsgRecv122(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnMsg122(r.Word(4), r.Text(8), r.Word(24), r.Word(28), r.Word(32));
    return 1;
}

int CharMsgRecv123(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnMsg123(r.Word(4));
    return 1;
}

// Messages 124 and 125 each carry one number at 4; they stay separate because their handlers
// differ.
int CharMsgRecv124(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnValue124(r.Word(4));
    return 1;
}

int CharMsgRecv125(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnValue125(r.Word(4));
    return 1;
}

// Appends, so a dialog text may come in several messages, each handing over its own piece.
int CharMsgRecv128(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnDialogTextAppend(r.Text(4));
    return 1;
}

int CharMsgRecv129(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnDialogShow(r.Word(4));
    return 1;
}

int CharMsgRecv130(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnMsg130(r.Word(4), r.Word(8));
    return 1;
}

int CharMsgRecv131(const void * record, void *) {
    const CCharRecord r(record);
    // The handler takes the three numbers as one array, which exists only for the length of the
    // call.
    const uint32_t words0[] = {r.Word(4), r.Word(8), r.Word(12)};
    CharCliOnMsg131(words0);
    return 1;
}

int CharMsgRecv132(const void * record, void *) {
    const CCharRecord r(record);
    // The word at 4 is passed as it stands, not times 4 as in message 75.
    CharCliOnStringList(r.Word(4), r.Words(8));
    return 1;
}

int CharMsgRecv133(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnVendorMsg133(r.Word(4));
    return 1;
}

int CharMsgRecv134(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnVendorMsg134(r.Word(4));
    return 1;
}

int CharMsgRecv135(const void * record, void *) {
    const CCharRecord r(record);
    // Three runs behind three numbers. The first two have 20 bytes each, five words, as the steps
    // from 16 to 36 and from 36 to 56 show.
    CharCliOnMannequinSet(r.Word(4), r.Word(8), r.Word(12), r.Words(16), r.Words(36), r.Words(56));
    return 1;
}

int CharMsgRecv136(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnMannequinClear(r.Word(4));
    return 1;
}

int CharMsgRecv137(const void * record, void *) {
    const CCharRecord r(record);
    // The words at 8 to 19 make a run of three, and the data from 20 on is taken as floats.
    // Reading either run with the other's accessor would change the meaning of the bits.
    CharCliOnMannequinInit(r.Word(4), r.Words(8), r.Floats(20));
    return 1;
}

int CharMsgRecv138(const void * record, void *) {
    const CCharRecord r(record);
    // The word at 4 goes on unscaled; the data run begins right behind it.
    CharCliOnExploreGridData(r.Word(4), r.Words(8));
    return 1;
}

int CharMsgRecv139(const void * record, void *) {
    const CCharRecord r(record);
    // The first two numbers form one pair for the handler, while the one at 12 stays a separate
    // argument.
    const uint32_t words0[] = {r.Word(4), r.Word(8)};
    CharCliOnExploreGridBegin(words0, r.Word(12));
    return 1;
}

// Takes its pair from 4 and 8 like message 139, without the third number.
int CharMsgRecv140(const void * record, void *) {
    const CCharRecord r(record);
    const uint32_t words0[] = {r.Word(4), r.Word(8)};
    CharCliOnExploreMark(words0);
    return 1;
}

int CharMsgRecv141(const void * record, void *) {
    const CCharRecord r(record);
    // The position takes 8 to 19, so the three numbers are at 20, 24 and 28 and the text comes
    // last, at 32.
    const AgPosition pos0 = r.Position(8, 16);
    CharCliOnMapMarkerAdd(r.Word(4), &pos0, r.Word(20), r.Word(24), r.Word(28), r.Text(32));
    return 1;
}

int CharMsgRecv143(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnMapMarkerRemove(r.Word(4));
    return 1;
}

// Same two fields as message 145; the two updates are told apart by the handler alone.
int CharMsgRecv144(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnMapMarkerUpdate144(r.Word(4), r.Word(8));
    return 1;
}

int CharMsgRecv145(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnMapMarkerUpdate145(r.Word(4), r.Word(8));
    return 1;
}

int CharMsgRecv148(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnEffectListSet(r.Word(4), r.Word(8));
    return 1;
}

int CharMsgRecv149(const void * record, void *) {
    const CCharRecord r(record);
    // Five lists in a row, each a count followed by room for 128 bytes, or 32 words. A list thus
    // takes 132 bytes: counts are at 4, 136, 268, 400 and 532, data 4 bytes further on. The room
    // is fixed, so a short list does not pull the next one forward. Each count is turned from
    // words into bytes, 32 becoming 128.
    CharCliOnProgressBitsSet(r.Word(4) * 4, r.Words(8), r.Word(136) * 4, r.Words(140), r.Word(268) * 4, r.Words(272),
                             r.Word(400) * 4, r.Words(404), r.Word(532) * 4, r.Words(536));
    return 1;
}

int CharMsgRecv150(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnProgressBit(r.Word(4), r.Word(8));
    return 1;
}

// Five plain numbers in record order, from 4 to 20.
int CharMsgRecv151(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnLocationMsg151(r.Word(4), r.Word(8), r.Word(12), r.Word(16), r.Word(20));
    return 1;
}

int CharMsgRecv152(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnLocationMsg152(r.Word(4), r.Text(8));
    return 1;
}

int CharMsgRecv153(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnMsg153(r.Word(4), r.Word(8), r.Word(12), r.Word(16));
    return 1;
}

int CharMsgRecv154(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnMsg154(r.Word(4), r.Word(8));
    return 1;
}

// Only the two numbers travel; whatever they refer to has to be looked up by the handler.
int CharMsgRecv155(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnAgentAppearanceOverride(r.Word(4), r.Word(8));
    return 1;
}

int CharMsgRecv156(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnAgentNameSet(r.Word(4), r.Text(8));
    return 1;
}

int CharMsgRecv157(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnMorale(r.Word(4), r.Word(8));
    return 1;
}

int CharMsgRecv158(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnCharacterMsg158(r.Word(4), r.Word(8), r.Word(12));
    return 1;
}

int CharMsgRecv159(const void * record, void *) {
    const CCharRecord r(record);
    // The number at 72 lies between the two texts but is passed last. The first text has 64 bytes,
    // 8 to 71, and the second starts at 76.
    CharCliOnMsg159(r.Word(4), r.Text(8), r.Text(76), r.Word(72));
    return 1;
}

int CharMsgRecv160(const void * record, void *) {
    const CCharRecord r(record);
    // This message has no field for the third argument, so 0 stands in its place and the last
    // value is read at 12. Message 161 goes to the same handler with that field present.
    CharCliOnAgentValueUpdate(r.Word(4), r.Word(8), 0, r.Word(12));
    return 1;
}

int CharMsgRecv161(const void * record, void *) {
    const CCharRecord r(record);
    // The extra field at 12 pushes the last value to 16, where message 160 has it at 12.
    CharCliOnAgentValueUpdate(r.Word(4), r.Word(8), r.Word(12), r.Word(16));
    return 1;
}

int CharMsgRecv162(const void * record, void *) {
    const CCharRecord r(record);
    // The position opens the fields, so it uses 4 and 12 and the four numbers start at 16.
    const AgPosition pos0 = r.Position(4, 12);
    CharCliOnAgentViewEffect10(&pos0, r.Word(16), r.Word(20), r.Word(24), r.Word(28));
    return 1;
}

int CharMsgRecv163(const void * record, void *) {
    const CCharRecord r(record);
    // As with message 160, the third argument is missing from the record and becomes 0.
    CharCliOnAgentStateUpdate(r.Word(4), r.Word(8), 0, r.Word(12));
    return 1;
}

int CharMsgRecv164(const void * record, void *) {
    const CCharRecord r(record);
    // The long form of message 163: the third argument comes from 12 and the last from 16.
    CharCliOnAgentStateUpdate(r.Word(4), r.Word(8), r.Word(12), r.Word(16));
    return 1;
}

int CharMsgRecv165(const void * record, void *) {
    const CCharRecord r(record);
    // Here a number precedes the position, so the offsets are 4 higher than in message 162.
    const AgPosition pos0 = r.Position(8, 16);
    CharCliOnAgentViewAction11(r.Word(4), &pos0, r.Word(20), r.Word(24), r.Word(28), r.Word(32));
    return 1;
}

int CharMsgRecv166(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnMsg166(r.Word(4), r.Text(8));
    return 1;
}

int CharMsgRecv167(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnAgentTableValue(r.Word(4), r.Word(8), r.Word(12));
    return 1;
}

// Unlike message 165 there is no position, just three numbers.
int CharMsgRecv168(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnAgentViewAction12(r.Word(4), r.Word(8), r.Word(12));
    return 1;
}

int CharMsgRecv169(const void * record, void *) {
    const CCharRecord r(record);
    // The position is passed by address and must not be kept by the handler beyond the call.
    const AgPosition pos0 = r.Position(4, 12);
    CharCliOnPositionSound(&pos0, r.Word(16));
    return 1;
}

int CharMsgRecv170(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnAgentSound(r.Word(4), r.Word(8));
    return 1;
}

int CharMsgRecv171(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnMinionAdd(r.Word(4), r.Word(8), r.Word(12));
    return 1;
}

// No field is read, so the record parameter stays unnamed; the signature still has to match the
// other receivers.
int CharMsgRecv172(const void *, void *) {
    CharCliOnAgentInitReporting();
    return 1;
}

int CharMsgRecv173(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnObserveAgent(r.Word(4), r.Word(8));
    return 1;
}

int CharMsgRecv174(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnObserverMsg174(r.Word(4), r.Word(8));
    return 1;
}

// Two numbers laid out as in message 155, for a different handler.
int CharMsgRecv175(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnAppearanceSwitch(r.Word(4), r.Word(8));
    return 1;
}

int CharMsgRecv176(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnOwnNameOverride(r.Text(4));
    return 1;
}

int CharMsgRecv177(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnPlayerObserverTimer(r.Word(4), r.Word(8));
    return 1;
}

int CharMsgRecv178(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnPlayerObserve(r.Word(4), r.Word(8));
    return 1;
}

// The text takes 64 bytes, 12 to 75, so the remaining three numbers are at 76, 80 and 84.
int CharMsgRecv179(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnPetAdd(r.Word(4), r.Word(8), r.Text(12), r.Word(76), r.Word(80), r.Word(84));
    return 1;
}

int CharMsgRecv180(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnPetRemove(r.Word(4));
    return 1;
}

int CharMsgRecv181(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnPetRename(r.Word(4), r.Text(8));
    return 1;
}

int CharMsgRecv182(const void * record, void *) {
    const CCharRecord r(record);
    // The run at 8 is handed over as bytes, not as 32-bit words, and the word at 4 is not scaled.
    CharCliOnMsg182(r.Word(4), r.Bytes(8));
    return 1;
}

int CharMsgRecv183(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnProfessionSecondaryBits(r.Word(4), r.Word(8));
    return 1;
}

// Carries four numbers where message 183 has two; both start with the word at 4.
int CharMsgRecv184(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnProfessionSet(r.Word(4), r.Word(8), r.Word(12), r.Word(16));
    return 1;
}

int CharMsgRecv185(const void *, void *) {
    CharCliOnMsg185();
    return 1;
}

// The text has room for 256 bytes, 4 to 259, which puts the number at 260.
int CharMsgRecv186(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnDamageMonitorAdd(r.Text(4), r.Word(260));
    return 1;
}

// Carries no fields, in contrast to message 186, which adds one entry.
int CharMsgRecv187(const void *, void *) {
    CharCliOnDamageMonitorClear();
    return 1;
}

int CharMsgRecv188(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnMissionAdd(r.Word(4), r.Word(8), r.Text(12));
    return 1;
}

int CharMsgRecv189(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnMissionMsg189(r.Word(4));
    return 1;
}

// Reads its text at 8, while message 188 has a second number there and its text at 12.
int CharMsgRecv190(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnMissionMsg190(r.Word(4), r.Text(8));
    return 1;
}

int CharMsgRecv191(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnCharacterRefresh(r.Word(4));
    return 1;
}

int CharMsgRecv192(const void * record, void *) {
    const CCharRecord r(record);
    // The word at 4 is passed unscaled beside the run.
    CharCliOnMsg192(r.Word(4), r.Words(8));
    return 1;
}

int CharMsgRecv193(const void * record, void *) {
    const CCharRecord r(record);
    // All three numbers come first in the record and both texts after them, but the handler takes
    // them alternately: 4, text, 8, text, 12. The first text has 256 bytes, 16 to 271.
    CharCliOnMsg193(r.Word(4), r.Text(16), r.Word(8), r.Text(272), r.Word(12));
    return 1;
}

int CharMsgRecv194(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnScoresSet(r.Word(4), r.Word(8));
    return 1;
}

// Fields as in message 194; the handler decides whether scores are set or appended.
int CharMsgRecv195(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnScoresAppend(r.Word(4), r.Word(8));
    return 1;
}

int CharMsgRecv196(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnNpcWindow196(r.Word(4), r.Word(8));
    return 1;
}

int CharMsgRecv197(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnInteractionAgent(r.Word(4));
    return 1;
}

int CharMsgRecv198(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnNpcWindow198(r.Word(4), r.Text(8));
    return 1;
}

int CharMsgRecv199(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnVendorReply(r.Word(4), r.Word(8));
    return 1;
}

// Three numbers, one more than messages 196, 202 and 203 carry to their handlers.
int CharMsgRecv201(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnNpcWindow201(r.Word(4), r.Word(8), r.Word(12));
    return 1;
}

int CharMsgRecv202(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnNpcWindow202(r.Word(4), r.Word(8));
    return 1;
}

int CharMsgRecv203(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnNpcWindow203(r.Word(4), r.Word(8));
    return 1;
}

int CharMsgRecv204(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnNpcWindow204(r.Word(4));
    return 1;
}

int CharMsgRecv205(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnVendorNotice(r.Word(4));
    return 1;
}

// The longest of these window messages, with four numbers from 4 to 16.
int CharMsgRecv206(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnNpcWindow206(r.Word(4), r.Word(8), r.Word(12), r.Word(16));
    return 1;
}

int CharMsgRecv207(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnVendorMsg207(r.Word(4), r.Word(8));
    return 1;
}

int CharMsgRecv208(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnSkillMsg208(r.Word(4), r.Word(8));
    return 1;
}

int CharMsgRecv209(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnSkillMsg209(r.Word(4));
    return 1;
}

// Four numbers; message 211 stops after three, so the field at 16 belongs to this one only.
int CharMsgRecv210(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnSkillMsg210(r.Word(4), r.Word(8), r.Word(12), r.Word(16));
    return 1;
}

int CharMsgRecv211(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnSkillMsg211(r.Word(4), r.Word(8), r.Word(12));
    return 1;
}

int CharMsgRecv212(const void * record, void *) {
    const CCharRecord r(record);
    // Count in words, size in bytes for the handler: 2 becomes 8.
    CharCliOnSkillMsg212(r.Word(4) * 4, r.Words(8));
    return 1;
}

int CharMsgRecv213(const void *, void *) {
    CharCliOnMsg213();
    return 1;
}

int CharMsgRecv214(const void *, void *) {
    CharCliOnMsg214();
    return 1;
}

int CharMsgRecv215(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnSkillMsg215(r.Word(4), r.Word(8), r.Word(12));
    return 1;
}

int CharMsgRecv217(const void * record, void *) {
    const CCharRecord r(record);
    // Unlike message 212 the word at 4 is not multiplied, so this handler must not take it for a
    // size in bytes already worked out here.
    CharCliOnListSet217(r.Word(4), r.Words(8));
    return 1;
}

int CharMsgRecv218(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnSkillMsg218(r.Word(4), r.Word(8), r.Word(12), r.Word(16));
    return 1;
}

int CharMsgRecv220(const void * record, void *) {
    const CCharRecord r(record);
    // A number and a run, passed as they stand; the run begins at 8.
    CharCliOnSkillMsg220(r.Word(4), r.Words(8));
    return 1;
}

int CharMsgRecv221(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnSkillMsg221(r.Word(4), r.Word(8));
    return 1;
}

int CharMsgRecv222(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnSkillMsg222(r.Word(4), r.Word(8));
    return 1;
}

int CharMsgRecv223(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnSkillMsg223(r.Word(4));
    return 1;
}

int CharMsgRecv224(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnSkillPrefs(r.Word(4), r.Word(8));
    return 1;
}

int CharMsgRecv226(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnVendorMsg226(r.Word(4));
    return 1;
}

int CharMsgRecv227(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnSkillMsg227(r.Word(4), r.Word(8), r.Word(12));
    return 1;
}

int CharMsgRecv229(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnSkillMsg229(r.Word(4), r.Word(8), r.Word(12));
    return 1;
}

int CharMsgRecv230(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnSkillMsg230(r.Word(4), r.Word(8), r.Word(12), r.Word(16));
    return 1;
}

int CharMsgRecv231(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnSkillMsg231(r.Word(4), r.Word(8), r.Word(12));
    return 1;
}

int CharMsgRecv232(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnSkillMsg232(r.Word(4), r.Word(8), r.Word(12));
    return 1;
}

// Five numbers, the last at 20, against four in message 230.
int CharMsgRecv233(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnSkillMsg233(r.Word(4), r.Word(8), r.Word(12), r.Word(16), r.Word(20));
    return 1;
}

int CharMsgRecv234(const void * record, void *) {
    const CCharRecord r(record);
    // The run starts at 4, where other messages have a leading number, and no count goes with it.
    // The handler must know by itself how many counters the record holds.
    CharCliOnPointCounters(r.Words(4));
    return 1;
}

// Messages 235 to 238 each read the single number at 4; the code alone selects which points are
// meant, so their handlers must not be mixed up.
int CharMsgRecv235(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnFactionPoints1(r.Word(4));
    return 1;
}

int CharMsgRecv236(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnFactionPoints2(r.Word(4));
    return 1;
}

int CharMsgRecv237(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnFactionPoints3(r.Word(4));
    return 1;
}

int CharMsgRecv238(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnFactionPoints4(r.Word(4));
    return 1;
}

int CharMsgRecv239(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnOwnCharacterEffect(r.Word(4), r.Word(8));
    return 1;
}

int CharMsgRecv240(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnUnlockBits(r.Word(4), r.Word(8));
    return 1;
}

int CharMsgRecv241(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnCharacterMsg241(r.Word(4), r.Word(8));
    return 1;
}

int CharMsgRecv242(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnCharacterMsg242(r.Word(4), r.Word(8));
    return 1;
}

int CharMsgRecv243(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnPlayerTeam(r.Word(4));
    return 1;
}

int CharMsgRecv244(const void * record, void *) {
    const CCharRecord r(record);
    // The pair at 8 and 12 is gathered into an array that lasts for the call; the text follows at
    // 16.
    const uint32_t words0[] = {r.Word(8), r.Word(12)};
    CharCliOnTitleTrackAdd(r.Word(4), words0, r.Text(16));
    return 1;
}

int CharMsgRecv245(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnPlayerTitle(r.Word(4), r.Word(8));
    return 1;
}

int CharMsgRecv246(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnTitleUpdate(r.Word(4), r.Word(8));
    return 1;
}

int CharMsgRecv247(const void * record, void *) {
    const CCharRecord r(record);
    // Eight words from 8 to 36 become one array. Their order is the order of the record and the
    // handler finds them by index, so none may be left out.
    const uint32_t words0[] = {r.Word(8),  r.Word(12), r.Word(16), r.Word(20),
                               r.Word(24), r.Word(28), r.Word(32), r.Word(36)};
    // The first text has 16 bytes, 40 to 55, which puts the second at 56.
    CharCliOnTitleAdd(r.Word(4), words0, r.Text(40), r.Text(56));
    return 1;
}

int CharMsgRecv248(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnTraderMsg248(r.Word(4), r.Word(8));
    return 1;
}

int CharMsgRecv249(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnAgentCharacterRemove(r.Word(4));
    return 1;
}

int CharMsgRecv251(const void * record, void *) {
    const CCharRecord r(record);
    // The handler gets bytes, the record counts words: 5 turns into 20.
    CharCliOnList2108Set(r.Word(4) * 4, r.Words(8));
    return 1;
}

int CharMsgRecv252(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnEffectMsg252(r.Word(4), r.Word(8), r.Word(12));
    return 1;
}

// One number fewer than message 252, so nothing is read at 12.
int CharMsgRecv253(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnEffectValues253(r.Word(4), r.Word(8));
    return 1;
}

// The text fills 4 to 67 as in message 49, with a single number behind it at 68.
int CharMsgRecv254(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnMsg254(r.Text(4), r.Word(68));
    return 1;
}
