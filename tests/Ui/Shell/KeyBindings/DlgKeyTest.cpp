// Tests of the KeyBindings folder: the key bindings page.
// The key bindings page in game, opened from the options window with F11 and its tab: keys
// pressed into the capture field through the event context, the buttons clicked, the action
// list's selection set as a click on an item does, and after every change the stored and
// applied key map compared with what the player did.
#include "Ui/Shell/UiShellSupport.h"
#include "App/PrApi.h"
#include "App/PrData.h"
#include "App/PrDataBlob.h"
#include "Const/Const.h"
#include "Const/ConstKey.h"
#include "Engine/Controls/Edit/CtlEdit.h"
#include "Engine/Controls/Lists/CtlFrameList.h"
#include "Engine/Controls/Lists/CtlList.h"
#include "Engine/Controls/CtlPage.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Controls/Text/CtlTextSelectable.h"
#include "Engine/Controls/Views/CtlView.h"
#include "Text/Text.h"
#include "Ui/Shell/KeyBindings/DlgKey.h"
#include "Ui/Shell/Options/UiOptions.h"
#include "Ui/Shell/Root/UiScreen.h"
#include "Ui/Shell/Services/UiServices.h"
#include "Support/TestSeed.h"

#include <array>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t KEY_F11 = 42, KEY_F5 = 36, KEY_SPACE = 21, KEY_BACKSPACE = 18;
constexpr uint32_t ACTION_FIRST = 128;  // selected at opening; Space's in the default map
constexpr uint32_t ACTION_F5 = 178;     // F5's in the default map
constexpr TextId   TEXT_NO_KEY = 1, TEXT_PENDING = 164, TEXT_UNBOUND = 165;

using KeyMap = std::array<uint32_t, PREF_KEY_SLOTS>;

KeyMap Stored() {
    KeyMap map;
    std::copy_n(PrefGetKeyMap(), PREF_KEY_SLOTS, map.begin());
    return map;
}

KeyMap Applied() {
    KeyMap map;
    FrGetKeyBindings(FR_KEY_COUNT, map.data());
    return map;
}

KeyMap Defaults() {
    KeyMap map;
    std::copy_n(ConstGetDefaultKeyMap(), PREF_KEY_SLOTS, map.begin());
    return map;
}

std::wstring Encoded(const uint16_t * text) {
    return reinterpret_cast<const wchar_t *>(text);
}

