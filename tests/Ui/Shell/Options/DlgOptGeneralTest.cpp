// The General options page over the content generator's string files of languages 0-10 (made by
// the Ui_Shell_languages setup): each language's own-language name decoded in that language,
// the language lists under the language rules, the preference boxes, the choices and the camera
// sliders, driven the way the player drives them.
#include "Ui/Shell/UiShellSupport.h"
#include "App/Inst.h"
#include "App/PrApi.h"
#include "Base/rtl/InText.h"
#include "Base/rtl/Prop.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Lists/CtlDropList.h"
#include "Engine/Controls/Scroll/CtlSlider.h"
#include "Net/Game/Auth/GcPrefs.h"
#include "Support/TestCaseFile.h"
#include "Support/TestLog.h"
#include "Text/TextContext.h"
#include "Text/TextDecode.h"
#include "Ui/Shell/Options/DlgOptGeneral.h"
#include "Ui/Shell/Services/UiLanguage.h"
#include "Ui/Shell/Services/UiPrefs.h"
#include "Ui/Shell/Services/UiServices.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Languages 0 to 10 have a folder of files each, named by the number. The lists also offer 17,
// which has none here.
constexpr uint32_t LANGUAGES = 11;
constexpr uint32_t ENGLISH_NAME = 2563;

// The broadcast hook is a lambda without captures, so it can't reach the fixture and records the
// levels here.
std::vector<uint32_t> g_filterLevels;

