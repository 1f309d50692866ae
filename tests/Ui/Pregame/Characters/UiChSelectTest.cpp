// The character selection screen on the recording device, its account filled through the account
// state's development seams: the list's slots and sort orders, the SlotOrder repairs, the buttons
// over (shown, selected, count), the edge cases of playing, creating and deleting, the selection
// reply's enter-game record and the sort choice.
#include "Ui/Pregame/UiPregameFrameSupport.h"

#include "App/PrApi.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Lists/CtlDropList.h"
#include "Engine/Frame/FrCycle.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Auth/GcAuthPayloads.h"
#include "Ui/Pregame/Characters/UiChDialogs.h"
#include "Ui/Pregame/Characters/UiChSelect.h"
#include "Ui/Pregame/Characters/UiChSelector.h"
#include "Ui/Pregame/Characters/UiChSummary.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Shell/Names/UiNameCreator.h"
#include "Ui/Shell/Root/UiRoot.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <random>

namespace {

// A group flag can't be negative, so -1 is free to tell Store to write bytes that no summary was
// published into.
constexpr int32_t UNREADABLE = -1;

// One notification from the screen, copied out while it is delivered. The tests look at it later,
// so name and play are held by value and not as pointers into the sender's data.
struct CHeard {
    uint32_t       code, value;
    std::wstring   name;  // code 7: the slot's character ("-" empty), 8-15: the name carried
    CharPlayRecord play;
};

// A character to put into the account. A marker of 0 is not written by Store; 3600 is the one the
// list tests use to keep a stored character off the list.
struct CCharacter {
    const wchar_t * name;
    uint32_t        marker;
    int32_t         group;  // the summary's group flag, or UNREADABLE
};

// The host frame stands in for the screen's parent, and everything the screen notifies lands in
// m_selectHeard in order of arrival. Tests fill the account first, then call Open, drive the
// screen with Click, Pick and Reply, and read the outcome with Slots, Take and Selected. The log
// is emptied only where a test does so itself.
class UiChSelectTest : public UiPregameFrameTest {
protected:
    // Account and preferences are not held by the fixture, so each test puts them back to a known
    // start: no characters, no extra slots, no login character, no stored slot order and sort
    // value 0.
    void SetUp() override {
        UiPregameFrameTest::SetUp();
        GcTestClearCharacters();
        GcTestSetExtraSlots(0);
        GcTestSetLoginCharacterName(L"");
        PrefSetString(PREF_STRING_SLOT_ORDER, L"");
        PrefSetEnum(PREF_ENUM_CHAR_SORT_ORDER, 0);
        m_selectHost = Make({'S', 0, 0, 0, 1024, 768});
        // Hooked up before the screen exists, because the screen already reports its first list
        // while Open creates it.
        On(m_selectHost, FR_MSG_CHILD_NOTIFY, [this](const FrameMsg *, uintptr_t data) { Heard(data); });
    }
    // The host goes before the base fixture is torn down, while the frame functions can still be
    // used on it.
    void TearDown() override {
        if (FrIsValid(m_selectHost))
            FrDestroy(m_selectHost);
        GcTestSetExtraSlots(0);
        GcTestSetLoginCharacterName(L"");
        UiPregameFrameTest::TearDown();
    }

    void Heard(uintptr_t data) {
        const auto & n = *reinterpret_cast<const FrNotify *>(data);
        // Drops the general frame codes up to FR_NOTIFY_MOUSE and whatever comes from a child
        // other than 1, the id Open gives the screen.
        if (n.code <= FR_NOTIFY_MOUSE || n.childId != 1)
            return;
        CHeard h{n.code, n.value, L"", {}};
        if (n.code == UI_CH_SELECT_NOTIFY_ADD_SLOT) {
            const auto * slot = reinterpret_cast<const UiPregameSlotData *>(n.data);
            // The length is bounded by GC_NAME_UNITS, so a name that fills its field without a
            // terminator is still read correctly. A slot without an entry is noted as "-", which
            // Slots passes on.
            h.name = slot->entry ? std::wstring(slot->entry->name, wcsnlen(slot->entry->name, GC_NAME_UNITS)) : L"-";
            // A slot has either both an entry and a model or neither; this is checked for each
            // slot of each list in all tests of the fixture.
            EXPECT_EQ(slot->entry == nullptr, slot->model == nullptr);
        } else if (n.code == UI_CH_SELECT_NOTIFY_PLAY) {
            // The whole record is copied, so status, map and data can be compared after the
            // notification has returned.
            h.play = *reinterpret_cast<const CharPlayRecord *>(n.data);
            h.name = std::wstring(h.play.name, wcsnlen(h.play.name, GC_NAME_UNITS));
        } else if (n.data && n.code != UI_CH_SELECT_NOTIFY_RENAMED) {
            // For the remaining codes, data that is present is a wide string. The renamed
            // notification is kept out of this branch and leaves the name empty.
            h.name = reinterpret_cast<const wchar_t *>(n.data);
        }
        m_selectHeard.push_back(h);
    }

