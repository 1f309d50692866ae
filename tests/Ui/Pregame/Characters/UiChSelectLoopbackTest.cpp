// The character selection in the pre-game screen over the loopback authentication server's
// mutation mode (run by tools/pregame_login_check.py --select-mutation): a login brings each new
// list of any shape, and the screen's own requests (select, delete) and the stored game's
// (play) get seeded replies 35, 33 and 36 in the order the player's steps make them: nothing
// asserts, every wait ends.
#include "Ui/Pregame/UiPregameFrameSupport.h"

#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Frame/FrCycle.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/GcTestSupport.h"
#include "Exe/ExeTestSupport.h"
#include "Ui/Pregame/Characters/UiChDialogs.h"
#include "Ui/Pregame/Characters/UiChSelect.h"
#include "Ui/Pregame/UiPregame.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <random>
#include <string>

namespace {

constexpr uint32_t LISTS = 2000;
constexpr uint32_t GAME_PLAY = 12, PAGE_BACK = 6;
constexpr uint32_t WAIT_CANCEL_CHILD = 2;
constexpr float    WAIT_SHOWS_SECONDS = 3.1f;

class UiChSelectLoopbackTest : public UiPregameFrameTest {
protected:
    void TearDown() override {
        if (FrIsValid(m_screen))
            FrDestroy(m_screen);
        GcTestStopLayer();
        UiPregameFrameTest::TearDown();
    }
    FrameId Select() const { return Child(UI_PREGAME_CHILD_SELECT); }
    FrameId S(uint32_t id) const { return FrGetChild(Select(), id); }
    bool Usable(uint32_t id) const { return S(id) && FrIsVisibleInTree(S(id)) && FrIsEnabled(S(id)); }

    // The application's loop: what the layer posted goes to the screens as system events.
    void Deliver() {
        GcTestPump(0);
        for (; m_delivered < GcTestApp().size(); ++m_delivered) {
            const GcPosted m = GcTestApp()[m_delivered];
            ++m_replies[m.id];
            m_failedLogins += m.id == GC_APP_LOGIN && GcTestWord(m) != 0;
            RaiseAppMessage(m.id, m.key, m.data);
        }
    }
    void Ask(uint32_t id) { ++m_asked[id]; }
    // Every reply asked for arrived (a hang otherwise).
    bool Answered() {
        return ExeTestWaitFor([this] {
            Deliver();
            for (const auto & [id, count] : m_asked)
                if (m_replies[id] < count)
                    return false;
            return true;
        });
    }
    const wchar_t * AnyName(std::mt19937 & rng) const {
        static const wchar_t * const names[] = {L"Abel", L"Bryn", L"", L"Nineteen-unit-name!", L"Nobody"};
        uint32_t count = 0;
        while (GcGetCharacter(count))
            ++count;
        if (count && rng() % 4)
            return GcGetCharacter(rng() % count)->name;
        return names[rng() % std::size(names)];
    }

    void LogIn() {
        static const uint8_t none[GC_RECORD_BYTES] = {};
        Ask(GC_APP_LOGIN);
        ASSERT_TRUE(GcCreateLoginRequest(none, none, L"", L"", L"mutation@example.invalid"));
    }
    // A game's end stores the character it played.
    void StorePlayed(std::mt19937 & rng) {
        uint8_t record[GC_RECORD_BYTES], data[GC_CHARACTER_DATA_BYTES];
        for (uint8_t & b : record)
            b = uint8_t(rng());
        for (uint8_t & b : data)
            b = uint8_t(rng());
        if (GcPlayCharacter(AnyName(rng), record, rng() % (sizeof data + 1), data))
            Ask(GC_APP_PLAY);
    }
    void Play() {
        if (!Usable(UI_CH_SELECT_CHILD_PLAY))
            return;
        FrSendMessage(S(UI_CH_SELECT_CHILD_PLAY), CTL_BTN_CLICK, 0, 0);
        if (S(UI_CH_SELECT_CHILD_SELECT_WAIT))
            Ask(GC_APP_SELECTED);
    }
    // A name chosen (message 72, as the list's cards do), then the delete dialog with that name
    // typed, confirmed when the dialog offers to.
    void Delete(std::mt19937 & rng) {
        const std::wstring name = AnyName(rng);
        Choose(name.c_str());
        if (!Usable(UI_CH_SELECT_CHILD_DELETE))
            return;
        FrSendMessage(S(UI_CH_SELECT_CHILD_DELETE), CTL_BTN_CLICK, 0, 0);
        const FrameId dialog = S(UI_CH_SELECT_CHILD_DELETE_DIALOG);
        if (!dialog)
            return;
        TypeInto(FrGetChild(dialog, UI_CH_DELETE_CHILD_EDIT), name);
        const FrameId confirm = FrGetChild(dialog, UI_CH_DELETE_CHILD_DELETE);
        if (FrIsVisible(confirm))
            FrSendMessage(confirm, CTL_BTN_CLICK, 0, 0);
        if (S(UI_CH_SELECT_CHILD_DELETE_DIALOG))
            FrDestroy(S(UI_CH_SELECT_CHILD_DELETE_DIALOG));
        if (S(UI_CH_SELECT_CHILD_DELETE_WAIT))
            Ask(GC_APP_DELETED);
    }
    // The player gives up waiting: the wait box's cancel button, usable once it shows.
    void Cancel() {
        for (uint32_t id : {UI_CH_SELECT_CHILD_SELECT_WAIT, UI_CH_SELECT_CHILD_DELETE_WAIT}) {
            if (!S(id))
                continue;
            Frames(WAIT_SHOWS_SECONDS);
            const FrameId button = FrGetChild(S(id), WAIT_CANCEL_CHILD);
            if (button && FrIsVisibleInTree(button)) {
                FrSendMessage(button, CTL_BTN_CLICK, 0, 0);
                ++m_cancelled;
            }
        }
    }
    void Choose(const wchar_t name[]) {
        FrSendMessage(Select(), UI_CH_SELECT_SELECT_NAME, reinterpret_cast<uintptr_t>(name), 0);
    }
    // What the player closes between steps: an error box, the creation page.
    void Settle() {
        if (const FrameId error = S(UI_CH_SELECT_CHILD_ERROR))
            FrDestroy(error);
        if (Child(UI_PREGAME_CHILD_PAGE))
            Notify(UI_PREGAME_CHILD_PAGE, PAGE_BACK);
    }