// Runs the page on a text context of its own. SetUp swaps that context in and resets the territory
// and languages, Open makes the page and waits for its names, and the helpers read or operate its
// children by id. Items are addressed by value, since their index depends on which languages are
// listed.
class DlgOptGeneralTest : public CUiShellTest {
protected:
    void SetUp() override {
        CUiShellTest::SetUp();
        // Without the folder SetUp ends here, before the text context is swapped. TearDown still
        // runs after a skip and has to cope with that.
        const char * folder = TestCaseFilePath("OV_SHELL_LANGUAGES");
        if (!folder)
            GTEST_SKIP() << "runs as Ui_Shell_languages";
        // A text context with the generator's files of every language, in place of the one with
        // the stand-ins for the test's length.
        m_standIns = PropGetSlot(TEXT_PROP_SLOT);
        PropSetSlot(TEXT_PROP_SLOT, TextContextCreate());
        TextSetFileCallback([](uint32_t) {}, TEXT_STRINGS_PER_FILE);
        for (uint32_t language = 0; language < LANGUAGES; ++language) {
            std::vector<std::wstring> & paths = m_paths[language];
            for (const auto & entry : std::filesystem::directory_iterator(std::string(folder) + "\\" + std::to_string(language)))
                paths.push_back(entry.path().wstring());
            // Sorted by number, because as text "10" would come before "2". TextSetLanguageFiles
            // gets only a count and a list, so the order alone tells which file is which. Every
            // file's stem must be a number, or std::stoul throws.
            std::sort(paths.begin(), paths.end(), [](const std::wstring & a, const std::wstring & b) {
                return std::stoul(std::filesystem::path(a).stem().wstring()) < std::stoul(std::filesystem::path(b).stem().wstring());
            });
            // The pointers are taken only after the sort: sorting moves the strings, and pointers
            // taken earlier could end up at another path or at none.
            for (const std::wstring & path : paths)
                m_names[language].push_back(path.c_str());
            TextSetLanguageFiles(language, uint32_t(m_names[language].size()), m_names[language].data());
        }
        if (!InIsInitialized())
            MainInitInstaller();
        // Territory and languages outlive a single test, so each test starts from territory 0 with
        // text and speech both in language 0.
        GcTestSetAccountTerritory(0);
        UiLanguageTestReset();
        UiSetLanguage(0, UI_LANGUAGE_TEXT);
        UiSetLanguage(0, UI_LANGUAGE_AUDIO);
        g_filterLevels.clear();
        // Keeps the level of each filter broadcast in the order sent and passes over other
        // messages.
        FrTestSetBroadcastHook([](uint32_t message, const void * record) {
            if (message == UI_MSG_CHAT_FILTER_CHANGED)
                g_filterLevels.push_back(*static_cast<const uint32_t *>(record));
        });
    }
    void TearDown() override {
        FrTestSetBroadcastHook(nullptr);
        // The page goes, and a frame passes, while the text context it was made with is still in
        // the slot.
        if (m_page)
            FrDestroy(m_page);
        Frames(1);
        UiLanguageTestReset();
        GcTestSetAccountTerritory(0);
        // Null after a skipped SetUp: the slot then still holds the base fixture's context, which
        // must not be destroyed here.
        if (m_standIns) {
            TextContextDestroy(PropGetSlot(TEXT_PROP_SLOT));
            PropSetSlot(TEXT_PROP_SLOT, m_standIns);
        }
        CUiShellTest::TearDown();
    }
    // The page with every own-language name arrived.
    void Open(uintptr_t param = 0) {
        m_page = FrCreate(m_root, 0, 40, DlgOptGeneralProc, param, L"General");
        FrSetPosition(m_page, {0, 0}, {700, 1400});
        Frames(2);
        // The page enables the language list once the own-language names are there, which makes it
        // the sign to wait for. A failed assertion leaves only Open; the test's body goes on.
        ASSERT_TRUE(CCtlTextStrings::TickUntil([&] { return FrIsEnabled(Child(DLG_GENERAL_LANGUAGES)) != 0; }));
        Frames(1);
    }
    FrameId Child(uint32_t id) const { return FrGetChild(m_page, id); }
    uint32_t Count(uint32_t list) const {
        uint32_t count = 0;
        FrSendMessage(Child(list), CTL_DROP_LIST_GET_COUNT, 0, reinterpret_cast<uintptr_t>(&count));
        return count;
    }
    std::vector<int32_t> Values(uint32_t list) const {
        std::vector<int32_t> values;
        for (uint32_t i = 0; i < Count(list); ++i)
            values.push_back(CtlDropListGetItemValue(Child(list), int32_t(i)));
        return values;
    }
    // Gives -1 when nothing is selected.
    int32_t SelectedValue(uint32_t list) const {
        const int32_t index = CtlDropListGetSelection(Child(list));
        return index < 0 ? -1 : CtlDropListGetItemValue(Child(list), index);
    }
    // The player's choice of the item holding `value`.
    void Choose(uint32_t list, int32_t value) {
        // A value that isn't in the list fails the test and sends nothing. Otherwise the item is
        // selected and the page is notified as its parent; the notification carries the item's
        // index, not its value.
        const std::vector<int32_t> values = Values(list);
        const auto found = std::find(values.begin(), values.end(), value);
        ASSERT_NE(found, values.end()) << value;
        const auto index = int32_t(found - values.begin());
        CtlDropListSelect(Child(list), index);
        FrNotifyParent(Child(list), CTL_DROP_LIST_NOTIFY_CHANGED, uint32_t(index), 0);
        Frames(1);
    }
    std::wstring ItemText(uint32_t list, int32_t value) const {
        const std::vector<int32_t> values = Values(list);
        const auto index = int32_t(std::find(values.begin(), values.end(), value) - values.begin());
        wchar_t text[128] = {};
        // Item texts are decoded some frames after the list is filled, so this ticks until one
        // appears. If none does, the empty string returned fails the caller's comparison.
        CCtlTextStrings::TickUntil([&] {
            CtlDropListGetItemText(Child(list), index, 128, text);
            return text[0] != 0;
        });
        return text;
    }
    bool Checked(uint32_t id) const {
        uint32_t checked = 0;
        FrSendMessage(Child(id), CTL_BTN_GET_CHECK, 0, reinterpret_cast<uintptr_t>(&checked));
        return checked != 0;
    }

    std::vector<std::wstring>    m_paths[LANGUAGES];
    // Points into the strings of m_paths, which must not be changed or moved while the text
    // context uses these names.
    std::vector<const wchar_t *> m_names[LANGUAGES];
    FrameId                      m_page = 0;
    void *                       m_standIns = nullptr;
};

} // namespace