    static void Store(const CCharacter & c) {
        if (c.group == UNREADABLE) {
            // Five raw bytes in place of a published summary. The character must still be listed:
            // in the "grouped" case Cato sorts behind Abel, among those without the group flag.
            const uint8_t data[] = {7, 0, 1, 2, 3};
            GcTestStoreCharacter(c.name, sizeof data, data);
        } else {
            // A readable summary is made by the same publishing function the program has, so the
            // test needs no knowledge of the byte layout. Init comes first, as only group and
            // level are set here.
            UiChSummary s;
            UiChSummaryInit(&s);
            s.group = uint32_t(c.group);
            s.level = 3;
            TArray<uint8_t> bytes;
            UiChSummaryPublish(&s, &bytes);
            GcTestStoreCharacter(c.name, uint32_t(bytes.Count()), bytes.begin());
        }
        if (c.marker)
            GcTestSetListingMarker(c.name, c.marker);
    }
    // Creates the screen as child 1 of the host; Heard filters on that id. The account and
    // preferences must be set before this call, since the first list is built during it. A failed
    // assertion leaves only this function, not the calling test.
    void Open() {
        m_select = FrCreate(m_selectHost, 0x80, 1, UiChSelectProc, 0, nullptr);
        ASSERT_NE(m_select, 0u);
    }
    // Gives 0 when the screen has no such child, which is how the tests tell that a dialog, wait
    // box or error box is closed.
    FrameId C(uint32_t id) const { return FrGetChild(m_select, id); }
    // The slots of the last list built.
    std::vector<std::wstring> Slots() const {
        // Replays the log: a clear notification starts over and each added slot appends, so only
        // the slots after the last clear remain. An empty result after the log was emptied means
        // no list was built since.
        std::vector<std::wstring> slots;
        for (const CHeard & h : m_selectHeard) {
            if (h.code == UI_CH_SELECT_NOTIFY_CLEAR)
                slots.clear();
            else if (h.code == UI_CH_SELECT_NOTIFY_ADD_SLOT)
                slots.push_back(h.name);
        }
        return slots;
    }
    // Copies the matching entries and leaves them in the log. A second call sees the same ones
    // again unless the test clears m_selectHeard in between.
    std::vector<CHeard> Take(uint32_t code) {
        std::vector<CHeard> taken;
        for (const CHeard & h : m_selectHeard)
            if (h.code == code)
                taken.push_back(h);
        return taken;
    }
    // Searches from the newest entry backwards, so the latest selection wins. "(none)" means no
    // selection was ever reported, as distinct from one with an empty name.
    std::wstring Selected() const {
        for (auto h = m_selectHeard.rbegin(); h != m_selectHeard.rend(); ++h)
            if (h->code == UI_CH_SELECT_NOTIFY_SELECTED)
                return h->name;
        return L"(none)";
    }
    bool Shown(uint32_t id) const { return FrIsVisible(C(id)) != 0; }
    // The window's size known, the screen's fade-in run: its children can take the keyboard.
    static void FadedIn() {
        IFrame::CycleWindowSize(1024, 768);
        Frames(0.5f);
    }
    // Sends the click message straight to the button, with no mouse position or hit test involved.
    // Whether a real click would reach the button is checked separately with Move, Down and Up.
    void Click(uint32_t id) { FrSendMessage(C(id), CTL_BTN_CLICK, 0, 0); }
    // The selector's card picked, as its chooser reports it.
    void Pick(const wchar_t * name, uint32_t index, bool activate) {
        // The pick is a local passed by address, so it is valid only during the notification. A
        // null name stands for an empty slot, and the index travels both as the value and inside
        // the pick.
        UiChSelectorPick pick{name, activate, index};
        FrNotifyParent(C(UI_CH_SELECT_CHILD_SELECTOR), UI_CH_SELECTOR_NOTIFY_PICKED, index,
                       reinterpret_cast<uintptr_t>(&pick));
    }
    // Only the given number of bytes is sent, so a caller can cut a payload short to imitate a
    // damaged reply. The payload must hold at least that many bytes.
    void Reply(uint32_t kind, const void * payload, size_t bytes) {
        std::vector<uint8_t> data(bytes);
        std::memcpy(data.data(), payload, bytes);
        RaiseAppMessage(kind, 0, data);
    }