// An account blob holding only a key record of 16-bit pairs.
std::vector<uint8_t> KeyBlob(const std::vector<std::pair<uint16_t, uint16_t>> & pairs) {
    std::vector<uint8_t> payload;
    const auto put16 = [](std::vector<uint8_t> & out, uint32_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    put16(payload, uint32_t(pairs.size()));
    for (const auto & [slot, action] : pairs) {
        put16(payload, slot);
        put16(payload, action);
    }
    std::vector<uint8_t> blob;
    put16(blob, PREF_BLOB_VERSION_ACCOUNT);
    blob.push_back(PREF_TAG_KEYS);
    put16(blob, uint32_t(payload.size()));
    blob.insert(blob.end(), payload.begin(), payload.end());
    return blob;
}

class DlgKeyTest : public CUiShellTest {
protected:
    void SetUp() override {
        CUiShellTest::SetUp();
        // As the program starts: the secured-string mask installed (a secured id encodes as id 0).
        TextSetSecureStrings(CONST_SECURE_STRING_IDS, ConstGetSecureStringMask());
        UiOptionsLastPage = 0;
        SetScreenState(UI_SCREEN_IN_GAME);
    }
    void TearDown() override {
        UiOptionsLastPage = 0;
        CUiShellTest::TearDown();
    }
    // F11, then the key bindings tab; the page once every action's name has arrived. Held, the
    // texts arrive only after the page's first layout.
    FrameId Open(bool held = false) {
        CCtlTextStrings::HoldFiles(held);
        Press(KEY_F11);
        const FrameId pages = FrGetChild(Child(UI_ROOT_OPTIONS), UI_OPTIONS_PAGES);
        Click(FrGetChild(pages, ~uint32_t(UI_OPTIONS_PAGE_KEYS)));
        m_page = CtlPageGetPageFrame(pages, UI_OPTIONS_PAGE_KEYS);
        // Room for the page to lay its children out side by side.
        FrSetPosition(Child(UI_ROOT_OPTIONS), {100, 100}, {700, 500});
        Frames(1);
        CCtlTextStrings::HoldFiles(false);
        EXPECT_TRUE(CCtlTextStrings::TickUntil([this] {
            Frames(1);
            return ActionsNamed();
        }));
        return m_page;
    }
    void Close() {
        Press(KEY_F11);
        m_page = 0;
    }
    FrameId Part(uint32_t id) const { return FrGetChild(m_page, id); }
    FrameId Actions() const { return CtlViewGetContent(Part(DLG_KEY_ACTIONS)); }
    bool Enabled(uint32_t id) const { return FrIsEnabled(Part(id)) != 0; }
    // Every action's name has come (some may be empty).
    bool ActionsNamed() const {
        const FrameId list = Actions();
        for (FrameId item = FrGetRelative(list, 1, 0); item; item = FrGetRelative(list, 5, item)) {
            if (FrTestPendingTexts(item))
                return false;
        }
        return true;
    }
    void Select(uint32_t action) {
        CtlFrameListSetSelection(Actions(), int32_t(action));
        Frames(1);
    }
    // A key pressed with the capture field focused, and the field once it shows what it should.
    void Capture(uint32_t key) {
        FrSetFocus(Part(DLG_KEY_CAPTURE));
        Press(key);
        CCtlTextStrings::TickUntil([this] {
            Frames(1);
            return CtlEditGetLength(Part(DLG_KEY_CAPTURE)) != 0;
        });
    }
    std::wstring FieldText() const {
        wchar_t text[64] = {};
        CtlEditGetText(Part(DLG_KEY_CAPTURE), 64, text);
        return text;
    }
    std::wstring PendingText() const {
        std::wstring text;
        CtlTextGet(Part(DLG_KEY_PENDING), &text);
        return text;
    }
    // The keys the bindings list shows, in its order.
    std::vector<uint32_t> Listed() const {
        const FrameId list = Part(DLG_KEY_BINDINGS);
        int32_t rows = 0;
        FrSendMessage(list, CTL_LIST_GET_ROWS, 0, reinterpret_cast<uintptr_t>(&rows));
        std::vector<uint32_t> keys;
        for (int32_t row = 0; row < rows; ++row) {
            CtlListCellDesc cell{};
            cell.mask = CTL_LIST_MASK_VALUE;
            cell.row = row;
            FrSendMessage(list, CTL_LIST_READ, reinterpret_cast<uintptr_t>(&cell), 0);
            keys.push_back(uint32_t(cell.value));
        }
        return keys;
    }
    // A click on the bindings list's first row.
    void ClickFirstRow() {
        const FrameId list = Part(DLG_KEY_BINDINGS);
        const FrRect r = ScreenRect(list);
        const float x = (r.x0 + r.x1) / 2;
        for (float y = r.y1 - 1; y > r.y0; y -= 2) {
            CtlListHit hit{x - r.x0, y - r.y0, -1, -1};
            FrSendMessage(list, CTL_LIST_HIT_TEST, reinterpret_cast<uintptr_t>(&hit), 0);
            if (hit.row != 0)
                continue;
            Move(x, y);
            Down(0, x, y);
            Up(0, x, y);
            Frames(1);
            return;
        }
        ADD_FAILURE() << "no first row under the list";
    }
    void ClickButton(uint32_t id) {
        ASSERT_TRUE(Enabled(id)) << id;
        Click(Part(id));
    }

    FrameId m_page = 0;
};

} // namespace

TEST_F(DlgKeyTest, OpensWithTheStoredMapTheFirstActionAndItsKeys) {
    ASSERT_TRUE(Open());
    int32_t selected = 0;
    ASSERT_TRUE(CtlFrameListGetSelection(Actions(), &selected));
    EXPECT_EQ(selected, int32_t(ACTION_FIRST));
    EXPECT_EQ(Listed(), std::vector<uint32_t>{KEY_SPACE});
    EXPECT_EQ(PendingText(), Encoded(TextEncodeId(TEXT_NO_KEY)));
    // The map is the default one: nothing to restore or undo, nothing to bind or remove.
    for (const uint32_t id : {DLG_KEY_BIND, DLG_KEY_REMOVE, DLG_KEY_DEFAULTS, DLG_KEY_UNDO})
        EXPECT_FALSE(Enabled(id)) << id;
    // Every action once, sorted by its shown name now that the names arrived.
    std::vector<FrameId> items;
    for (FrameId item = FrGetRelative(Actions(), 1, 0); item; item = FrGetRelative(Actions(), 5, item))
        items.push_back(item);
    EXPECT_EQ(items.size(), size_t(CONST_KEY_ACTION_LAST - CONST_KEY_ACTION_FIRST + 1));
    for (size_t i = 1; i < items.size(); ++i)
        EXPECT_FALSE(CtlTextSelectableCompare(items[i - 1], items[i])) << i;
}