TEST_F(DlgOptGeneralTest, LanguageListsWaitForTheOwnNames) {
    CCtlTextStrings::HoldFiles(true);
    // Made directly, because Open would wait for names that can't arrive while the files are held.
    m_page = FrCreate(m_root, 0, 40, DlgOptGeneralProc, 0, L"General");
    Frames(1);
    EXPECT_FALSE(FrIsEnabled(Child(DLG_GENERAL_LANGUAGES)));
    EXPECT_FALSE(FrIsEnabled(Child(DLG_GENERAL_LANGUAGES_AUDIO)));
    CCtlTextStrings::HoldFiles(false);
    ASSERT_TRUE(CCtlTextStrings::TickUntil([&] { return FrIsEnabled(Child(DLG_GENERAL_LANGUAGES)) != 0; }));
    EXPECT_TRUE(FrIsEnabled(Child(DLG_GENERAL_LANGUAGES_AUDIO)));
    // Language 7 in neither list; speech only where it is spoken, after "follow".
    EXPECT_EQ(Values(DLG_GENERAL_LANGUAGES), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 17}));
    EXPECT_EQ(Values(DLG_GENERAL_LANGUAGES_AUDIO), (std::vector<int32_t>{DLG_GENERAL_FOLLOW_TEXT, 0, 1, 2, 3, 4, 5}));
    // The current language by its name; another with its name written in that language.
    EXPECT_EQ(ItemText(DLG_GENERAL_LANGUAGES, 0), L"#" + std::to_wstring(ENGLISH_NAME));
    // Text 71289 joins two forms of a name: #2566 in the current language 0, which has no suffix,
    // and #2566/3 from the files of language 3. The name ids don't simply count up from 2563, as
    // language 10 with 58781 shows.
    EXPECT_EQ(ItemText(DLG_GENERAL_LANGUAGES, 3), L"#71289 #2566 #2566/3");
    EXPECT_EQ(ItemText(DLG_GENERAL_LANGUAGES, 10), L"#71289 #58781 #58781/10");
    // Language 17 shows its name once, without the second form.
    EXPECT_EQ(ItemText(DLG_GENERAL_LANGUAGES, 17), L"#2572");
    EXPECT_EQ(SelectedValue(DLG_GENERAL_LANGUAGES), 0);
    EXPECT_EQ(SelectedValue(DLG_GENERAL_LANGUAGES_AUDIO), DLG_GENERAL_FOLLOW_TEXT);
}

TEST_F(DlgOptGeneralTest, TextLanguageChoice) {
    Open();
    // Accepted: the text language and, following it, speech.
    Choose(DLG_GENERAL_LANGUAGES, 3);
    EXPECT_EQ(UiGetLanguage(UI_LANGUAGE_TEXT), 3);
    EXPECT_EQ(UiGetLanguage(UI_LANGUAGE_AUDIO), 3);
    EXPECT_EQ(PrefGetValue(PREF_VALUE_LANGUAGE), 3u);
    // A language speech is not offered in leaves speech where it was.
    Choose(DLG_GENERAL_LANGUAGES, 8);
    EXPECT_EQ(UiGetLanguage(UI_LANGUAGE_TEXT), 8);
    EXPECT_EQ(UiGetLanguage(UI_LANGUAGE_AUDIO), 3);
    // While the store shows, language 6 is refused: the list goes back and the box explains.
    SetScreenState(UI_SCREEN_STORE);
    CTestLogLines log(true);
    Choose(DLG_GENERAL_LANGUAGES, 6);
    EXPECT_EQ(UiGetLanguage(UI_LANGUAGE_TEXT), 8);
    EXPECT_EQ(SelectedValue(DLG_GENERAL_LANGUAGES), 8);
    // Kept to tell the first box from the one that replaces it after the second refusal.
    const FrameId box = Child(DLG_GENERAL_REFUSED_BOX);
    EXPECT_NE(box, 0u);
    EXPECT_TRUE(log.Has("language 6 refused, reason 3, box text 40930"));
    // Refused again: one box, the new one.
    Choose(DLG_GENERAL_LANGUAGES, 6);
    Frames(1);
    EXPECT_NE(Child(DLG_GENERAL_REFUSED_BOX), 0u);
    EXPECT_NE(Child(DLG_GENERAL_REFUSED_BOX), box);
    uint32_t boxes = 0;
    // Walks the page's children, since a lookup by id gives one frame and wouldn't reveal a second
    // box. A box already being destroyed doesn't count.
    for (FrameId child = FrGetRelative(m_page, 1, 0); child; child = FrGetRelative(m_page, 5, child))
        boxes += FrGetChildId(child) == DLG_GENERAL_REFUSED_BOX && !FrIsDestroying(child);
    EXPECT_EQ(boxes, 1u);
}

