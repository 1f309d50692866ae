// Tests of the Lists folder: lists, frame lists, drop lists and image lists, with their sorting.
// The drop list under a host that notes its notifications, driven by raised mouse and key events
// and UI frames of chosen lengths: where the pop-up opens, the navigation keys and their ends, the
// typed search with its second's pause, picking with the mouse (a disabled item refused by a
// click, taken by a press dragged onto it), the silent select, texts before they arrive and the
// selection kept across a sort.
#include "Engine/Controls/CtlListSupport.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Lists/CtlDropList.h"
#include "Engine/Controls/Lists/CtlList.h"
#include "Engine/Events/EvtContext.h"
#include "Support/TestAssert.h"

#include <cwchar>

namespace {

constexpr uint32_t KEY_ESCAPE = 9, KEY_DOWN = 28, KEY_UP = 31;

std::vector<std::string> g_drawn;

// Above the drop list: notes each field text it is asked to draw, then lets the list draw it.
void FieldTextProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == CTL_DROP_LIST_DRAW_TEXT) {
        const auto & text = *reinterpret_cast<const FrTextDraw *>(data);
        g_drawn.emplace_back(text.text, text.text + std::wcslen(text.text));
    }
    FrDefaultProc(msg, data, result);
}

int ByText(const wchar_t a[], int32_t, const wchar_t b[], int32_t) {
    return std::wcscmp(a, b) > 0;
}

class CtlDropList : public CCtlScrollTest {
protected:
    void SetUp() override {
        CCtlScrollTest::SetUp();
        m_strings = std::make_unique<CCtlTextStrings>();
        g_drawn.clear();
        Host();
    }
    void TearDown() override {
        CCtlTextStrings::HoldFiles(false);
        CCtlScrollTest::TearDown();
        m_strings.reset();
    }

    // A drop list at (x, y) of the host, 200 by 20, with items of values 10, 20, ...; a name
    // starting with '-' is a disabled item.
    FrameId Make(uint32_t style, const std::vector<std::wstring> & items, Vec2 at = {10, 300}) {
        m_list = FrCreate(m_host, style, 1, CtlDropListProc, 0, nullptr);
        FrAttachProc(m_list, FieldTextProc, 0);
        FrSetPosition(m_list, at, {200, 20});
        for (size_t i = 0; i < items.size(); ++i) {
            const bool disabled = items[i][0] == L'-';
            const std::wstring text = CtlListLiteral(disabled ? items[i].substr(1) : items[i]);
            (disabled ? CtlDropListAddDisabledItem : CtlDropListAddItem)(m_list, text.c_str(), int32_t(10 * (i + 1)));
        }
        FrSetFocus(m_list);
        Decode();
        return m_list;
    }
    void Decode() {
        ASSERT_TRUE(CCtlTextStrings::TickUntil([&] {
            Frame(16);
            return FrTestPendingTexts() == 0;
        }));
        Frame(16);
    }
    FrameId Popup() const { return FrGetChild(m_list, 0); }
    // The middle of a pop-up row in the host's client space.
    Vec2 RowPoint(int32_t row) {
        Vec2 position, size;
        FrGetRect(Popup(), &position, &size, nullptr, nullptr);
        for (float y = size.y - 0.5f; y > 0; y -= 1) {
            CtlListHit hit{size.x / 2, y, -1, -1};
            FrSendMessage(Popup(), CTL_LIST_HIT_TEST, reinterpret_cast<uintptr_t>(&hit), 0);
            if (hit.row == row)
                return FrMapPoint(Popup(), {size.x / 2, y - 2}, m_host);
        }
        ADD_FAILURE() << "no row " << row;
        return {-1000, -1000};
    }
    std::string At(int32_t row) {
        const Vec2 p = RowPoint(row);
        return std::to_string(p.x) + " " + std::to_string(p.y);
    }
    // Steps as the scroll tests', with "key K" (down and up), "open?" (notes "open" or "closed"),
    // "sel" (notes the selection) and "@R" for the middle of the pop-up's row R.
    void Run(const std::string & step) override {
        if (step.rfind("key ", 0) == 0) {
            const uint32_t key = uint32_t(std::stoul(step.substr(4)));
            for (const uint32_t type : {EVT_KEY_DOWN, EVT_KEY_UP}) {
                const uint32_t words[3] = {key, 0, 0};
                IEvt::Raise(m_context, type, sizeof(words), words, false, true);
            }
            Frame(16);
        } else if (step == "open?") {
            Notes().push_back(CtlDropListIsOpen(m_list) ? "open" : "closed");
        } else if (step == "sel") {
            Notes().push_back("sel " + std::to_string(CtlDropListGetSelection(m_list)));
        } else if (const size_t at = step.find('@'); at != std::string::npos) {
            Run(step.substr(0, at) + At(std::stoi(step.substr(at + 1))));
        } else {
            CCtlScrollTest::Run(step);
            Frame(16);
        }
    }
    // In front of the host: a click of the default button (child 2) is noted as "pressed".
    static void PressedProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
        if (msg->message == FR_MSG_CHILD_NOTIFY) {
            const auto & notify = *reinterpret_cast<const FrNotify *>(data);
            if (notify.childId == 2 && notify.code == CTL_BTN_CLICKED) {
                Notes().push_back("pressed");
                return;
            }
        }
        FrDefaultProc(msg, data, result);
    }
    std::wstring Text(int32_t index) {
        wchar_t text[32] = L"?";
        CtlDropListGetItemText(m_list, index, 32, text);
        return text;
    }

    FrameId m_list = 0;
    std::unique_ptr<CCtlTextStrings> m_strings;
};

