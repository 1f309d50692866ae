// The UI shell's small services: the screen state nobody answers yet, territory names, web
// addresses handed to the root frame, and the district that travel aims at.
#include "App/Prefs/PrefsTestSupport.h"
#include "App/PrApi.h"
#include "Base/rtl/Url.h"
#include "Client/Mission/MsCliContext.h"
#include "Const/ConstMission.h"
#include "Const/ConstSkill.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Gr/Support/GrTestDevice.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Net/Game/Auth/GcPrefs.h"
#include "Support/TestAssert.h"
#include "Ui/Shell/Services/UiServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr PrefValueId LAST_LANGUAGE = 3, LAST_TERRITORY = 4;

std::vector<std::string> g_opened;

// Stands for the root frame: keeps the addresses it is asked to open.
void RootProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == UI_MSG_OPEN_URL)
        g_opened.push_back(reinterpret_cast<const char *>(data));
    FrDefaultProc(msg, data, result);
}

class UiServices : public CPrefsTest {
protected:
    void SetUp() override {
        CPrefsTest::SetUp();
        FrTestSetBroadcastHook(nullptr);  // addresses are no preference records
        g_opened.clear();
        FrInitialize(m_device.Get());
    }
    void TearDown() override {
        FrShutdown();
        GcSetTerritory(0);
        CPrefsTest::TearDown();
    }
    void CreateRoot() {
        const FrameId root = FrCreate(0, 0, 0, RootProc, 0, nullptr);
        FrSubscribeMessage(root, UI_MSG_OPEN_URL);
    }
    // A map of the type, or the other kind when `type19` is false.
    static uint32_t MapOfType(bool type19) {
        for (uint32_t map = 0; map < CONST_MAP_NONE; ++map)
            if ((ConstGetMission(map)->type == 19) == type19)
                return map;
        return CONST_MAP_NONE;
    }

    CGrTestDevice m_device;
};

TEST_F(UiServices, NobodyAnswersTheScreenStateBeforeTheGameScreenFrame) {
    EXPECT_EQ(UiGetScreenState(), UI_SCREEN_NONE);
}

// Accounts of territories 5 and 6 see a skill's alternative icon where the skill has one; every
// other account, and every skill without one, the icon.
TEST_F(UiServices, SkillIconsByTheAccountsTerritory) {
    uint32_t withAlternative = CONST_SKILL_NONE, without = CONST_SKILL_NONE;
    for (uint32_t skill = 0; skill < CONST_SKILL_NONE; ++skill) {
        uint32_t & first = ConstGetSkill(skill)->alternativeIcon ? withAlternative : without;
        if (first == CONST_SKILL_NONE)
            first = skill;
    }
    ASSERT_NE(withAlternative, CONST_SKILL_NONE);
    ASSERT_NE(without, CONST_SKILL_NONE);
    const ConstSkill & alt = *ConstGetSkill(withAlternative);
    ASSERT_NE(alt.alternativeIcon, alt.icon);
    for (const int32_t territory : {-1, 0, 1, 2, 3, 4, 5, 6}) {
        GcTestSetAccountTerritory(territory);
        const bool alternative = territory == 5 || territory == 6;
        EXPECT_EQ(UiGetSkillIcon(withAlternative), alternative ? alt.alternativeIcon : alt.icon) << territory;
        EXPECT_EQ(UiGetSkillIcon(without), ConstGetSkill(without)->icon) << territory;
    }
    GcTestSetAccountTerritory(0);
}

TEST_F(UiServices, TerritoryNames) {
    const std::pair<int32_t, TextId> cases[] = {{0, 2576}, {1, 2580}, {2, 2578}, {3, 2581}, {4, 2579},
                                                {5, 2577}, {6, 2577}, {-2, 2575}, {7, 100298}, {-1, 100298}};
    for (const auto & [territory, text] : cases)
        EXPECT_EQ(UiGetTerritoryNameId(territory), text) << territory;
}

TEST_F(UiServices, WebAddressesGoToTheRootFrameAndOtherSchemesAreRefused) {
    CreateRoot();
    UiOpenUrlById(51);
    char expected[URL_OPEN_BYTES];
    UrlGet(51, sizeof(expected), expected);
    UiOpenUrl("https://wiki.example.invalid/Grey_Moor");
    UiOpenUrlW(L"http://example.invalid/\u00e9t\u00e9");
    UiOpenUrl("file:///c:/windows/system32/calc.exe");
    UiOpenUrlW(L"javascript:alert(1)");
    EXPECT_EQ(g_opened, (std::vector<std::string>{expected, "https://wiki.example.invalid/Grey_Moor",
                                                  "http://example.invalid/\xc3\xa9t\xc3\xa9"}));
    EXPECT_TRUE(UiIsWikiUrl(g_opened[1].c_str()));
    EXPECT_FALSE(UiIsWikiUrl(g_opened[2].c_str()));
    EXPECT_ASSERTS(UiOpenUrlById(52));
    EXPECT_ASSERTS(UiOpenUrlById(0));
    EXPECT_ASSERTS(UiOpenUrl(""));
    EXPECT_ASSERTS(UiOpenUrlW(nullptr));
}

TEST_F(UiServices, DistrictFallsBackToTheAccountAndTheCurrentDistrict) {
    const uint32_t outpost = MapOfType(false);
    ASSERT_NE(outpost, CONST_MAP_NONE);
    GcTestSetAccountTerritory(2);
    GcSetTerritory(-1);
    MsCliGetContext()->districtRegion = 4;
    struct Case {
        uint32_t savedTerritory, savedLanguage;
        int32_t  territory;
        uint32_t language;
    };
    const Case cases[] = {
        {9, 1, 2, 4},  // neither valid: the account's territory, the current district's language
        {9, 3, 2, 3},  // a language of territory 2 stays
        {0, 0, 0, 0},  // the last district as it was
    };
    for (const Case & c : cases) {
        PrefSetValue(LAST_TERRITORY, c.savedTerritory);
        PrefSetValue(LAST_LANGUAGE, c.savedLanguage);
        int32_t territory = 99;
        uint32_t language = 99;
        UiGetDistrict(outpost, &territory, &language);
        EXPECT_EQ(territory, c.territory) << c.savedTerritory << " " << c.savedLanguage;
        EXPECT_EQ(language, c.language) << c.savedTerritory << " " << c.savedLanguage;
    }
    int32_t territory = 0;
    uint32_t language = 0;
    EXPECT_ASSERTS(UiGetDistrict(CONST_MAP_NONE, &territory, &language));
    EXPECT_ASSERTS(UiGetDistrict(outpost, nullptr, &language));
}

} // namespace