TEST_F(DlgOptGeneralTest, SpokenLanguageFollowsOrNot) {
    Open();
    // The steps below only mean something if speech starts out following the text language.
    ASSERT_EQ(PrefGetNumber(PREF_LANGUAGE_AUDIO_MATCH_TEXT), 1u);
    // Following already: nothing.
    {
        // A log in its own scope sees this choice alone; the later ones do change the language.
        CTestLogLines log(true);
        Choose(DLG_GENERAL_LANGUAGES_AUDIO, DLG_GENERAL_FOLLOW_TEXT);
        EXPECT_FALSE(log.Has("trace ui language"));
    }
    // Picking a definite language also switches following off, so the preference drops to 0.
    Choose(DLG_GENERAL_LANGUAGES_AUDIO, 2);
    EXPECT_EQ(PrefGetNumber(PREF_LANGUAGE_AUDIO_MATCH_TEXT), 0u);
    EXPECT_EQ(UiGetLanguage(UI_LANGUAGE_AUDIO), 2);
    EXPECT_EQ(PrefGetValue(PREF_VALUE_LANGUAGE_AUDIO), 2u);
    // Not following: a text change leaves speech alone.
    Choose(DLG_GENERAL_LANGUAGES, 1);
    EXPECT_EQ(UiGetLanguage(UI_LANGUAGE_AUDIO), 2);
    // Follow again: speech goes to the text language.
    Choose(DLG_GENERAL_LANGUAGES_AUDIO, DLG_GENERAL_FOLLOW_TEXT);
    EXPECT_EQ(PrefGetNumber(PREF_LANGUAGE_AUDIO_MATCH_TEXT), 1u);
    EXPECT_EQ(UiGetLanguage(UI_LANGUAGE_AUDIO), 1);
    // In game, an account of territory 5 may not hear language 3: following goes on, no box.
    SetScreenState(UI_SCREEN_IN_GAME);
    GcTestSetAccountTerritory(5);
    CTestLogLines log(true);
    Choose(DLG_GENERAL_LANGUAGES_AUDIO, 3);
    // Box text 0 goes with no box at all, unlike the store's refusal with its text 40930. The list
    // returns to "follow" and the preference stays 1.
    EXPECT_TRUE(log.Has("language 3 refused, reason 4, box text 0"));
    EXPECT_EQ(UiGetLanguage(UI_LANGUAGE_AUDIO), 1);
    EXPECT_EQ(PrefGetNumber(PREF_LANGUAGE_AUDIO_MATCH_TEXT), 1u);
    EXPECT_EQ(SelectedValue(DLG_GENERAL_LANGUAGES_AUDIO), DLG_GENERAL_FOLLOW_TEXT);
    EXPECT_EQ(Child(DLG_GENERAL_REFUSED_BOX), 0u);
}

TEST_F(DlgOptGeneralTest, BoxesStoreTheirPreference) {
    struct Case {
        uint32_t     box;
        PrefNumberId pref;
        bool         inverted;
    };
    // Box id, preference id, and whether the box shows the opposite of the preference. Box 7 is
    // checked while preference 23 is 0; one click stores 1 and clears it, a second puts both back.
    const Case cases[] = {{7, 23, true}, {6, 21, true}, {22, 60, true}, {8, 22, false}, {12, 86, false}};
    // Set before the page is made, so the boxes' first state is known.
    for (const Case & c : cases)
        PrefSetNumber(c.pref, 0);
    Open();
    for (const Case & c : cases) {
        SCOPED_TRACE(c.box);
        EXPECT_EQ(Checked(c.box), c.inverted);
        FrSendMessage(Child(c.box), CTL_BTN_CLICK, 0, 0);
        EXPECT_EQ(PrefGetNumber(c.pref), 1u);
        EXPECT_EQ(Checked(c.box), !c.inverted);
        FrSendMessage(Child(c.box), CTL_BTN_CLICK, 0, 0);
        EXPECT_EQ(PrefGetNumber(c.pref), 0u);
    }
    // Only an account of territory 1 sees the ratings box.
    EXPECT_EQ(Child(DLG_GENERAL_KOREAN_RATINGS), 0u);
    // The page is made anew for the changed territory, and the ratings box is then among its
    // children.
    FrDestroy(m_page);
    GcTestSetAccountTerritory(1);
    Open();
    ASSERT_NE(Child(DLG_GENERAL_KOREAN_RATINGS), 0u);
    // Preference 18 wasn't set beforehand, so the check works from whatever it holds: the box
    // shows it directly and a click flips it.
    const uint32_t ratings = PrefGetNumber(18);
    EXPECT_EQ(Checked(DLG_GENERAL_KOREAN_RATINGS), ratings != 0);
    FrSendMessage(Child(DLG_GENERAL_KOREAN_RATINGS), CTL_BTN_CLICK, 0, 0);
    EXPECT_EQ(PrefGetNumber(18), ratings ? 0u : 1u);
}

