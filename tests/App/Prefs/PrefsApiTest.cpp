/*
 * Exercises the preference store through its public getters and setters: numbers, list choices,
 * values, strings, window placements and the key map. A setter that really changes something
 * stores it and marks its group for saving, and for the kinds other than strings tested here it
 * also sends a broadcast, which the tests read from PrefsBroadcasts. The plain store functions,
 * called with false, skip the marking. The tests look into IPrApi::Get() for state that the
 * getters do not show, such as the changed marks and the stored codes.
 */
#include "PrefsTestSupport.h"
#include "App/PrApiState.h"
#include "App/MainDev.h"
#include "App/PrConst.h"
#include "Const/Const.h"
#include "Engine/Frame/Frame.h"
#include "Net/Game/Auth/GcPrefs.h"
#include "Os/OsLocale.h"
#include "Support/TestAssert.h"

#include <cstring>
#include <string>

// The empty subclass only gives these tests their own suite name. They count on CPrefsTest to hand
// them loaded preferences, an empty broadcast list and unmarked groups.
class PrefsApi : public CPrefsTest {};

TEST_F(PrefsApi, DefaultsAfterLoading) {
    EXPECT_EQ(PrefGetNumber(11), 1u);
    EXPECT_EQ(PrefGetNumber(49), 0u);
    EXPECT_EQ(PrefGetNumber(18), 1u);
    EXPECT_EQ(PrefGetEnum(3), 3);         // ShaderQuality
    EXPECT_EQ(PrefGetEnumIndex(6), 1u);   // UiScale 0 sits at position 1
    EXPECT_EQ(PrefGetValue(PREF_VALUE_VOL_MUSIC), 75u);
    EXPECT_EQ(PrefGetValue(14), 1024u);
    EXPECT_EQ(PrefGetValue(38), 2u);
    EXPECT_EQ(PrefGetValue(0), 1u);       // first pair of its list
    // A value that was never set has a stored code of its own: value 0 reads as 1 while its code
    // is 0, by the pair {1, 0}.
    EXPECT_EQ(PrefGetValueStored(0), 0u);
    EXPECT_EQ(PrefGetValue(16), 2u);
    EXPECT_STREQ(PrefGetString(PREF_STRING_EMAIL), L"");
    EXPECT_EQ(std::memcmp(PrefGetKeyMap(), ConstGetDefaultKeyMap(), PREF_KEY_SLOTS * 4), 0);
    // The graphics defaults are those of what the first adapter reports (the system's).
    PrefGraphicsDefaults graphics;
    // The expected figures are computed here rather than written down, because they depend on the
    // machine that runs the test.
    PrefComputeGraphicsDefaults(false, &graphics);
    EXPECT_EQ(PrefGetEnum(PREF_ENUM_REFLECTIONS), int32_t(graphics.reflections));
    EXPECT_EQ(PrefGetEnum(PREF_ENUM_TERRAIN_QUALITY), int32_t(graphics.terrain));
    EXPECT_EQ(PrefGetEnum(PREF_ENUM_SHADOW_QUALITY), int32_t(graphics.shadows));
    EXPECT_EQ(PrefGetValue(PREF_VALUE_TEXTURE_LOD), graphics.textureDetail);
    const uint32_t language = PrefGetValue(PREF_VALUE_LANGUAGE);
    EXPECT_EQ(language, OsGetUserLanguage() == OS_LANGUAGE_CHINESE_SIMPLIFIED ? 0u : OsGetUserLanguage());
    for (PrefWindowId id = 0; id < PREF_WINDOW_COUNT; ++id) {
        EXPECT_TRUE(PrefIsWindowDefault(id));
        // Windows 0 to 50 start visible and the later ones hidden, which is why other tests use 3
        // for a shown window and 60 for a hidden one.
        EXPECT_EQ(PrefIsWindowVisible(id), id <= 50) << id;
    }
}

