// The text and audio languages: which may be chosen in which situation, and what choosing,
// overriding and ending an override do to the preferences and the text system.
#include "App/Inst.h"
#include "App/PrApi.h"
#include "App/Prefs/PrefsTestSupport.h"
#include "Base/rtl/InText.h"
#include "Client/Mission/MsCli.h"
#include "Client/Mission/MsCliContext.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Gr/Support/GrTestDevice.h"
#include "Net/Game/Auth/GcPrefs.h"
#include "Os/OsReg.h"
#include "Support/TestAssert.h"
#include "Text/TextDecode.h"
#include "Ui/Shell/Services/UiLanguage.h"
#include "Ui/Shell/Services/UiServices.h"

#include <gtest/gtest.h>

namespace {

// Sets up a situation from the installed territory, the screen state, a map flag and the account's
// territory, then checks which languages are accepted and what a choice changes. The selected
// language and the effective one are tracked apart, since an override changes only the latter. For
// text, the preference and the text system are read as well, to see whether a call really stored
// or applied something. Each test begins from a reset module and a neutral situation.
uint32_t g_state = UI_SCREEN_NONE;

// Stands for the game-screen frame: answers the screen state unless it is "none".
void ScreenProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    // With the state at none the result is left unwritten, so the asker sees a message nobody
    // answered.
    if (msg->message == UI_MSG_GET_SCREEN_STATE && g_state != UI_SCREEN_NONE)
        *reinterpret_cast<uint32_t *>(result) = g_state;
    FrDefaultProc(msg, data, result);
}

class UiLanguage : public CPrefsTest {
protected:
    void SetUp() override {
        CPrefsTest::SetUp();
        // The text system may already be up from an earlier test in the same process, in which
        // case it is not set up again.
        if (!InIsInitialized())
            MainInitInstaller();
        UiLanguageTestReset();
        FrInitialize(m_device.Get());
        const FrameId frame = FrCreate(0, 0, 0, ScreenProc, 0, nullptr);
        FrSubscribeMessage(frame, UI_MSG_GET_SCREEN_STATE);
        Situation(0, UI_SCREEN_NONE, false, 0);
    }
    void TearDown() override {
        FrShutdown();
        UiLanguageTestReset();
        // The registry value outlives the process, so it has to be deleted here or it would decide
        // the next run's installed territory.
        OsRegKey key = OsRegOpenKey(OsRegCurrentUser(), InGetProductKey(), OS_REG_ALL);
        OsRegDeleteValue(key, L"Territory");
        OsRegCloseKey(key);
        CPrefsTest::TearDown();
    }
    // The installation's territory as the installer registers it (for the user: no
    // installation here).
    static void Situation(uint32_t installed, uint32_t state, bool mapFlag3, int32_t account) {
        OsRegKey key = OsRegCreateKey(OsRegCurrentUser(), InGetProductKey(), OS_REG_ALL);
        OsRegSetDword(key, L"Territory", installed);
        OsRegCloseKey(key);
        g_state = state;
        uint32_t & flags = MsCliGetContext()->mapFlags;
        // Sets or clears just this one bit and leaves the other map flags as they are.
        flags = mapFlag3 ? flags | MSCLI_MAP_FLAG_C : flags & ~MSCLI_MAP_FLAG_C;
        GcTestSetAccountTerritory(account);
    }

    // A fixture member, so it still exists when TearDown shuts the frames down.
    CGrTestDevice m_device;
};

