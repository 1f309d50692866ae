// The licence agreement panel over the generator's licence texts in a test archive: the file of
// the text language (language 0 past the last), the measured lines as list items in order, the
// odd files, a language change, and the answer.
#include "Ui/Pregame/UiPregameFrameSupport.h"

#include "Base/rtl/Log.h"
#include "Const/ConstFont.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Views/CtlView.h"
#include "Engine/Frame/FrRect.h"
#include "Text/TextDecode.h"
#include "Ui/Pregame/Login/ActDlgEula.h"
#include "Ui/Pregame/Login/ActFrLogin.h"

#include <cstdio>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace {

constexpr uint32_t PANEL_ID = ACT_FR_LOGIN_CHILD_LICENCE;
const std::string  EULA = std::string("Z:") + OV_CONTENT_ROOT + "/eula/";
const std::string  FORMS = std::string("Z:") + OV_CONTENT_ROOT + "/forms/";
// The generator's odd files (tools/content/eula.py): (territory, language).
constexpr int32_t EIGHT_BIT[2] = {1, 2}, EMPTY[2] = {2, 3}, ABSENT[2] = {3, 4};

uint32_t FileId(int32_t territory, uint32_t language) {
    return FileNameToId(ConstGetEulaPage(uint32_t(territory))->files[language]);
}

std::string Heading(int32_t territory, uint32_t language) {
    return "Licence of territory " + std::to_string(territory) + ", language " + std::to_string(language) +
           ", version " + std::to_string(ConstGetEulaPage(uint32_t(territory))->number);
}

// The generator's file as text without its byte-order mark, and without white space.
std::wstring Letters(const std::string & bytes) {
    std::wstring text;
    if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) {
        for (size_t k = 2; k + 1 < bytes.size(); k += 2)
            text.push_back(wchar_t(uint8_t(bytes[k]) | uint8_t(bytes[k + 1]) << 8));
    } else {
        for (char c : bytes)
            text.push_back(wchar_t(uint8_t(c)));
    }
    std::wstring letters;
    for (wchar_t c : text)
        if (!iswspace(c))
            letters.push_back(c);
    return letters;
}

class ActDlgEulaTest : public UiPregameFrameTest {
protected:
    void SetUp() override {
        UiPregameFrameTest::SetUp();
        m_language = TextGetLanguage();
        for (uint32_t language = 1; language < TEXT_LANGUAGES; ++language)
            m_strings->AddLanguage(language);
        // The program's forms place the panel's children.
        for (const auto & entry : std::filesystem::directory_iterator(FORMS))
            FrLoadFormFile(entry.path().wstring().c_str());
        for (const auto & entry : std::filesystem::directory_iterator(EULA))
            m_archive.Put(uint32_t(std::stoul(entry.path().stem().string())), TestReadFile(entry.path()));
        m_capture = LogCaptureOpen(false);
    }
    void TearDown() override {
        if (FrIsValid(m_panel))
            FrDestroy(m_panel);
        LogCaptureClose(m_capture);
        TextSetLanguage(m_language);
        UiPregameFrameTest::TearDown();
    }

    void SetLanguage(uint32_t language) {
        TextSetLanguage(language);
        FrSetDisplayMode(language, 0);
        Settle();
    }
    void Open(int32_t territory) {
        m_territory = territory;
        m_panel = FrCreate(m_host, 0, PANEL_ID, ActDlgEulaProc, reinterpret_cast<uintptr_t>(&m_territory), L"Eula");
        FrSetPosition(m_panel, {0, 0}, {600, 500});
        Settle();
    }
    // Frames and layout passes until the layout is done.
    static void Settle() {
        for (int k = 0; k < 3; ++k) {
            Frames(0.1f);
            IFrame::LayoutPass();
        }
    }
    FrameId C(uint32_t id) const { return FrGetChild(m_panel, id); }
    // The list's items.
    uint32_t Items() const {
        const FrameId list = CtlViewGetContent(C(ACT_DLG_EULA_CHILD_TEXT));
        uint32_t count = 0;
        for (FrameId c = FrGetRelative(list, 1, 0); c; c = FrGetRelative(list, 5, c))
            ++count;
        return count;
    }
    // The lines of the last layout as the trace gives them.
    std::vector<std::wstring> Lines() {
        static const std::wregex count(L"^ActDlgEula: (\\d+) lines$"), line(L"^ActDlgEula: line (\\d+) (.*)$");
        uint32_t level = 0;
        while (const wchar_t * text = LogCaptureNext(m_capture, &level)) {
            std::wcmatch m;
            if (std::regex_match(text, m, count))
                m_lines.clear();
            else if (std::regex_match(text, m, line))
                m_lines.push_back(m[2].str());
        }
        return m_lines;
    }
    void Click(uint32_t button) { FrNotifyParent(C(button), CTL_BTN_CLICKED, 0, 0); }

