// Start-up told to exit at once: the steps before the option check still run.
#include "App/Main.h"
#include "App/Param.h"
#include "Base/rtl/Url.h"
#include "Engine/Events/Evt.h"
#include "Os/OsLocale.h"

#include <gtest/gtest.h>

#include <string>

TEST(MainStartup, WebPagesTakeTheUsersLanguage) {
    const uint32_t user = OsGetUserLanguage();
    // Any language other than the user's will do here; the assertion below proves that the two
    // give different codes.
    UrlSetLanguage(user == OS_LANGUAGE_GERMAN ? OS_LANGUAGE_FRENCH : OS_LANGUAGE_GERMAN);
    const std::string before = UrlGetLanguageCode();
    UrlSetLanguage(user);
    const std::string users = UrlGetLanguageCode();
    // The other language is set again so that only MainStartup can account for the user's code
    // afterwards.
    UrlSetLanguage(user == OS_LANGUAGE_GERMAN ? OS_LANGUAGE_FRENCH : OS_LANGUAGE_GERMAN);
    ASSERT_NE(before, users);

    EvtTestSetManualScheduling(true);
    ParamTestReset();
    ParamParse();
    // The flag is set after ParamParse, directly in the store, so no command line is needed.
    ParamSetFlag(PARAM_EXIT, 1);
    MainStartup();
    EXPECT_EQ(UrlGetLanguageCode(), users);
    MainAfterExit();
    EvtTestResetQuit();
    ParamTestReset();
}