TEST_F(UiLanguage, CheckByKindAndSituation) {
    struct Case {
        const char * what;
        uint32_t     kind;
        int32_t      language;
        uint32_t     installed, state;
        bool         mapFlag3;
        int32_t      account;
        // Must be compared along with the reason: reason 0 goes with acceptance, but also with a
        // refusal due to the installed territory.
        int          accepted;
        uint32_t     reason;
    };
    constexpr uint32_t T = UI_LANGUAGE_TEXT, A = UI_LANGUAGE_AUDIO;
    constexpr uint32_t NONE = UI_SCREEN_NONE, LOGIN = UI_SCREEN_LOGIN, GAME = UI_SCREEN_IN_GAME,
                       STORE = UI_SCREEN_STORE;
    // Installed in 5 or 6, text is refused at login and before any screen, and audio is limited to
    // 0 and 7; in game the account's territory takes over and refuses with reason 4. The store
    // refuses text 6, 11 and 17 with reason 3. The map flag lifts the store and account limits, as
    // in text 6 and text 0, but not the refusal of text 7, which keeps reason 2.
    const Case cases[] = {
        {"text 7 before any screen", T, 7, 0, NONE, false, 0, 0, 2},
        {"text 7 in game", T, 7, 0, GAME, false, 0, 0, 2},
        {"text 7 with map flag 3", T, 7, 0, GAME, true, 0, 0, 2},
        {"audio 7 in game", A, 7, 0, GAME, false, 0, 0, 1},
        {"audio 8 unsupported", A, 8, 0, NONE, false, 0, 0, 2},
        {"a number beyond the languages", T, 18, 0, NONE, false, 0, 0, 2},
        {"text 3 at login", T, 3, 0, LOGIN, false, 0, 1, 0},
        {"installed in 5: no text at login", T, 0, 5, LOGIN, false, 0, 0, 0},
        {"installed in 6: no text before any screen", T, 3, 6, NONE, false, 0, 0, 0},
        {"installed in 5: audio 0", A, 0, 5, NONE, false, 0, 1, 0},
        {"installed in 5: audio 7", A, 7, 5, LOGIN, false, 0, 1, 0},
        {"installed in 5: audio 1", A, 1, 5, NONE, false, 0, 0, 0},
        {"installed in 5, in game: the account decides", T, 3, 5, GAME, false, 0, 1, 0},
        {"store: text 6", T, 6, 0, STORE, false, 0, 0, 3},
        {"store: text 11", T, 11, 0, STORE, false, 0, 0, 3},
        {"store: text 17", T, 17, 0, STORE, false, 0, 0, 3},
        {"store: text 5", T, 5, 0, STORE, false, 0, 1, 0},
        {"store with map flag 3: text 6", T, 6, 0, STORE, true, 0, 1, 0},
        {"account of 5: audio 0", A, 0, 0, GAME, false, 5, 1, 0},
        {"account of 6: audio 7", A, 7, 0, GAME, false, 6, 1, 0},
        {"account of 5: audio 1", A, 1, 0, GAME, false, 5, 0, 4},
        {"account of 6: text 0", T, 0, 0, GAME, false, 6, 0, 4},
        {"account of 5 with map flag 3: text 0", T, 0, 0, GAME, true, 5, 1, 0},
        {"account of 2: text 10", T, 10, 0, GAME, false, 2, 1, 0},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        Situation(c.installed, c.state, c.mapFlag3, c.account);
        // No case expects 99, so the check must write the reason even when it accepts.
        uint32_t reason = 99;
        EXPECT_EQ(UiCheckLanguage(c.language, c.kind, &reason), c.accepted);
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(UiCheckLanguage(c.language, c.kind, nullptr), c.accepted) << "without a reason asked";
    }
}

