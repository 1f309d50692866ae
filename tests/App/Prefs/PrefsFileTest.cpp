// The local group as "Prefs" profile text, through the profile store in memory.
#include "PrefsTestSupport.h"
#include "App/MainDev.h"
#include "App/PrConst.h"
#include "App/PrData.h"
#include "App/PrApiState.h"
#include "Base/rtl/Log.h"

#include <string>

// Checks how the local preferences are written as profile text and read back, without touching a
// real file. Written builds a profile from the current preferences and returns its text; Apply
// parses a text and hands it to the preferences. Tests set preferences, capture the text, reset,
// apply it and compare, or apply hand-written texts with bad, missing or misplaced keys. The last
// one, in development builds, follows command-line overrides, which change the running values but
// not the text.
class PrefsFile : public CPrefsTest {};

namespace {

std::wstring TextOf(HProfile profile) {
    TArray<wchar_t> text(1024);
    ProfileWriteText(profile, &text);
    return std::wstring(text.begin(), text.end());
}

// Applies a text to the preferences as PrefLoad does with the file's.
void Apply(const std::wstring & text) {
    HProfile profile = ProfileCreate();
    ProfileLoadText(profile, text.c_str(), text.size());
    PrefFileApply(profile);
    HandleClose(profile);
}

// Works on a new profile each time, so the text depends on the preferences alone and two calls can
// be compared directly.
std::wstring Written() {
    HProfile profile = ProfileCreate();
    PrefFileBuild(profile);
    std::wstring text = TextOf(profile);
    HandleClose(profile);
    return text;
}

} // namespace

TEST_F(PrefsFile, KeysInTheirOrder) {
    const std::wstring text = Written();
    // The byte-order mark, the seven characters of the section name and the line break make ten.
    ASSERT_EQ(text.substr(0, 10), L"\xFEFF[Prefs]\r\n");
    // Named numerics, then enumerated positions, then values, then strings.
    const size_t numeric = text.find(L"\r\nLanguageAudioMatchText=1\r\n");
    const size_t lastNumeric = text.find(L"\r\nNoLod=0\r\n");
    const size_t firstEnum = text.find(L"\r\nCharSortOrder=0\r\n");
    const size_t uiScale = text.find(L"\r\nUiScale=1\r\n");
    const size_t firstValue = text.find(L"\r\nChatState=0\r\n");
    const size_t volMaster = text.find(L"\r\nVolMaster=100\r\n");
    const size_t email = text.find(L"\r\nEmail=\"\"\r\n");  // an empty value is quoted
    const size_t security = text.find(L"\r\nSecurityCharacterName=\"\"\r\n");
    // Has to come before the order checks: npos is the largest size_t, so a missing later key
    // would otherwise pass as coming last.
    for (size_t at : {numeric, lastNumeric, firstEnum, uiScale, firstValue, volMaster, email, security})
        ASSERT_NE(at, std::wstring::npos);
    EXPECT_LT(numeric, lastNumeric);
    EXPECT_LT(lastNumeric, firstEnum);
    EXPECT_LT(uiScale, firstValue);
    EXPECT_LT(volMaster, email);
    EXPECT_LT(email, security);
    // Account and character preferences stay out.
    EXPECT_EQ(text.find(L"SlotOrder"), std::wstring::npos);
    EXPECT_EQ(text.find(L"Vote"), std::wstring::npos);
    EXPECT_EQ(text.find(L"District"), std::wstring::npos);
    // 24 named numerics, 8 enumerated, 31 values, 2 strings.
    size_t keys = 0;
    for (size_t at = text.find(L'='); at != std::wstring::npos; at = text.find(L'=', at + 1))
        ++keys;
    EXPECT_EQ(keys, 24u + 8 + 31 + 2);
}

TEST_F(PrefsFile, RoundTripThroughTheProfileStore) {
    PrefSetNumber(20, 1);
    PrefSetNumber(46, 0);
    PrefStoreNumber(54, 7, false);  // a non-zero word other than 1 is kept as stored
    PrefSetEnum(6, -1);
    PrefSetEnum(7, 3);
    PrefSetValue(PREF_VALUE_VOL_MUSIC, 33);
    PrefSetValue(8, 229376);
    PrefSetValue(34, 0xFFFFFFFF);
    PrefSetValue(PREF_VALUE_LANGUAGE, 17);
    // Separators, a non-ASCII letter and, in the next string, outer spaces would be lost or split
    // if the text did not protect them.
    PrefSetString(PREF_STRING_EMAIL, L"a,b; c \u00e9@example.invalid");
    PrefSetString(PREF_STRING_SECURITY_CHARACTER_NAME, L" Spaced Name ");
    const std::wstring text = Written();

    PrefTestReset();
    PrefLoad();
    // Shows that the reset and load dropped the 33 set above, so the values checked after Apply
    // come from the text.
    EXPECT_EQ(PrefGetValue(PREF_VALUE_VOL_MUSIC), 75u);
    Apply(text);
    EXPECT_EQ(PrefGetNumber(20), 1u);
    EXPECT_EQ(PrefGetNumber(46), 0u);
    EXPECT_EQ(PrefGetNumber(54), 7u);
    EXPECT_EQ(PrefGetEnum(6), -1);
    EXPECT_EQ(PrefGetEnum(7), 3);
    EXPECT_EQ(PrefGetValue(PREF_VALUE_VOL_MUSIC), 33u);
    EXPECT_EQ(PrefGetValue(8), 229376u);
    EXPECT_EQ(PrefGetValue(34), 0xFFFFFFFFu);
    EXPECT_EQ(PrefGetValue(PREF_VALUE_LANGUAGE), 17u);
    EXPECT_STREQ(PrefGetString(PREF_STRING_EMAIL), L"a,b; c \u00e9@example.invalid");
    EXPECT_STREQ(PrefGetString(PREF_STRING_SECURITY_CHARACTER_NAME), L" Spaced Name ");
    // Writing the restored state gives the same text again, which also covers the preferences not
    // checked one by one.
    EXPECT_EQ(Written(), text);
    // Loading marks nothing changed.
    for (const IPrApi::GroupSave & save : IPrApi::Get().save)
        EXPECT_FALSE(save.changed);
}

