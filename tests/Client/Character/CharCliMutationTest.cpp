// Random fields and orders of the character messages that fill the tables, with character
// agents of random identities coming and going: nothing asserts or crashes and the tables stay
// within their limits.
#include "CharCliTestSupport.h"
#include "Client/Character/CharCli.h"
#include "Engine/Agent/AgAgent.h"
#include "Engine/Agent/AgContext.h"
#include "Text/Text.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

namespace {

// A fixed seed makes a failure repeatable: the same build runs the same steps and fails in the
// same round.
constexpr uint32_t SEED = 0x6a1c0f3d;
constexpr uint32_t ROUNDS = 10000;
// Agents are created with ids 1 to 24 only, so this is also the most characters the table may ever
// hold.
constexpr AgentId AGENTS = 24;

// The fixture's helpers for the random steps.
class CharCliMutationTest : public CharCliTest {
public:
    void CreateAgent(AgentId agent, uint32_t identity, uint32_t team) {
        // The random steps often pick an id that is still in use, so the old agent goes first and
        // the new one takes its id with another identity and team.
        if (AgIsAgentPresent(agent))
            Remove(agent);
        Create(agent, identity, 100.0f + float(agent) * 50.0f, 100.0f, team);
    }
    void RemoveAgent(AgentId agent) {
        // The id is picked blindly, so an absent agent is skipped here instead of being handed to
        // the fixture.
        if (AgIsAgentPresent(agent))
            Remove(agent);
    }
    void NotifyAgent(AgentId agent, uint32_t bits) {
        if (AgIsAgentPresent(agent))
            Notify(agent, bits);
    }
};

class CMutation {
public:
    explicit CMutation(CharCliMutationTest & test, uint32_t seed) : m_test(test), m_rng(seed) {}

    void Step();

private:
    // Gives 0 to n - 1; n must not be 0.
    uint32_t Below(uint32_t n) { return uint32_t(m_rng() % n); }
    // Mostly small numbers, sometimes anything.
    uint32_t Number() {
        // A quarter of the results are any 32-bit value, a quarter lie below 70000, which reaches
        // just past 16 bits, and half are 0 to 7. The small ones matter most: they repeat, so that
        // later messages find entries that earlier ones made.
        switch (Below(4)) {
        case 0: return uint32_t(m_rng());
        case 1: return Below(70000);
        default: return Below(8);
        }
    }
    // Three picks in four name an id from 1 to 24, though not necessarily a living agent; the rest
    // may be 0 or far out of range.
    AgentId Agent() { return Below(4) ? 1 + Below(AGENTS) : Number(); }
    uint32_t Identity() {
        // Four identities in five are of the NPC or player kind. The fifth takes random top bits,
        // so that kinds the tables do not expect come up too.
        const uint32_t top = Below(5) ? (Below(2) ? CHARCLI_IDENTITY_NPC : CHARCLI_IDENTITY_PLAYER) : uint32_t(m_rng());
        // The kind sits in the top four bits and the index is masked separately, so a large random
        // number cannot spill into the kind.
        return (top & 0xF0000000) | (Number() & CHARCLI_IDENTITY_INDEX);
    }
    std::wstring Text() {
        // Zero to five units, each from 1 to 0xFFFE. Zero is left out because it would end the
        // text early when it is passed as a C string; lone surrogates are possible.
        std::wstring text(Below(6), L'a');
        for (wchar_t & c : text)
            c = wchar_t(1 + Below(0xFFFE));
        return text;
    }
    // The caller's array must hold count words. Half of them are any 32-bit value and half are 0
    // to 3.
    void Words(uint32_t words[], uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
            words[i] = Below(2) ? uint32_t(m_rng()) : Below(4);
    }