TEST_F(PrefsApi, NumberChangesOnlyBetweenZeroAndNonZero) {
    PrefSetNumber(20, 1);
    ASSERT_EQ(PrefsBroadcasts().size(), 1u);
    EXPECT_EQ(PrefsBroadcasts()[0].message, uint32_t(UI_MSG_PREF_NUMBER_CHANGED));
    EXPECT_EQ(PrefsBroadcasts()[0].id, 20u);
    EXPECT_EQ(PrefsBroadcasts()[0].value, 1u);
    PrefsBroadcasts().clear();
    // The first change has marked the group, so the save state is put back by hand; otherwise the
    // last check could not tell whether the second call marked it.
    IPrApi::Get().save[PREF_GROUP_LOCAL] = IPrApi::GroupSave{false, false, 0, IPrApi::PLANNED_NONE};
    // 1 and 2 are both non-zero and count as the same setting, so the stored 1 stays and nothing
    // is sent.
    PrefSetNumber(20, 2);
    EXPECT_EQ(PrefGetNumber(20), 1u);
    EXPECT_TRUE(PrefsBroadcasts().empty());
    EXPECT_FALSE(IPrApi::Get().save[PREF_GROUP_LOCAL].changed);
}

TEST_F(PrefsApi, EnumValueOutsideItsListStoresPositionZero) {
    PrefSetEnum(6, 2);  // UiScale
    EXPECT_EQ(PrefGetEnumIndex(6), 3u);
    PrefSetEnum(6, 7);
    // 7 is not in the list, so the choice falls to position 0, whose value is -1. The broadcast
    // below carries the position, 0, and not the value.
    EXPECT_EQ(PrefGetEnumIndex(6), 0u);
    EXPECT_EQ(PrefGetEnum(6), -1);
    ASSERT_EQ(PrefsBroadcasts().size(), 2u);
    EXPECT_EQ(PrefsBroadcasts()[1].message, uint32_t(UI_MSG_PREF_ENUM_CHANGED));
    EXPECT_EQ(PrefsBroadcasts()[1].value, 0u);
}

TEST_F(PrefsApi, StringComparisonByDefinition) {
    PrefSetString(PREF_STRING_EMAIL, L"Player@Example.invalid");
    IPrApi::Get().save[PREF_GROUP_LOCAL].changed = false;
    // The e-mail address is compared without regard to case, so this is no change: the first
    // spelling stays and the group is not marked. The character name below is compared exactly,
    // and NAME replaces Name.
    PrefSetString(PREF_STRING_EMAIL, L"player@example.INVALID");
    EXPECT_STREQ(PrefGetString(PREF_STRING_EMAIL), L"Player@Example.invalid");
    EXPECT_FALSE(IPrApi::Get().save[PREF_GROUP_LOCAL].changed);
    PrefSetString(PREF_STRING_SECURITY_CHARACTER_NAME, L"Name");
    PrefSetString(PREF_STRING_SECURITY_CHARACTER_NAME, L"NAME");
    EXPECT_STREQ(PrefGetString(PREF_STRING_SECURITY_CHARACTER_NAME), L"NAME");
    // Strings carry no broadcast; 255 characters are kept.
    EXPECT_TRUE(PrefsBroadcasts().empty());
    PrefSetString(PREF_STRING_SLOT_ORDER, std::wstring(400, L'x').c_str());
    EXPECT_EQ(std::wstring(PrefGetString(PREF_STRING_SLOT_ORDER)), std::wstring(255, L'x'));
    EXPECT_ASSERTS(PrefSetString(PREF_STRING_EMAIL, nullptr));
}

TEST_F(PrefsApi, ClampRules) {
    struct Case {
        PrefValueId id;
        uint32_t value;
        uint32_t stored;
    };
    // Above the upper bound gives the lower bound, as stored data has always been read.
    const Case cases[] = {
        {PREF_VALUE_VOL_MUSIC, 150, 0}, {PREF_VALUE_VOL_MUSIC, 100, 100}, {36, 120, 50},  {36, 49, 50},
        {36, 100, 100},                 {14, 639, 640},                   {14, 5000, 5000}, {21, 7, 0},
        {PREF_VALUE_LANGUAGE, 17, 17},  {PREF_VALUE_LANGUAGE, 7, 0},      {PREF_VALUE_LANGUAGE, 9, 9},
        {PREF_VALUE_LANGUAGE_AUDIO, 7, 7}, {PREF_VALUE_LANGUAGE_AUDIO, 5, 5}, {13, 123456, 123456},
    };
    // Value 36 runs from 50 to 100: 49 is raised to 50 and 100 stays, but 120 also becomes 50 and
    // not 100. PrefStoreValue is used because PrefSetValue asserts on an out-of-range value of a
    // checked preference.
    for (const Case & c : cases) {
        PrefStoreValue(c.id, c.value, false);
        EXPECT_EQ(PrefGetValue(c.id), c.stored) << c.id << " " << c.value;
    }
    // The user's language stands in for one outside the rule.
    PrefStoreValue(PREF_VALUE_LANGUAGE, 12, false);
    const uint32_t user = OsGetUserLanguage();
    // Language 7 is itself refused by the rule, as the cases above show, so a user with that
    // language gets 0.
    EXPECT_EQ(PrefGetValue(PREF_VALUE_LANGUAGE), user == 7 ? 0u : user);
}

