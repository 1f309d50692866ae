// Attributes with the player's pending changes; the attributes are found in the generated tables
// by their profession and flag.
#include "CharCliTestSupport.h"
#include "Client/Character/CharCli.h"
#include "Const/ConstAttrib.h"
#include "Support/TestCaseFile.h"

#include <algorithm>

namespace {

// Checks the attribute record of one agent, in which the player's unacknowledged raises and lowers
// lie on top of the server's values. A raise or lower changes rank and points at once, sends a
// request with a sequence number and waits as pending; the acknowledgement takes that prediction
// off again, leaving what the server has reported. Start has to run before a test reads entries,
// and Take() and Sent() drain what was posted and sent so far. The last part replays recorded
// steps and compares the whole record with a model after each one.
constexpr AgentId HERO = 7;
constexpr uint32_t PRIMARY = 1;
constexpr uint32_t SECONDARY = 2;
constexpr uint32_t OTHER = 3;

// The first attribute of the profession with flag bit 0 set or clear.
uint32_t AttributeOf(uint32_t profession, bool primaryOnly) {
    // The lowest matching number wins. CHARCLI_ATTRIBUTES means none was found, which the tests
    // rule out with ASSERT_LT before using the result as an attribute.
    for (uint32_t a = 0; a < CHARCLI_ATTRIBUTES; ++a)
        if (ConstGetAttributeProfession(a) == profession && bool(ConstGetAttributeFlags(a) & 1) == primaryOnly)
            return a;
    return CHARCLI_ATTRIBUTES;
}

// The attributes a profession gives, with flag bit 0 or without.
std::vector<uint32_t> AttributesOf(uint32_t profession, bool withPrimaryOnly) {
    std::vector<uint32_t> list;
    // Walking upward gives an ascending list, so one profession's attributes need no sorting.
    for (uint32_t a = 0; a < CHARCLI_ATTRIBUTES; ++a)
        if (ConstGetAttributeProfession(a) == profession && (withPrimaryOnly || !(ConstGetAttributeFlags(a) & 1)))
            list.push_back(a);
    return list;
}

class CharCliAttrib : public CharCliTest {
protected:
    // The agent with both professions, a record with the free points and its attributes listed.
    void Start(uint32_t freePoints, uint32_t secondary = SECONDARY) {
        // The record has to exist for the professions to fill its list; 80 is the total that
        // CharCliAttribGetTotalPoints returns later.
        CharCliOnAttribSetAdd(HERO, freePoints, 80);
        CharCliOnProfessionSet(HERO, PRIMARY, secondary, 0);
        Take();
    }
    // Needs a record for the agent, since CharCliAttribGet returns null without one. The reference
    // shows the live entry, so it follows later changes.
    const CharCliAttribute & Entry(uint32_t attribute) { return *CharCliAttribGet(HERO, attribute); }
    std::vector<uint32_t> Listed() {
        std::vector<uint32_t> list;
        uint32_t iterator = 0;
        // The iterator starts at 0 and is advanced by the call, until null ends the list.
        while (const CharCliAttribute * entry = CharCliAttribEnum(HERO, &iterator))
            list.push_back(entry->attribute);
        return list;
    }
    std::string Line(const char name[], uint32_t a, uint32_t b) {
        return std::string(name) + " [" + std::to_string(a) + ' ' + std::to_string(b) + ']';
    }
    // Builds the expected line from the entry as it is now, so it must be called after the change
    // it describes; it proves that notification and record agree, not that the numbers are right.
    std::string Changed(uint32_t attribute) {
        const CharCliAttribute & e = Entry(attribute);
        return "ATTRIB 7 [" + std::to_string(attribute) + ' ' + std::to_string(e.rank) + ' ' +
               std::to_string(e.effectiveRank) + ' ' + std::to_string(e.refund) + ' ' + std::to_string(e.nextCost) +
               ']';
    }
};

TEST_F(CharCliAttrib, CostsAndAffordableRaises) {
    const uint32_t a = AttributeOf(PRIMARY, true);
    ASSERT_LT(a, CHARCLI_ATTRIBUTES);
    Start(5);
    // At rank 11 the step to 12 costs 20, and lowering to 10 would give back 16.
    CharCliOnAttribUpdate(HERO, a, 11, 11);
    EXPECT_EQ(Entry(a).nextCost, 20u);
    EXPECT_EQ(Entry(a).refund, 16u);
    CharCliOnAttribUpdate(HERO, a, 5, 5);
    EXPECT_EQ(Entry(a).nextCost, 6u);
    // Rank 6 costs 6 and only 5 points are free, so nothing changes and no request goes out.
    CharCliAttribRaise(HERO, a);
    EXPECT_EQ(Entry(a).rank, 5);
    CharCliOnAttribFreePoints(HERO, 6);
    Take();
    // Exactly enough is accepted: 6 points less 6 leave 0. The points are posted before the
    // attribute.
    CharCliAttribRaise(HERO, a);
    EXPECT_EQ(CharCliAttribGetFreePoints(HERO), 0);
    EXPECT_EQ(Take(), (Lines{Line("ATTRIB_POINTS", HERO, 0), Changed(a)}));
    // The raise of 6 is still pending, so only 34 of the 40 are free for now.
    CharCliOnAttribFreePoints(HERO, 40);
    // The acknowledgement removes the prediction and its cost, 34 + 6 = 40. The next raise then
    // takes 20 and leaves the 20 checked below.
    CharCliOnAttribChangeAck(HERO, 0);
    CharCliOnAttribUpdate(HERO, a, 11, 11);
    CharCliAttribRaise(HERO, a);
    EXPECT_EQ(Entry(a).rank, 12);
    EXPECT_EQ(Entry(a).nextCost, CHARCLI_COST_NONE);
    // Rank 12 has no next cost, so this raise is refused however many points are free.
    CharCliAttribRaise(HERO, a);
    // The server's rank 12 with the pending raise on top costs as rank 12.
    CharCliOnAttribUpdate(HERO, a, 12, 12);
    EXPECT_EQ(Entry(a).rank, 13);
    EXPECT_EQ(Entry(a).refund, 20u);
    EXPECT_EQ(CharCliAttribGetFreePoints(HERO), 20);
    // Two of the four raises were refused. Both requests carry sequence number 0, as the first had
    // been acknowledged before the second was made.
    EXPECT_EQ(Sent(), (Lines{"15 7 0 " + std::to_string(a), "15 7 0 " + std::to_string(a)}));
    // Lowering refunds the rank's cost; at rank 0 it does nothing.
    CharCliOnAttribChangeAck(HERO, 0);
    CharCliOnAttribUpdate(HERO, a, 1, 1);
    CharCliAttribLower(HERO, a);
    CharCliAttribLower(HERO, a);
    EXPECT_EQ(Sent(), (Lines{"14 7 0 " + std::to_string(a)}));
    EXPECT_EQ(CharCliAttribGetFreePoints(HERO), 41);
}

TEST_F(CharCliAttrib, PendingChangesStayOnTopUntilAcknowledged) {
    const uint32_t a = AttributeOf(PRIMARY, true);
    const uint32_t b = AttributeOf(PRIMARY, false);
    ASSERT_LT(b, CHARCLI_ATTRIBUTES);
    Start(10);
    CharCliOnAttribUpdate(HERO, a, 3, 3);
    CharCliAttribRaise(HERO, a);
    // The step from rank 3 to 4 costs 4, so 10 become 6 before the server has answered.
    EXPECT_EQ(CharCliAttribGetFreePoints(HERO), 6);
    // The server's new rank includes the raise: shown one higher until the acknowledgement.
    CharCliOnAttribUpdate(HERO, a, 4, 4);
    EXPECT_EQ(Entry(a).rank, 5);
    CharCliOnAttribChangeAck(HERO, 1);  // not the oldest: ignored
    EXPECT_EQ(Entry(a).rank, 5);
    // Now the predicted step comes off, 5 back to 4, in the effective rank and the next cost too.
    CharCliOnAttribChangeAck(HERO, 0);
    EXPECT_EQ(Entry(a).rank, 4);
    EXPECT_EQ(Entry(a).effectiveRank, 4);
    EXPECT_EQ(Entry(a).nextCost, 5u);
    // 57 while a raise of 3 is pending: free points are the value less 3, posted as received.
    CharCliOnAttribUpdate(HERO, b, 2, 2);
    Take();
    CharCliAttribRaise(HERO, b);
    CharCliOnAttribFreePoints(HERO, 10);
    EXPECT_EQ(CharCliAttribGetFreePoints(HERO), 7);
    Lines lines = Take();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), Line("ATTRIB_POINTS", HERO, 10));
    // Sequence numbers 0, 1, 2; 59 drops the pending ones and they come back, last first.
    EXPECT_EQ(Sent(), (Lines{"15 7 0 " + std::to_string(a), "15 7 0 " + std::to_string(b)}));
    // This raise to rank 4 costs 4 and the lowering of the other attribute refunds 4, so 7 points
    // stay free with three changes pending.
    CharCliAttribRaise(HERO, b);
    CharCliAttribLower(HERO, a);
    const uint32_t attributes[] = {a, b};
    const uint32_t ranks[] = {6, 1};
    const uint32_t effective[] = {7, 1};
    // Server ranks replace the predicted ones without anything on top, and the net 3 points of the
    // dropped changes return: 7 + 3 = 10.
    CharCliOnAttribUpdateAll(HERO, 2, attributes, ranks, effective);
    EXPECT_EQ(Entry(a).rank, 6);
    EXPECT_EQ(Entry(a).effectiveRank, 7);
    EXPECT_EQ(Entry(b).rank, 1);
    EXPECT_EQ(CharCliAttribGetFreePoints(HERO), 10);
    CharCliAttribRaise(HERO, b);
    CharCliAttribRaise(HERO, b);
    CharCliAttribRaise(HERO, b);
    // From rank 1 the three raises cost 2 + 3 + 4 = 9 and leave 1 point. This fourth one would
    // cost 5 and sends nothing.
    CharCliAttribRaise(HERO, b);
    // The first two requests were made before the full update dropped the pending changes; the
    // other three take the returned numbers 2, 1 and 0.
    EXPECT_EQ(Sent(), (Lines{"15 7 1 " + std::to_string(b), "14 7 2 " + std::to_string(a),
                             "15 7 2 " + std::to_string(b), "15 7 1 " + std::to_string(b),
                             "15 7 0 " + std::to_string(b)}));
    EXPECT_TRUE(CharCliGetContext()->skills.attribSets[0].recycled.empty());
    // No fresh number was needed, so the next one to hand out is still 3.
    EXPECT_EQ(CharCliGetContext()->skills.attribSets[0].nextSequence, 3u);
}

