// The name entry: the rule-set chooser by territory, the rule lines a rule set allows, the ticks
// and crosses of a typed name, the marks handed to the edit and the owner's notifications.
#include "Engine/Controls/CtlTestSupport.h"
#include "Engine/Controls/Lists/CtlDropList.h"
#include "Engine/Controls/Edit/CtlEdit.h"
#include "Engine/Controls/CtlImage.h"
#include "Engine/Events/Evt.h"
#include "Engine/Frame/FrCycle.h"
#include "Engine/Frame/FrMouse.h"
#include "Net/Game/Auth/GcPrefs.h"
#include "Ui/Shell/Names/UiNameCreator.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Opens the name panel inside an owner frame, types into it through key and character events, and
// reads the outcome from three sides: the rule lines on screen, the mark words sent to the edit,
// and the codes the owner is notified with. OwnerProc and MarksProc record what they need and then
// pass each message on to the default handling. Open must run first, since the other helpers work
// on m_panel.
constexpr uint32_t PANEL_ID = 7;
constexpr uint32_t TYPING_KEY = 116;  // a key without an action of its own
std::vector<uint32_t>              g_notified;
std::vector<std::vector<uint32_t>> g_marks;

// Keeps only this panel's notifications with codes above FR_NOTIFY_MOUSE, so the counts in the
// tests are not mixed with the rest.
void OwnerProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_CHILD_NOTIFY) {
        const auto & n = *reinterpret_cast<const FrNotify *>(data);
        if (n.childId == PANEL_ID && n.code > FR_NOTIFY_MOUSE)
            g_notified.push_back(n.code);
    }
    FrDefaultProc(msg, data, result);
}

void MarksProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == CTL_EDIT_MSG_SET_MARKS) {
        const auto & marks = *reinterpret_cast<const CtlEditMarks *>(data);
        // The marks are copied as 32-bit words, one g_marks entry per message, so the tests can
        // count the checks and compare the last one afterwards.
        const auto * words = reinterpret_cast<const uint32_t *>(marks.marks);
        g_marks.emplace_back(words, words + marks.count);
    }
    FrDefaultProc(msg, data, result);
}

class UiNameEntry : public CCtlKeyTest {
protected:
    void SetUp() override {
        CCtlKeyTest::SetUp();
        m_strings.emplace();
        g_notified.clear();
        g_marks.clear();
    }
    void TearDown() override {
        m_strings.reset();
        // The territory is set outside the fixture's own members, so it goes back to 0 lest the
        // next test inherit it.
        GcTestSetAccountTerritory(0);
        CCtlKeyTest::TearDown();
    }
    FrameId Open(int32_t territory, uint32_t kind) {
        GcTestSetAccountTerritory(territory);
        const FrameId owner = FrCreate(0, 0, 0, OwnerProc, 0, nullptr);
        FrSetPosition(owner, {0, 0}, {600, 700});
        m_panel = FrCreate(owner, FR_STYLE_FILL, PANEL_ID, UiNameCreatorProc, kind, nullptr);
        // Attached once the panel exists, so marks sent during its creation are not in g_marks.
        FrAttachProc(Child(UI_NAME_CHILD_EDIT), MarksProc, 0);
        IFrame::CycleLayout();
        return m_panel;
    }
    FrameId Child(uint32_t id) const { return FrGetChild(m_panel, id); }
    void Type(const std::wstring & text) {
        ASSERT_TRUE(FrSetFocus(Child(UI_NAME_CHILD_EDIT)));
        for (wchar_t unit : text) {
            RaiseWords(EVT_KEY_DOWN, TYPING_KEY, 0, 0);
            RaiseWords(EVT_CHAR, uint32_t(unit), 0, 0);
            RaiseWords(EVT_KEY_UP, TYPING_KEY, 0, 0);
        }
        IFrame::CycleLayout();
    }
    // The rule lines shown, each as its rule index and 'v' (met) or 'x' (broken), in child order.
    std::string Lines() const {
        std::string out;
        // The walk starts with relation 1 and goes on with relation 5 from the current child, so
        // the string follows the children, not the rule numbers: in "0v1x4x2v" rule 2 comes last.
        for (FrameId child = FrGetRelative(m_panel, 1, 0); child; child = FrGetRelative(m_panel, 5, child)) {
            const uint32_t id = FrGetChildId(child);
            if (id < UI_NAME_CHILD_FIRST_RULE || !FrIsVisible(child))
                continue;
            const uint32_t icon = CtlImageListGetIndex(FrGetChild(child, 0));
            out += std::to_string(id - UI_NAME_CHILD_FIRST_RULE) + (icon == UI_NAME_RULE_ICON_MET ? "v" : "x");
        }
        return out;
    }
    uint32_t Valid() const {
        // Starts at 2, which is neither answer, so a message that nobody handles fails a
        // comparison with 0 or 1.
        uint32_t valid = 2;
        FrSendMessage(m_panel, UI_NAME_MSG_IS_VALID, 0, reinterpret_cast<uintptr_t>(&valid));
        return valid;
    }
    void Choose(int32_t index) {
        // The selection is in place before the panel is told, and the notification carries the
        // same index.
        CtlDropListSelect(Child(UI_NAME_CHILD_RULE_SETS), index);
        FrNotifyParent(Child(UI_NAME_CHILD_RULE_SETS), CTL_DROP_LIST_NOTIFY_CHANGED, uint32_t(index), 0);
        IFrame::CycleLayout();
    }