    size_t                       m_delivered = 0;
    uint32_t                     m_failedLogins = 0, m_cancelled = 0;
    std::map<uint32_t, uint32_t> m_asked, m_replies;
};

TEST_F(UiChSelectLoopbackTest, MutatedListsAndReplies) {
    if (!std::getenv("OV_AUTH_PORT") || !std::getenv("OV_SELECT_MUTATION"))
        GTEST_SKIP() << "run by tools/pregame_login_check.py --select-mutation";
    const uint32_t seed = 0x202b;
    std::printf("UiChSelect loopback mutation seed 0x%x\n", seed);
    std::mt19937 rng(seed);
    ASSERT_TRUE(GcTestConnectLoopback());
    GcTestClearCharacters();
    Open(false);
    ASSERT_NE(Select(), 0u);
    // The window's size known and the fade-in run: the dialogs' fields take the keyboard.
    IFrame::CycleWindowSize(1024, 768);
    Frames(0.5f);
    uint32_t games = 0;
    for (uint32_t list = 0; list < LISTS && FrIsValid(Select()); ++list) {
        LogIn();
        for (uint32_t step = rng() % 5; step; --step) {
            switch (rng() % 8) {
            case 0: StorePlayed(rng); break;
            case 1: Play(); break;
            case 2: Choose(AnyName(rng)); break;
            case 3: Delete(rng); break;
            case 4:
            case 5:
                Choose(AnyName(rng));
                Play();
                break;
            case 6: Cancel(); break;
            default: Frames(0.05f); break;
            }
            if (rng() % 6 == 0)
                Cancel();
            if (rng() % 2) {
                ASSERT_TRUE(Answered()) << "list " << list << ": a reply never came";
                Settle();
            }
        }
        ASSERT_TRUE(Answered()) << "list " << list << ": a reply never came";
        Settle();
        ASSERT_EQ(S(UI_CH_SELECT_CHILD_SELECT_WAIT), 0u) << "list " << list << ": the selection still waits";
        ASSERT_EQ(S(UI_CH_SELECT_CHILD_DELETE_WAIT), 0u) << "list " << list << ": the deletion still waits";
        for (const FrNotify & n : TakeHeard())
            games += n.code == GAME_PLAY;
    }
    ASSERT_TRUE(FrIsValid(Select()));
    std::printf("lists %u (%u logins failed), replies 35: %u, 33: %u, 36: %u, waits cancelled %u, games %u\n",
                m_replies[GC_APP_LOGIN], m_failedLogins, m_replies[GC_APP_SELECTED], m_replies[GC_APP_DELETED],
                m_replies[GC_APP_PLAY], m_cancelled, games);
    EXPECT_EQ(m_replies[GC_APP_LOGIN], LISTS);
    for (uint32_t id : {GC_APP_SELECTED, GC_APP_DELETED, GC_APP_PLAY})
        EXPECT_GT(m_replies[id], 100u) << id;
    EXPECT_GT(games, 10u);
    EXPECT_GT(m_cancelled, 20u);
}

} // namespace