using Lines = std::vector<std::string>;

TEST_F(CtlDropList, PopupOpensBelowTheFieldOrAboveItNearTheBottom) {
    struct Case {
        const char * name;
        float        y;  // in the host, which stands 100 above the screen's bottom
        bool         above;
    };
    const Case cases[] = {{"room below", 300, false}, {"near the bottom", 0, true}};
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        Make(0, {L"One", L"Two", L"Three", L"Four", L"Five", L"Six", L"Seven", L"Eight"}, {10, c.y});
        EXPECT_EQ(Steps({"key 28", "open?"}), (Lines{"8 0", "open"}));
        Frame(16);
        Vec2 position, size;
        FrGetRect(Popup(), &position, &size, nullptr, nullptr);
        EXPECT_GT(size.y, 100.0f) << "eight rows are taller than the room below the low field";
        EXPECT_EQ(size.x, 200.0f);
        const Vec2 corner = FrMapPoint(Popup(), {0, 0}, m_host);
        if (c.above)
            EXPECT_FLOAT_EQ(corner.y, c.y + 20);
        else
            EXPECT_FLOAT_EQ(corner.y + size.y, c.y);
        EXPECT_FLOAT_EQ(corner.x, 10);
        FrDestroy(m_list);
        Frame(16);
    }
}

TEST_F(CtlDropList, NavigationKeys) {
    struct Case {
        const char *               name;
        int32_t                    selected;  // before the steps, -1 none
        std::vector<std::string>   steps;
        Lines                      notes;
    };
    const Case cases[] = {
        {"Down opens with 8 and keeps the selection, the next Down moves",
         0, {"key 28", "sel", "key 28", "sel"}, {"8 0", "sel 0", "6 1", "sel 1"}},
        {"Right opens too", 1, {"key 30", "key 30"}, {"8 0", "6 2"}},
        {"Up on the first item and Down on the last are silent",
         0, {"key 28", "key 31", "key 29", "sel"}, {"8 0", "sel 0"}},
        {"Down on the last", 2, {"key 28", "key 28", "sel"}, {"8 0", "sel 2"}},
        {"nothing selected: Down takes the first", -1, {"key 28", "key 28"}, {"8 0", "6 0"}},
        {"nothing selected: Up takes the last", -1, {"key 28", "key 31", "key 31"}, {"8 0", "6 2", "6 1"}},
        {"Up on a closed list does nothing", 1, {"key 31", "open?"}, {"closed"}},
        {"Escape and Enter close with 7", 0, {"key 28", "key 9", "open?", "key 28", "key 20", "open?"},
         {"8 0", "7 0", "closed", "8 0", "7 0", "closed"}},
        {"the keys take a disabled item", 0, {"key 28", "key 28", "sel"}, {"8 0", "6 1", "sel 1"}},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        const bool disabled = std::string(c.name).find("disabled") != std::string::npos;
        Make(0, {L"Red", disabled ? L"-Green" : L"Green", L"Blue"});
        // Items added by command start with nothing selected.
        if (c.selected >= 0)
            CtlDropListSelect(m_list, c.selected);
        EXPECT_EQ(Steps(c.steps), c.notes);
        FrDestroy(m_list);
        Frame(16);
    }
}