TEST_F(DlgKeyTest, TextsArrivingAfterTheLayoutAreLaidOutAtTheirHeight) {
    ASSERT_TRUE(Open(true));
    Frames(2);
    for (const uint32_t id : {DLG_KEY_HEADER, DLG_KEY_ACTIONS_LABEL, DLG_KEY_BINDINGS_LABEL, DLG_KEY_CAPTURE_LABEL}) {
        const FrRect r = ScreenRect(Part(id));
        EXPECT_GT(r.y1 - r.y0, 0) << id;
    }
}

TEST_F(DlgKeyTest, CapturedKeysEnableBindUnlessAlreadyTheSelectedActions) {
    ASSERT_TRUE(Open());
    // Backspace twice: first it is the key, then it clears the field and the pending key.
    Capture(KEY_BACKSPACE);
    EXPECT_FALSE(FieldText().empty());
    EXPECT_TRUE(Enabled(DLG_KEY_BIND));
    EXPECT_EQ(PendingText(), Encoded(TextEncodeIdParams(TEXT_PENDING, TEXT_PARAM_TEXT1,
                                                        ConstGetKeyText(Defaults()[KEY_BACKSPACE]), TEXT_PARAM_END)));
    Press(KEY_BACKSPACE);
    EXPECT_TRUE(FieldText().empty());
    EXPECT_FALSE(Enabled(DLG_KEY_BIND));
    EXPECT_EQ(PendingText(), Encoded(TextEncodeId(TEXT_NO_KEY)));

    struct Case {
        uint32_t key;
        uint32_t pending;
        bool     bindable;
    };
    const Case cases[] = {
        {KEY_SPACE, KEY_SPACE, false},  // already the selected action's
        {KEY_F5, KEY_F5, true},
        {KEY_F11, KEY_F11, true},       // the options key itself stays in the field
        {116, KEY_F11, true},           // the key that never binds is ignored
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.key);
        Capture(c.key);
        EXPECT_FALSE(FieldText().empty());
        EXPECT_EQ(Enabled(DLG_KEY_BIND), c.bindable);
        EXPECT_EQ(PendingText(), Encoded(TextEncodeIdParams(TEXT_PENDING, TEXT_PARAM_TEXT1,
                                                            ConstGetKeyText(Defaults()[c.pending]), TEXT_PARAM_END)));
        ASSERT_TRUE(Child(UI_ROOT_OPTIONS)) << "a captured key closed the window";
    }
    EXPECT_EQ(Stored(), Defaults());
}

TEST_F(DlgKeyTest, BindingMovesAKeyRemovingFreesItAndEveryChangeIsStoredAndApplied) {
    ASSERT_TRUE(Open());
    KeyMap expected = Defaults();
    const auto stored = [&expected](const char * step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(Stored(), expected);
        EXPECT_EQ(Applied(), expected);
    };

    // F5 belonged to action 178: bound to 128 it leaves 178's list.
    Capture(KEY_F5);
    ClickButton(DLG_KEY_BIND);
    expected[KEY_F5] = ACTION_FIRST;
    stored("bind");
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{KEY_SPACE, KEY_F5}));
    EXPECT_TRUE(FieldText().empty());
    EXPECT_FALSE(Enabled(DLG_KEY_BIND));
    EXPECT_EQ(PendingText(), Encoded(TextEncodeId(TEXT_NO_KEY)));
    EXPECT_TRUE(Enabled(DLG_KEY_DEFAULTS));
    EXPECT_TRUE(Enabled(DLG_KEY_UNDO));
    Select(ACTION_F5);
    EXPECT_EQ(Listed(), std::vector<uint32_t>{});

    // Removing Space writes its own index; captured, it then shows as unbound.
    Select(ACTION_FIRST);
    EXPECT_FALSE(Enabled(DLG_KEY_REMOVE));
    ClickFirstRow();
    ClickButton(DLG_KEY_REMOVE);
    expected[KEY_SPACE] = KEY_SPACE;
    stored("remove");
    EXPECT_EQ(Listed(), std::vector<uint32_t>{KEY_F5});
    Capture(KEY_SPACE);
    EXPECT_EQ(PendingText(), Encoded(TextEncodeIdParams(TEXT_PENDING, TEXT_PARAM_TEXT1, TextEncodeId(TEXT_UNBOUND),
                                                        TEXT_PARAM_END)));
    EXPECT_TRUE(Enabled(DLG_KEY_BIND));

    // Defaults: the default map, nothing left to restore.
    ClickButton(DLG_KEY_DEFAULTS);
    expected = Defaults();
    stored("defaults");
    EXPECT_EQ(Listed(), std::vector<uint32_t>{KEY_SPACE});
    EXPECT_FALSE(Enabled(DLG_KEY_DEFAULTS));
    EXPECT_FALSE(Enabled(DLG_KEY_BIND)) << "Space is the selected action's again";
    EXPECT_FALSE(Enabled(DLG_KEY_UNDO)) << "the page opened on the default map";
}

