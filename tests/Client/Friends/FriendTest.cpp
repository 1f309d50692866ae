// The friends list: the table, the local entries and the authentication server's answers as
// application messages.
#include "Client/MsCliTestSupport.h"
#include "Client/Friends/Friend.h"
#include "Engine/Events/Evt.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Auth/GcAuthPayloads.h"
#include "Support/TestAssert.h"

#include <cstring>

namespace {

// Exercises the friends list without a server. Requests are made through the public calls, while
// answers are built as payload structs, framed as application messages by Post and handed straight
// to FriendOnServerEvent. What the list reports comes back as text lines through Take, and most
// tests compare them as one ordered list, so an extra notification fails them as surely as a
// missing one. The table outlives a fixture, so it is emptied and rebuilt before each test; the
// expected ids start at 1 for that reason.
class FriendTest : public MsCliTest {
protected:
    FriendTest() {
        FriendTableResetAll();
        FriendTableDestroy();
        FriendTableInit();
    }
    ~FriendTest() override { FriendTableResetAll(); }

    // The buffer is gone when Post returns, so the list has to take what it needs during the call.
    // A nonzero cut makes a damaged message; 0 sends the payload whole.
    template <class T>
    void Post(uint32_t id, const T & payload, uint32_t cut = 0) {
        const std::vector<uint8_t> buffer = AppMessageBytes(id, payload, cut);
        FriendOnServerEvent(nullptr, buffer.data());
    }

    // The payload starts zeroed and only the first key byte is set, so keyByte 0x4b matches a
    // lookup with the array {0x4b}.
    void Answer(uint32_t result, uint32_t type, uint8_t keyByte, const wchar_t * charName, const wchar_t * name) {
        GcFriendPayload p{};
        p.result = result;
        p.type = type;
        p.key[0] = keyByte;
        Copy(p.secondName, charName);
        Copy(p.name, name);
        Post(GC_APP_FRIEND, p);
    }