TEST_F(UiLanguage, SettingStoresAndAppliesOnlyAChange) {
    EXPECT_EQ(UiGetLanguage(UI_LANGUAGE_TEXT), UI_LANGUAGE_NONE);
    uint32_t reason = 0;
    EXPECT_EQ(UiTrySetLanguage(7, UI_LANGUAGE_TEXT, &reason), 0);
    EXPECT_EQ(reason, uint32_t(UI_LANGUAGE_REFUSED_UNSUPPORTED));
    // A refusal leaves the selection untouched, here still none.
    EXPECT_EQ(UiGetLanguage(UI_LANGUAGE_TEXT), UI_LANGUAGE_NONE);
    EXPECT_EQ(UiTrySetLanguage(3, UI_LANGUAGE_TEXT, nullptr), 1);
    EXPECT_EQ(PrefGetValue(PREF_VALUE_LANGUAGE), 3u);
    EXPECT_EQ(TextGetLanguage(), 3u);
    UiSetLanguage(2, UI_LANGUAGE_AUDIO);
    EXPECT_EQ(PrefGetValue(PREF_VALUE_LANGUAGE_AUDIO), 2u);
    // The same language again touches nothing and keeps an override.
    UiOverrideLanguage(0, 4, UI_LANGUAGE_TEXT);
    EXPECT_EQ(UiGetEffectiveLanguage(UI_LANGUAGE_TEXT), 0);
    // A marker written behind the module's back: the selection is still 3, so setting 3 again must
    // not store, and the 5 survives. The text system likewise stays on the override's 0.
    PrefSetValue(PREF_VALUE_LANGUAGE, 5);
    UiSetLanguage(3, UI_LANGUAGE_TEXT);
    EXPECT_EQ(PrefGetValue(PREF_VALUE_LANGUAGE), 5u);
    EXPECT_EQ(TextGetLanguage(), 0u);
    EXPECT_EQ(UiGetEffectiveLanguage(UI_LANGUAGE_TEXT), 0);
    // A new one ends the override.
    UiSetLanguage(1, UI_LANGUAGE_TEXT);
    EXPECT_EQ(UiGetEffectiveLanguage(UI_LANGUAGE_TEXT), 1);
    EXPECT_EQ(TextGetLanguage(), 1u);
}

TEST_F(UiLanguage, OverridesSwitchToTheSecondAndEndOnlyWhenTheChoiceStillHolds) {
    UiSetLanguage(3, UI_LANGUAGE_TEXT);
    // 0 is not in effect: it is taken.
    UiOverrideLanguage(0, 4, UI_LANGUAGE_TEXT);
    EXPECT_EQ(UiGetEffectiveLanguage(UI_LANGUAGE_TEXT), 0);
    // An override is not a choice: the selection remains 3 while the text system already uses 0.
    EXPECT_EQ(UiGetLanguage(UI_LANGUAGE_TEXT), 3);
    EXPECT_EQ(TextGetLanguage(), 0u);
    // 0 in effect: the second.
    UiOverrideLanguage(0, 4, UI_LANGUAGE_TEXT);
    EXPECT_EQ(UiGetEffectiveLanguage(UI_LANGUAGE_TEXT), 4);
    // Both in effect: nothing.
    UiOverrideLanguage(4, 4, UI_LANGUAGE_TEXT);
    EXPECT_EQ(UiGetEffectiveLanguage(UI_LANGUAGE_TEXT), 4);
    // The selected language is no longer acceptable (an account of territory 5 in game): the
    // override stays.
    Situation(0, UI_SCREEN_IN_GAME, false, 5);
    // Ending an override checks the selected language again; text 3 is refused for an account of 5
    // in game, so 4 stays in effect.
    UiEndLanguageOverride(UI_LANGUAGE_TEXT);
    EXPECT_EQ(UiGetEffectiveLanguage(UI_LANGUAGE_TEXT), 4);
    Situation(0, UI_SCREEN_IN_GAME, false, 0);
    // With the account back at 0 the selection is acceptable again, and applying the languages
    // ends the override without a separate call.
    UiApplyLanguages();
    EXPECT_EQ(UiGetEffectiveLanguage(UI_LANGUAGE_TEXT), 3);
    EXPECT_EQ(TextGetLanguage(), 3u);
    // A refused override changes nothing.
    UiOverrideLanguage(7, 7, UI_LANGUAGE_TEXT);
    EXPECT_EQ(UiGetEffectiveLanguage(UI_LANGUAGE_TEXT), 3);
}

TEST_F(UiLanguage, ProgrammingErrorsAssert) {
    // Languages run from 0 to 17. UiCheckLanguage answers 18 with a refusal, but setting it counts
    // as a caller's mistake and asserts.
    EXPECT_ASSERTS(UiSetLanguage(18, UI_LANGUAGE_TEXT));
    EXPECT_ASSERTS(UiSetLanguage(-1, UI_LANGUAGE_TEXT));
    EXPECT_ASSERTS(UiSetLanguage(0, 2));
    // The second candidate is range-checked even though the first, 0, is a valid number.
    EXPECT_ASSERTS(UiOverrideLanguage(0, 18, UI_LANGUAGE_TEXT));
    EXPECT_ASSERTS(UiEndLanguageOverride(2));
}

} // namespace