TEST_F(DlgOptGeneralTest, FilterAndClock) {
    Open();
    EXPECT_TRUE(FrIsEnabled(Child(DLG_GENERAL_FILTER)));
    Choose(DLG_GENERAL_FILTER, 2);
    EXPECT_EQ(PrefGetChatFilterLevel(), 2u);
    Choose(DLG_GENERAL_FILTER, 0);
    EXPECT_EQ(PrefGetChatFilterLevel(), 0u);
    // One broadcast for each choice, in order and with the chosen level.
    EXPECT_EQ(g_filterLevels, (std::vector<uint32_t>{2, 0}));
    Choose(DLG_GENERAL_CLOCK, 1);
    EXPECT_EQ(PrefGetValue(PREF_CLOCK_MODE), 1u);
    FrDestroy(m_page);
    Frames(1);
    // A page made with a parameter, or for an account of territory 5 or 6, keeps the filter.
    Open(1);
    EXPECT_FALSE(FrIsEnabled(Child(DLG_GENERAL_FILTER)));
    // The new page takes its selections from the stored preferences: clock 1 and filter 0, as
    // chosen on the page before.
    EXPECT_EQ(CtlDropListGetSelection(Child(DLG_GENERAL_CLOCK)), 1);
    EXPECT_EQ(CtlDropListGetSelection(Child(DLG_GENERAL_FILTER)), 0);
    FrDestroy(m_page);
    // Made without a parameter this time, so the territory alone has to disable the filter.
    GcTestSetAccountTerritory(6);
    Open();
    EXPECT_FALSE(FrIsEnabled(Child(DLG_GENERAL_FILTER)));
}

TEST_F(DlgOptGeneralTest, CameraSlidersApplyOnRelease) {
    Open();
    struct Case {
        uint32_t    slider;
        PrefValueId pref;
        uint32_t    position;
        const char * applied;
    };
    // The field of view reaches the camera as it is, while the rotation speed is the position
    // divided by 100, so 150 gives 1.5. The floater scale has no camera call to look for.
    const Case cases[] = {
        {DLG_GENERAL_CAMERA_FOV, PREF_CAMERA_FOV, 90, "GmCamSetFovDeg(90)"},
        {DLG_GENERAL_CAMERA_ROTATE, PREF_CAMERA_ROTATION_SPEED, 150, "GmCamSetRotateSpeed(1.5)"},
        {DLG_GENERAL_FLOATER_SCALE, PREF_FLOATER_SCALE, 20, nullptr},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.slider);
        const uint32_t before = PrefGetValue(c.pref);
        CTestLogLines log(true);
        // Plays a drag by hand: the value and the change notice first, the release later. Until
        // the release neither the preference nor the camera may change; the release then stores
        // the position and applies it.
        FrSendMessage(Child(c.slider), CTL_SLIDER_SET_VALUE, c.position, 0);
        FrNotifyParent(Child(c.slider), CTL_SLIDER_NOTIFY_CHANGED, c.position, 0);
        EXPECT_EQ(PrefGetValue(c.pref), before);
        EXPECT_FALSE(log.Has("GmCam"));
        FrNotifyParent(Child(c.slider), CTL_SLIDER_NOTIFY_RELEASED, c.position, 0);
        EXPECT_EQ(PrefGetValue(c.pref), c.position);
        if (c.applied) {
            EXPECT_TRUE(log.Has(c.applied));
        }
    }
}