TEST_F(PrefsApi, CheckedSetterReportsValuesOutOfRange) {
    PrefSetValue(PREF_VALUE_VOL_MUSIC, 40);
    ASSERT_EQ(PrefsBroadcasts().size(), 1u);
    EXPECT_EQ(PrefsBroadcasts()[0].message, uint32_t(UI_MSG_PREF_VALUE_CHANGED));
    EXPECT_EQ(PrefsBroadcasts()[0].value, 40u);
    // The upper bound is 100, so 101 is the first value that the setter reports.
    EXPECT_ASSERTS(PrefSetValue(PREF_VALUE_VOL_MUSIC, 101));
    // An unchecked value is clamped without a report.
    PrefSetValue(36, 120);
    EXPECT_EQ(PrefGetValue(36), 50u);
    EXPECT_EQ(PrefsBroadcasts().back().value, 50u);
}

TEST_F(PrefsApi, MappedValuesKeepTheirStoredCodes) {
    PrefSetValue(17, 3);  // SkillListSortMethod: {3, 7}
    EXPECT_EQ(PrefGetValue(17), 3u);
    // Callers see the value and storage sees the code: 3 is kept as 7 by its pair, whereas 2 below
    // has the same number on both sides.
    EXPECT_EQ(PrefGetValueStored(17), 7u);
    PrefSetValue(17, 2);
    EXPECT_EQ(PrefGetValueStored(17), 2u);
    // Only a code that differs from its value takes an entry here. Setting 2 therefore removed the
    // entry that value 3 had needed, and the one of value 0 is left.
    EXPECT_EQ(IPrApi::Get().storedCodes.Count(), 1u);  // value 0's {1, 0}
    PrefStoreValueFromStored(17, 5, false);  // code 5 is value 6
    EXPECT_EQ(PrefGetValue(17), 6u);
    PrefStoreValueFromStored(17, 99, false);  // unknown code: the first pair's value
    EXPECT_EQ(PrefGetValue(17), 0u);
    EXPECT_ASSERTS(PrefSetValue(16, 9));
}

TEST_F(PrefsApi, WindowsCompareByRoundedValues) {
    // The first set stores 10.2 unrounded, as the byte comparison below shows. Rounding serves
    // only to decide whether something changed: 10.2 and 9.8 both round to 10, so the later set
    // sends no broadcast.
    PrefWindowPlacement placement{PREF_WINDOW_VISIBLE | PREF_WINDOW_ANCHOR_H1, 10.2f, 20.0f, 300.0f, 400.0f};
    PrefSetWindow(3, placement);
    ASSERT_EQ(PrefsBroadcasts().size(), 1u);
    EXPECT_EQ(PrefsBroadcasts()[0].message, uint32_t(UI_MSG_PREF_WINDOW_CHANGED));
    PrefWindowPlacement back;
    PrefGetWindow(3, &back);
    // The broadcast carries the address of the stored placement, not a copy, so a receiver reads
    // the live entry.
    EXPECT_EQ(PrefsBroadcasts()[0].value, reinterpret_cast<uintptr_t>(&IPrApi::Get().windows[3]));
    EXPECT_EQ(std::memcmp(&back, &placement, sizeof(back)), 0);
    placement.h1 = 9.8f;
    PrefSetWindow(3, placement);
    EXPECT_EQ(PrefsBroadcasts().size(), 1u);
    // Changing only the visibility already ends the default state; the reset then restores both
    // the default mark and the visibility that window 3 starts with.
    PrefSetWindowVisible(3, false);
    EXPECT_FALSE(PrefIsWindowVisible(3));
    EXPECT_FALSE(PrefIsWindowDefault(3));
    PrefResetWindow(3);
    EXPECT_TRUE(PrefIsWindowDefault(3));
    EXPECT_TRUE(PrefIsWindowVisible(3));
}