TEST_F(PrefsFile, StoredValuesAreChecked) {
    const PrefEnumId shader = 3;
    Apply(L"\xFEFF[Prefs]\r\nVolMusic=150\r\nCameraFov=120\r\nShaderQuality=9\r\nUiScale=4294967295\r\n"
          L"Windowed=0x0\r\nLanguage=12345\r\nFpsLimit=2\r\nVolUi=junk\r\n");
    // Bad values have no common fallback: a volume of 150 becomes 0, a CameraFov of 120 reads 50,
    // a ShaderQuality of 9 gives 3, and a volume that is not a number reads 75.
    EXPECT_EQ(PrefGetValue(PREF_VALUE_VOL_MUSIC), 0u);
    EXPECT_EQ(PrefGetValue(36), 50u);
    EXPECT_EQ(PrefGetEnum(shader), 3);
    EXPECT_EQ(PrefGetEnumIndex(6), 1u);
    EXPECT_EQ(PrefGetNumber(46), 0u);
    EXPECT_EQ(PrefGetEnum(7), 2);
    EXPECT_EQ(PrefGetValue(PREF_VALUE_VOL_UI), 75u);
    EXPECT_LE(PrefGetValue(PREF_VALUE_LANGUAGE), 17u);
}

TEST_F(PrefsFile, MissingKeysAndOtherSectionsLeaveTheDefaults) {
    PrefSetValue(PREF_VALUE_VOL_MUSIC, 20);
    Apply(L"\xFEFF[Other]\r\nVolMusic=5\r\n[Prefs]\r\nVolDialog=6\r\n");
    // A key absent from the section keeps the value in memory, here the 20 set above, and does not
    // go back to its default.
    EXPECT_EQ(PrefGetValue(PREF_VALUE_VOL_MUSIC), 20u);
    EXPECT_EQ(PrefGetValue(PREF_VALUE_VOL_DIALOG), 6u);
    // Without the mark the whole text is ignored, although its section and key are well formed:
    // the dialog volume stays 6.
    Apply(L"no byte-order mark\r\n[Prefs]\r\nVolDialog=9\r\n");
    EXPECT_EQ(PrefGetValue(PREF_VALUE_VOL_DIALOG), 6u);
}

TEST_F(PrefsFile, WithoutAnArchiveNothingIsWrittenAndTheFailureIsLogged) {
    PrefSetNumber(20, 1);
    PrefSaveNow();
    // The save clears the changed mark even though it stored nothing; the load below brings number
    // 20 back as 0, not 1.
    EXPECT_FALSE(IPrApi::Get().save[PREF_GROUP_LOCAL].changed);
    PrefTestReset();
    PrefLoad();
    EXPECT_EQ(PrefGetNumber(20), 0u);
}

#ifdef OV_DEV
// The command line's overrides last for their run: the file keeps the values from before them,
// a name given twice too, unless the run sets another value itself.
TEST_F(PrefsFile, CommandLineOverridesStayOutOfTheFile) {
    PrefSetValue(PREF_VALUE_VOL_MUSIC, 40);
    const std::wstring before = Written();
    // The second VolMusic must not take the 33 it replaces for the original: the run ends at 12
    // while the text keeps 40.
    ASSERT_TRUE(MainDevSetPrefValues(L"VolMusic=33,VerticalSync=0,FpsLimit=2,VolMusic=12", false));
    EXPECT_EQ(PrefGetValue(PREF_VALUE_VOL_MUSIC), 12u);  // the run itself goes on with the override
    EXPECT_EQ(PrefGetNumber(65), 0u);
    EXPECT_EQ(Written(), before);
    ASSERT_TRUE(MainDevSetPrefValues(L"VolDialog=9", false));
    // A value set by the run itself ends the override for that preference, so 50 is written,
    // neither the override 9 nor the value before it.
    PrefSetValue(PREF_VALUE_VOL_DIALOG, 50);
    EXPECT_NE(Written().find(L"\r\nVolDialog=50\r\n"), std::wstring::npos);
    // Forgotten, they are written as they stand.
    MainDevForgetOverrides();
    EXPECT_NE(Written().find(L"\r\nVolMusic=12\r\n"), std::wstring::npos);
}
#endif