TEST_F(CharCliAttrib, AcknowledgedSequenceNumbersAreTakenAgain) {
    const uint32_t a = AttributeOf(PRIMARY, false);
    Start(30);
    CharCliAttribRaise(HERO, a);
    CharCliAttribRaise(HERO, a);
    CharCliAttribRaise(HERO, a);
    // Number 0 becomes free while 1 and 2 stay pending, so the next raise takes 0 again and not 3.
    CharCliOnAttribChangeAck(HERO, 0);
    CharCliAttribRaise(HERO, a);
    const std::string n = std::to_string(a);
    EXPECT_EQ(Sent(), (Lines{"15 7 0 " + n, "15 7 1 " + n, "15 7 2 " + n, "15 7 0 " + n}));
}

TEST_F(CharCliAttrib, ProfessionsDecideWhichAttributesAreListed) {
    const uint32_t secondaryPrimary = AttributeOf(SECONDARY, true);
    const uint32_t secondaryOther = AttributeOf(SECONDARY, false);
    ASSERT_LT(secondaryPrimary, CHARCLI_ATTRIBUTES);
    ASSERT_LT(secondaryOther, CHARCLI_ATTRIBUTES);
    Start(20);
    // This attribute is already listed through the profession; a server update with rank 0 must
    // not list it twice.
    CharCliOnAttribUpdate(HERO, secondaryOther, 0, 0);
    std::vector<uint32_t> want = AttributesOf(PRIMARY, true);
    // The second profession gives only its attributes without flag bit 0, the first gives all of
    // its own.
    for (uint32_t a : AttributesOf(SECONDARY, false))
        want.push_back(a);
    // The record lists by ascending attribute number, while the expected list was joined
    // profession by profession.
    std::sort(want.begin(), want.end());
    EXPECT_EQ(Listed(), want);
    // A secondary attribute with flag bit 0: never added, never raised; listed with a rank.
    EXPECT_EQ(Entry(secondaryPrimary).nextCost, 0u);
    CharCliAttribRaise(HERO, secondaryPrimary);
    CharCliOnAttribUpdate(HERO, secondaryPrimary, 2, 2);
    // With a rank from the server the entry is filled, but it has no next cost, and that blocks
    // the raise.
    EXPECT_EQ(Entry(secondaryPrimary).nextCost, CHARCLI_COST_NONE);
    CharCliAttribRaise(HERO, secondaryPrimary);
    EXPECT_EQ(Sent(), Lines{});
    // A new secondary profession: the old one's unranked attributes go, the new one's come.
    Take();
    CharCliOnProfessionSet(HERO, PRIMARY, OTHER, 0);
    Lines removed;
    // Only lines that begin with ATTRIB_SET matter here; the change of profession may post others.
    for (const std::string & line : Take())
        if (line.rfind("ATTRIB_SET", 0) == 0)
            removed.push_back(line);
    Lines wantRemoved;
    for (uint32_t a : AttributesOf(SECONDARY, false))
        wantRemoved.push_back(Line("ATTRIB_SET", HERO, a));
    // The old attributes are taken out from the highest number down.
    std::reverse(wantRemoved.begin(), wantRemoved.end());
    EXPECT_EQ(removed, wantRemoved);
    want = AttributesOf(PRIMARY, true);
    // The old secondary profession's attribute stays listed because the server gave it rank 2.
    want.push_back(secondaryPrimary);
    for (uint32_t a : AttributesOf(OTHER, false))
        want.push_back(a);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(Listed(), want);
    // Server data outside the protocol is ignored.
    CharCliOnAttribUpdate(HERO, 51, 1, 1);
    // The agent has a record already, so this does not replace it: the total stays 80 and does not
    // become 1.
    CharCliOnAttribSetAdd(HERO, 1, 1);
    // Agent 8 has no record, so neither message creates one or posts anything.
    CharCliOnAttribFreePoints(HERO + 1, 1);
    CharCliOnAttribChangeAck(HERO + 1, 0);
    EXPECT_EQ(Take(), Lines{});
    EXPECT_EQ(CharCliAttribGetTotalPoints(HERO), 80);
    CharCliOnAgentCharacterRemove(HERO);
    EXPECT_EQ(CharCliAttribGet(HERO, 0), nullptr);
}

} // namespace