TEST_F(PrefsApi, KeyMapNeedsAllSlots) {
    uint32_t map[PREF_KEY_SLOTS];
    std::memcpy(map, PrefGetKeyMap(), sizeof(map));
    map[100] = 300;
    PrefSetKeyMap(PREF_KEY_SLOTS, map);
    EXPECT_EQ(PrefGetKeyMap()[100], 300u);
    EXPECT_TRUE(IPrApi::Get().save[PREF_GROUP_ACCOUNT].changed);
    // The count must equal PREF_KEY_SLOTS; a partial map is refused instead of being merged into
    // the current one.
    EXPECT_ASSERTS(PrefSetKeyMap(116, map));
}

TEST_F(PrefsApi, ChatFilterLevel) {
    PrefSetChatFilterLevel(2);
    // The level is not stored as such but read back from on/off numbers: level 2 turns the high
    // one on and the off one off.
    EXPECT_EQ(PrefGetNumber(PREF_NUMBER_CHAT_FILTER_HIGH), 1u);
    EXPECT_EQ(PrefGetNumber(PREF_NUMBER_CHAT_FILTER_OFF), 0u);
    EXPECT_EQ(PrefGetChatFilterLevel(), 2u);
    PrefSetChatFilterLevel(0);
    EXPECT_EQ(PrefGetChatFilterLevel(), 0u);
    PrefSetChatFilterLevel(1);
    EXPECT_EQ(PrefGetChatFilterLevel(), 1u);
    // In these two territories the level reads as 3 whatever was set, so each of the three
    // settings is tried.
    for (int32_t territory : {5, 6}) {
        GcTestSetAccountTerritory(territory);
        for (uint32_t level : {0u, 1u, 2u}) {
            PrefSetChatFilterLevel(level);
            EXPECT_EQ(PrefGetChatFilterLevel(), 3u);
        }
    }
}

TEST_F(PrefsApi, LanguageAndTerritoryQueries) {
    EXPECT_TRUE(PrefIsLanguageValid(0, 0));
    EXPECT_FALSE(PrefIsLanguageValid(3, 0));
    // The answer depends on the pair: 3 is refused with 0 but accepted with 2.
    EXPECT_TRUE(PrefIsLanguageValid(3, 2));
    EXPECT_FALSE(PrefIsLanguageValid(1, 2));
    EXPECT_FALSE(PrefIsLanguageValid(11, 2));
    const struct {
        int32_t territory;
        // Accepted values reach up to 6, and -2 is accepted although its neighbours -1 and -3 are
        // not. INT32_MIN is the edge case, since it has no positive counterpart in the type.
        bool valid;
    } territories[] = {{0, true}, {6, true}, {-2, true}, {7, false}, {-1, false}, {-3, false}, {INT32_MIN, false}};
    for (const auto & t : territories)
        EXPECT_EQ(PrefIsTerritoryValid(t.territory), t.valid) << t.territory;
}

TEST_F(PrefsApi, ResetAllKeepsTheLocalGroup) {
    PrefSetNumber(20, 1);                  // local
    PrefSetValue(PREF_VALUE_VOL_MUSIC, 10);  // local
    PrefSetNumber(0, 1);                   // account
    PrefSetNumber(11, 0);                  // character
    PrefSetString(PREF_STRING_SLOT_ORDER, L"abc");
    PrefSetWindowVisible(60, true);
    // One preference or more of each group was changed above, so the reset has something to undo
    // in the account and character groups and something to spare in the local one.
    PrefResetAll();
    EXPECT_EQ(PrefGetNumber(20), 1u);
    EXPECT_EQ(PrefGetValue(PREF_VALUE_VOL_MUSIC), 10u);
    EXPECT_EQ(PrefGetNumber(0), 0u);
    EXPECT_EQ(PrefGetNumber(11), 1u);
    EXPECT_STREQ(PrefGetString(PREF_STRING_SLOT_ORDER), L"");
    EXPECT_TRUE(PrefIsWindowDefault(60));
    // The reset leaves no pending save for the account group, while the local group keeps the mark
    // from the writes above.
    EXPECT_FALSE(IPrApi::Get().save[PREF_GROUP_ACCOUNT].changed);
    EXPECT_TRUE(IPrApi::Get().save[PREF_GROUP_LOCAL].changed);
}

