// Save timing on the context's clock: a group is saved at most one delay after its first
// unsaved change, and the earliest deadline asked for since then wins.
#include "PrefsTestSupport.h"
#include "App/PrApiState.h"
#include "App/PrData.h"

class PrefsSave : public CPrefsTest {
protected:
    // The local group is written to the default archive, which tests have none of: a failed
    // write still ends the wait, so the bookkeeping shows when the timer fired.
    bool LocalPending() { return IPrApi::Get().save[PREF_GROUP_LOCAL].changed; }
};

TEST_F(PrefsSave, LocalGroupThreeSecondsAfterTheFirstChange) {
    PrefSetNumber(20, 1);
    Advance(2000);
    PrefSetValue(PREF_VALUE_VOL_MUSIC, 10);
    EXPECT_EQ(IPrApi::Get().save[PREF_GROUP_LOCAL].plannedMs, 1000u);
    Advance(999);
    EXPECT_TRUE(LocalPending());
    Advance(1);
    EXPECT_FALSE(LocalPending());
    EXPECT_EQ(IPrApi::Get().save[PREF_GROUP_LOCAL].plannedMs, IPrApi::PLANNED_NONE);
}

TEST_F(PrefsSave, WindowThenValueSavesAtOnceWhenTheShortDelayHasRunOut) {
    PrefSetWindowVisible(3, false);  // account group, 30 s
    Advance(10000);
    EXPECT_TRUE(PrefsAccountUploads().empty());
    PrefSetNumber(0, 1);  // account group, 3 s already over
    EXPECT_EQ(IPrApi::Get().save[PREF_GROUP_ACCOUNT].plannedMs, 0u);
    Advance(1);
    ASSERT_EQ(PrefsAccountUploads().size(), 1u);
    // The upload holds both changes.
    ASSERT_TRUE(PrefsDecode(PREF_GROUP_ACCOUNT, PrefsAccountUploads()[0]));
    Advance(60000);
    EXPECT_EQ(PrefsAccountUploads().size(), 1u);
}

TEST_F(PrefsSave, WindowChangeWaitsThirtySeconds) {
    PrefSetWindowVisible(93, true);  // character group
    Advance(29999);
    EXPECT_TRUE(PrefsCharacterUploads().empty());
    Advance(1);
    ASSERT_EQ(PrefsCharacterUploads().size(), 1u);
    EXPECT_EQ(PrefsCharacterUploads()[0][0], PREF_BLOB_VERSION_CHARACTER);
}

TEST_F(PrefsSave, LaterShortChangeBringsTheSaveForward) {
    PrefSetWindowVisible(3, false);
    Advance(1000);
    PrefSetNumber(0, 1);
    EXPECT_EQ(IPrApi::Get().save[PREF_GROUP_ACCOUNT].plannedMs, 2000u);
    Advance(1999);
    EXPECT_TRUE(PrefsAccountUploads().empty());
    Advance(1);
    EXPECT_EQ(PrefsAccountUploads().size(), 1u);
}

TEST_F(PrefsSave, GroupsKeepTheirOwnTimers) {
    PrefSetNumber(0, 1);
    Advance(1000);
    PrefSetNumber(11, 0);
    Advance(2000);
    EXPECT_EQ(PrefsAccountUploads().size(), 1u);
    EXPECT_TRUE(PrefsCharacterUploads().empty());
    Advance(1000);
    EXPECT_EQ(PrefsCharacterUploads().size(), 1u);
}

TEST_F(PrefsSave, QuitHandsWaitingServerChangesOver) {
    PrefSetNumber(0, 1);
    PrefSetWindowVisible(93, true);
    PrefUploadPending();
    EXPECT_EQ(PrefsAccountUploads().size(), 1u);
    EXPECT_EQ(PrefsCharacterUploads().size(), 1u);
    // Their timers are gone: nothing more is sent.
    Advance(60000);
    EXPECT_EQ(PrefsAccountUploads().size(), 1u);
    EXPECT_EQ(PrefsCharacterUploads().size(), 1u);
    PrefUploadPending();
    EXPECT_EQ(PrefsAccountUploads().size(), 1u);
}

TEST_F(PrefsSave, SaveNowWritesOnlyAChangedLocalGroup) {
    PrefSaveNow();
    PrefSetNumber(0, 1);
    PrefSaveNow();
    EXPECT_TRUE(IPrApi::Get().save[PREF_GROUP_ACCOUNT].changed);
    PrefSetNumber(20, 1);
    PrefSaveNow();
    EXPECT_FALSE(LocalPending());
    Advance(5000);
    EXPECT_EQ(PrefsAccountUploads().size(), 1u);
}

TEST_F(PrefsSave, PlaybackMarksNothing) {
    // The context as a playback context would be: its end would end the whole run.
    m_context->flags |= EVT_CTX_PLAYBACK;
    PrefSetNumber(20, 1);
    PrefSetWindowVisible(3, false);
    EXPECT_EQ(PrefGetNumber(20), 1u);
    PrefSaveNow();
    PrefUploadPending();
    m_context->flags &= ~EVT_CTX_PLAYBACK;
    for (const IPrApi::GroupSave & save : IPrApi::Get().save)
        EXPECT_FALSE(save.changed);
    Advance(60000);
    EXPECT_TRUE(PrefsAccountUploads().empty());
}