namespace {

// Run by tools/attrib_model.py: each step's operation, then the record against the model's state.
std::string Joined(const std::vector<std::string> & items) {
    // An empty list becomes "-", so each field of the state text has a visible value.
    std::string text;
    for (const std::string & item : items)
        text += (text.empty() ? "" : ",") + item;
    return text.empty() ? "-" : text;
}

// Writes the whole record and the requests of one step as a single text in the model's format. The
// agent must have a record, which a "new" step creates. Lists are joined in their stored order, so
// a different order counts as a mismatch too.
std::string State(const Lines & sent) {
    const CharCliAttribSet & set = *CharCliFindAgent(CharCliGetContext()->skills.attribSets, HERO);
    std::vector<std::string> pending, recycled, present, entries, requests;
    for (const CharCliAttribChange & c : set.pending)
        pending.push_back(std::to_string(c.sequence) + ':' + std::to_string(c.attribute) + ':' +
                          std::to_string(c.rankDelta) + ':' + std::to_string(c.pointsDelta));
    for (uint32_t s : set.recycled)
        recycled.push_back(std::to_string(s));
    for (uint32_t a : set.present)
        present.push_back(std::to_string(a));
    for (const CharCliAttribute & e : set.entries)
        entries.push_back(std::to_string(e.attribute) + ':' + std::to_string(e.rank) + ':' +
                          std::to_string(e.effectiveRank) + ':' + std::to_string(e.refund) + ':' +
                          std::to_string(e.nextCost));
    for (std::string line : sent) {
        // The fields of the state are parted by spaces, so a request has to be one word: "15 7 0
        // 4" becomes "15:7:0:4".
        std::replace(line.begin(), line.end(), ' ', ':');
        requests.push_back(line);
    }
    return "f=" + std::to_string(set.freePoints) + " t=" + std::to_string(set.totalPoints) +
           " n=" + std::to_string(set.nextSequence) + " p=" + Joined(pending) + " r=" + Joined(recycled) +
           " l=" + Joined(present) + " e=" + Joined(entries) + " s=" + Joined(requests);
}

using CharCliAttribCases = CharCliTest;

// The record lives on from step to step, so a mismatch can cause more in the steps after it, and
// the run ends after five.
TEST_F(CharCliAttribCases, TheRecordFollowsTheModelStepByStep) {
    const char * path = TestCaseFilePath("OV_ATTRIB_CASES");
    if (!path)
        GTEST_SKIP() << "run through tools/attrib_model.py";
    const std::vector<TestCase> cases = TestReadCases(path, {"step"});
    ASSERT_FALSE(cases.empty());
    size_t failures = 0;
    for (size_t k = 0; k < cases.size() && failures < 5; ++k) {
        const TestCase & c = cases[k];
        // Word 1 is the operation and its operands start at word 2.
        const auto n = [&c](size_t i) { return uint32_t(std::stoul(c[i])); };
        const std::string & op = c[1];
        if (op == "new") {
            // An existing record would make the add a no-op, so the old one goes first, and the
            // professions with it.
            CharCliOnAgentCharacterRemove(HERO);
            CharCliProfessionRemove(HERO);
            CharCliOnAttribSetAdd(HERO, n(2), n(3));
        } else if (op == "raise") {
            CharCliAttribRaise(HERO, n(2));
        } else if (op == "lower") {
            CharCliAttribLower(HERO, n(2));
        } else if (op == "ack") {
            CharCliOnAttribChangeAck(HERO, n(2));
        } else if (op == "free") {
            CharCliOnAttribFreePoints(HERO, n(2));
        } else if (op == "all") {
            const uint32_t count = n(2);
            std::vector<uint32_t> lists[3];
            for (uint32_t i = 0; i < count; ++i)
                for (uint32_t j = 0; j < 3; ++j)
                    lists[j].push_back(n(3 + 3 * i + j));
            CharCliOnAttribUpdateAll(HERO, count, lists[0].data(), lists[1].data(), lists[2].data());
        } else if (op == "set") {
            CharCliOnAttribUpdate(HERO, n(2), n(3), n(4));
        } else if (op == "prof") {
            CharCliOnProfessionSet(HERO, n(2), n(3), 0);
        } else {
            FAIL() << "unknown step " << op;
        }
        // Notifications are not part of the model's state.
        Take();
        // Each step must contain "="; the words behind it are the expected state, joined again
        // with single spaces to match State.
        const auto equals = std::find(c.begin(), c.end(), "=");
        std::string want;
        for (auto it = equals + 1; it != c.end(); ++it)
            want += (want.empty() ? "" : " ") + *it;
        // Sent() hands out only requests made since its last call, so each step is compared with
        // its own.
        const std::string got = State(Sent());
        if (got != want) {
            ++failures;
            ADD_FAILURE() << "step " << k << " (" << op << ")\n got " << got << "\nwant " << want;
        }
    }
}

} // namespace
