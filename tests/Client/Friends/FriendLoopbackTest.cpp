// The friends list against tools/auth_server.py, run by tools/gc_auth_check.py (scenario
// "friends"): each change goes to the server as its request, and the server's answers, fed to the
// list as the application thread would, give the table and the notifications. The script checks
// the requests the server received.
#include "Client/MsCliTestSupport.h"
#include "Client/Friends/Friend.h"
#include "Engine/Events/Evt.h"
#include "Exe/ExeTestSupport.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Session/GcLayer.h"
#include "Net/Game/GcTestSupport.h"

#include <cstring>
#include <vector>

namespace {

const uint8_t kUserId[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
const uint8_t kKey[16] = {0x4b, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

bool IsFriendMessage(uint32_t id) {
    return id == GC_APP_FRIEND || id == GC_APP_FRIEND_RENAMED || id == GC_APP_FRIEND_VALUES ||
           id == GC_APP_FRIEND_STATUS;
}

class FriendLoopback : public MsCliTest {
protected:
    FriendLoopback() {
        FriendTableResetAll();
        FriendTableDestroy();
        FriendTableInit();
    }
    ~FriendLoopback() override { FriendTableResetAll(); }

    // Pumps until `count` more friend messages arrived and hands them to the list in order.
    void Deliver(size_t count) {
        std::vector<GcPosted> & app = GcTestApp();
        std::vector<const GcPosted *> got;
        ASSERT_TRUE(ExeTestWaitFor([&] {
            GcTestPump(0);
            got.clear();
            for (size_t i = m_next; i < app.size(); ++i)
                if (IsFriendMessage(app[i].id))
                    got.push_back(&app[i]);
            return got.size() >= count;
        }));
        for (const GcPosted * m : got) {
            std::vector<uint8_t> buffer(sizeof(EvtAppMessage) + m->data.size());
            const EvtAppMessage header{m->id, m->key, uint32_t(m->data.size())};
            std::memcpy(buffer.data(), &header, sizeof header);
            std::memcpy(buffer.data() + sizeof header, m->data.data(), m->data.size());
            FriendOnServerEvent(nullptr, buffer.data());
        }
        m_next = app.size();
    }

    size_t m_next = 0;
};

} // namespace

TEST_F(FriendLoopback, RequestsAndAnswers) {
    if (!GcTestConnectLoopback())
        GTEST_SKIP() << "run through tools/gc_auth_check.py friends";
    const size_t from = GcTestApp().size();
    ASSERT_TRUE(GcCreateLoginRequest(kUserId, kUserId, L"Ada Quill", L"", L"player@example.invalid"));
    ASSERT_GE(GcTestWaitApp(GC_APP_LOGIN, from), 0);
    m_next = GcTestApp().size();
    Take();

    // Added by name: the server's notice brings the key, the answer the character name.
    FriendAdd(L"Pal Char", L"Pal", FRIEND_TYPE_FRIEND);
    Deliver(2);
    EXPECT_EQ(Take(), (Lines{"FRIEND_ADDED 1 type 1 status 4 \"Pal\" \"Pal\"",
                             "FRIEND_CHANGED 1 type 1 status 4 \"Pal\" \"Pal Char\" was 1/4"}));
    ASSERT_NE(FriendFindByKey(kKey), nullptr);

    // Renamed. The own status goes out; the server then says the friend is online under another
    // character.
    FriendRename(1, L"Old Pal");
    Deliver(1);
    EXPECT_EQ(Take(), (Lines{"FRIEND_CHANGED 1 type 1 status 4 \"Old Pal\" \"Pal Char\" was 1/4",
                             "FRIEND_NAME_CHANGED \"Old Pal\" 0"}));
    FriendSetStatus(2);
    Deliver(1);
    EXPECT_EQ(Take(), (Lines{"FRIEND_CHANGED 1 type 1 status 2 \"Old Pal\" \"Pal Alt\" was 1/4"}));

    // Ignored, then removed, by key: these answers name nobody; the requests carry the entry's name.
    FriendSetType(1, FRIEND_TYPE_IGNORED);
    Deliver(1);
    EXPECT_EQ(Take(), (Lines{"FRIEND_CHANGED 1 type 2 status 2 \"Old Pal\" \"Pal Alt\" was 1/2"}));
    EXPECT_TRUE(FriendIsIgnored(L"Pal Alt"));
    FriendRemove(1);
    Deliver(1);
    EXPECT_EQ(Take(), (Lines{"FRIEND_REMOVED 1"}));
    EXPECT_EQ(FriendFindByKey(kKey), nullptr);

    // Refused: its text on the friends' chat channel, then the failure.
    FriendAdd(L"Nobody Char", L"Nobody", FRIEND_TYPE_FRIEND);
    Deliver(1);
    const Lines refused = Take();
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[0].rfind("CHAT 7 ", 0), 0u) << refused[0];
    EXPECT_EQ(refused[1], "FRIEND_REQUEST_FAILED");
    EXPECT_EQ(FriendFindByName(L"Nobody"), nullptr);

    GcTestStopLayer();
}