    FrameId             m_selectHost = 0, m_select = 0;
    std::vector<CHeard> m_selectHeard;
};

// Bryn and Dara carry the group flag, Abel does not, and Cato's data is unreadable; the grouped
// sort order depends on these values.
const CCharacter ABEL{L"Abel", 0, 0}, BRYN{L"Bryn", 0, 1}, CATO{L"Cato", 0, UNREADABLE}, DARA{L"Dara", 0, 1};

TEST_F(UiChSelectTest, ListsTheListedCharactersInTheirSortOrder) {
    struct Case {
        const char *              name;
        std::vector<CCharacter>   characters;
        uint32_t                  extra, sort;
        std::wstring              order;  // SlotOrder before
        std::vector<std::wstring> slots;
        std::wstring              written;  // SlotOrder after
    };
    // Character n by name takes the slot in SlotOrder's unit n, counted from 1. With 3,1,2 Abel
    // goes to slot 3, Bryn to 1, Cato to 2. In 2,2,1 Bryn repeats Abel's 2 and gets 3, the only
    // slot nobody claims, so 2,3,1 is written back. An order that is merely short, such as 2
    // alone, fills the free slots in name order and is not rewritten.
    const Case cases[] = {
        {"markers 0 and 3600", {CATO, {L"Aldo", 3600, 0}, BRYN}, 0, 1, L"", {L"Bryn", L"Cato"}, L""},
        {"empty slots up to two and the extra", {ABEL}, 2, 1, L"", {L"Abel", L"-", L"-", L"-"}, L""},
        {"extra slots past the cap", {}, 0xFFFFFFFF, 1, L"", std::vector<std::wstring>(64, L"-"), L""},
        {"slot order kept", {CATO, ABEL, BRYN}, 2, 0, L"\x3\x1\x2", {L"Bryn", L"Cato", L"Abel", L"-"}, L"\x3\x1\x2"},
        {"slot out of range", {CATO, ABEL, BRYN}, 2, 0, L"\x3\x9", {L"Bryn", L"Cato", L"Abel", L"-"}, L"\x3\x1\x2"},
        {"repeated slot", {CATO, ABEL, BRYN}, 2, 0, L"\x2\x2\x1", {L"Cato", L"Abel", L"Bryn", L"-"}, L"\x2\x3\x1"},
        {"order shorter than the list", {CATO, ABEL, BRYN}, 2, 0, L"\x2", {L"Bryn", L"Abel", L"Cato", L"-"}, L"\x2"},
        {"no order: by name", {CATO, ABEL}, 0, 0, L"", {L"Abel", L"Cato"}, L""},
        {"grouped", {CATO, ABEL, DARA, BRYN}, 3, 2, L"", {L"Bryn", L"Dara", L"Abel", L"Cato", L"-"}, L""},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        GcTestClearCharacters();
        for (const CCharacter & ch : c.characters)
            Store(ch);
        // The slot count is two plus the extra, at most 64. For 0xFFFFFFFF a plain 32-bit sum
        // would wrap round to 1, so the expected 64 slots also show that the cap holds there.
        GcTestSetExtraSlots(c.extra);
        PrefSetString(PREF_STRING_SLOT_ORDER, c.order.c_str());
        PrefSetEnum(PREF_ENUM_CHAR_SORT_ORDER, int32_t(c.sort));
        // Without this the log would still hold the previous case's list and notifications.
        m_selectHeard.clear();
        Open();
        EXPECT_EQ(Slots(), c.slots);
        // The preference is read after Open because repairs are written while the list is built.
        // Cases with an empty expectation check that a sort alone stores no order.
        EXPECT_EQ(std::wstring(PrefGetString(PREF_STRING_SLOT_ORDER)), c.written);
        // Frees child id 1 for the screen the next case opens.
        FrDestroy(m_select);
    }
}

TEST_F(UiChSelectTest, ButtonsFollowShownSelectedAndCount) {
    struct Case {
        const char * name;
        uint32_t     characters;  // of Abel, Bryn
        bool         select, hide;
        // CharCreate, Play, CharCreateNoChar, PlayNoChar, CharDelete, EditAcct, CharRename, Logout, StatusOverride
        bool         shown[9];
        bool         createEnabled, playEnabled;
    };
    // Must stay in the same order as the columns of Case::shown, as the loop below pairs them by
    // index.
    const uint32_t ids[] = {UI_CH_SELECT_CHILD_CREATE,      UI_CH_SELECT_CHILD_PLAY,
                            UI_CH_SELECT_CHILD_CREATE_NO_CHAR, UI_CH_SELECT_CHILD_PLAY_NO_CHAR,
                            UI_CH_SELECT_CHILD_DELETE,      UI_CH_SELECT_CHILD_EDIT_ACCOUNT,
                            UI_CH_SELECT_CHILD_RENAME,      UI_CH_SELECT_CHILD_LOGOUT,
                            UI_CH_SELECT_CHILD_STATUS};
    // There are no extra slots, so the account has two and Abel with Bryn fills it: the create
    // button then disappears but stays enabled. Hiding the screen takes away the buttons'
    // visibility and leaves their enabled state alone.
    const Case cases[] = {
        // Of each pair of twins only the enabled one shows: the other would lie over it.
        {"one, selected", 1, true, false, {1, 1, 0, 0, 1, 1, 1, 1, 1}, true, true},
        {"one, none selected", 1, false, false, {0, 0, 1, 0, 0, 1, 0, 1, 0}, false, false},
        {"full, selected", 2, true, false, {0, 1, 0, 0, 1, 1, 1, 1, 1}, true, true},
        {"hidden", 2, true, true, {0, 0, 0, 0, 0, 0, 0, 0, 0}, true, true},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        GcTestClearCharacters();
        Store(ABEL);
        if (c.characters > 1)
            Store(BRYN);
        // The login's character name is what the screen selects on opening; an empty one leaves
        // nothing selected.
        GcTestSetLoginCharacterName(c.select ? L"Abel" : L"");
        Open();
        if (c.hide)
            FrShow(m_select, 0);
        for (size_t k = 0; k < std::size(ids); ++k)
            EXPECT_EQ(Shown(ids[k]), c.shown[k]) << ids[k];
        EXPECT_EQ(FrIsEnabled(C(UI_CH_SELECT_CHILD_CREATE)) != 0, c.createEnabled);
        // The create twins are exact opposites, so one of them can be used in each state, selected
        // or not.
        EXPECT_EQ(FrIsEnabled(C(UI_CH_SELECT_CHILD_CREATE_NO_CHAR)) != 0, !c.createEnabled);
        EXPECT_EQ(FrIsEnabled(C(UI_CH_SELECT_CHILD_PLAY)) != 0, c.playEnabled);
        // Made disabled: they follow the selection, as the dialogs they open need a name.
        EXPECT_EQ(FrIsEnabled(C(UI_CH_SELECT_CHILD_DELETE)) != 0, c.playEnabled);
        EXPECT_EQ(FrIsEnabled(C(UI_CH_SELECT_CHILD_RENAME)) != 0, c.playEnabled);
        FrDestroy(m_select);
    }
}

// The create buttons share one place, as the form file puts them: with a character selected a
// click there reaches the usable one, not its disabled twin made after it.
TEST_F(UiChSelectTest, TheCreateButtonTakesAClickWithACharacterSelected) {
    Store(ABEL);
    GcTestSetLoginCharacterName(L"Abel");
    Open();
    FadedIn();
    // Both twins get the same rectangle, since the overlap is what the test is about.
    for (uint32_t id : {UI_CH_SELECT_CHILD_CREATE, UI_CH_SELECT_CHILD_CREATE_NO_CHAR})
        FrSetPosition(C(id), {730, 40}, {132, 34});
    Frames(0.1f);
    ASSERT_EQ(Selected(), L"Abel");
    // The point 66,17 is the middle of the 132 by 34 button, mapped to the coordinates the mouse
    // functions take. The click goes through hit testing, which Click would bypass.
    const Vec2 at = FrMapPoint(C(UI_CH_SELECT_CHILD_CREATE), {66, 17}, 0);
    Move(at.x, at.y);
    Down(0, at.x, at.y);
    Up(0, at.x, at.y);
    EXPECT_EQ(Take(UI_CH_SELECT_NOTIFY_CREATE).size(), 1u);
}

TEST_F(UiChSelectTest, AnAccountWithoutCharactersStartsCreationAtOnce) {
    Open();
    EXPECT_EQ(Slots(), (std::vector<std::wstring>{L"-", L"-"}));
    // The creation request comes from opening alone, without a click, and names slot 0, the first
    // of the two empty ones.
    const std::vector<CHeard> create = Take(UI_CH_SELECT_NOTIFY_CREATE);
    ASSERT_EQ(create.size(), 1u);
    EXPECT_EQ(create[0].value, 0u);
    EXPECT_FALSE(Shown(UI_CH_SELECT_CHILD_PLAY));
    EXPECT_FALSE(Shown(UI_CH_SELECT_CHILD_STATUS));
}

// The current character plays at once; another waits for the selection reply, whose record and
// chosen online status go to the parent; a cancelled reply leaves the screen as it was; a
// refused one brings the error of kind 35.
TEST_F(UiChSelectTest, PlayEntersAtOnceOrAfterTheSelectionReply) {
    Store(ABEL);
    Store(BRYN);
    GcTestSetLoginCharacterName(L"Abel");
    Open();
    EXPECT_EQ(Selected(), L"Abel");
    CtlDropListSelect(C(UI_CH_SELECT_CHILD_STATUS), 1);  // the item of value 3
    Click(UI_CH_SELECT_CHILD_PLAY);
    std::vector<CHeard> play = Take(UI_CH_SELECT_NOTIFY_PLAY);
    ASSERT_EQ(play.size(), 1u);
    EXPECT_EQ(play[0].name, L"Abel");
    EXPECT_EQ(play[0].play.status, 3u);
    // Abel is already the login's character, so no selection request is made and no wait box
    // appears.
    EXPECT_EQ(C(UI_CH_SELECT_CHILD_SELECT_WAIT), 0u);

    struct Case {
        uint32_t result;
        bool     entered, error;
    };
    // Result 1 is the cancelled reply, 40 a refusal and 0 success. Each pass picks Bryn again and
    // must go through the wait box, whatever the pass before ended in.
    for (const Case c : {Case{1, false, false}, Case{40, false, true}, Case{0, true, false}}) {
        SCOPED_TRACE(c.result);
        // Emptied so the checks below see this pass only, above all the one that no list was
        // built.
        m_selectHeard.clear();
        Pick(L"Bryn", 1, false);
        EXPECT_EQ(Selected(), L"Bryn");
        Click(UI_CH_SELECT_CHILD_PLAY);
        EXPECT_NE(C(UI_CH_SELECT_CHILD_SELECT_WAIT), 0u);
        EXPECT_FALSE(Shown(UI_CH_SELECT_CHILD_SELECTOR));
        EXPECT_TRUE(Take(UI_CH_SELECT_NOTIFY_PLAY).empty());
        GcSelectPayload reply{};
        reply.result = c.result;
        std::wcsncpy(reply.name, L"Bryn", GC_NAME_UNITS);
        Reply(GC_APP_SELECTED, &reply, sizeof reply);
        EXPECT_EQ(C(UI_CH_SELECT_CHILD_SELECT_WAIT), 0u);
        EXPECT_TRUE(Shown(UI_CH_SELECT_CHILD_SELECTOR));
        EXPECT_EQ(C(UI_CH_SELECT_CHILD_ERROR) != 0, c.error);
        // The box would otherwise stay and make the next pass find an error that isn't its own.
        if (C(UI_CH_SELECT_CHILD_ERROR))
            FrDestroy(C(UI_CH_SELECT_CHILD_ERROR));
        EXPECT_EQ(Slots(), std::vector<std::wstring>{}) << "the list was not built again";
        play = Take(UI_CH_SELECT_NOTIFY_PLAY);
        // Fatal on purpose: the checks below read play[0], which must exist.
        ASSERT_EQ(play.size(), c.entered ? 1u : 0u);
        if (!c.entered)
            continue;
        // What the parent receives is compared with the account's own entry: the start of its
        // record as the map, then its data up to the stored length. The status is still the 3
        // chosen before the loop.
        const GcCharacterEntry * record = GcFindCharacter(L"Bryn");
        const CharPlayRecord & r = play[0].play;
        EXPECT_EQ(std::memcmp(r.map, record->record, sizeof r.map), 0);
        EXPECT_EQ(play[0].name, L"Bryn");
        EXPECT_EQ(r.length, record->length);
        EXPECT_EQ(std::memcmp(r.data, record->data, r.length), 0);
        EXPECT_EQ(r.status, 3u);
    }
}

TEST_F(UiChSelectTest, PlayStatusesOpenTheRenameDialogOrAnError) {
    Store(ABEL);
    GcTestSetLoginCharacterName(L"Abel");
    Open();
    FadedIn();
    // This status stops the play and opens the rename dialog in its place, even though Abel is the
    // login's character.
    GcTestSetPlayStatus(L"Abel", UI_CH_SELECT_PLAY_RENAME);
    Click(UI_CH_SELECT_CHILD_PLAY);
    ASSERT_NE(C(UI_CH_SELECT_CHILD_RENAME_REQUIRED), 0u);
    const FrameId dialog = C(UI_CH_SELECT_CHILD_RENAME_REQUIRED);
    EXPECT_TRUE(FrHasProc(dialog, UiChRenameProc));
    EXPECT_FALSE(Shown(UI_CH_SELECT_CHILD_SELECTOR)) << "stepped aside for its dialog";
    EXPECT_TRUE(FrIsVisibleInTree(dialog)) << "the dialog shows";
    // Renamed there: the new name is selected, the parent and the selector hear of it.
    TypeInto(FrGetChild(FrGetChild(dialog, UI_CH_RENAME_CHILD_NAME), UI_NAME_CHILD_EDIT), L"Abel Ward");
    FrSendMessage(FrGetChild(dialog, UI_CH_RENAME_CHILD_RENAME), CTL_BTN_CLICK, 0, 0);
    // No server answers here, so the reply is made by hand; it is what closes the dialog and
    // brings the selector back.
    GcRenamePayload reply{};
    std::wcsncpy(reply.name, L"Abel", GC_NAME_UNITS);
    std::wcsncpy(reply.newName, L"Abel Ward", GC_NAME_UNITS);
    Reply(GC_APP_RENAMED, &reply, sizeof reply);
    EXPECT_EQ(C(UI_CH_SELECT_CHILD_RENAME_REQUIRED), 0u);
    EXPECT_TRUE(Shown(UI_CH_SELECT_CHILD_SELECTOR));
    const std::vector<CHeard> renamed = Take(UI_CH_SELECT_NOTIFY_RENAMED);
    ASSERT_EQ(renamed.size(), 1u);
    // No server here renamed the record: the old name plays on.
    GcTestSetPlayStatus(L"Abel", 12);
    // Plays by name, without the button or the current selection. The status set just before is
    // not the rename one, so the error box opens instead of a dialog.
    FrSendMessage(m_select, UI_CH_SELECT_PLAY_NAME, reinterpret_cast<uintptr_t>(L"Abel"), 0);
    EXPECT_NE(C(UI_CH_SELECT_CHILD_ERROR), 0u);
    // The log was never cleared in this test, so this covers both attempts to play.
    EXPECT_TRUE(Take(UI_CH_SELECT_NOTIFY_PLAY).empty());
}

TEST_F(UiChSelectTest, DoubleActivationPlaysACharacterAndCreatesInAnEmptySlot) {
    Store(ABEL);
    GcTestSetLoginCharacterName(L"Abel");
    Open();
    // The empty card picked, then activated while the chooser marks none: its index stands.
    Pick(nullptr, 1, false);
    // Takes the mark off the chooser's cards. The activation that follows must therefore rely on
    // the index it carries.
    FrSendMessage(C(UI_CH_SELECT_CHILD_SELECTOR), UI_CH_SELECTOR_SELECT, 0, 0);
    Pick(nullptr, 1, true);
    const std::vector<CHeard> create = Take(UI_CH_SELECT_NOTIFY_CREATE);
    ASSERT_EQ(create.size(), 1u);
    // Abel holds slot 0, so the empty card is slot 1, and the creation request must name that one.
    EXPECT_EQ(create[0].value, 1u);
    // Starts at -1, which is no slot, so a query left unanswered fails the check.
    int32_t slot = -1;
    FrSendMessage(m_select, UI_CH_SELECT_GET_SLOT, 0, reinterpret_cast<uintptr_t>(&slot));
    EXPECT_EQ(slot, 1);
    Pick(L"Abel", 0, true);
    EXPECT_EQ(Take(UI_CH_SELECT_NOTIFY_PLAY).size(), 1u);
}

// Deleting keeps the others in their slots; the last one's deletion starts creation in slot 0.
TEST_F(UiChSelectTest, DeletingKeepsSlotsAndTheLastStartsCreation) {
    Store(ABEL);
    Store(BRYN);
    GcTestSetExtraSlots(1);
    // Abel, first by name, goes to slot 3 and Bryn to slot 1. With one extra slot there are three,
    // which leaves a gap in the middle.
    PrefSetString(PREF_STRING_SLOT_ORDER, L"\x3\x1");
    GcTestSetLoginCharacterName(L"Bryn");
    Open();
    FadedIn();
    EXPECT_EQ(Slots(), (std::vector<std::wstring>{L"Bryn", L"-", L"Abel"}));
    for (const wchar_t * name : {L"Bryn", L"Abel"}) {
        SCOPED_TRACE(testing::Message() << static_cast<const void *>(name));
        m_selectHeard.clear();
        FrSendMessage(m_select, UI_CH_SELECT_SELECT_NAME, reinterpret_cast<uintptr_t>(name), 0);
        ASSERT_TRUE(FrIsEnabled(C(UI_CH_SELECT_CHILD_DELETE)));
        Click(UI_CH_SELECT_CHILD_DELETE);
        const FrameId dialog = C(UI_CH_SELECT_CHILD_DELETE_DIALOG);
        ASSERT_NE(dialog, 0u);
        EXPECT_TRUE(FrHasProc(dialog, UiChDeleteProc));
        EXPECT_FALSE(Shown(UI_CH_SELECT_CHILD_SELECTOR)) << "stepped aside for its dialog";
        EXPECT_TRUE(FrIsVisibleInTree(FrGetChild(dialog, UI_CH_DELETE_CHILD_EDIT))) << "the dialog shows";
        // The dialog wants the character's name typed before its delete button is pressed.
        TypeInto(FrGetChild(dialog, UI_CH_DELETE_CHILD_EDIT), name);
        FrSendMessage(FrGetChild(dialog, UI_CH_DELETE_CHILD_DELETE), CTL_BTN_CLICK, 0, 0);
        EXPECT_EQ(C(UI_CH_SELECT_CHILD_DELETE_DIALOG), 0u);
        EXPECT_FALSE(Shown(UI_CH_SELECT_CHILD_SELECTOR)) << "still aside while the deletion waits";
        EXPECT_NE(C(UI_CH_SELECT_CHILD_DELETE_WAIT), 0u);
        // Must come before the reply: the reply makes the screen build its list again, and the
        // marker is what keeps the deleted name out of it.
        GcTestSetListingMarker(name, 3600);  // what the request's completion leaves
        GcNamePayload reply{};
        std::wcsncpy(reply.name, name, GC_NAME_UNITS);
        Reply(GC_APP_DELETED, &reply, sizeof reply);
        EXPECT_EQ(C(UI_CH_SELECT_CHILD_DELETE_WAIT), 0u);
        EXPECT_TRUE(Shown(UI_CH_SELECT_CHILD_SELECTOR));
        const std::vector<CHeard> deleted = Take(UI_CH_SELECT_NOTIFY_DELETED);
        ASSERT_EQ(deleted.size(), 1u);
        EXPECT_EQ(deleted[0].name, name);
    }
    EXPECT_EQ(Slots(), (std::vector<std::wstring>{L"-", L"-", L"-"}));
    // The log was cleared at the start of the last pass, so this one request belongs to Abel's
    // deletion, the one that emptied the list.
    const std::vector<CHeard> create = Take(UI_CH_SELECT_NOTIFY_CREATE);
    ASSERT_EQ(create.size(), 1u);
    EXPECT_EQ(create[0].value, 0u);
}

TEST_F(UiChSelectTest, TheSortChoiceIsStoredAndRebuildsTheList) {
    Store(CATO);
    Store(ABEL);
    Store(BRYN);
    Open();
    // The sort value is 0 and no slot order is stored, so the list falls back to name order.
    EXPECT_EQ(Slots(), (std::vector<std::wstring>{L"Abel", L"Bryn", L"Cato"}));
    const FrameId list = FrGetChild(C(UI_CH_SELECT_CHILD_SORT), 0);
    ASSERT_TRUE(FrHasProc(list, CtlDropListProc));
    // Reports a change as the drop list would. The screen must store the choice and build the list
    // again within this call, as both are checked right after it.
    FrNotifyParent(list, CTL_DROP_LIST_NOTIFY_CHANGED, UI_CH_SELECT_SORT_GROUPED, 0);
    EXPECT_EQ(PrefGetEnum(PREF_ENUM_CHAR_SORT_ORDER), int32_t(UI_CH_SELECT_SORT_GROUPED));
    // Bryn is the only one with the group flag and comes first; the others follow by name.
    EXPECT_EQ(Slots(), (std::vector<std::wstring>{L"Bryn", L"Abel", L"Cato"}));
    // A new screen starts in the stored order.
    FrDestroy(m_select);
    m_selectHeard.clear();
    Open();
    EXPECT_EQ(Slots(), (std::vector<std::wstring>{L"Bryn", L"Abel", L"Cato"}));
    EXPECT_EQ(CtlDropListGetSelection(FrGetChild(C(UI_CH_SELECT_CHILD_SORT), 0)), int32_t(UI_CH_SELECT_SORT_GROUPED));
}

// The list changes under the screen: a selected name without a record is logged and the list
// built again, a deletion reply with nothing listed changes nothing.
TEST_F(UiChSelectTest, AListChangedUnderTheScreenIsBuiltAgain) {
    Store(ABEL);
    GcTestSetLoginCharacterName(L"Abel");
    Open();
    // The account is swapped without a message, so the screen still has Abel selected while only
    // Bryn is stored.
    GcTestClearCharacters();
    Store(BRYN);
    m_selectHeard.clear();
    Click(UI_CH_SELECT_CHILD_PLAY);
    EXPECT_TRUE(Take(UI_CH_SELECT_NOTIFY_PLAY).empty());
    EXPECT_EQ(Slots(), (std::vector<std::wstring>{L"Bryn", L"-"}));
    GcNamePayload reply{};
    std::wcsncpy(reply.name, L"Nobody", GC_NAME_UNITS);
    Reply(GC_APP_DELETED, &reply, sizeof reply);
    // Four bytes are less than a name payload, so the reply can't be read as one.
    Reply(GC_APP_DELETED, &reply, 4);  // too short: ignored
    // Compares the contents of the last list, so it would also hold if an identical list had been
    // built again.
    EXPECT_EQ(Slots(), (std::vector<std::wstring>{L"Bryn", L"-"}));
}

// A list built again shorter, the selected name gone from it: the selector's chosen card, which
// it keeps across the rebuild, names no slot past the end, so creation asks for a slot the list has.
TEST_F(UiChSelectTest, AShorterListReportsNoSlotPastItsEnd) {
    for (const wchar_t * name : {L"Abel", L"Bryn", L"Cato", L"Dara"})
        Store({name, 0, 0});
    GcTestSetExtraSlots(2);
    GcTestSetLoginCharacterName(L"Dara");
    Open();
    int32_t slot = -1;
    FrSendMessage(m_select, UI_CH_SELECT_GET_SLOT, 0, reinterpret_cast<uintptr_t>(&slot));
    // Four characters in name order put Dara in the last of the four slots, index 3.
    EXPECT_EQ(slot, 3);
    GcTestClearCharacters();
    Store(ABEL);
    GcTestSetExtraSlots(0);
    m_selectHeard.clear();
    // This reply makes the screen build its list from the changed account, which now has one
    // character and two slots.
    RaiseAppMessage(GC_APP_PLAY, 0, {});
    ASSERT_EQ(Slots(), (std::vector<std::wstring>{L"Abel", L"-"}));
    FrSendMessage(m_select, UI_CH_SELECT_GET_SLOT, 0, reinterpret_cast<uintptr_t>(&slot));
    // The variable still holds 3 from the first query, so an unanswered query or a stale index
    // would both fail here.
    EXPECT_EQ(slot, 0);
    ASSERT_TRUE(FrIsEnabled(C(UI_CH_SELECT_CHILD_CREATE)) || FrIsEnabled(C(UI_CH_SELECT_CHILD_CREATE_NO_CHAR)));
    // Which twin is enabled depends on whether a character is selected after the rebuild; the test
    // accepts either and checks only the slot asked for.
    Click(FrIsEnabled(C(UI_CH_SELECT_CHILD_CREATE)) ? UI_CH_SELECT_CHILD_CREATE : UI_CH_SELECT_CHILD_CREATE_NO_CHAR);
    const std::vector<CHeard> create = Take(UI_CH_SELECT_NOTIFY_CREATE);
    ASSERT_EQ(create.size(), 1u);
    EXPECT_LT(create[0].value, 2u);
}

// Seeded lists of any shape (repeated, empty and full-length names, listing markers, data of
// any length, extra slots up to the largest count) and replies 33, 35 and 36 in random order,
// with the screen's own clicks among them: nothing asserts, nothing hangs.
TEST_F(UiChSelectTest, MutatedListsAndReplies) {
    const uint32_t seed = 0x5e1ec7;
    std::printf("UiChSelect mutation seed 0x%x\n", seed);
    std::mt19937 rng(seed);
    // Gives 0 to n-1, so n must not be 0.
    const auto pick = [&rng](uint32_t n) { return uint32_t(rng() % n); };
    // The two long names have 20 and 21 units, one on each side of a boundary. Names are drawn
    // with repetition, so the same one can be stored twice in a round.
    const wchar_t * const names[] = {L"Abel", L"Bryn", L"", L"Twentycharactername!", L"Twentycharactername!x", L"Cato"};
    // With the two basic slots, 62 gives exactly the cap of 64 and 63 goes one past it.
    const uint32_t extras[] = {0, 1, 62, 63, 0xFFFFFFFF};
    const uint32_t markers[] = {0, 0, 3600, 1};
    Store(ABEL);
    GcTestSetLoginCharacterName(L"Abel");
    Open();
    // Stops early if the screen is gone; the validity check after the loop then fails the test.
    for (uint32_t round = 0; round < 2000 && FrIsValid(m_select); ++round) {
        switch (pick(6)) {
        case 0: {
            GcTestClearCharacters();
            for (uint32_t n = pick(5); n; --n) {
                const wchar_t * name = names[pick(std::size(names))];
                uint8_t data[GC_CHARACTER_DATA_BYTES + 8];
                for (uint8_t & b : data)
                    b = uint8_t(rng());
                // The buffer is 8 bytes longer than GC_CHARACTER_DATA_BYTES, so the random length
                // runs from 0 to 7 bytes past that size.
                GcTestStoreCharacter(name, pick(sizeof data), data);
                GcTestSetListingMarker(name, markers[pick(std::size(markers))]);
                // Three in four characters get status 0; the others get a random one from 0 to
                // 199.
                GcTestSetPlayStatus(name, pick(4) ? 0 : pick(200));
            }
            GcTestSetExtraSlots(extras[pick(std::size(extras))]);
            // Sent after the account was changed, so that the screen builds its list from the new
            // contents. The payload is just the round number.
            Reply(GC_APP_PLAY, &round, sizeof round);
            break;
        }
        case 1:
        case 2: {
            GcSelectPayload reply{};
            // Two in three results are 0 or 1, the success and cancel paths; the rest are spread
            // over 0 to 299.
            reply.result = pick(3) ? pick(2) : pick(300);
            // wcsncpy pads a short name with zeros but writes no terminator when the name fills
            // all GC_NAME_UNITS units, so replies with unterminated names can occur.
            std::wcsncpy(reply.name, names[pick(std::size(names))], GC_NAME_UNITS);
            const uint32_t kind = pick(2) ? GC_APP_SELECTED : GC_APP_DELETED;
            // One reply in four is cut to a random shorter length, down to no bytes at all. The
            // select payload is sent for deletions too.
            Reply(kind, &reply, pick(4) ? sizeof reply : pick(sizeof reply));
            break;
        }
        case 3:
            if (FrIsVisible(C(UI_CH_SELECT_CHILD_PLAY)))
                Click(UI_CH_SELECT_CHILD_PLAY);
            break;
        case 4:
            // Indexes go up to 69, past the largest list of 64 slots, and the name need not belong
            // to the slot or even be in the account.
            Pick(pick(2) ? names[pick(std::size(names))] : nullptr, pick(70), pick(2) != 0);
            break;
        default:
            FrSendMessage(m_select, UI_MSG_ACCOUNT_DATA_CHANGED, 0, 0);
            break;
        }
        // Closes the error box after each round, so it isn't left over the screen for the
        // following ones.
        if (const FrameId error = C(UI_CH_SELECT_CHILD_ERROR))
            FrDestroy(error);
        if (pick(8) == 0)
            Frames(0.1f);
    }
    EXPECT_TRUE(FrIsValid(m_select));
    // The log is never cleared in this test, so both counts cover the whole run.
    const size_t lists = Take(UI_CH_SELECT_NOTIFY_CLEAR).size(), plays = Take(UI_CH_SELECT_NOTIFY_PLAY).size();
    std::printf("lists built %zu, games entered %zu\n", lists, plays);
    // Guards against a run that exercises nothing. Case 0 alone comes up in about one round of
    // six, some 333 of 2000, and other rounds can build lists too.
    EXPECT_GT(lists, 300u);
}

} // namespace
