/*
 * Checks how the start record is filled from two sources, the option store and the loaded
 * preferences, and how the password is removed from both stores. Each test resets the options and
 * preferences and loads the preferences before it calls MainCliFillStartParams, because the fill
 * reads them. It ends by resetting the option store, which is shared by the whole process.
 */
#include "App/MainSlots.h"
#include "App/Param.h"
#include "App/MainStartParams.h"
#include "App/PrApi.h"
#include "App/PrApiState.h"
#include "Support/TestAssert.h"

#include <cstring>

#include <string>

TEST(MainCli, StartRecordFromTheOptions) {
    ParamTestReset();
    PrefTestReset();
    PrefLoad();
    ParamSetString(PARAM_EMAIL, L"player@example.com");
    ParamSetString(PARAM_CHARACTER, L"Abcdefghijklmnopqrstuvwxyz");
    ParamSetFlag(MAIN_SLOT_START_FLAG_1, 1);
    MainStartParams params;
    // The 0xAA pattern makes untouched bytes visible: the zero check on the password below passes
    // only if the fill writes the whole array.
    std::memset(&params, 0xAA, sizeof(params));
    MainCliFillStartParams(&params);
    EXPECT_EQ(params.flags, uint32_t(MAIN_START_FLAG_1));
    EXPECT_STREQ(params.email, L"player@example.com");
    // 20 units with the terminator.
    EXPECT_STREQ(params.characterName, L"Abcdefghijklmnopqrs");
    for (wchar_t c : params.password)
        ASSERT_EQ(c, 0);
    EXPECT_EQ(params.soundQuality, 2u);
    EXPECT_EQ(params.volMaster, 100u);
    EXPECT_EQ(params.volUi, 75u);
    EXPECT_EQ(params.textureLod, PrefGetValue(PREF_VALUE_TEXTURE_LOD));
    ParamTestReset();
}

TEST(MainCli, PasswordIsCopiedThenWiped) {
    ParamTestReset();
    PrefTestReset();
    PrefLoad();
    ParamSetString(PARAM_PASSWORD, L"secret");
    ParamSetFlag(MAIN_SLOT_START_FLAG_0, 1);
    MainStartParams params;
    MainCliFillStartParams(&params);
    EXPECT_EQ(params.flags, uint32_t(MAIN_START_FLAG_0));
    EXPECT_STREQ(params.password, L"secret");
    // Not a character of it is left in the option store.
    const wchar_t * slot = ParamGetString(PARAM_PASSWORD);
    // The whole slot is scanned rather than just its first character, since a bare terminator at
    // the front would leave "ecret" behind.
    for (uint32_t i = 0; i < PARAM_STRING_CHARS; ++i)
        ASSERT_EQ(slot[i], 0) << i;
    std::wstring before(params.email);
    MainCliClearPassword(&params);
    for (wchar_t c : params.password)
        ASSERT_EQ(c, 0);
    EXPECT_EQ(std::wstring(params.email), before);
    ParamTestReset();
}

TEST(MainCli, StoredTextsFillEmptyOptions) {
    ParamTestReset();
    PrefTestReset();
    PrefLoad();
    // Loading stores without marking, as the "Prefs" file does.
    PrefStoreString(PREF_STRING_EMAIL, L"stored@example.invalid", false);
    // 26 characters go in and 19 come out, so a stored name is cut to the field just as an option
    // is.
    PrefStoreString(PREF_STRING_SECURITY_CHARACTER_NAME, L"Stored Character Name Long", false);
    MainStartParams params;
    MainCliFillStartParams(&params);
    EXPECT_STREQ(params.email, L"stored@example.invalid");
    EXPECT_STREQ(params.characterName, L"Stored Character Na");
    ParamSetString(PARAM_EMAIL, L"option@example.invalid");
    // The second fill reuses the record that holds the stored address, so an option has to win
    // over the preference and overwrite it.
    MainCliFillStartParams(&params);
    EXPECT_STREQ(params.email, L"option@example.invalid");
    PrefTestReset();
    ParamTestReset();
}