TEST_F(PrefsApi, InvalidIdentifiersAssert) {
    EXPECT_ASSERTS(PrefGetNumber(PREF_NUMBER_COUNT));
    EXPECT_ASSERTS(PrefGetEnum(PREF_ENUM_COUNT));
    EXPECT_ASSERTS(PrefGetValue(PREF_VALUE_COUNT));
    EXPECT_ASSERTS(PrefSetWindowVisible(PREF_WINDOW_COUNT, true));
    EXPECT_ASSERTS(PrConstNumber(PREF_NUMBER_COUNT));
    // Without loaded preferences even a valid identifier asserts. The load at the end brings back
    // the state in which the test began.
    PrefTestReset();
    EXPECT_ASSERTS(PrefGetNumber(0));
    PrefLoad();
}

TEST(PrefsGraphics, DefaultsFromTheAdapter) {
    struct Case {
        uint32_t caps;
        uint32_t mib;
        int32_t s, t;
        PrefGraphicsDefaults expected;
    };
    // Some rows differ in one input only. The second and third share capabilities and memory, and
    // raising s and t from 1 to 2 lifts the first field from 0 to 1 and the third from 2 to 3. In
    // the last two, going from 8 to 16 MiB lowers the last field from 2 to 1.
    const Case cases[] = {
        {0x100, 24, 1, 1, {0, 0, 0, 1, 2, 0}},
        {0x100 | 0x8000 | 0x800000, 128, 1, 1, {0, 1, 2, 2, 3, 0}},
        {0x100 | 0x8000 | 0x800000, 128, 2, 2, {1, 1, 3, 2, 3, 0}},
        {0x100, 32, 0, 0, {0, 0, 1, 1, 1, 0}},
        {0x8000, 64, 1, 1, {0, 0, 0, 2, 1, 0}},
        {0, 8, 1, 1, {0, 0, 0, 1, 1, 2}},
        {0, 16, 1, 1, {0, 0, 0, 1, 1, 1}},
    };
    for (const Case & c : cases) {
        // The result starts uninitialised, so the function has to write every field for the byte
        // comparison to hold.
        PrefGraphicsDefaults out;
        // Half a MiB less still rounds up to the whole MiB.
        PrefGraphicsDefaultsFrom(c.caps, (uint64_t(c.mib) << 20) - 0x80000, c.s, c.t, &out);
        EXPECT_EQ(std::memcmp(&out, &c.expected, sizeof(out)), 0) << c.caps << " " << c.mib;
    }
}

TEST(PrefsWindow, LayoutConversionsAndAnchors) {
    const PrefWindowPlacement placement{PREF_WINDOW_DEFAULT | PREF_WINDOW_ANCHOR_H1 | PREF_WINDOW_ANCHOR_V2, 1, 2, 3, 4};
    FrPlacement layout;
    PrefWindowToPlacement(placement, &layout);
    EXPECT_EQ(layout.flags, 0x01u | 0x02u | 0x04u);
    // The two layouts order their numbers differently: the window's h1, v1, h2, v2 become h1, v2,
    // h2, v1, so 1, 2, 3, 4 arrive as 1, 4, 3, 2.
    EXPECT_EQ(layout.values[0], 1.0f);
    EXPECT_EQ(layout.values[1], 4.0f);
    EXPECT_EQ(layout.values[2], 3.0f);
    EXPECT_EQ(layout.values[3], 2.0f);
    const float screen[2] = {1000, 800};
    const float nearStart[2] = {10, 10};
    const float nearEnd[2] = {900, 700};
    const float size[2] = {50, 50};
    // The window's middle falls exactly on the screen's: 475 + 25 = 500 of 1000 and 375 + 25 = 400
    // of 800. Neither side is nearer, so no anchor is set unless the last argument is true, which
    // gives the same flags as near the start.
    const float centred[2] = {475, 375};
    EXPECT_EQ(PrefComputeWindowAnchor(nearStart, size, screen, false), 0x02u | 0x04u);
    EXPECT_EQ(PrefComputeWindowAnchor(nearEnd, size, screen, false), 0x08u | 0x10u);
    EXPECT_EQ(PrefComputeWindowAnchor(centred, size, screen, false), 0u);
    EXPECT_EQ(PrefComputeWindowAnchor(centred, size, screen, true), 0x02u | 0x04u);
}