// Beside a default button, which claims Enter ahead of the focus: while the pop-up is open Enter
// only closes it, keeping the choice; the next Enter presses the button.
TEST_F(CtlDropList, EnterOnTheOpenPopupDoesNotPressTheDefaultButton) {
    struct Case {
        const char *             name;
        bool                     focused;
        std::vector<std::string> steps;
        Lines                    notes;
    };
    const Case cases[] = {
        {"opened by a click", true, {"down 0 50 310", "up 0 50 310", "key 28", "key 20", "open?", "sel", "key 20"},
         {"8 0", "6 1", "7 0", "closed", "sel 1", "pressed"}},
        {"opened by Down, keypad Enter", true, {"key 28", "key 28", "key 105", "open?", "key 105"},
         {"8 0", "6 1", "7 0", "closed", "pressed"}},
        {"opened by a click without the focus", false, {"down 0 50 310", "up 0 50 310", "key 20", "open?", "key 20"},
         {"8 0", "7 0", "closed", "pressed"}},
    };
    FrAttachProc(m_host, PressedProc, 0);
    const FrameId button = FrCreate(m_host, CTL_BTN_DEFAULT, 2, CtlBtnProc, 0, nullptr);
    FrSetPosition(button, {300, 10}, {80, 30});
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        Make(0, {L"Red", L"Green", L"Blue"});
        CtlDropListSelect(m_list, 0);
        if (!c.focused)
            FrSetFocus(0);
        EXPECT_EQ(Steps(c.steps), c.notes);
        FrDestroy(m_list);
        Frame(16);
    }
}

TEST_F(CtlDropList, TypedLettersSearchWithinASecond) {
    Make(CTL_DROP_LIST_KEYBOARD, {L"Apple", L"Banana", L"Blueberry"});
    // B finds Banana, L right after Blueberry; a second later B starts again; letters on a closed
    // list do nothing.
    EXPECT_EQ(Steps({"key 66", "key 28", "key 66", "key 76", "ticks 100 12", "key 66", "key 9", "key 65", "sel"}),
              (Lines{"8 0", "6 1", "6 2", "6 1", "7 0", "sel 1"}));
}

TEST_F(CtlDropList, TypedLettersNeedTheKeyboardStyle) {
    Make(0, {L"Apple", L"Banana"});
    EXPECT_EQ(Steps({"key 28", "key 66", "sel"}), (Lines{"8 0", "sel -1"}));
}

