// The local player's point counters with their deferred flush, faction points, the unlock word,
// titles and title tracks (messages 234-240, 244, 246, 247), and the price and level tables.
#include "AgentView/Character/AvChar.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliInternal.h"
#include "Client/Character/CharData.h"
#include "Client/CliRecord.h"
#include "Client/Communication/CommCli.h"
#include "Text/Text.h"

namespace ICharCliCounters {

// Keeps the local player's progress numbers and tells the UI when they change. A point counter has
// two values: gains add to pending at once, while shown, which the queries return, catches up in a
// flush queued behind the view's effects. A full counter message sets both and bypasses the flush.
// Faction points, unlock bits and titles are stored first and then broadcast, so listeners can
// read the new state through the getters. Titles and tracks sit in tables indexed by number that
// grow on demand.
constexpr uint32_t COUNTER_CHAT = 9;
constexpr uint32_t CHAT_CHANNEL = 10;
constexpr TextId   TEXT_COUNTER9 = 84410;
constexpr TextId   TEXT_RANK_TENTHS = 33145;
constexpr TextId   TEXT_RANK = 4;
constexpr TextId   TEXT_TRACK_RANK = 33146;

void SetFactionPoints(uint32_t n, uint32_t value) {
    CharCliGetContext()->factionPoints[n] = value;
    // Relies on the four faction message ids being consecutive. The notice carries no value and
    // goes out even when the number is unchanged.
    FrBroadcastMessage(UI_MSG_FACTION_POINTS1 + n, nullptr, 0);
}

// The view shows the gain on the own character at once.
void QueueGainEffect(uint32_t counter, uint32_t delta) {
    const CCharCliCharacter * own = CharCliGetContext()->ownCharacter;
    // A loss arrives as a large unsigned number, such as 0xFFFFFFFF for -1, and shows no effect;
    // the caller has already applied it to pending.
    if (!own || int32_t(delta) < 0)
        return;
    // The second argument of AvCharEffect5 is the view's own number and not the counter: counter 3
    // passes 1, 5 passes 3 and 11 passes 2.
    switch (counter) {
    case 0: AvCharEffect4(own->agent, delta); break;
    case 1: AvCharEffect5(own->agent, 0, delta); break;
    case 3: AvCharEffect5(own->agent, 1, delta); break;
    case 5: AvCharEffect5(own->agent, 3, delta); break;
    case 11: AvCharEffect5(own->agent, 2, delta); break;
    default: break;
    }
}

// The table grows to hold entry n; false (logged) for numbers past the limit.
template <class T>
bool Grow(std::vector<T> * table, uint32_t n, const char operation[]) {
    // Checked before the resize, so a wild number from a message cannot force a huge allocation.
    if (n >= CHARCLI_TITLE_LIMIT) {
        LogPrintA(LOG_LEVEL_ERROR, "%s (%u): number out of range, ignored", operation, n);
        return false;
    }
    // Entry 5 in a table of 3 grows it to 6 and leaves 3 and 4 default. Growing can move the
    // entries, so pointers handed out earlier go stale.
    if (table->size() <= n)
        table->resize(size_t(n) + 1);
    return true;
}

} // namespace ICharCliCounters

using namespace ICharCliCounters;

void CharCliOnPointCounters(const uint32_t * values) {
    CCliCall("CharCliOnPointCounters").Words(values, CHARCLI_POINT_COUNTERS);
    CharCliContext * context = CharCliGetContext();
    for (uint32_t i = 0; i < CHARCLI_POINT_COUNTERS; ++i) {
        CharCliPointCounter & counter = context->counters[i];
        const uint32_t previous = counter.shown;
        // These are absolute values that replace gains still waiting; a flush queued earlier then
        // finds both equal and skips the counter.
        counter.pending = counter.shown = values[i];
        // A counter leaving 0 is filled silently: 0 to 50 sends nothing, 50 to 60 sends a change,
        // 50 to 50 sends nothing.
        if (previous && previous != values[i])
            FrBroadcastMessage(UI_MSG_POINT_COUNTER_CHANGED, reinterpret_cast<const void *>(uintptr_t(i)), 0);
    }
}

void CharCliOnOwnCharacterEffect(uint32_t counter, uint32_t delta) {
    CCliCall("CharCliOnOwnCharacterEffect").U(counter).U(delta);
    if (counter >= CHARCLI_POINT_COUNTERS) {
        LogPrintA(LOG_LEVEL_ERROR, "PointGain (counter %u, delta %d): no such counter, ignored", counter,
                  int(delta));
        return;
    }
    CharCliContext * context = CharCliGetContext();
    // Unsigned wraparound makes a loss subtract: 20 plus 0xFFFFFFFB (-5) gives 15.
    context->counters[counter].pending += delta;
    QueueGainEffect(counter, delta);
    // One queued flush covers the gains that arrive until it runs.
    if (context->counterFlushPending)
        return;
    // Set before queueing, because the flush does nothing while the flag is 0, including when it
    // is called directly below.
    context->counterFlushPending = 1;
    // A view that is not running plays nothing: the counters are shown at once.
    if (!AvCharQueueCallback(CharCliFlushPointCounters))
        CharCliFlushPointCounters();
}