TEST_F(PrefsApi, LayoutBackKeepsTheVisibleBit) {
    const FrPlacement layout{0x08 | 0x10, {5, 6, 7, 8}};
    PrefWindowPlacement out;
    // The layout flags passed in say nothing of visibility; the visible bit comes from window 2
    // itself, which is shown by default. The default mark is not carried over.
    PrefWindowFromPlacement(2, layout, &out);
    EXPECT_EQ(out.flags, uint32_t(PREF_WINDOW_VISIBLE | PREF_WINDOW_ANCHOR_H2 | PREF_WINDOW_ANCHOR_V1));
    EXPECT_EQ(out.h1, 5.0f);
    EXPECT_EQ(out.v2, 6.0f);
    EXPECT_EQ(out.h2, 7.0f);
    EXPECT_EQ(out.v1, 8.0f);
}

TEST_F(PrefsApi, DevelopmentOptionSetsLocalPreferencesByTheirKeys) {
    EXPECT_TRUE(MainDevSetPrefValues(L"VolMusic=33"));
    EXPECT_EQ(PrefGetValue(PREF_VALUE_VOL_MUSIC), 33u);
    // Hexadecimal is accepted: 0x40 is 64, which lies within the 50 to 100 of this value and so is
    // stored unclamped.
    EXPECT_TRUE(MainDevSetPrefValues(L"cameraFOV=0x40"));
    EXPECT_EQ(PrefGetValue(36), 64u);
    EXPECT_TRUE(IPrApi::Get().save[PREF_GROUP_LOCAL].changed);
    // A number and a list choice in one list: each item is set.
    EXPECT_TRUE(MainDevSetPrefValues(L"VerticalSync=0,FpsLimit=2"));
    EXPECT_EQ(PrefGetNumber(65), 0u);
    EXPECT_EQ(PrefGetEnum(7), 2);
    // An unknown item fails the list but leaves the others set.
    EXPECT_FALSE(MainDevSetPrefValues(L"Nothing=1,VolMusic=20"));
    EXPECT_EQ(PrefGetValue(PREF_VALUE_VOL_MUSIC), 20u);
    EXPECT_FALSE(MainDevSetPrefValues(L"Vote=1"));  // kept with the account
    // Each item needs its "=", and a comma at the end counts as an empty item, so both lists fail.
    EXPECT_FALSE(MainDevSetPrefValues(L"VolMusic"));
    EXPECT_FALSE(MainDevSetPrefValues(L"VolMusic=1,"));
    EXPECT_FALSE(MainDevSetPrefValues(L"Nothing=1"));
}

// Before the start record (no event context yet to plan a save): stored, the save left alone.
TEST_F(PrefsApi, DevelopmentOptionUnmarkedOnlyStores) {
    // The final check on this mark means something only if it is clear at the start.
    ASSERT_FALSE(IPrApi::Get().save[PREF_GROUP_LOCAL].changed);
    // The list mixes a list choice, a value and a number, so the unmarked way is covered for all
    // three kinds.
    EXPECT_TRUE(MainDevSetPrefValues(L"ShadowQuality=4,VolMusic=12,VerticalSync=0", false));
    EXPECT_EQ(PrefGetEnum(PREF_ENUM_SHADOW_QUALITY), 4);
    EXPECT_EQ(PrefGetValue(PREF_VALUE_VOL_MUSIC), 12u);
    EXPECT_EQ(PrefGetNumber(65), 0u);
    EXPECT_FALSE(IPrApi::Get().save[PREF_GROUP_LOCAL].changed);
    EXPECT_FALSE(MainDevSetPrefValues(L"ShadowQuality", false));
}