    FrameId                   m_panel = 0;
    int32_t                   m_territory = -1;
    uint32_t                  m_language = 0;
    LogCapture *              m_capture = nullptr;
    std::vector<std::wstring> m_lines;
};

// Each territory's file of the text language, or of language 0 from language 11 on: every item a
// measured line in order (together the file's words), the heading first without the byte-order
// mark, the accept button shown.
TEST_F(ActDlgEulaTest, ShowsTheFileOfTheLanguageLineByLine) {
    struct Case {
        int32_t  territory;
        uint32_t language, file;
    };
    const Case cases[] = {{0, 0, 0}, {0, 10, 10}, {0, 11, 0}, {0, 17, 0}, {6, 5, 5}, {4, 1, 1},
                          {EIGHT_BIT[0], uint32_t(EIGHT_BIT[1]), uint32_t(EIGHT_BIT[1])}};
    for (const Case & c : cases) {
        SCOPED_TRACE(Heading(c.territory, c.language));
        TextSetLanguage(c.language);
        Open(c.territory);
        const std::vector<std::wstring> lines = Lines();
        ASSERT_GT(lines.size(), 3u);
        EXPECT_EQ(Items(), lines.size());
        const std::string heading = Heading(c.territory, c.file);
        EXPECT_EQ(lines[0], std::wstring(heading.begin(), heading.end()));
        std::wstring joined;
        for (const std::wstring & line : lines)
            for (wchar_t unit : line)
                if (!iswspace(unit))
                    joined.push_back(unit);
        EXPECT_EQ(joined, Letters(TestReadFile(EULA + std::to_string(FileId(c.territory, c.file)) + ".txt")));
        EXPECT_TRUE(FrIsVisible(C(ACT_DLG_EULA_CHILD_ACCEPT)));
        EXPECT_TRUE(FrIsVisible(C(ACT_DLG_EULA_CHILD_DECLINE)));
        FrDestroy(m_panel);
    }
}

// A file that does not open leaves the view empty and the accept button shown; a file without
// text hides it.
TEST_F(ActDlgEulaTest, MissingAndEmptyFiles) {
    TextSetLanguage(uint32_t(ABSENT[1]));
    Open(ABSENT[0]);
    EXPECT_EQ(Items(), 0u);
    EXPECT_TRUE(Lines().empty());
    EXPECT_TRUE(FrIsVisible(C(ACT_DLG_EULA_CHILD_ACCEPT)));
    FrDestroy(m_panel);

    TextSetLanguage(uint32_t(EMPTY[1]));
    Open(EMPTY[0]);
    EXPECT_EQ(Items(), 0u);
    EXPECT_FALSE(FrIsVisible(C(ACT_DLG_EULA_CHILD_ACCEPT)));
    EXPECT_TRUE(FrIsVisible(C(ACT_DLG_EULA_CHILD_DECLINE)));
    // A language with a text gives the button back; the empty one takes it again.
    SetLanguage(0);
    EXPECT_GT(Items(), 0u);
    EXPECT_TRUE(FrIsVisible(C(ACT_DLG_EULA_CHILD_ACCEPT)));
    SetLanguage(uint32_t(EMPTY[1]));
    EXPECT_FALSE(FrIsVisible(C(ACT_DLG_EULA_CHILD_ACCEPT)));
}

