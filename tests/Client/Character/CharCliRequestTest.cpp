// The player's requests: what each sends, and that failed checks send nothing.
#include "CharCliTestSupport.h"
#include "Client/Character/CharCli.h"
#include "Const/ConstSkill.h"

#include <functional>

namespace {

using CharCliRequest = CharCliTest;

// Lists go out in their full capacity.
std::string Zeros(uint32_t count) {
    // Each zero brings its own leading space, so the result can be appended straight to a list.
    // Request 80 fills 16 places: three values and Zeros(13).
    std::string zeros;
    for (uint32_t i = 0; i < count; ++i)
        zeros += " 0";
    return zeros;
}

// The call is a std::function because some rows capture the local point and arrays by reference.
// The rows must therefore not outlive the test that builds them.
struct RequestCase {
    const char *          name;
    std::function<void()> call;
    std::string           expected;  // with an own character alive in kind 1
};

// Walks one table several times under changed conditions: own character alive, dead, another
// instance kind, and no own character. The order matters, since each stage changes the state the
// next one starts from.
TEST_F(CharCliRequest, EachRequestSendsItsRecordOrNothing) {
    const AgPosition point = {{10.0f, 20.0f, 3, 0}};
    const uint32_t values[3] = {7, 8, 9};
    const uint32_t record62[7] = {1, 2, 3, 4, 5, 6, 7};
    // Request 49 packs a pair into one word, the second number in the high half: (6 << 16) | 5 =
    // 393221.
    const int32_t pairs[2] = {5, 6};
    const std::string x = CharTestFloat(10.0f), y = CharTestFloat(20.0f);
    const RequestCase cases[] = {
        {"23", [] { CharCliSendCommand23(4, 2); }, "23 4 2"},
        {"24", [] { CharCliSendCommand24(4, 5); }, "24 4 5"},
        {"25", [] { CharCliSendCommand25(4); }, "25 4"},
        {"28", [] { CharCliSendSkillBarRequest28(9, 7); }, "28 9 7"},
        {"30", [&] { CharCliSendCompassRequest30(9, &point); }, "30 9 " + x + ' ' + y + " 3"},
        {"31", [&] { CharCliSendCompassRequest31(&point); }, "31 " + x + ' ' + y + " 3"},
        {"37", [] { CharCliSendRequest37(5); }, "37 5"},
        {"38", [] { CharCliSendEffectRequest38(5, 6); }, "38 5 6"},
        {"39", [] { CharCliSendEffectRequest39(5, 6); }, "39 5 6"},
        {"40", [] { CharCliSendAgentAction40(5, 6); }, "40 5 6"},
        {"42", [] { CharCliSendRequest42(5, 6); }, "42 5 6"},
        {"43", [] { CharCliSendWeaponRequest43(5, 6, 7); }, "43 5 6 7"},
        {"44", [] { CharCliOwnCharacterRequest44(5, 6); }, "44 5 6"},
        {"46", [] { CharCliOwnCharacterRequest46(); }, "46"},
        {"47", [] { CharCliOwnCharacterRequest47(5); }, "47 5"},
        {"49", [&] { CharCliSendCompassRequest49(5, 1, pairs); }, "49 5 1 " + std::to_string((6u << 16) | 5u) + Zeros(15)},
        {"50", [] { CharCliSendRequest50(5); }, "50 5 1"},
        {"50ex", [] { CharCliSendRequest50Ex(5, 0); }, "50 5 0"},
        {"53", [] { CharCliSendRequest53(5); }, "53 5"},
        {"56", [] { CharCliSendWeaponRequest56(5); }, "56 5"},
        {"57", [] { CharCliOwnCharacterRequest57(5); }, "57 5"},
        {"59", [] { CharCliSendGuildFactionRequest59(1, 2, 3); }, "59 1 2 3"},
        {"62", [&] { CharCliSendRequest62(9, record62); }, "62 9 1 2 3 4 5 6 7"},
        {"63", [] { CharCliOwnCharacterRequest63(5, 6); }, "63 5 6"},
        {"65", [] { CharCliSendVendorRequest65(5); }, "65 5"},
        {"66", [] { CharCliSendSkillPlaceRequest66(5); }, "66 5"},
        {"69", [] { CharCliOwnCharacterRequest69(5, 6); }, "69 5 6"},
        {"71", [] { CharCliSendRequest71(5, 6); }, "71 5 6"},
        {"72", [] { CharCliSendRequest72(5); }, "72 5"},
        {"73", [] { CharCliSendMapRequest73(5); }, "73 5"},
        {"78", [&] { CharCliSendMapTravelRequest78(&point); }, "78 " + x + ' ' + y + " 3"},
        {"79", [] { CharCliOwnCharacterRequest79(5); }, "79 5"},
        {"80", [&] { CharCliSendVendorTransaction83(1, 2, 0, nullptr, nullptr, 3, 3, values, nullptr); },
         "80 1 2 0" + Zeros(16) + " 3 3 7 8 9" + Zeros(13)},
        {"81", [] { CharCliSendVendorQuote81(5); }, "81 5"},
        {"85", [] { CharCliSendItemRequest85(5, 6, 7); }, "85 5 6 7"},
        {"86", [] { CharCliSendItemRequest86(4, 5, 6, 7); }, "86 4 5 6 7"},
        {"87", [] { CharCliOwnCharacterRequest87(5, 6); }, "87 5 6"},
        {"88", [] { CharCliOwnCharacterRequest88(5, 6); }, "88 5 6"},
        {"89", [] { CharCliSendNpcRequest89(5); }, "89 5"},
        {"91", [] { CharCliSendHairStyleRequest91(5); }, "91 5"},
        {"93", [] { CharCliSendRequest93(5, 6); }, "93 5 6"},
        {"94", [] { CharCliSendTitleRequest94(5); }, "94 5"},
        {"95", [] { CharCliSendTitleRequest95(); }, "95"},
        {"96", [] { CharCliSendSkillCaptureRequest96(); }, "96"},
        {"97", [] { CharCliSendSkillCaptureRequest97(5); }, "97 5"},
        {"102", [] { CharCliSendCreateRequest102(5, 6); }, "102 5 6"},
    };
    SetInstanceKind(1);
    CCharCliCharacter * own = MakeOwn(2, 40);
    ASSERT_NE(own, nullptr);
    // Discards whatever the setup sent, so the first row is compared with its own request only.
    Sent();
    for (const RequestCase & c : cases) {
        c.call();
        // Comparing after every call, with the row's name in the message, shows both a wrong
        // record and an extra one at the row that caused it.
        EXPECT_EQ(Sent(), Lines{c.expected}) << c.name;
    }
    // Those that need the own character alive send nothing while it is dead; 44 still sends.
    own->controlFlags |= CHARCLI_CONTROL_DEAD;
    // Matched against the row names, so a renamed row would silently drop out of this check.
    const std::string dead[] = {"46", "57", "59", "62", "63", "65", "66", "69", "78", "79", "80", "81", "87", "88", "89"};
    for (const RequestCase & c : cases) {
        if (std::find(std::begin(dead), std::end(dead), c.name) == std::end(dead))
            continue;
        c.call();
        EXPECT_EQ(Sent(), Lines{}) << c.name;
    }
    // While the own character is dead, these two still answer non-zero although nothing is sent.
    // The return value alone does not tell whether a request went out.
    EXPECT_NE(CharCliSendVendorRequest65(5), 0u);
    EXPECT_NE(CharCliSendGuildFactionRequest59(1, 2, 3), 0u);
    CharCliOwnCharacterRequest44(5, 6);
    EXPECT_EQ(Sent(), Lines{"44 5 6"});
    // Outside kind 1: no 30, 31, 44, 50.
    own->controlFlags = 0;
    Take();
    // The dead flag has just been cleared, so the instance kind is the only reason left for these
    // requests to stay unsent.
    SetInstanceKind(0);
    // Names are compared whole, so "50" does not select the row "50ex".
    for (const char * name : {"30", "31", "44", "50"})
        for (const RequestCase & c : cases)
            if (c.name == std::string(name))
                c.call();
    EXPECT_EQ(Sent(), Lines{});
    // Without an own character: no 47, and 65 answers 0.
    CharCliGetContext()->ownCharacter = nullptr;
    CharCliOwnCharacterRequest47(5);
    // Zero here means there is no own character, unlike the non-zero answer for a dead one.
    EXPECT_EQ(CharCliSendVendorRequest65(5), 0u);
    EXPECT_EQ(Sent(), Lines{});
}

// Requests 35 and 36 go out in kind 1 only. Both kinds run before the single check, so any record
// sent in kind 0 would appear as an extra line.
TEST_F(CharCliRequest, HeroRequestsByInstanceKind) {
    SetInstanceKind(0);
    CharCliSendHeroRequest35(37);
    CharCliSendHeroRequest36(38);
    SetInstanceKind(1);
    CharCliSendHeroRequest35(37);
    CharCliSendHeroRequest36(38);
    EXPECT_EQ(Sent(), (Lines{"35 37", "36 38"}));
    // Clearing a hero's look disables it and sends 36 (kind 0 only) and 92.
    const uint32_t none[5] = {};
    // The five-word arrays stay zero and the last pointer is null; the hero only has to exist for
    // the clearing below.
    CharCliOnHeroDataAdd(9, 1, 1, 0, 900, 901, 0, 0, 0, none, none, nullptr);
    Take();
    SetInstanceKind(0);
    CharCliHeroClearAppearance(9);
    // Clearing sends 36 in kind 0, the very kind in which CharCliSendHeroRequest36 sent nothing
    // above.
    EXPECT_EQ(Sent(), (Lines{"36 9", "92 9 0"}));
    EXPECT_EQ(CharCliHeroIsDisabled(9), 1u);
    EXPECT_EQ(Take(), Lines{"HERO_DISABLED [9 0 1]"});
}

// Without an own character the helpers must answer zero, false and a zero vector. Once one exists
// they read from its record.
TEST_F(CharCliRequest, OwnCharacterHelpers) {
    EXPECT_EQ(CharCliOwnCharacterFlag0(), 0u);
    EXPECT_FALSE(CharCliOwnCharacterTimestampRecent());
    const AgVector none = CharCliGetOwnCharacterPair();
    EXPECT_EQ(none.x, 0.0f);
    CCharCliCharacter * own = MakeOwn(2, 40);
    // The direction is read back through the pair getter, which shows that both use the same
    // stored vector.
    CharCliOwnCharacterSetSteerDirection({0.0f, 1.0f});
    EXPECT_EQ(CharCliGetOwnCharacterPair().y, 1.0f);
    // The helper returns bit 0 of the record's flags and masks out the others.
    EXPECT_EQ(CharCliOwnCharacterFlag0(), own->flags & 1);
    // Dropping needs a carried item.
    Sent();
    CharCliDropCarriedItem();
    EXPECT_EQ(Sent(), Lines{});
}

// Counts the skills with store flag 1 directly, then walks every pair of type and index. Equal
// totals show that no such skill is missed and none is found twice.
TEST_F(CharCliRequest, SkillsByKeysWalkEachStoreGroupOnce) {
    uint32_t stored = 0;
    for (uint32_t id = 0; id < CONST_SKILL_NONE; ++id)
        stored += ConstGetSkill(id)->storeFlag == 1;
    uint32_t found = 0;
    for (uint32_t a = 0; a <= 5; ++a) {
        for (uint32_t index = 0; index <= 11; ++index) {
            // UINT32_MAX starts the walk before the first id, so skill 0 can be found too. Each
            // hit moves the iterator to the skill found.
            uint32_t iterator = UINT32_MAX, skill = 0, previous = 0;
            bool first = true;
            while (CharCliFindSkillByKeys(a, index, &iterator, &skill)) {
                const ConstSkill * row = ConstGetSkill(skill);
                ASSERT_EQ(iterator, skill);
                // Ids must rise strictly, which also guarantees that the walk ends. The first hit
                // is exempt because previous starts at 0, which is itself a valid id.
                ASSERT_TRUE(first || skill > previous);
                ASSERT_TRUE(row->storeFlag == 1 && row->type == a && row->recharge == index) << skill;
                first = false, previous = skill, ++found;
            }
            // If first is still true, the group was empty. That must hold exactly for type 5 and
            // index 11, one step past each range, so all 5 * 11 = 55 groups inside hold a skill.
            EXPECT_EQ(first, a == 5 || index == 11) << a << " " << index;
        }
    }
    EXPECT_EQ(found, stored);
    // Continuing from the last valid id leaves nothing to search, so the walk ends without reading
    // past the table.
    uint32_t last = CONST_SKILL_NONE - 1, skill = 0;
    EXPECT_FALSE(CharCliFindSkillByKeys(0, 0, &last, &skill));
}

} // namespace