    CharCliMutationTest & m_test;
    std::mt19937  m_rng;
};

void CMutation::Step() {
    CharCliMutationTest & test = m_test;
    uint32_t info[8];
    // The counts drawn with Below(12) reach 11 at most, so they fit; a larger range has to be
    // capped before the array is filled.
    uint32_t words[12];
    const std::wstring text = Text();
    // Cases 0 to 48 send messages or change agents, and the remaining number, 49, falls to the
    // default. A new case needs this bound raised with it.
    switch (Below(50)) {
    case 0: Words(info, 8); CharCliOnNpcDefine(Number(), info, text.c_str()); break;
    case 1: {
        const uint32_t count = Below(12);
        Words(words, count);
        CharCliOnNpcCompositeList(Number(), count, words);
        break;
    }
    // One name in eight is null, to run the path without a text.
    case 2: CharCliOnPlayerName(Number(), Below(8) ? text.c_str() : nullptr); break;
    case 3: Words(info, 8); CharCliOnPlayerAdd(Number(), Agent(), info, text.c_str()); break;
    case 4: CharCliOnPlayerRemove(Number()); break;
    case 5: CharCliOnAgentDataRemove(Agent()); break;
    case 6: CharCliOnMinionAdd(Agent(), Agent(), Identity()); break;
    case 7: CharCliOnAppearanceSwitch(Agent(), Number()); break;
    case 8: CharCliOnOwnNameOverride(Below(8) ? text.c_str() : nullptr); break;
    case 9: CharCliOnPlayerTeam(Below(2) ? CHAR_TEST_TEAM : Number()); break;
    case 10: CharCliOnPlayerObserverTimer(Number(), Number()); break;
    case 11: CharCliOnPlayerObserve(Number(), Number()); break;
    case 12: CharCliOnProfessionSecondaryBits(Agent(), Number()); break;
    case 13: CharCliOnProfessionSet(Agent(), Number(), Number(), Number()); break;
    case 14: {
        const uint32_t count = Below(12);
        Words(words, count);
        CharCliOnMsg192(count, words);
        break;
    }
    case 15: CharCliOnScoresSet(Number(), Below(2) ? Below(8) : uint32_t(m_rng())); break;
    // Half of the time the current sample count is passed, because a random number would seldom
    // match it and the appending path would hardly run.
    case 16: CharCliOnScoresAppend(Below(2) ? CharCliGetContext()->scoreSamples : Number(), Below(8)); break;
    case 17: CharCliOnPlayerTitle(Number(), Number()); break;
    // Two agents in three join the test team, the others any team.
    case 18: test.CreateAgent(1 + Below(AGENTS), Identity(), Below(3) ? CHAR_TEST_TEAM : Number()); break;
    case 19: test.RemoveAgent(1 + Below(AGENTS)); break;
    case 20: test.NotifyAgent(1 + Below(AGENTS), Below(4)); break;
    // The message table's own handlers: records, floods of pieces and words, windows and sounds.
    case 21: CharCliOnPendingRecordCreate(text.c_str(), Number(), Number(), Number(), Number(), Number(), Number()); break;
    case 22: CharCliOnPendingRecordSetText(Below(8) ? text.c_str() : nullptr); break;
    case 23: CharCliOnPendingRecordSetValues(Number(), Number(), Number(), Number(), Number(), Number()); break;
    case 24:
        // Up to 99 sounds in one step, so that the limit is reached within a step and not only by
        // slow growth.
        for (uint32_t i = Below(100); i > 0; --i) {
            const AgPosition point = {{float(Number()), -float(Number()), Number(), 0}};
            CharCliOnPositionSound(&point, Number());
        }
        break;
    case 25: CharCliOnDownloadRequest(Number()); break;
    case 26: CharCliOnDamageMonitorAdd(text.c_str(), Number()); break;
    case 27: Below(2) ? CharCliOnDamageMonitorClear() : CharCliOnAgentInitReporting(); break;
    case 28: {
        Words(words, 3);
        // The second word picks the event. Words gives it 0 to 3 or a huge value, so it would
        // practically never be 5; Number also draws 4 to 7.
        words[1] = Number();
        CharCliOnMsg131(words);
        CharCliOnMsg130(Number(), Number());
        break;
    }
    case 29: CharCliOnCharacterRefresh(Agent()); CharCliOnAgentSound(Agent(), Number()); break;
    case 30: CharCliOnSkillPrefs(Number(), Number()); break;
    case 31:
        // Up to 199 pieces without anything shown in between, to push the buffer towards its
        // limit.
        for (uint32_t i = Below(200); i > 0; --i)
            CharCliOnCodedTextAppend(Text().c_str());
        break;
    case 32: {
        const uint32_t channel = Number();
        switch (Below(4)) {
        case 0: CharCliOnPlayerChat(Number(), channel); break;
        case 1: CharCliOnAgentChat(Agent(), text.c_str(), channel); break;
        case 2: CharCliOnNamedChat(text.c_str(), text.c_str(), channel); break;
        default: CharCliOnPlayerChat97(Number(), channel); break;
        }
        break;
    }
    // Only one append in four is followed by showing the dialog, so pieces from several steps can
    // gather first.
    case 33: CharCliOnDialogTextAppend(text.c_str()); if (!Below(4)) CharCliOnDialogShow(Agent()); break;
    case 34: {
        const uint32_t count = Below(12);
        Words(words, count);
        // The same block is sent up to 99 times, mixed over the different list messages, so that
        // the word lists grow towards their limit.
        for (uint32_t i = Below(100); i > 0; --i) {
            switch (Below(4)) {
            case 0: CharCliOnStringList(count, words); break;
            case 1: CharCliOnListSet217(count, words); break;
            default: CharCliOnMsg225(Below(2), count, words); break;
            }
        }
        break;
    }
    case 35:
        switch (Below(4)) {
        case 0: CharCliOnVendorMsg133(Number()); break;
        case 1: CharCliOnVendorMsg134(Number()); break;
        case 2: CharCliOnVendorMsg226(Number()); break;
        default: CharCliOnMsg213(); break;
        }
        break;
    case 36: CharCliOnInteractionAgent(Agent()); break;
    case 37: {
        // Half of the kinds are 0 to 15, the rest come from the wider range of Number.
        const uint32_t kind = Below(2) ? Below(16) : Number();
        const uint32_t count = Below(17);
        // The count reaches 16 but the array holds 12, so it is capped here and again where it is
        // passed on: 14 becomes 12.
        Words(words, std::min<uint32_t>(count, 12));
        switch (Below(7)) {
        case 0: CharCliOnNpcWindow196(kind, Number()); break;
        case 1: CharCliOnNpcWindow198(kind, text.c_str()); break;
        case 2: CharCliOnNpcWindow200(kind, Number(), std::min<uint32_t>(count, 12), words); break;
        case 3: CharCliOnNpcWindow201(kind, Number(), Number()); break;
        case 4: CharCliOnNpcWindow203(kind, Number()); break;
        case 5: CharCliOnNpcWindow204(kind); break;
        default: CharCliOnNpcWindow206(kind, Number(), Number(), Number()); break;
        }
        break;
    }
    case 38:
        // At most 299 blocks of 11 words, 3289 words in a single step.
        for (uint32_t i = Below(300); i > 0; --i) {
            const uint32_t count = Below(12);
            Words(words, count);
            CharCliOnMsg192(count, words);
        }
        break;
    case 39: {
        // Quests of a few ids, so that most updates find theirs.
        const uint32_t quest = Below(3) ? Below(16) : Number();
        const AgPosition point = {{float(Number()), 1.0f, Number(), 0}};
        switch (Below(12)) {
        // The quest messages pass null for some of their texts, a different one from message to
        // message.
        case 0: CharCliOnQuestAdd(quest, &point, Number(), Number(), text.c_str(), text.c_str(), nullptr, Number()); break;
        case 1: CharCliOnQuestAddEx(quest, Number(), text.c_str(), nullptr, text.c_str(), Number()); break;
        case 2: CharCliOnQuestComplete(quest); break;
        case 3: CharCliOnQuestTexts(quest, text.c_str(), nullptr); break;
        case 4: CharCliOnQuestUpdate77(quest, &point, Number()); break;
        case 5: CharCliOnQuestSetActive(quest, &point, Number()); break;
        case 6: CharCliOnQuestRemove(quest); break;
        case 7: CharCliOnQuestUpdate83(quest, &point, Number()); break;
        case 8: CharCliOnQuestText84(quest, text.c_str()); break;
        case 9: {
            const uint32_t count = Below(12);
            Words(words, count);
            // The length is given in bytes, four for each word: 11 words make 44. The progress
            // messages below count the same way.
            CharCliOnQuestDoneBitsSet(count * 4, words);
            break;
        }
        default: CharCliOnQuestMsg78(Number(), Number(), Number()); break;
        }
        break;
    }
    case 40: CharCliOnMissionAdd(Number(), Number(), text.c_str()); break;
    case 41: Below(2) ? CharCliOnMissionMsg189(Number()) : CharCliOnMissionMsg190(Number(), text.c_str()); break;
    case 42: CharCliOnHenchmanAdd(Agent()); break;
    case 43: {
        // Extreme sizes and counts; blocks whether or not a grid is awaited.
        const uint32_t size[2] = {Below(2) ? 32 * Below(40) : Number(), Below(2) ? Below(80) : Number()};
        CharCliOnExploreGridBegin(size, Below(2) ? Below(600) : Number());
        break;
    }
    case 44:
        // Up to 19 blocks of 11 words are 836 bytes, more than the 599 that the smaller announced
        // counts reach, so data also comes in beyond what was promised.
        for (uint32_t i = Below(20); i > 0; --i) {
            const uint32_t count = Below(12);
            Words(words, count);
            CharCliOnExploreGridData(count, words);
        }
        break;
    case 45: {
        // The bounds go a little past the plausible grids: 1299 lies beyond the largest width of
        // 1248, so marks land inside, on the edge and outside.
        const uint32_t point[2] = {Below(2) ? Below(1300) : Number(), Below(2) ? Below(80) : Number()};
        CharCliOnExploreMark(point);
        break;
    }
    case 46: {
        const AgPosition point = {{float(Number()), 2.0f, Number(), Number()}};
        // Half of the markers have ids 0 to 7, so that removals and updates often find one that
        // was added.
        const uint32_t n = Below(2) ? Below(8) : Number();
        switch (Below(5)) {
        case 0: CharCliOnMapMarkerAdd(n, &point, Number(), Number(), Number(), text.c_str()); break;
        case 1: CharCliOnMapMarkerRemove(n); break;
        case 2: CharCliOnMapMarkerUpdate144(n, Number()); break;
        case 3: CharCliOnMapMarkerUpdate145(n, Number()); break;
        default: CharCliOnMapPointSet(&point); break;
        }
        break;
    }
    case 47: {
        const uint32_t count = Below(12);
        Words(words, count);
        switch (Below(5)) {
        // One of the lists is always empty, while the others may carry words.
        case 0: CharCliOnProgressBitsSet(count * 4, words, 0, words, count * 4, words, 4, words, count * 4, words); break;
        case 1: CharCliOnProgressBit(Number(), Number()); break;
        case 2: CharCliOnMsg154(Number(), Number()); break;
        case 3: CharCliOnList2108Set(count * 4, words); break;
        default: CharCliOnEffectMsg252(Number(), Number(), Number()); break;
        }
        break;
    }
    case 48:
        // Up to 399 calls in one step, with numbers from tiny to huge, aimed at the location
        // tables and their limit.
        for (uint32_t i = Below(400); i > 0; --i)
            CharCliOnMsg153(Number(), Number(), Number(), Number());
        if (!Below(8))
            CharCliOnLocationMsg152(Number(), text.c_str());
        CharCliOnLocationMsg151(Number(), Number(), Number(), Number(), Number());
        break;
    default:
        // Drawn twice, one in 50 each time, so about 4 resets are to be expected in 10000 rounds.
        // More frequent ones would empty the tables before they could fill.
        if (Below(50) == 0)
            CharCliContextReset();
        // What the UI asks meanwhile.
        for (AgentId agent = 1; agent <= AGENTS; ++agent)
            CharCliCharacterGetName(agent);
        CharCliFindPlayerByName(text.c_str());
        break;
    }
}

TEST_F(CharCliMutationTest, RandomMessagesAndCreationsKeepTheTablesWithinTheirLimits) {
    std::printf("character client mutation seed 0x%08x, %u rounds\n", SEED, ROUNDS);
    SetInstanceKind(1);
    AddTeam(4, 3);
    CMutation mutation(*this, SEED);
    for (uint32_t round = 0; round < ROUNDS; ++round) {
        // Cycles through 0 to 6, so that the local player changes between steps while characters
        // of the earlier numbers may still exist.
        SetPlayerNumber(round % 7);
        mutation.Step();
        // Once a frame in the program: the texts handed out meanwhile are freed.
        TextRecycleBuffers();
        // Fetched anew each round, since the step may have reset the context.
        const CharCliContext * context = CharCliGetContext();
        ASSERT_LE(context->npcs.size(), CHARCLI_TABLE_LIMIT) << "round " << round;
        ASSERT_LE(context->players.size(), CHARCLI_TABLE_LIMIT) << "round " << round;
        // Messages may name agents that were never created; this bound holds only if they add no
        // character for them.
        ASSERT_LE(context->characters.size(), AGENTS) << "round " << round;
        ASSERT_LE(context->sounds.size(), CHARCLI_SOUND_LIMIT) << "round " << round;
        // The limit counts bits and the vector holds 32-bit words, hence the division by 32 here
        // and for the other bit tables.
        ASSERT_LE(context->questDoneBits.size(), CHARCLI_QUEST_BIT_LIMIT / 32) << "round " << round;
        ASSERT_LE(context->exploreGrid.words.size(), CHARCLI_EXPLORE_CELL_LIMIT / 32) << "round " << round;
        ASSERT_LE(context->exploreReception.bytes.size(), CHARCLI_EXPLORE_BYTE_LIMIT) << "round " << round;
        ASSERT_LE(context->mapMarkers.size(), CHARCLI_MAP_LIMIT) << "round " << round;
        ASSERT_LE(context->locationTags.size(), CHARCLI_MAP_LIMIT) << "round " << round;
        ASSERT_LE(context->flagBits.size(), CHARCLI_MAP_LIMIT / 32) << "round " << round;
        for (const std::vector<uint32_t> & bits : context->locationBits)
            ASSERT_LE(bits.size(), CHARCLI_MAP_LIMIT / 32) << "round " << round;
        ASSERT_LE(context->damage.size(), CHARCLI_DAMAGE_LIMIT) << "round " << round;
        ASSERT_LE(context->scoreBuffer.size(), CHARCLI_SCORE_BUFFER_LIMIT) << "round " << round;
        ASSERT_LE(context->chatText.units.size(), CHARCLI_TEXT_BUFFER_LIMIT) << "round " << round;
        ASSERT_LE(context->dialogText.units.size(), CHARCLI_TEXT_BUFFER_LIMIT) << "round " << round;
        ASSERT_LE(context->wordLists[0].words.size(), CHARCLI_WORD_LIST_LIMIT) << "round " << round;
        ASSERT_LE(context->wordLists[1].words.size(), CHARCLI_WORD_LIST_LIMIT) << "round " << round;
    }
    // Removing the agents must take their characters along and clear the own one; otherwise the
    // context would keep a pointer to a character that is gone.
    AgRemoveAllAgents(1);
    EXPECT_TRUE(CharCliGetContext()->characters.empty());
    EXPECT_EQ(CharCliGetContext()->ownCharacter, nullptr);
}

} // namespace