    // Optional so that it can be built after the base SetUp and destroyed before the base
    // TearDown; a plain member would span both.
    std::optional<CCtlTextStrings> m_strings;
    FrameId                        m_panel = 0;
};

TEST_F(UiNameEntry, OneRuleSetHidesTheChooserAndTheEditComesFirst) {
    Open(0, UI_NAME_KIND_CHARACTER);
    EXPECT_FALSE(FrIsVisible(Child(UI_NAME_CHILD_RULE_SETS)));
    EXPECT_FALSE(FrIsVisible(Child(UI_NAME_CHILD_LABEL)));
    Vec2 edit, editSize, panel, panelSize, parent;
    FrGetRect(Child(UI_NAME_CHILD_EDIT), &edit, &editSize, &parent, nullptr);
    FrGetRect(m_panel, &panel, &panelSize, &parent, nullptr);
    // y grows upwards here, so the top edge is y plus height.
    EXPECT_FLOAT_EQ(edit.y + editSize.y, panelSize.y) << "the edit is at the panel's top";
    EXPECT_LE(editSize.x, 250.0f);
    // Rule set 2 of territory 0: no script line.
    EXPECT_EQ(Lines(), "0v1x4x2v");
}

TEST_F(UiNameEntry, TheChosenRuleSetDecidesTheLinesAndItsChangeIsCheckedAndTold) {
    Open(1, UI_NAME_KIND_CHARACTER);
    EXPECT_TRUE(FrIsVisible(Child(UI_NAME_CHILD_RULE_SETS)));
    EXPECT_EQ(Lines(), "0v1x3x2v") << "rule set 4: the script line, no space line";
    Type(L"Tessa Vane");
    const size_t told = g_notified.size();
    // One notification for each of the ten characters, the space included.
    EXPECT_EQ(told, 10u);
    const size_t checks = g_marks.size();
    Choose(1);  // rule set 2
    EXPECT_EQ(Lines(), "0v1v4v2v");
    EXPECT_EQ(g_notified.size(), told + 1) << "the owner hears of the switch";
    EXPECT_EQ(g_marks.size(), checks + 1) << "the same text is checked again";
    EXPECT_EQ(Valid(), 1u);
}

TEST_F(UiNameEntry, AnEmptyNameAndAForbiddenCharacterShowTheirCrossesAndMarks) {
    Open(0, UI_NAME_KIND_CHARACTER);
    EXPECT_EQ(Valid(), 0u) << "empty: shorter than the minimum";
    EXPECT_TRUE(g_notified.empty()) << "the first check is not told";
    Type(L"Tessa Van5");
    EXPECT_EQ(Lines(), "0v1v4v2x");
    EXPECT_EQ(Valid(), 0u);
    ASSERT_FALSE(g_marks.empty());
    // One word per character: the 1 at index 9 belongs to the digit.
    EXPECT_EQ(g_marks.back(), (std::vector<uint32_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    wchar_t name[33] = {};
    FrSendMessage(m_panel, UI_NAME_MSG_GET_TEXT, 33, reinterpret_cast<uintptr_t>(name));
    // The forbidden character is marked, not removed from the text.
    EXPECT_EQ(std::wstring(name), L"Tessa Van5");
}

} // namespace
