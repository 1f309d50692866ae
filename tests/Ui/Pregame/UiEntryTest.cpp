// The shared list-entry operations on the recording device: the selected look, the layout with
// and without the right-hand child, the text comparison and the code-6 relays.
#include "Ui/Shell/Errors/UiErrorSupport.h"

#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Frame/FrRect.h"
#include "Ui/Pregame/UiEntry.h"

#include <map>
#include <string>

namespace {

// Entries that answer control message 72 with their text.
std::map<FrameId, std::wstring> & Texts() {
    static std::map<FrameId, std::wstring> s_texts;
    return s_texts;
}

void TextEntryProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == CTL_TEXT_GET_SHOWN && result) {
        *reinterpret_cast<std::wstring *>(result) = Texts()[msg->frame];
        return;
    }
    FrDefaultProc(msg, data, result);
}

// An icon that needs 24 x 24 units.
void IconProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_MEASURE) {
        *reinterpret_cast<const FrMeasureRecord *>(data)->result = {24, 24};
        return;
    }
    FrDefaultProc(msg, data, result);
}

class UiEntryTest : public CUiErrorTest {
protected:
    void TearDown() override {
        Texts().clear();
        CUiErrorTest::TearDown();
    }
    FrameId Entry(bool icon) {
        const FrameId entry = Make({'E', 0, 0, 0, 300, 40});
        Make({char(UI_ENTRY_CHILD_HIGHLIGHT), 'E', 0, 0, 0, 0});
        FrCreate(entry, 0, UI_ENTRY_CHILD_TEXT, CtlTextProc, 0, nullptr);
        if (icon)
            FrCreate(entry, 0, UI_ENTRY_CHILD_ICON, IconProc, 0, nullptr);
        return entry;
    }
    static FrRect Rect(FrameId frame) {
        Vec2 at{}, size{};
        FrGetRect(frame, &at, &size, nullptr, nullptr);
        return {at.x, at.y, at.x + size.x, at.y + size.y};
    }
};

TEST_F(UiEntryTest, SelectedColoursTheTextAndLightsTheHighlight) {
    const FrameId entry = Entry(false);
    std::vector<uintptr_t> lit;
    On(FrGetChild(entry, UI_ENTRY_CHILD_HIGHLIGHT), UI_ENTRY_HIGHLIGHT,
       [&lit](const FrameMsg *, uintptr_t data) { lit.push_back(data); });
    UiEntryShowSelected(entry);
    uint32_t colour = 0;
    FrSendMessage(FrGetChild(entry, UI_ENTRY_CHILD_TEXT), CTL_TEXT_GET_COLOR, 0, reinterpret_cast<uintptr_t>(&colour));
    EXPECT_EQ(colour, 0xFFFFEAB8u);
    EXPECT_EQ(lit, std::vector<uintptr_t>{1});
}

// The highlight fills all but 2 units at the top and bottom; the text what is left inside 4 more
// units of height and 4 at each side, less the icon's width and 2 beside it when there is one.
TEST_F(UiEntryTest, LayoutGivesTheTextWhatTheIconLeaves) {
    struct Case {
        bool   icon;
        FrRect highlight, text, right;
    };
    const Case cases[] = {
        {false, {0, 2, 300, 38}, {4, 4, 296, 36}, {0, 0, 0, 0}},
        {true, {0, 2, 300, 38}, {4, 4, 270, 36}, {272, 4, 296, 36}},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.icon);
        const FrameId entry = Entry(c.icon);
        UiEntryLayout(entry, {300, 40});
        IFrame::LayoutPass();
        const auto expect = [](const FrRect & got, const FrRect & want) {
            EXPECT_FLOAT_EQ(got.x0, want.x0);
            EXPECT_FLOAT_EQ(got.y0, want.y0);
            EXPECT_FLOAT_EQ(got.x1, want.x1);
            EXPECT_FLOAT_EQ(got.y1, want.y1);
        };
        expect(Rect(FrGetChild(entry, UI_ENTRY_CHILD_HIGHLIGHT)), c.highlight);
        expect(Rect(FrGetChild(entry, UI_ENTRY_CHILD_TEXT)), c.text);
        if (c.icon)
            expect(Rect(FrGetChild(entry, UI_ENTRY_CHILD_ICON)), c.right);
        FrDestroy(entry);
    }
}

// Compared only as far as the shorter text reaches: a prefix compares equal either way round.
TEST_F(UiEntryTest, CompareTextStopsAtTheShorterText) {
    struct Case {
        const wchar_t * a;
        const wchar_t * b;
        bool            after;
    };
    const Case cases[] = {
        {L"Bryn", L"Abel", true}, {L"Abel", L"Bryn", false}, {L"Abel", L"Abel", false},
        {L"Ab", L"Abc", false},   {L"Abc", L"Ab", false},    {L"", L"Abel", false},
        {L"b", L"B", true},
    };
    const FrameId host = Make({'H', 0, 0, 0, 10, 10});
    const FrameId a = FrCreate(host, 0, 1, TextEntryProc, 0, nullptr), b = FrCreate(host, 0, 2, TextEntryProc, 0, nullptr);
    for (const Case & c : cases) {
        SCOPED_TRACE(&c - cases);
        Texts()[a] = c.a;
        Texts()[b] = c.b;
        EXPECT_EQ(UiEntryCompareText(a, b), c.after);
    }
}

TEST_F(UiEntryTest, OnlyCode6WithoutValueIsRelayed) {
    const FrameId panel = FrCreate(Parent(), 0, 3, FrDefaultProc, 0, nullptr);
    UiCtlRelayCode6(panel, FrNotify{0, 1, 6, 0, 0});
    UiCtlRelayCode6(panel, FrNotify{0, 1, 6, 4, 0});
    UiCtlRelayCode6(panel, FrNotify{0, 1, 7, 0, 0});
    const uint32_t zero[] = {0, 5}, one[] = {1, 0};
    UiCtlNotifyCode6OnZero(panel, zero);
    UiCtlNotifyCode6OnZero(panel, one);
    EXPECT_EQ(TakeNotes(), (std::vector<std::string>{"3 6 0", "3 6 0"}));
}

} // namespace