// A language change while the panel is open reloads the text of the new language.
TEST_F(ActDlgEulaTest, LanguageChangeReloads) {
    TextSetLanguage(0);
    Open(5);
    ASSERT_FALSE(Lines().empty());
    EXPECT_EQ(Lines()[0], L"Licence of territory 5, language 0, version 0");
    SetLanguage(7);
    ASSERT_FALSE(Lines().empty());
    EXPECT_EQ(Lines()[0], L"Licence of territory 5, language 7, version 0");
    EXPECT_EQ(Items(), Lines().size());
    SetLanguage(uint32_t(ABSENT[1]));  // territory 5 has that language's file
    EXPECT_EQ(Lines()[0], L"Licence of territory 5, language 4, version 0");
    FrDestroy(m_panel);
    // Changing to a file that does not open empties the view.
    TextSetLanguage(0);
    Open(ABSENT[0]);
    EXPECT_GT(Items(), 0u);
    SetLanguage(uint32_t(ABSENT[1]));
    EXPECT_EQ(Items(), 0u);
}

// Either answer hides both buttons and tells the parent once; a second click does nothing.
TEST_F(ActDlgEulaTest, AnswersOnce) {
    struct Case {
        uint32_t first, second, code, value;
    };
    const Case cases[] = {{ACT_DLG_EULA_CHILD_ACCEPT, ACT_DLG_EULA_CHILD_DECLINE, ACT_DLG_EULA_ACCEPTED, 17},
                          {ACT_DLG_EULA_CHILD_DECLINE, ACT_DLG_EULA_CHILD_ACCEPT, ACT_DLG_EULA_DECLINED, 0},
                          {ACT_DLG_EULA_CHILD_ACCEPT, ACT_DLG_EULA_CHILD_ACCEPT, ACT_DLG_EULA_ACCEPTED, 17}};
    for (const Case & c : cases) {
        TextSetLanguage(0);
        Open(0);
        TakeHeard();
        Click(c.first);
        const std::vector<FrNotify> heard = TakeHeard();
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].childId, PANEL_ID);
        EXPECT_EQ(heard[0].code, c.code);
        EXPECT_EQ(heard[0].value, c.value);
        EXPECT_FALSE(FrIsVisible(C(ACT_DLG_EULA_CHILD_ACCEPT)));
        EXPECT_FALSE(FrIsVisible(C(ACT_DLG_EULA_CHILD_DECLINE)));
        Click(c.second);
        EXPECT_TRUE(TakeHeard().empty());
        // A reload after the answer shows neither button again.
        SetLanguage(1);
        EXPECT_FALSE(FrIsVisible(C(ACT_DLG_EULA_CHILD_ACCEPT)));
        EXPECT_FALSE(FrIsVisible(C(ACT_DLG_EULA_CHILD_DECLINE)));
        TextSetLanguage(0);
        FrDestroy(m_panel);
    }
}

// Damaged licence files: empty, a byte-order mark alone, odd byte counts, 8-bit bytes, a line of
// 1 MiB, zero units inside; each shown and its language changed without an assertion.
TEST_F(ActDlgEulaTest, MutatedFiles) {
    const uint32_t seed = 211129;
    std::printf("licence mutation seed %u\n", seed);
    std::mt19937 rng(seed);
    const uint32_t file = FileId(0, 0);
    const std::string good = TestReadFile(EULA + std::to_string(file) + ".txt");
    uint32_t shown = 0;
    for (uint32_t run = 0; run < 2000; ++run) {
        std::string bytes;
        switch (run % 6) {
        case 0: break;
        case 1: bytes = "\xFF\xFE"; break;
        case 2: bytes = good.substr(0, 1 + 2 * (rng() % (good.size() / 2 - 1))); break;
        case 3:
            for (uint32_t k = rng() % 3000; k; --k)
                bytes.push_back(char(rng()));
            break;
        case 4:
            if (run % 60 == 4) {
                bytes = "\xFF\xFE" + std::string(1u << 20, 'a');
                break;
            }
            bytes = good;
            for (uint32_t k = 1 + rng() % 8; k; --k)
                bytes[2 + rng() % (bytes.size() - 2)] = char(rng());
            break;
        case 5:
            bytes = good;
            for (uint32_t k = 1 + rng() % 4; k; --k) {
                const size_t at = 2 + 2 * (rng() % (bytes.size() / 2 - 1));
                bytes[at] = bytes[at + 1] = 0;
            }
            break;
        }
        m_archive.Put(file, bytes);
        TextSetLanguage(0);
        Open(0);
        shown += Items() > 0;
        if (run % 50 == 0)
            SetLanguage(run % 100 ? 0 : 11);
        FrDestroy(m_panel);
    }
    std::printf("licence mutation: %u of 2000 showed lines\n", shown);
    EXPECT_GT(shown, 0u);
}

} // namespace