TEST_F(DlgKeyTest, UndoReturnsToTheMapThePageOpenedWith) {
    // A map not the default one: F5 unbound.
    KeyMap opening = Defaults();
    opening[KEY_F5] = KEY_F5;
    PrefSetKeyMap(PREF_KEY_SLOTS, opening.data());
    ASSERT_TRUE(Open());
    EXPECT_FALSE(Enabled(DLG_KEY_UNDO));
    EXPECT_TRUE(Enabled(DLG_KEY_DEFAULTS));
    Capture(KEY_F11);
    ClickButton(DLG_KEY_BIND);
    EXPECT_TRUE(Enabled(DLG_KEY_UNDO));
    ClickButton(DLG_KEY_UNDO);
    EXPECT_FALSE(Enabled(DLG_KEY_UNDO));
    EXPECT_EQ(Stored(), opening);
    EXPECT_EQ(Applied(), opening);
    EXPECT_EQ(Listed(), std::vector<uint32_t>{KEY_SPACE});
    // Reopened, the page starts from what is stored now.
    Close();
    ASSERT_TRUE(Open());
    EXPECT_FALSE(Enabled(DLG_KEY_UNDO));
}

TEST_F(DlgKeyTest, EntriesOfNoKeyOrActionFromTheServerShowAsUnbound) {
    // F5 holds a number past the actions, F6 one between the keys and the actions.
    const std::vector<uint8_t> blob = KeyBlob({{KEY_F5, 5000}, {KEY_F5 + 1, 120}, {KEY_F5 + 2, ACTION_FIRST}});
    PrefImportServerData(uint32_t(blob.size()), blob.data());
    ASSERT_TRUE(Open());
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{KEY_SPACE, KEY_F5 + 2}));
    const std::wstring unbound =
        Encoded(TextEncodeIdParams(TEXT_PENDING, TEXT_PARAM_TEXT1, TextEncodeId(TEXT_UNBOUND), TEXT_PARAM_END));
    for (const uint32_t key : {KEY_F5, KEY_F5 + 1}) {
        Capture(key);
        EXPECT_EQ(PendingText(), unbound) << key;
        EXPECT_TRUE(Enabled(DLG_KEY_BIND));
    }
    ClickButton(DLG_KEY_BIND);
    EXPECT_EQ(Stored()[KEY_F5 + 1], ACTION_FIRST);
    EXPECT_EQ(Stored()[KEY_F5], 5000u);
}

TEST_F(DlgKeyTest, SeededMapsWithEntriesOutOfRangeOpenThePage) {
    const uint32_t seed = TestSeed("key map mutation");
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<uint32_t> slot(0, PREF_KEY_SLOTS - 1), entry(0, 0xFFFF), count(0, 12);
    // One of F1-F10, which the capture field takes whatever they are bound to.
    std::uniform_int_distribution<uint32_t> functionKey(32, 41);
    for (int map = 0; map < 10000; ++map) {
        PrefResetAll();
        std::vector<std::pair<uint16_t, uint16_t>> pairs{{uint16_t(functionKey(random)), uint16_t(entry(random))}};
        for (uint32_t n = count(random); n; --n)
            pairs.emplace_back(uint16_t(slot(random)), uint16_t(entry(random)));
        const std::vector<uint8_t> blob = KeyBlob(pairs);
        PrefImportServerData(uint32_t(blob.size()), blob.data());
        m_page = FrCreate(m_root, 0, 90, DlgKeyProc, 0, nullptr);
        FrSetFocus(Part(DLG_KEY_CAPTURE));
        Press(pairs[0].first);
        FrDestroy(m_page);
    }
    m_page = 0;
    Frames(1);
}