    // wcsncpy fills the rest of the array with zeros, so a payload can be reused without remains
    // of a longer name. A text of GC_NAME_UNITS or more would be left without a terminator.
    static void Copy(wchar_t (&dst)[GC_NAME_UNITS], const wchar_t * text) {
        std::wcsncpy(dst, text, GC_NAME_UNITS);
    }
};

TEST_F(FriendTest, ALocalEntryIsAddedOnce) {
    FriendAdd(L"Ann Char", L"Ann", FRIEND_TYPE_LOCAL_A);
    // The list name decides, not the character name: the second add is dropped without a
    // notification and does not replace "Ann Char".
    FriendAdd(L"Other Char", L"Ann", FRIEND_TYPE_LOCAL_A);
    EXPECT_EQ(Take(), (Lines{"FRIEND_ADDED 1 type 3 status 1 \"Ann\" \"Ann Char\""}));
    EXPECT_EQ(FriendGetCategoryCount(FRIEND_TYPE_LOCAL_A), 1u);
}

TEST_F(FriendTest, ARemovedIdIsReusedAndNamesAreCut) {
    FriendAdd(L"A", L"One", FRIEND_TYPE_LOCAL_A);
    FriendAdd(L"B", L"Two", FRIEND_TYPE_LOCAL_B);
    FriendRemove(1);
    // The freed id 1 is given out again before 3 is used. Of the 24 characters of the name the
    // first 19 are kept.
    FriendAdd(L"C", L"Twenty-five characters..", FRIEND_TYPE_LOCAL_B);
    EXPECT_EQ(Take(), (Lines{"FRIEND_ADDED 1 type 3 status 1 \"One\" \"A\"", "FRIEND_ADDED 2 type 4 status 1 \"Two\" \"B\"",
                             "FRIEND_REMOVED 1", "FRIEND_ADDED 1 type 4 status 1 \"Twenty-five charact\" \"C\""}));
    // The walk starts from a zero cursor and goes by id, so the entry added last comes first
    // because it took id 1.
    uint32_t cursor = 0;
    EXPECT_EQ(FriendNext(&cursor)->id, 1u);
    EXPECT_EQ(FriendNext(&cursor)->id, 2u);
    EXPECT_EQ(FriendNext(&cursor), nullptr);
}

TEST_F(FriendTest, AnswersAddChangeAndRemove) {
    // Removing someone unknown changes nothing; a type outside the list adds nothing.
    Answer(0, 0, 0, L"Nobody", L"Nobody");
    Answer(0, 7, 0, L"Nobody", L"Nobody");
    EXPECT_EQ(Take(), Lines{});
    // An accepted answer adds an unknown name and updates a known one in place: Bo keeps id 1 when
    // the type goes from 1 to 2, and "was 1/4" gives the type and status before the change. Type 0
    // removes.
    Answer(0, 1, 0x4b, L"Bo Char", L"Bo");
    Answer(0, 2, 0, L"Cy Char", L"Cy");
    // The ignore check goes by character name, so the list name "Cy" does not match.
    EXPECT_TRUE(FriendIsIgnored(L"Cy Char"));
    EXPECT_FALSE(FriendIsIgnored(L"Cy"));
    EXPECT_FALSE(FriendIsIgnored(L"Bo Char"));
    uint8_t key[16] = {0x4b};
    ASSERT_NE(FriendFindByKey(key), nullptr);
    // Bo becomes ignored, then goes.
    Answer(0, 2, 0, L"Bo New", L"Bo");
    EXPECT_TRUE(FriendIsIgnored(L"Bo New"));
    Answer(0, 0, 0, L"", L"Bo");
    EXPECT_EQ(Take(), (Lines{"FRIEND_ADDED 1 type 1 status 4 \"Bo\" \"Bo Char\"",
                             "FRIEND_ADDED 2 type 2 status 4 \"Cy\" \"Cy Char\"",
                             "FRIEND_CHANGED 1 type 2 status 4 \"Bo\" \"Bo New\" was 1/4", "FRIEND_REMOVED 1"}));
    EXPECT_EQ(FriendFindByKey(key), nullptr);
    EXPECT_EQ(FriendGetCategoryCount(FRIEND_TYPE_FRIEND), 0u);
    EXPECT_EQ(FriendGetCategoryCount(FRIEND_TYPE_IGNORED), 1u);
}

TEST_F(FriendTest, ALocalEntryMovedToTheServerComesBackWithItsAnswer) {
    FriendAdd(L"Di Char", L"Di", FRIEND_TYPE_LOCAL_A);
    // The entry is not converted in place. The local one goes at once, and the name is unknown
    // until the answer adds it afresh, under the freed id 1 and with status 4 instead of 1.
    FriendSetType(1, FRIEND_TYPE_FRIEND);
    EXPECT_EQ(FriendFindByName(L"Di"), nullptr);
    Answer(0, 1, 9, L"Di Char", L"Di");
    EXPECT_EQ(Take(), (Lines{"FRIEND_ADDED 1 type 3 status 1 \"Di\" \"Di Char\"", "FRIEND_REMOVED 1",
                             "FRIEND_ADDED 1 type 1 status 4 \"Di\" \"Di Char\""}));
}

TEST_F(FriendTest, RefusalsRenamesValuesAndPresence) {
    // A nonzero result adds nothing; it gives a chat line and then the failure. Only the start of
    // the chat line is checked, so its wording is free to change.
    Answer(23, 1, 0, L"", L"Ed");
    Lines lines = Take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("CHAT 7 ", 0), 0u);
    EXPECT_EQ(lines[1], "FRIEND_REQUEST_FAILED");
    Answer(0, 1, 5, L"Fay Char", L"Fay");
    Take();
    // Renames find the entry by key, here the 5 given to Fay. Result 0 changes the name and
    // reports it; result 3 only passes the code on, and the name stays.
    GcFriendRenamePayload rename{};
    rename.key[0] = 5;
    Copy(rename.name, L"Faye");
    Post(GC_APP_FRIEND_RENAMED, rename);
    rename.result = 3;
    Post(GC_APP_FRIEND_RENAMED, rename);
    GcFriendValuesPayload values{};
    Copy(values.name, L"Faye");
    values.values[0] = 77;
    Post(GC_APP_FRIEND_VALUES, values);
    GcFriendStatusPayload presence{};
    Copy(presence.name, L"Faye");
    Copy(presence.secondName, L"Fay Alt");
    // Status 9 leaves the entry at 4, while the new character name is taken. The same message for
    // an unknown name gives no line.
    presence.status = 9;
    Post(GC_APP_FRIEND_STATUS, presence);
    Copy(presence.name, L"Nobody");
    Post(GC_APP_FRIEND_STATUS, presence);
    EXPECT_EQ(Take(), (Lines{"FRIEND_CHANGED 1 type 1 status 4 \"Faye\" \"Fay Char\" was 1/4",
                             "FRIEND_NAME_CHANGED \"Faye\" 0", "FRIEND_NAME_CHANGED \"Faye\" 3",
                             "FRIEND_CHANGED 1 type 1 status 4 \"Faye\" \"Fay Char\" was 1/4",
                             "FRIEND_CHANGED 1 type 1 status 4 \"Faye\" \"Fay Alt\" was 1/4"}));
    EXPECT_EQ(FriendFindByName(L"Faye")->userValue, 77u);
    // Ignoring clears the value first.
    FriendSetType(1, FRIEND_TYPE_IGNORED);
    EXPECT_EQ(FriendFindByName(L"Faye")->userValue, 0u);
}

TEST_F(FriendTest, DamagedAnswersAreRefused) {
    GcFriendPayload p{};
    p.type = 1;
    for (wchar_t & c : p.name)
        c = L'x';
    Post(GC_APP_FRIEND, p);
    // The name is now well formed, so the missing byte alone must get the message refused.
    Copy(p.name, L"Gil");
    Post(GC_APP_FRIEND, p, 1);
    GcFriendStatusPayload presence{};
    for (wchar_t & c : presence.secondName)
        c = L'y';
    Post(GC_APP_FRIEND_STATUS, presence);
    EXPECT_EQ(Take(), Lines{});
    uint32_t cursor = 0;
    EXPECT_EQ(FriendNext(&cursor), nullptr);
}

TEST_F(FriendTest, MisuseIsAProgrammingError) {
    EXPECT_ASSERTS(FriendAdd(L"", L"Name", 1));
    // An unknown id asserts, whereas an unknown name just gives null from FriendFindByName.
    EXPECT_ASSERTS(FriendFindById(5));
    EXPECT_ASSERTS(FriendSetStatus(4));
    EXPECT_ASSERTS(FriendGetCategoryCount(5));
}

} // namespace
