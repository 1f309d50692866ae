// Look overrides, custom names, the effect list, the removal of an agent's character data, the
// typed values and states with their view calls, the visible slots and the appearance queries.
#include "CharCliTestSupport.h"
#include "Client/Character/CharCli.h"
#include "Const/ConstView.h"

#include <bit>

namespace {

using CharCliPresentation = CharCliTest;

// The list is keyed by agent: the second set for agent 4 overwrites 7 with 9, so the size stays 2,
// yet it posts its event like the first one did.
TEST_F(CharCliPresentation, EffectListKeepsOneEntryPerAgent) {
    CharCliOnEffectListSet(4, 7);
    CharCliOnEffectListSet(5, 8);
    CharCliOnEffectListSet(4, 9);
    EXPECT_EQ(Take(), (Lines{"EFFECT148 [4 7]", "EFFECT148 [5 8]", "EFFECT148 [4 9]"}));
    EXPECT_EQ(CharCliGetContext()->effectList.size(), 2u);
    EXPECT_EQ(CharCliEffectListFind(4), 9u);
    CharCliOnAgentCharacterRemove(4);
    // A second removal finds no entry and must pass quietly. A missing agent then reads as 0,
    // while agent 5 keeps its 8.
    CharCliOnAgentCharacterRemove(4);
    EXPECT_EQ(CharCliEffectListFind(4), 0u);
    EXPECT_EQ(CharCliEffectListFind(5), 8u);
}

// A name is stored for whichever agent it arrives for, but the event goes out only for a known
// minion whose name really changes. Five of the six calls below therefore post nothing.
TEST_F(CharCliPresentation, MinionNamesPostOnlyWhenChanged) {
    DefineNpc(3);
    CharCliOnMinionAdd(30, 31, CHARCLI_IDENTITY_NPC + 3);
    // Drops what the setup recorded, so the comparison further down sees only lines caused by the
    // name and look calls.
    Take();
    const auto * name = reinterpret_cast<const wchar_t *>(CharTestText(L"Pebble"));
    CharCliOnAgentNameSet(30, name);
    // The same text again is no change, so it posts nothing.
    CharCliOnAgentNameSet(30, name);
    // Agent 32 was never added as a minion. Its name is still kept, as the last check reads it
    // back, but no event follows.
    CharCliOnAgentNameSet(32, name);
    // An id of 1073741824 lies far above the agents in use here. Neither this call nor the
    // override after it may post anything.
    CharCliOnAgentNameSet(1u << 30, name);
    CharCliOnAgentAppearanceOverride(1u << 30, 5);
    CharCliOnAgentAppearanceOverride(30, 0x01000005);
    EXPECT_EQ(Take(), Lines{"NAME_CHANGED 30"});
    EXPECT_EQ(CharCliGetContext()->agentExtras[30].lookOverride, 0x01000005u);
    EXPECT_TRUE(CharTestSameText(reinterpret_cast<const uint16_t *>(CharCliGetContext()->agentExtras[32].customName.c_str()),
                                 CharTestText(L"Pebble")));
}

// One row pairs a message type with the full list of view calls and events it must cause, in
// order. Type 32, for instance, causes two.
struct ViewCase {
    uint32_t type;
    Lines    lines;
};

constexpr AgentId AGENT = 30;
constexpr uint32_t INDEX = 2;
// Differs from INDEX and AGENT so that swapped arguments show up in the recorded text.
constexpr uint32_t VALUE = 7;
// State messages carry their float as a raw 32-bit word, so 0.5f is passed as its bit pattern, not
// converted to an integer.
const uint32_t HALF = std::bit_cast<uint32_t>(0.5f);

// Typed values (index 2, value 7) and their view calls in the order of the types (28 finds W1 and W2
// from 23 and 24); the types not listed have none.
const ViewCase VALUE_CASES[] = {
    {0, {"AvCharRefreshModel(30)"}}, {1, {"AvCharAction0(30)"}}, {2, {"AvCharAction1(30)"}},
    {3, {"AvCharAction2(30)"}}, {4, {"AvCharAction3(30, 2, 0)"}}, {6, {"AvCharEffect0(30, 7, 1)"}},
    {7, {"AvCharEffect0(30, 7, 0)"}}, {9, {"AvCharEffect1(30)"}}, {11, {"AvCharSetNpcLook(30, 7)"}},
    {12, {"AvCharSetFlags(30)"}}, {13, {"AvCharAction15(30)"}}, {14, {"AvCharRefreshModel(30)"}},
    {15, {"AvCharRefreshModel(30)"}}, {19, {"AvCharMarkDirty(30)"}}, {20, {"AvCharEffect9(30, 2, 7)"}},
    {21, {"AvCharEffect9(30, 30, 7)"}}, {22, {"AvCharAction5(30, 7, 0, 0)"}}, {28, {"AvCharAction5(30, 7, 7, 23)"}},
    {29, {"AvCharSetGlow(30, 7)"}}, {30, {"AvCharSetAttribute(30, 7)"}}, {31, {"AvCharSetModelValue(30, 7)"}},
    {32, {"AvCharEffect15(30, 1, 0)", "AvCharSetEffectPair(30, 1, 1)"}}, {35, {"AvCharEffect19(30, 0.4)"}},
    {36, {"AvCharSetTableByte(30, 7)"}}, {37, {"AvCharEffect6(30, 7)"}}, {38, {"AvCharEffect7(30, 2, 7)"}},
    {39, {"AvCharAction13(30, 7)"}}, {41, {"AvCharEffect14(30, 0, 7)"}}, {42, {"AvCharEffect14(30, 1, 7)"}},
    {46, {"AvCharAction17(30)"}}, {47, {"AvCharAction18(30)"}}, {48, {"VALUE_UPDATED [30 7]"}},
    {49, {"AvCharAction19(30)"}}, {50, {"AvCharAction21(30, 2, 7)"}}, {54, {"AvCharEffect13(30, 0, 7)"}},
    {58, {"AvCharAction22(30)"}}, {59, {"AvCharAction23(30)"}}, {60, {"AvCharAction25(30, 2, 7)"}},
    {65, {"AvCharSetEffectTimes(30, 7)"}}, {66, {"AvCharSetEffectRange(30, 7)"}},
};

// Typed states (C 2, value 0.5) after the values (16 takes the bar argument of value type 10).
const ViewCase STATE_CASES[] = {
    {16, {"AvCharSetBarValue(30, 2, 0.5, 7, 0)"}}, {17, {"AvCharSetBarValue(30, 2, 0.5, 0, 1)"}},
    {18, {"AvCharSetBarValue(30, 2, 0.5, 0, 2)"}}, {33, {"AvCharSetEffectPair(30, 0, 0.5)"}},
    {34, {"AvCharSetEffectPair(30, 1, 0.5)"}}, {43, {"AvCharEffect15(30, 0, 0.5)"}},
    {44, {"AvCharEffect15(30, 1, 0.5)"}}, {52, {"AvCharSetMorale(30, 2, 0, 0.5, 0, 0)"}},
    {53, {"AvCharSetMorale(30, 2, 0, 0.5, 0, 1)"}}, {55, {"AvCharSetMorale(30, 2, 1, 0.5, 0, 0)"}},
    {56, {"AvCharSetMorale(30, 2, 1, 0.5, 0, 1)"}}, {61, {"AvCharAction24(30, 0.5)"}},
    {62, {"AvCharSetEffectValue(30, 0, 0.5)"}}, {63, {"AvCharEffect19(30, 0.5)"}},
};

// Looks a type up by linear search. The first row with that type wins, so a type should appear
// once per table.
Lines Expected(const ViewCase cases[], size_t count, uint32_t type) {
    for (size_t i = 0; i < count; ++i) {
        if (cases[i].type == type)
            return cases[i].lines;
    }
    // A type without a row yields an empty list, which the caller compares like any other. An
    // unlisted type that starts making a view call therefore fails the test.
    return {};
}

// Sends types 0 to 70 as a value and then as a state, first with client flags 0 and then with bit
// 0x2 set, where nothing may reach the view. The ascending order matters, because some types only
// store a word that a later type uses.
TEST_F(CharCliPresentation, TypedValuesAndStatesReachTheirViewCallsUnlessTheFlagHidesThem) {
    for (uint32_t flags : {0u, 2u}) {
        CharCliOnClientFlags(flags);
        for (uint32_t type = 0; type <= 70; ++type) {
            // Value type 10 stores 7 here, and state 16, six rounds later, shows it as its fourth
            // argument. State 17 then shows 0, as the word has been used up. Type 28 likewise
            // builds on types 23 and 24: 7 from type 24 and 7 + 16 = 23 from type 23.
            CharCliOnAgentValueUpdate(type, AGENT, INDEX, VALUE);
            const Lines want = flags ? Lines{} : Expected(VALUE_CASES, std::size(VALUE_CASES), type);
            // Taking the lines after each message ties any stray call to the type that caused it.
            EXPECT_EQ(Take(), want) << "value type " << type << " flags " << flags;
            CharCliOnAgentStateUpdate(type, AGENT, INDEX, HALF);
            const Lines state = flags ? Lines{} : Expected(STATE_CASES, std::size(STATE_CASES), type);
            EXPECT_EQ(Take(), state) << "state type " << type << " flags " << flags;
        }
        // Resets the context so that words stored during the first pass do not reach the pass with
        // other flags.
        CharCliContextReset();
    }
}

// With flag 0x2 set, value type 0 is dropped before it is stored, so the composite appearance
// stays 0. The same message with the flag clear stores its 9.
TEST_F(CharCliPresentation, ValueZeroUnderTheFlagKeepsTheExtraTable) {
    CharCliOnClientFlags(2);
    CharCliOnAgentValueUpdate(0, AGENT, 0, 9);
    EXPECT_EQ(CharCliAgentGetCompositeAppearance(AGENT), 0u);
    CharCliOnClientFlags(0);
    CharCliOnAgentValueUpdate(0, AGENT, 0, 9);
    // Type 14 writes a composite item at the given index, and type 15 a composite part. Index 4 is
    // accepted and index 5 is not, which is why part 4 still reads 0 below.
    CharCliOnAgentValueUpdate(14, AGENT, 4, 11);
    CharCliOnAgentValueUpdate(15, AGENT, 5, 12);  // outside the composite words: dropped
    // Type 64 records the agent itself as the creation agent. Its value of 0 plays no part in the
    // result.
    CharCliOnAgentValueUpdate(64, AGENT, 0, 0);
    EXPECT_EQ(CharCliAgentGetCompositeAppearance(AGENT), 9u);
    EXPECT_EQ(CharCliAgentGetCompositeItem(AGENT, 4), 11u);
    EXPECT_EQ(CharCliAgentGetCompositePart(AGENT, 4), 0u);
    // Agent 130 has received no message, and the query must answer 0 for it.
    EXPECT_EQ(CharCliAgentGetCompositeItem(AGENT + 100, 0), 0u);
    EXPECT_EQ(CharCliGetCreationAgent(), AGENT);
    // The creation agent lives in the context, so a reset forgets it.
    CharCliContextReset();
    EXPECT_EQ(CharCliGetCreationAgent(), 0u);
}

// Types 25, 26 and 27 cause no call of their own. They leave a pending word, and the next type 22
// chooses its view call by which one is set, then clears them.
TEST_F(CharCliPresentation, PendingViewActionPicksItsCallAndClears) {
    auto value = [](uint32_t type, uint32_t v) { CharCliOnAgentValueUpdate(type, AGENT, 0, v); };
    // Both 25 and 26 are pending and 26 wins, giving AvCharAction7 with its 4.
    value(25, 3), value(26, 4), value(22, 9);
    // Nothing is pending any more, not even the unused 3 of type 25, so the plain AvCharAction5
    // with two zeros comes out.
    value(22, 9);
    // Type 27 wins over 25 although 25 arrived later, so the choice follows the type and not the
    // order of arrival.
    value(27, 5), value(25, 3), value(22, 9);
    value(25, 3), value(22, 9);
    // Type 28 takes 2 from type 24 as its third argument and 1 + 16 = 17, built from type 23, as
    // its fourth.
    value(23, 1), value(24, 2), value(28, 9);
    EXPECT_EQ(Take(), (Lines{"AvCharAction7(30, 9, 4)", "AvCharAction5(30, 9, 0, 0)", "AvCharAction8(30, 9, 5)",
                             "AvCharAction6(30, 9, 3)", "AvCharAction5(30, 9, 2, 17)"}));
    // The bar argument (type 10) goes with the next bar state and is used once.
    value(10, 6);
    CharCliOnAgentStateUpdate(17, AGENT, 1, HALF);
    // The place where state 56 would show the bar argument holds 0, since state 17 has already
    // consumed the 6.
    CharCliOnAgentStateUpdate(56, AGENT, 1, HALF);
    EXPECT_EQ(Take(), (Lines{"AvCharSetBarValue(30, 1, 0.5, 6, 1)", "AvCharSetMorale(30, 1, 1, 0.5, 0, 1)"}));
}

// Agent 30 has a character record and agent 77 has none. Each message is sent to one or both, to
// show which ones need the record before they call the view.
TEST_F(CharCliPresentation, CharacterMessagesReachTheRecordAndTheView) {
    DefineNpc(3);
    Create(AGENT, CHARCLI_IDENTITY_NPC + 3);
    Take();
    CharCliOnCharacterMsg241(AGENT, CHARCLI_CONTROL_DEAD);
    EXPECT_EQ(CharCliFindCharacter(AGENT)->controlFlags, CHARCLI_CONTROL_DEAD);
    // Message 242 reaches the view even for agent 77, which has no record.
    CharCliOnCharacterMsg242(77, 1);
    const AgPosition point = {{1.5f, 2.5f, 3, 0}};
    CharCliOnAgentViewAction11(AGENT, &point, 1, 2, 3, 4);
    // The view actions 11 and 12 do need a record. For 77, and for agent 0 below, no line appears
    // in the list.
    CharCliOnAgentViewAction11(77, &point, 1, 2, 3, 4);
    CharCliOnAgentViewAction12(AGENT, 5, 6);
    CharCliOnAgentViewAction12(77, 5, 6);
    CharCliOnAgentViewAction12(0, 5, 6);
    CharCliOnCharacterMsg158(AGENT, std::bit_cast<uint32_t>(1.0f), HALF);
    // Type 37 for an agent that is no hero keeps only the override.
    CharCliOnAgentValueUpdate(37, AGENT, 0, 12);
    EXPECT_EQ(CharCliAgentGetInfoWord7(AGENT), 12u);
    EXPECT_EQ(Take(), (Lines{"AvCharEffect17(30, 16)", "AvCharEffect18(77, 1)", "AvCharAction11(30, 1.5 2.5 3, 1, 2, 3, 4)",
                             "AvCharAction12(30, 5, 6)", "AvCharEffect12(30, 0, 1, 0.5)", "AvCharEffect6(30, 12)"}));
    // The look: the override while its top byte is set, else the NPC entry's.
    EXPECT_EQ(CharCliCharacterGetAppearance(AGENT), 100u << 24);
    CharCliOnAgentAppearanceOverride(AGENT, 0x00000005);
    // 0x00000005 has a zero top byte, so it does not count as an override and the NPC entry's look
    // still shows. 0x02000005 below does count.
    EXPECT_EQ(CharCliCharacterGetAppearance(AGENT), 100u << 24);
    CharCliOnAgentAppearanceOverride(AGENT, 0x02000005);
    EXPECT_EQ(CharCliCharacterGetAppearance(AGENT), 0x02000005u);
    // Composite ids whose index bit the record masks are skipped.
    const uint32_t ids[] = {40, 41, 42};
    CharCliOnNpcCompositeList(3, 3, ids);
    // Value type 13 sets the mask. 0x2 is bit 1, which hides ids[1], so 41 is missing from the
    // enumeration.
    CharCliOnAgentValueUpdate(13, AGENT, 0, 0x2);
    // The enumeration starts from iterator 0 and keeps its position there between calls.
    uint32_t iterator = 0, id = 0;
    Lines got;
    while (CharCliCharacterEnumCompositeData(AGENT, &iterator, &id))
        got.push_back(std::to_string(id));
    EXPECT_EQ(got, (Lines{"40", "42"}));
    EXPECT_EQ(CharCliAppearanceGetField(3, CharCliAppearanceMakeField(3, 5)), 5u);
}

// Follows one agent's slots through single changes, a set of two and a full set. Carried items
// post their own events, and only some costumes bring an aura effect.
TEST_F(CharCliPresentation, SlotsPostCarriedItemsAndCostumeAuras) {
    DefineNpc(3);
    Create(AGENT, CHARCLI_IDENTITY_NPC + 3);
    Take();
    const uint32_t costume = ConstGetCostumePiece(1, 0, 0);
    const uint32_t headgear = ConstGetCostumeValue2(12, 0);
    // The expectations below depend on these table rows. Asserting the reverse lookups first stops
    // the test here if the table no longer matches.
    ASSERT_EQ(ConstFindCostume(costume, 0), 1u);
    ASSERT_EQ(ConstFindCostume2(headgear, 0), 12u);
    MakeItem(500, CHARCLI_WEAPON_CARRIED, 0);
    MakeItem(501, 1, 0);
    MakeItem(600, 1, costume);
    MakeItem(700, 1, headgear);
    CharCliOnEquipmentSlot(AGENT, 0, 500);
    EXPECT_EQ(CharCliGetAgentCarriedItem(AGENT), 500u);
    // Replacing the carried item 500 with an ordinary one posts EQUIPMENT_CHANGED before the view
    // call for slot 0.
    CharCliOnEquipmentSlot(AGENT, 0, 501);
    // Item 0 empties the slot, which the view gets as AvCharAction27 instead of AvCharAction9.
    CharCliOnEquipmentSlot(AGENT, 0, 0);
    // Slot 3 of the message is slot 5 of the record: both the view call and the query below use 5.
    CharCliOnEquipmentSlot(AGENT, 3, 9);
    // The valid slots are 0 to 8, so slot 9 is ignored, as is the change for agent 77, which has
    // no record.
    CharCliOnEquipmentSlot(AGENT, 9, 9);
    CharCliOnEquipmentSlot(77, 1, 9);
    EXPECT_EQ(Take(), (Lines{"CARRIED_TAKEN [30 500]", "AvCharAction9(30, 0, 500)", "EQUIPMENT_CHANGED [30]",
                             "AvCharAction9(30, 0, 501)", "AvCharAction27(30, 0)", "AvCharAction9(30, 5, 9)"}));
    EXPECT_EQ(CharCliCharacterGetEquippedItem(AGENT, 5), 9u);
    EXPECT_EQ(CharCliGetAgentCarriedItem(AGENT), 0u);

    // A costume of aura 44 changes only the slot; a headgear costume's aura follows its item.
    CharCliOnEquipmentSlot(AGENT, 7, 600);
    EXPECT_EQ(Take(), Lines{"AvCharAction9(30, 7, 600)"});
    const uint32_t two[] = {0, 0};
    CharCliOnEquipmentSet2(AGENT, two);
    const uint32_t all[CHARCLI_EQUIPMENT_SLOTS] = {0, 0, 0, 0, 0, 0, 0, 0, 700};
    CharCliOnEquipmentSetAll(AGENT, all);
    const Lines got = Take();
    // Two calls from the pair, nine from the full set, and two more for the headgear's aura: its
    // model preload and its effect start.
    ASSERT_EQ(got.size(), 2u + 9u + 2u);
    EXPECT_EQ(Lines(got.end() - 3, got.end()),
              (Lines{"ModelPreload(" + std::to_string(ConstGetAura(41)->model) + ")", "AvCharEffect0(30, 41, 1)",
                     "AvCharAction9(30, 8, 700)"}));
    // Emptying the slot ends the aura first, with 0 as the last argument, and then clears the slot
    // in the view.
    CharCliOnEquipmentSlot(AGENT, 8, 0);
    EXPECT_EQ(Take(), (Lines{"AvCharEffect0(30, 41, 0)", "AvCharAction27(30, 8)"}));
}

} // namespace