TEST_F(CtlDropList, MousePicking) {
    struct Case {
        const char *             name;
        std::vector<std::string> steps;  // "@R" stands for the middle of the pop-up's row R
        Lines                    notes;
    };
    // The field is at (10, 300) of the host, 200 by 20; its first click opens the pop-up.
    const Case cases[] = {
        {"the opening click's release keeps it open; a click on a row picks it and closes",
         {"open?", "move @2", "down 0 @2", "up 0 @2", "open?", "sel"}, {"open", "6 2", "7 0", "closed", "sel 2"}},
        {"a second click on the field closes", {"down 0 50 310", "up 0 50 310", "open?", "sel"},
         {"7 0", "closed", "sel 0"}},
        {"a click on a disabled row is refused", {"move @1", "down 0 @1", "up 0 @1", "open?", "sel"}, {"open", "sel 0"}},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        Make(0, {L"Red", L"-Green", L"Blue"});
        CtlDropListSelect(m_list, 0);
        EXPECT_EQ(Steps({"down 0 50 310", "up 0 50 310"}), (Lines{"8 0"}));
        EXPECT_EQ(Steps(c.steps), c.notes);
        FrDestroy(m_list);
        Frame(16);
    }
    // A press on the field dragged onto the disabled row and released there takes it.
    Make(0, {L"Red", L"-Green", L"Blue"});
    EXPECT_EQ(Steps({"down 0 50 310", "move @1", "up 0 @1", "open?", "sel"}), (Lines{"8 0", "6 1", "7 0", "closed", "sel 1"}));
}

TEST_F(CtlDropList, SelectByCommandNeverNotifies) {
    Make(0, {L"Red", L"Green", L"Blue"});
    EXPECT_EQ(Steps({"key 28"}), (Lines{"8 0"}));
    CtlDropListSelect(m_list, 2);
    CtlDropListSelect(m_list, -1);
    EXPECT_EQ(CtlDropListGetSelection(m_list), 2);
    int32_t row = -1;
    FrSendMessage(Popup(), CTL_LIST_GET_SELECTED, 0, reinterpret_cast<uintptr_t>(&row));
    EXPECT_EQ(row, 2) << "the open pop-up selects the same row";
    CtlDropListSelect(m_list, 0);
    EXPECT_EQ(Steps({"sel"}), (Lines{"sel 0"}));
    EXPECT_ASSERTS(CtlDropListSelect(m_list, 3));
}

TEST_F(CtlDropList, TextsBeforeTheyArrive) {
    CCtlTextStrings::HoldFiles(true);
    m_list = FrCreate(m_host, 0, 1, CtlDropListProc, 0, nullptr);
    FrAttachProc(m_list, FieldTextProc, 0);
    FrSetPosition(m_list, {10, 300}, {200, 20});
    CtlDropListAddItem(m_list, CtlListLiteral(L"Pending").c_str(), 5);
    CtlDropListSelect(m_list, 0);
    Frame(16);
    EXPECT_EQ(Text(0), L"") << "no decoded text yet";
    EXPECT_EQ(CtlDropListGetItemValue(m_list, 0), 5);
    EXPECT_TRUE(g_drawn.empty()) << "the field shows no text";
    CCtlTextStrings::HoldFiles(false);
    Decode();
    EXPECT_EQ(Text(0), L"Pending");
    ASSERT_FALSE(g_drawn.empty());
    EXPECT_EQ(g_drawn.back(), "Pending");
}

TEST_F(CtlDropList, SortKeepsTheSelectedItem) {
    CCtlTextStrings::HoldFiles(true);
    m_list = FrCreate(m_host, 0, 1, CtlDropListProc, 0, nullptr);
    FrSetPosition(m_list, {10, 300}, {200, 20});
    for (const auto & [text, value] : {std::pair{L"b", 2}, {L"c", 3}, {L"a", 1}, {L"d", 4}})
        CtlDropListAddItem(m_list, CtlListLiteral(text).c_str(), value);
    CtlDropListSelect(m_list, 0);
    CtlDropListSetSortProc(m_list, ByText);
    CCtlTextStrings::HoldFiles(false);
    Decode();
    std::wstring order;
    for (int32_t i = 0; i < 4; ++i)
        order += Text(i);
    EXPECT_EQ(order, L"abcd");
    const int32_t selected = CtlDropListGetSelection(m_list);
    EXPECT_EQ(Text(selected), L"b");
    EXPECT_EQ(CtlDropListGetItemValue(m_list, selected), 2);
    EXPECT_TRUE(Notes().empty()) << "a sort notifies nobody";
}

} // namespace
