// Random attribute, buff, pet and skill messages with the player's requests among them: nothing
// asserts, every sequence number is pending or recycled exactly once, and every list stays
// sorted and unique.
#include "CharCliTestSupport.h"
#include "AgentView/Character/AvChar.h"
#include "Client/Character/CharCli.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <random>

namespace {

// Fixed, so that a failing round comes up again on the next run of the same build.
constexpr uint32_t SEED = 0x3e62a7c1;
constexpr uint32_t ROUNDS = 20000;
// Few agents mean that messages often meet an existing record instead of creating a new one.
constexpr AgentId AGENTS = 6;

// Sends one random message or player request per step. The ranges are kept small so that adds,
// updates and removals hit the same entries, with some unrestricted numbers mixed in to reach the
// range checks.
class CSkillMutation {
public:
    explicit CSkillMutation(uint32_t seed) : m_rng(seed) {}
    void Step();

private:
    // Gives 0 to n - 1. n must not be 0, as the remainder would then be undefined.
    uint32_t Below(uint32_t n) { return uint32_t(m_rng() % n); }
    // One draw in five is a full 32-bit word and one lies below 70000. The other three lie below
    // 12, where they are likely to match stored entries.
    uint32_t Number() {
        switch (Below(5)) {
        case 0: return uint32_t(m_rng());
        case 1: return Below(70000);
        default: return Below(12);
        }
    }
    // Seven draws in eight give one of the agents 1 to 6, the rest any number, 0 included.
    AgentId Agent() { return Below(8) ? 1 + Below(AGENTS) : Number(); }
    uint32_t Skill() { return Below(4) ? 1 + Below(6) : Number(); }
    // One draw in three picks a chosen edge value such as NaN, infinity or -1. The others are raw
    // bits, which may also form any kind of float.
    uint32_t Float() {
        const float values[] = {0.0f, 0.5f, 3.0f, -1.0f, 1e30f, NAN, INFINITY};
        return Below(3) ? uint32_t(m_rng()) : std::bit_cast<uint32_t>(values[Below(7)]);
    }
    void Words(uint32_t words[], uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
            words[i] = Below(3) ? Below(12) : Number();
    }