void CharCliFlushPointCounters() {
    CharCliContext * context = CharCliGetContext();
    // A flush queued before a reset finds nothing to do.
    if (!context->counterFlushPending)
        return;
    // Cleared before the broadcasts, so a gain that a listener causes can queue a new flush.
    context->counterFlushPending = 0;
    // The changed numbers are collected first, so all the shown values are up to date before the
    // first listener reads them. A gain of 5 followed by a loss of 5 leaves pending equal to shown
    // and is not reported.
    uint32_t changed[CHARCLI_POINT_COUNTERS];
    uint32_t count = 0;
    for (uint32_t i = 0; i < CHARCLI_POINT_COUNTERS; ++i) {
        CharCliPointCounter & counter = context->counters[i];
        if (counter.pending == counter.shown)
            continue;
        counter.shown = counter.pending;
        changed[count++] = i;
    }
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t i = changed[k];
        FrBroadcastMessage(UI_MSG_POINT_COUNTER_CHANGED, reinterpret_cast<const void *>(uintptr_t(i)), 0);
        if (i != COUNTER_CHAT)
            continue;
        const uint32_t value = context->counters[i].shown;
        // Picks the second number of the chat text: up to 10 gives 5, 11 to 15 give 10, and 16 or
        // more gives 15.
        const uint32_t band = value >= 16 ? 15 : value <= 10 ? 5 : 10;
        CommCliPostText(CHAT_CHANNEL, TextEncodeIdParams(TEXT_COUNTER9, TEXT_PARAM_NUM1, value, TEXT_PARAM_NUM1 + 1,
                                                         band, TEXT_PARAM_END));
    }
}

void CharCliOnFactionPoints1(uint32_t value) {
    CCliCall("CharCliOnFactionPoints1").U(value);
    SetFactionPoints(0, value);
}

void CharCliOnFactionPoints2(uint32_t value) {
    CCliCall("CharCliOnFactionPoints2").U(value);
    SetFactionPoints(1, value);
}

void CharCliOnFactionPoints3(uint32_t value) {
    CCliCall("CharCliOnFactionPoints3").U(value);
    SetFactionPoints(2, value);
}

void CharCliOnFactionPoints4(uint32_t value) {
    CCliCall("CharCliOnFactionPoints4").U(value);
    SetFactionPoints(3, value);
}

void CharCliOnUnlockBits(uint32_t value, uint32_t mask) {
    CCliCall("CharCliOnUnlockBits").U(value).U(mask);
    CharCliContext * context = CharCliGetContext();
    // Bits outside the mask keep their state: 0101 with mask 0110 and value 0010 becomes 0011.
    context->unlockBits = value | (context->unlockBits & ~mask);
    const uint32_t payload[] = {mask, context->unlockBits};
    FrBroadcastMessage(UI_MSG_UNLOCK_BITS_CHANGED, payload, 0);
}

void CharCliOnTitleAdd(uint32_t n, const uint32_t * words, const wchar_t * text1, const wchar_t * text2) {
    CCliCall("CharCliOnTitleAdd").U(n).Words(words, 8).Text(text1).Text(text2);
    std::vector<CharCliTitle> & titles = CharCliGetContext()->titles;
    if (!Grow(&titles, n, "TitleAdd"))
        return;
    CharCliTitle & title = titles[n];
    // The caller must supply at least 8 words; word 1 is the one that CharCliOnTitleUpdate later
    // replaces.
    std::copy(words, words + 8, title.words);
    CharCliSetText(&title.text1, text1 && *text1 ? CharCliEncoded("TitleAdd", text1) : nullptr);
    CharCliSetText(&title.text2, text2 && *text2 ? CharCliEncoded("TitleAdd", text2) : nullptr);
    FrBroadcastMessage(UI_MSG_TITLES_CHANGED, reinterpret_cast<const void *>(uintptr_t(n)), 0);
}

void CharCliOnTitleUpdate(uint32_t n, uint32_t value) {
    CCliCall("CharCliOnTitleUpdate").U(n).U(value);
    std::vector<CharCliTitle> & titles = CharCliGetContext()->titles;
    // Ignores numbers past the table and entries without a second text, which includes the gaps
    // that growing the table leaves.
    if (n >= titles.size() || titles[n].text2.empty())
        return;
    titles[n].words[1] = value;
    FrBroadcastMessage(UI_MSG_TITLES_CHANGED, reinterpret_cast<const void *>(uintptr_t(n)), 0);
}

void CharCliOnTitleTrackAdd(uint32_t n, const uint32_t * rank, const wchar_t * name) {
    CCliCall("CharCliOnTitleTrackAdd").U(n).Words(rank, 2).Text(name);
    // Tracks are stored without a broadcast, unlike titles; readers fetch them with
    // CharCliTitleTrackGet.
    std::vector<CharCliTitleTrack> & tracks = CharCliGetContext()->titleTracks;
    if (!Grow(&tracks, n, "TitleTrackAdd"))
        return;
    CharCliTitleTrack & track = tracks[n];
    track.rankFlags = rank[0];
    track.rankValue = rank[1];
    CharCliSetText(&track.name, name && *name ? CharCliEncoded("TitleTrackAdd", name) : nullptr);
}