    // The standard fixes this generator's output for a given seed. The order in which several
    // draws within one argument list run is left to the compiler, so another compiler may see
    // other messages.
    std::mt19937 m_rng;
};

void CSkillMutation::Step() {
    // Sixteen words is the longest list any case fills.
    uint32_t a[16], b[16], c[16];
    const AgentId agent = Agent();
    switch (Below(26)) {
    case 0: CharCliOnAttribChangeAck(agent, Below(4) ? Below(4) : Number()); break;
    case 1: CharCliOnAttribSetAdd(agent, Number(), Number()); break;
    case 2: CharCliOnAttribFreePoints(agent, Number()); break;
    case 3: CharCliOnAttribTotalPoints(agent, Number()); break;
    case 4: {
        // Runs from 0 to 16, so both an empty list and a full one occur, and the buffers are never
        // overrun.
        const uint32_t n = Below(17);
        Words(a, n), Words(b, n), Words(c, n);
        CharCliOnAttribUpdateAll(agent, n, a, b, c);
        break;
    }
    case 5: CharCliOnAttribUpdate(agent, Below(4) ? Below(52) : Number(), Number(), Number()); break;
    case 6: CharCliOnProfessionSet(agent, Below(13), Below(13), Number()); break;
    case 7: {
        // The player's operations need a record.
        if (!CharCliAttribGet(agent, 0))
            break;
        const uint32_t attribute = Below(CHARCLI_ATTRIBUTES);
        switch (Below(3)) {
        case 0: CharCliAttribRaise(agent, attribute); break;
        case 1: CharCliAttribLower(agent, attribute); break;
        // The count may reach 19 while the arrays hold 16 words, so the request must never read by
        // the count alone.
        default: Words(a, 16), Words(b, 16), CharCliAttribSendRequest16(agent, Below(20), a, b); break;
        }
        break;
    }
    // Buff ids come from 0 to 7 in all the buff cases, so additions repeat existing ids and
    // removals often find their entry.
    case 8: CharCliOnBuffSourceAdd(agent, Agent(), Skill(), Number(), Below(8)); break;
    case 9: CharCliOnBuffSourceRemove(agent, Below(8)); break;
    case 10: CharCliOnBuffTargetAdd(agent, Agent(), Skill(), Number(), Below(8)); break;
    case 11: CharCliOnBuffTargetAddTimed(agent, Skill(), Number(), Below(8), Float()); break;
    case 12: CharCliOnBuffTargetExtendTimed(agent, Number(), Below(8), Float()); break;
    case 13: CharCliOnBuffTargetRemove(agent, Below(8)); break;
    case 14:
        switch (Below(5)) {
        // One pet in four arrives with a null name, which the handler has to accept.
        case 0: CharCliOnPetAdd(agent, Agent(), Below(4) ? L"Rex" : nullptr, Number(), Number(), Number()); break;
        case 1: CharCliOnPetRemove(agent); break;
        case 2: CharCliOnPetRename(agent, L"Max"); break;
        case 3: CharCliOnCommanderMsg98(agent, Number()); break;
        default: CharCliOnCommanderMsg99(agent, Agent()); break;
        }
        break;
    case 15:
        switch (Below(4)) {
        case 0: CharCliOnSkillMsg100(agent, Number(), Number()); break;
        case 1: CharCliOnSkillMsg101(agent, Number()); break;
        case 2: CharCliOnSkillMsg104(agent, Skill(), Below(3)); break;
        default: CharCliOnSkillMsg105(agent); break;
        }
        break;
    case 16:
        switch (Below(4)) {
        case 0: CharCliOnSkillMsg208(agent, Number()); break;
        case 1: CharCliOnSkillMsg209(agent); break;
        case 2: CharCliOnSkillMsg210(agent, Skill(), Below(3), Number()); break;
        default: CharCliOnSkillMsg211(agent, Skill(), Below(3)); break;
        }
        break;
    case 17: {
        // The count runs from 0 to 8, but all eight places are filled, so no count reads an unset
        // word.
        const uint32_t n = Below(9);
        for (uint32_t i = 0; i < 8; ++i)
            a[i] = Skill(), b[i] = Below(4) ? Below(3) : Number();
        CharCliOnSkillBarSet(agent, n, a, b, Below(3));
        break;
    }
    case 18: CharCliOnSkillMsg218(agent, Below(4) ? Below(8) : Number(), Skill(), Below(3)); break;
    case 19:
        // Seven draws share six messages, so 233, with its random float, comes up twice as often
        // as each of the others.
        switch (Below(7)) {
        case 0: CharCliOnSkillMsg227(agent, Skill(), Below(3)); break;
        case 1: CharCliOnSkillMsg229(agent, Skill(), Below(4) ? Below(3) : Number()); break;
        case 2: CharCliOnSkillMsg230(agent, Skill(), Below(3), Number()); break;
        case 3: CharCliOnSkillMsg231(agent, Skill(), Below(3)); break;
        case 4: CharCliOnSkillMsg232(agent, Skill(), Below(3)); break;
        default: CharCliOnSkillMsg233(agent, Skill(), Below(3), Number(), Float()); break;
        }
        break;
    case 20: {
        // Up to 128 words, or 4096 skill bits. Zero gives an empty vector, whose data pointer may
        // be null.
        const uint32_t n = Below(129);
        std::vector<uint32_t> words(n);
        for (uint32_t & w : words)
            w = Below(2) ? uint32_t(m_rng()) : 0;
        // Message 220 counts its list in words and 212 in bytes, hence the factor 4.
        Below(2) ? CharCliOnSkillMsg220(n, words.data()) : CharCliOnSkillMsg212(n * 4, words.data());
        break;
    }
    case 21:
        switch (Below(4)) {
        case 0: CharCliOnSkillMsg221(Skill(), Number()); break;
        case 1: CharCliOnSkillMsg222(Skill(), Number()); break;
        case 2: CharCliOnSkillMsg223(Skill()); break;
        default: CharCliOnSkillMsg215(Skill(), Skill(), Below(4) ? Below(3) : Number()); break;
        }
        break;
    case 22: {
        const uint32_t slot = Below(8);
        switch (Below(5)) {
        case 0: CharCliSkillBarRequest98(agent, slot, Skill(), Below(3)); break;
        case 1: Words(a, 8), CharCliSkillBarLoad(agent, Below(12), a); break;
        case 2: CharCliSkillBarRequest100(agent, slot, Below(8)); break;
        case 3: CharCliSkillRequest32(agent, slot, Number()); break;
        default: CharCliSkillRequest33(agent, slot); break;
        }
        break;
    }
    case 23: {
        uint32_t copy = 0;
        const uint32_t slot = Below(8);
        // The windows never ask for agent 0 while the client flags forbid it.
        if (!agent && !(CharCliGetContext()->skills.clientFlags & 0x2))
            break;
        CharCliSkillBarGetSkill(agent, slot, &copy);
        CharCliSkillBarGetRecharge(agent, slot);
        CharCliSkillBarIsSlotPending(agent, slot);
        // Half of the walks start at the beginning and half at an arbitrary position, which must
        // end the walk cleanly instead of reading outside the list.
        uint32_t iterator = Below(2) ? 0 : Number(), skill = 0, count = 0;
        // The body is empty because only the walk matters. It stops when the call fails or hands
        // out skill 0.
        while (CharCliSkillLearnableEnum(&iterator, &skill, &count) && skill)
            ;
        break;
    }
    case 24:
        // Covers all four settings of the two low bits. Bit 0x2 is the one case 23 checks before
        // it asks for agent 0.
        CharCliOnClientFlags(Below(4));
        break;
    default:
        // A reset happens about once in 26 * 40 = 1040 steps, some 19 times in the whole run. The
        // state thus has time to build up between resets.
        if (!Below(40))
            CharCliContextReset();
        else
            CharCliOnAgentCharacterRemove(agent);
        break;
    }
}

template <class T, class Key>
bool SortedUnique(const std::vector<T> & entries, Key key) {
    // Compares neighbours with a strict less-than, so equal keys fail just as wrongly ordered ones
    // do. Lists with no entry or one entry pass.
    for (size_t i = 1; i < entries.size(); ++i)
        if (!(key(entries[i - 1]) < key(entries[i])))
            return false;
    return true;
}

using CharCliSkillMutation = CharCliTest;

// Checks the whole skill state after every step, so a broken rule is reported in the round that
// broke it. ASSERT stops at the first failure, as later rounds would only build on damaged lists.
TEST_F(CharCliSkillMutation, RandomMessagesKeepSequenceNumbersAndListsSound) {
    std::printf("skill and attribute mutation seed 0x%08x, %u rounds\n", SEED, ROUNDS);
    SetInstanceKind(1);
    CSkillMutation mutation(SEED);
    const auto agentOf = [](const auto & e) { return e.agent; };
    for (uint32_t round = 0; round < ROUNDS; ++round) {
        mutation.Step();
        // Empties both recorders each round, otherwise they would grow over all 20000 rounds.
        Take();
        Sent();
        // Fetched anew each round, because the step may have reset the context.
        const CharCliSkillTables & t = CharCliGetContext()->skills;
        ASSERT_TRUE(SortedUnique(t.attribSets, agentOf)) << round;
        for (const CharCliAttribSet & set : t.attribSets) {
            ASSERT_TRUE(SortedUnique(set.present, [](uint32_t a) { return a; })) << round;
            // Works on a copy, since the numbers get merged and sorted. With 1 recycled and 0 and
            // 2 pending, the merged list is 0, 1, 2, and nextSequence must be 3.
            std::vector<uint32_t> numbers = set.recycled;
            for (const CharCliAttribChange & change : set.pending)
                numbers.push_back(change.sequence);
            std::sort(numbers.begin(), numbers.end());
            for (uint32_t i = 0; i < numbers.size(); ++i)
                ASSERT_EQ(numbers[i], i) << "round " << round << " agent " << set.agent;
            // Together with the loop above this proves that every number handed out so far is in
            // exactly one place: a lost one leaves a gap and a doubled one repeats.
            ASSERT_EQ(numbers.size(), set.nextSequence) << round;
            // Random totals and point changes must not drive the points, or the ranks below, under
            // zero.
            ASSERT_GE(set.freePoints, 0) << round;
            for (const CharCliAttribute & entry : set.entries)
                ASSERT_GE(entry.rank, 0) << round;
        }
        ASSERT_TRUE(SortedUnique(t.buffs, agentOf)) << round;
        for (const CharCliBuffState & state : t.buffs) {
            ASSERT_TRUE(SortedUnique(state.sources, [](const CharCliBuffSource & s) { return s.buffId; })) << round;
            ASSERT_TRUE(SortedUnique(state.targets, [](const CharCliBuffTarget & s) { return s.buffId; })) << round;
        }
        ASSERT_TRUE(SortedUnique(t.pets, agentOf)) << round;
        ASSERT_TRUE(SortedUnique(t.skillBars, agentOf)) << round;
        for (const CharCliSkillBar & bar : t.skillBars) {
            // At most one change may be pending per key, so a newer request has to replace the
            // older entry.
            ASSERT_TRUE(SortedUnique(bar.pending, [](const CharCliSkillPending & p) { return p.key; })) << round;
            // CHARCLI_SLOT_NONE is the largest value allowed and stands for no active slot.
            ASSERT_LE(bar.activeSlot, CHARCLI_SLOT_NONE) << round;
        }
        ASSERT_TRUE(SortedUnique(t.learnable.counts, [](const CharCliSkillCount & c) { return c.skill; })) << round;
        // The limit counts skills, and each word holds 32 of them, hence the division.
        ASSERT_LE(t.learnable.knownBits.size(), CHARCLI_COPY_LIMIT / 32) << round;
        // A loose bound: the queue may gain no more than one entry per round on average, which
        // catches runaway growth.
        ASSERT_LE(t.skillViewQueue.size(), ROUNDS) << round;
    }
}

} // namespace