uint32_t CharCliGetPointCounter(uint32_t i) {
    ASSERT(i < CHARCLI_POINT_COUNTERS);
    // Returns the shown value, so a gain waiting for its flush is not yet visible here.
    return CharCliGetContext()->counters[i].shown;
}

uint32_t CharCliPointCounterCompare() {
    const CharCliContext * context = CharCliGetContext();
    const uint32_t a = context->counters[1].shown;
    const uint32_t b = context->counters[3].shown;
    // Compares counters 1 and 3: equal gives 4, counter 3 ahead gives 1, counter 1 ahead gives 0.
    // So 300 against 500 returns 1.
    return a == b ? 4 : b > a ? 1 : 0;
}

uint32_t CharCliGetFactionPoints1() {
    return CharCliGetContext()->factionPoints[0];
}

uint32_t CharCliGetFactionPoints2() {
    return CharCliGetContext()->factionPoints[1];
}

uint32_t CharCliGetFactionPoints3() {
    return CharCliGetContext()->factionPoints[2];
}

uint32_t CharCliGetFactionPoints4() {
    return CharCliGetContext()->factionPoints[3];
}

uint32_t CharCliGetUnlockBits() {
    return CharCliGetContext()->unlockBits;
}

bool CharCliHasUnlockBit(uint32_t n) {
    ASSERT(n <= 7);
    return (CharCliGetContext()->unlockBits >> n) & 1;
}

// The caller starts the iterator at 0 and passes it back unchanged; it ends up one past the
// returned number. Titles whose word 1 is 0 are skipped, and -1 marks the end.
int32_t CharCliTitleEnum(uint32_t * iterator) {
    ASSERT(iterator);
    const std::vector<CharCliTitle> & titles = CharCliGetContext()->titles;
    while (*iterator < titles.size()) {
        const uint32_t n = (*iterator)++;
        if (titles[n].words[1])
            return int32_t(n);
    }
    return -1;
}

// The pointer goes into the table and holds until a new title grows it or a reset clears it. A
// number past the end asserts here, while CharCliTitleGetWord1 returns 0 for it.
const CharCliTitle * CharCliTitleGet(uint32_t n) {
    const std::vector<CharCliTitle> & titles = CharCliGetContext()->titles;
    ASSERT(n < titles.size());
    return &titles[n];
}

uint32_t CharCliTitleGetWord1(uint32_t n) {
    const std::vector<CharCliTitle> & titles = CharCliGetContext()->titles;
    return n < titles.size() ? titles[n].words[1] : 0;
}

const uint16_t * CharCliTitleGetText1(uint32_t n) {
    return CharCliText(CharCliTitleGet(n)->text1);
}

const uint16_t * CharCliTitleGetText2(uint32_t n) {
    return CharCliText(CharCliTitleGet(n)->text2);
}

const CharCliTitleTrack * CharCliTitleTrackGet(uint32_t n) {
    const std::vector<CharCliTitleTrack> & tracks = CharCliGetContext()->titleTracks;
    ASSERT(n < tracks.size());
    return &tracks[n];
}

const uint16_t * CharCliFormatTitleRank(uint32_t flags, uint32_t value) {
    // With bit 0 set the value is in tenths: 125 is passed as 12 and 5. Without it the value is
    // passed whole.
    if (flags & 1)
        return TextEncodeIdParams(TEXT_RANK_TENTHS, TEXT_PARAM_NUM1, value / 10, TEXT_PARAM_NUM1 + 1, value % 10,
                                  TEXT_PARAM_END);
    return TextEncodeIdParams(TEXT_RANK, TEXT_PARAM_NUM1, value, TEXT_PARAM_END);
}

const uint16_t * CharCliTitleTrackGetName(uint32_t n, bool female, bool withRank) {
    const CharCliTitleTrack * track = CharCliTitleTrackGet(n);
    if (!withRank)
        return CharCliText(track->name);
    const uint16_t * rank = CharCliFormatTitleRank(track->rankFlags, track->rankValue);
    // Stands in for a missing name, so the text parameter is a terminated empty string and not a
    // null pointer.
    const uint16_t empty = 0;
    const uint16_t * name = track->name.empty() ? &empty : track->name.data();
    return TextConcatIdParams(TextEncodeId(female ? CHARCLI_TEXT_SEX_SET : CHARCLI_TEXT_SEX_CLEAR), TEXT_TRACK_RANK,
                              TEXT_PARAM_TEXT1, name, TEXT_PARAM_TEXT1 + 1, rank, TEXT_PARAM_END);
}

uint32_t CharCliGetSkillPrice(uint32_t n) {
    return CharDataGetSkillPrice(n);
}

// The level start is written through the pointer and the return value becomes the next level's
// start, so both pointers must be valid.
void CharCliGetLevelXpRange(uint32_t xp, uint64_t * levelStart, uint64_t * nextLevelStart) {
    ASSERT(levelStart && nextLevelStart);
    *nextLevelStart = CharDataGetLevelXpRange(xp, levelStart);
}
