// The chat module on the game-model bench: the chat input's memory, the chat log, whispers and
// notices as the authentication connection posts them, and dumps into the test prefix's
// documents folder.
#include "App/Inst.h"
#include "App/PrApi.h"
#include "Base/rtl/Time.h"
#include "Client/Character/CharCli.h"
#include "Client/Communication/CommCli.h"
#include "Client/Chat/Ct.h"
#include "Client/Chat/CtFilter.h"
#include "Client/Chat/CtInternal.h"
#include "Client/Friends/Friend.h"
#include "Client/Guild/GuCliModel.h"
#include "Client/Mission/MsCli.h"
#include "Client/Party/PyCliModel.h"
#include "Engine/Events/Evt.h"
#include "Exe/ExeFile.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Auth/GcAuthPayloads.h"
#include "Os/OsPath.h"
#include "Client/MsCliTestSupport.h"
#include "Support/GameModelBench.h"
#include "Support/GameMsgDriver.h"
#include "Support/TestFolder.h"
#include "Text/TextStringFiles.h"
#include "Support/TestAssert.h"
#include "Text/Text.h"

#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Drives the chat module through its own calls and through server messages, and compares the
// broadcasts it causes as lines of text. Expected lines are built by the same helpers that format
// the real ones, so whole encoded texts are compared word by word. A fixture gives each test a
// hand-driven clock, a temporary documents folder and freshly reset friends, preferences and
// filter; a derived one adds the folder for chat dumps. Taking the lines empties the record, so
// each check sees only what happened since the last one. Dump files are written in the background,
// so tests wait for the writer before reading or deleting them.
std::string Words(const uint16_t * text) {
    std::string out;
    for (; *text; ++text) {
        if (*text >= 0x20 && *text < 0x7f)
            out += char(*text);
        else
            out.append(1, '{').append(std::to_string(*text)).append(1, '}');
    }
    return out;
}

std::string Chat(uint32_t channel, const uint16_t * text) {
    return std::string("CHAT ").append(std::to_string(channel)).append(1, ' ').append(Words(text));
}

// Turns a broadcast into the line a test compares; messages not handled here give an empty string.
std::string Format(uint32_t message, const void * record) {
    switch (message) {
    case UI_MSG_CHAT_PLAYER: {
        const auto * n = static_cast<const CommCliChatNotice *>(record);
        return Chat(n->channel, n->text);
    }
    case UI_MSG_CHAT_INPUT_CHANGED: {
        const auto * words = static_cast<const std::vector<uint16_t> *>(record);
        // Only the positions of the zero words are printed, which are the ends of the names. A
        // list with one name of n words gives "NAMES n", and an empty list plain "NAMES".
        std::string out = "NAMES";
        for (size_t i = 0; i < words->size(); ++i)
            if (!(*words)[i])
                out.append(1, ' ').append(std::to_string(i));
        return out;
    }
    case 0x10000146: return std::string("NOTICE185 ").append(GmbWords(static_cast<const uint32_t *>(record), 3));
    default: return {};
    }
}


// A name as the name list holds it: encoded as the string parameter of text 8.
std::string Name(const wchar_t name[]) {
    return Words(TextEncodeIdParams(8, TEXT_PARAM_STR1, name, TEXT_PARAM_END));
}

// The words of the name's entry in the name list, without its terminator.
size_t WordCount(const wchar_t name[]) {
    const uint16_t * text = TextEncodeIdParams(8, TEXT_PARAM_STR1, name, TEXT_PARAM_END);
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

// The chat module runs from the constructor's end to the destructor. The destructor's body runs
// before the members go, so the module shuts down while the bench and the folder still exist.
class CtChatTest : public testing::Test {
protected:
    CtChatTest() : m_bench(Format), m_documents("ctchat") {
        CtDevSetDocumentsFolder(m_documents.Folder().wstring().c_str());
        // From here time moves only when a test advances it, which lets the tests check exact
        // limits and time stamps.
        TimeSetThreadClock(0x7FFF0000u, TIME_EPOCH_FILETIME);
        TimeUseThreadClocks();
        CtFilterTestReset();
        FriendTableResetAll();
        PrefLoad();
        CtStartup();
    }
    ~CtChatTest() override {
        CtChatEditDisable();
        CtShutdown();
        FriendTableResetAll();
        PrefTestReset();
        CtFilterTestReset();
        // The folder setting is withdrawn before the temporary folder itself is destroyed.
        CtDevSetDocumentsFolder(nullptr);
        TimeUseRealClock();
    }
    Lines Take() { return m_bench.Take(); }

    // Hands the same bytes to the friend module first and then to chat, so chat sees a friend's
    // status already updated. A cut above 0 makes the message too short.
    template <class T>
    void Post(uint32_t id, const T & payload, uint32_t cut = 0) {
        const std::vector<uint8_t> buffer = AppMessageBytes(id, payload, cut);
        FriendOnServerEvent(nullptr, buffer.data());
        CtOnServerEvent(nullptr, buffer.data());
    }
    void Whisper(const wchar_t name[], const wchar_t text[]) {
        // The zeroed payload and the copies of at most size - 1 characters keep both strings
        // terminated; longer input is cut.
        GcNoticePayload p{};
        p.value = 3;
        std::wcsncpy(p.name, name, GC_NAME_UNITS - 1);
        std::wcsncpy(p.text, text, GC_CONTACT_TEXT_UNITS - 1);
        Post(45, p);
    }
    // The line a delivered whisper must produce: channel 14, text 1645, with the sender and the
    // words as its first and second string parameters.
    std::string Whispered(const wchar_t name[], const wchar_t text[]) {
        return Chat(14, TextEncodeIdParams(1645, TEXT_PARAM_STR1, name, TEXT_PARAM_STR1 + 1, text, TEXT_PARAM_END));
    }

    CGameModelBench m_bench;
    CTestFolder     m_documents;
};

TEST_F(CtChatTest, HistoryKeepsTheLastFiftyDistinctLines) {
    EXPECT_EQ(CtChatHistoryPrev(), nullptr);
    EXPECT_EQ(CtChatHistoryNext(), nullptr);
    CtChatHistoryAdd(L"one");
    // A line equal to the newest is not stored again, but an older equal line does not count, so
    // the history ends as one, two, one.
    CtChatHistoryAdd(L"one");
    CtChatHistoryAdd(L"two");
    CtChatHistoryAdd(L"one");
    // Older from the end, then newer again over the same lines.
    EXPECT_EQ(std::wstring(CtChatHistoryPrev()), L"one");
    EXPECT_EQ(std::wstring(CtChatHistoryPrev()), L"two");
    EXPECT_EQ(std::wstring(CtChatHistoryPrev()), L"one");
    // Stepping past the oldest line gives null and loses nothing: the next step forward returns
    // that oldest line.
    EXPECT_EQ(CtChatHistoryPrev(), nullptr);
    EXPECT_EQ(std::wstring(CtChatHistoryNext()), L"one");
    EXPECT_EQ(std::wstring(CtChatHistoryNext()), L"two");
    EXPECT_EQ(std::wstring(CtChatHistoryNext()), L"one");
    EXPECT_EQ(CtChatHistoryNext(), nullptr);
    // Next had run out just before this; after a rewind it gives a line again, and Prev starts
    // from the newest.
    CtChatHistoryRewind();
    EXPECT_EQ(std::wstring(CtChatHistoryNext()), L"one");
    for (int i = 0; i < 51; ++i)
        CtChatHistoryAdd((L"line " + std::to_wstring(i)).c_str());
    CtChatHistoryRewind();
    const wchar_t * oldest = nullptr;
    uint32_t count = 0;
    while (const wchar_t * line = CtChatHistoryPrev()) {
        oldest = line;
        ++count;
    }
    EXPECT_EQ(count, 50u);
    EXPECT_EQ(std::wstring(oldest), L"line 1");
    EXPECT_ASSERTS(CtChatHistoryAdd(L""));
}

// A line sent while the player browses the history drops the oldest: the browsing goes on from
// the line shown.
TEST_F(CtChatTest, TheHistoryCursorKeepsItsLineWhenTheOldestGoes) {
    for (int i = 0; i < 50; ++i)
        CtChatHistoryAdd((L"line " + std::to_wstring(i)).c_str());
    EXPECT_EQ(std::wstring(CtChatHistoryPrev()), L"line 49");
    EXPECT_EQ(std::wstring(CtChatHistoryPrev()), L"line 48");
    CtChatHistoryAdd(L"line 50");
    EXPECT_EQ(std::wstring(CtChatHistoryPrev()), L"line 47");
    // Turning round returns the line just shown once more before going on to newer ones.
    EXPECT_EQ(std::wstring(CtChatHistoryNext()), L"line 47");
    EXPECT_EQ(std::wstring(CtChatHistoryNext()), L"line 48");
}

TEST_F(CtChatTest, RecentNamesAndTheNameList) {
    // Disabled: ignored.
    CtChatRememberRecentName(L"Ivo");
    EXPECT_EQ(CtChatEditGetCurrent(), nullptr);
    // Enabling builds the name list, but an empty result equals the list before, so nothing is
    // broadcast.
    CtChatEditEnable();
    EXPECT_EQ(Take(), Lines{});  // an empty list as before
    // Each new name changes the list and is broadcast, nine times in all, though the list holds
    // eight recent names and the ninth pushes out "Name 1".
    for (int i = 1; i <= 9; ++i)
        CtChatRememberRecentName((L"Name " + std::to_wstring(i)).c_str());
    EXPECT_EQ(std::wstring(CtChatEditGetCurrent()), L"Name 9");
    EXPECT_EQ(Take().size(), 9u);
    // Equal in the first 20 characters: moved to the front, no rebuild.
    CtChatRememberRecentName(L"Name 2");
    EXPECT_EQ(std::wstring(CtChatEditGetCurrent()), L"Name 2");
    // The name moved to the front above shows in the list only after this rebuild, which accounts
    // for the single broadcast checked below.
    CtChatEditRefreshB();
    std::vector<uint16_t> words;
    CtChatEditGetNameList(&words);
    std::string list;
    for (const wchar_t * name : {L"Name 2", L"Name 9", L"Name 8", L"Name 7", L"Name 6", L"Name 5", L"Name 4",
                                 L"Name 3"})
        list += Name(name);
    std::string got;
    for (uint16_t w : words)
        got += w ? Words(std::vector<uint16_t>{w, 0}.data()) : "";
    EXPECT_EQ(got, list);  // "Name 1" was dropped
    EXPECT_EQ(Take().size(), 1u);
    // The same words again: nothing broadcast.
    CtChatEditRefreshA();
    EXPECT_EQ(Take(), Lines{});
    CtChatRememberRecentName(std::wstring(20, L'x').c_str());
    Take();
    // Only the first 20 characters are compared, so this 22-character name counts as the one
    // before it and the list stays as it was.
    CtChatRememberRecentName((std::wstring(20, L'x') + L"yz").c_str());
    EXPECT_EQ(Take(), Lines{});
}

TEST_F(CtChatTest, FriendsOnlineJoinTheListWhileEnabled) {
    // The key's first byte, 1, is repeated in the status message below and ties it to this entry.
    FriendEntry * entry = FriendTableAdd(FRIEND_TYPE_FRIEND, 0, std::array<uint8_t, 16>{1}.data(), L"Acct", L"Wren");
    GcFriendStatusPayload presence{};
    presence.key[0] = 1;
    std::wcscpy(presence.name, L"Acct");
    std::wcscpy(presence.secondName, L"Wren");
    presence.status = 1;
    // While the edit is disabled the friend's entry is updated, but no list is broadcast.
    Post(GC_APP_FRIEND_STATUS, presence);
    EXPECT_EQ(entry->status, 1u);
    EXPECT_EQ(Take(), Lines{});
    // Enabling picks up friends who came online earlier, with one broadcast.
    CtChatEditEnable();
    std::vector<uint16_t> words;
    CtChatEditGetNameList(&words);
    std::string got;
    for (uint16_t w : words)
        got += w ? Words(std::vector<uint16_t>{w, 0}.data()) : "";
    EXPECT_EQ(got, Name(L"Wren"));
    EXPECT_EQ(Take().size(), 1u);
    // Status 0 takes the friend out of the list again, which is a change and so is broadcast.
    presence.status = 0;
    Post(GC_APP_FRIEND_STATUS, presence);
    EXPECT_EQ(Take().size(), 1u);
    CtChatEditGetNameList(&words);
    EXPECT_TRUE(words.empty());
}

TEST_F(CtChatTest, PartyAndGuildMembersJoinTheList) {
    // The own party: the local player 1, players 2 (cut at its bracket) and 3 (no flag bit 0).
    CharCliOnPlayerName(1, L"Self");
    CharCliOnPlayerName(2, L"Rowan  Ash [7]");
    CharCliOnPlayerName(3, L"Quiet");
    CGameMsgDriver driver;
    // This message makes player 1 the local player, whose own name "Self" must not appear in the
    // list.
    ASSERT_EQ(driver.Feed(GmdMsg(414, {GmdU32(1), GmdU16(10), GmdU8(2), GmdU32(0), GmdU8(0), GmdU8(0)})), 1);
    ASSERT_EQ(MsCliGetPlayerNumber(), 1u);
    PartyClient::CContext * party = PyCliGetContext();
    party->parties.push_back(std::make_unique<PartyClient::Party>());
    // The vector owns the party; own only points into it, so it may be set only after the party
    // has been added.
    party->own = party->parties.back().get();
    // The last number holds the flags: player 3 has bit 0 clear and is left out of the list.
    party->own->members = {{1, 0, 1}, {2, 0, 1}, {3, 0, 0}};
    // Guild members online (value C) and not; one named as the guild's instance name.
    for (const auto & [name, online] : {std::pair{L"Birch", 1u}, std::pair{L"Alder", 0u}, std::pair{L"Keep", 2u}}) {
        auto member = std::make_unique<GuildClient::Member>();
        std::wcscpy(member->name, name);
        member->valueC = online;
        GuCliMemberAdd(std::move(member));
    }
    std::wcscpy(GuCliGetContext()->instanceName, L"Keep");
    // Status 2 also counts as being online, not just 1.
    FriendTableAdd(FRIEND_TYPE_FRIEND, 2, std::array<uint8_t, 16>{5}.data(), L"Acct", L"Wren");
    CtChatEditEnable();
    CtChatRememberRecentName(L"Moss");
    std::vector<uint16_t> words;
    CtChatEditGetNameList(&words);
    std::string got;
    for (uint16_t w : words)
        got += w ? Words(std::vector<uint16_t>{w, 0}.data()) : "";
    // The order is recent names, party, friends, guild. Cutting at the bracket also drops the
    // space before it, while the double space inside the name stays. "Alder" is missing as
    // offline, and "Keep" because it equals the instance name.
    EXPECT_EQ(got, Name(L"Moss") + Name(L"Rowan  Ash") + Name(L"Wren") + Name(L"Birch"));
    // The party pointer, the guild members and the instance name were set by hand and are cleared
    // by hand, as the fixture's destructor body does not touch them.
    party->own = nullptr;
    GuCliMembersClear();
    GuCliGetContext()->instanceName[0] = 0;
}

TEST_F(CtChatTest, NameSlotsAndNameExtraction) {
    std::wstring name = L"old";
    uint32_t value = 9;
    // A slot never filled gives 0 and empties the caller's string, replacing "old".
    EXPECT_EQ(CtChatRecallNameA(&name, &value), 0u);
    EXPECT_EQ(name, L"");
    CtChatRememberNameA(L"a message", 1);
    CtChatRememberNameB(L"Wren", 0);
    EXPECT_EQ(CtChatRecallNameA(&name, &value), 1u);
    EXPECT_EQ(name, L"a message");
    // Slots A and B are separate: filling B left A's text and value alone, and the other way
    // round.
    EXPECT_EQ(CtChatRecallNameB(&name, &value), 0u);
    EXPECT_EQ(name, L"Wren");

    wchar_t out[8];
    // The result is the bracket that ended the name. Blanks before and after the name are dropped,
    // and those inside it stay.
    EXPECT_EQ(CtApiExtractName(out, L"  Ann Bee (3)", 8), L'(');
    EXPECT_EQ(std::wstring(out), L"Ann Bee");
    EXPECT_EQ(CtApiExtractName(out, L"Ann\t [x]", 8), L'[');
    EXPECT_EQ(std::wstring(out), L"Ann");
    // Eight units hold seven letters and the terminator, so "Annabelle" is cut to "Annabel" and
    // the result is 1. Text that simply ends gives 0.
    EXPECT_EQ(CtApiExtractName(out, L"Annabelle", 8), 1);
    EXPECT_EQ(std::wstring(out), L"Annabel");
    EXPECT_EQ(CtApiExtractName(out, L"Ann  ", 8), 0);
    EXPECT_EQ(std::wstring(out), L"Ann");
}

// A server's line on a channel past the last is not kept (and ends nothing); the next is.
TEST_F(CtChatTest, TheLogKeepsNoLineOnAnUnknownChannel) {
    CTestLogLines log;
    // 15 is the first number past the last channel; the largest value shows that the check is
    // unsigned.
    for (uint32_t channel : {15u, 200u, 0xFFFFFFFFu})
        CtChatLogAdd(TextEncodeIdParams(5, TEXT_PARAM_NUM1, channel, TEXT_PARAM_END), channel);
    EXPECT_TRUE(log.Has("channel 200, past the last channel 14"));
    CtChatLogAdd(TextEncodeIdParams(5, TEXT_PARAM_NUM1, 14u, TEXT_PARAM_END), 14);
    uint32_t cursor = 0, channel = 0;
    uint64_t time = 0;
    ASSERT_NE(CtChatLogNextEntry(&cursor, &channel, &time), nullptr);
    EXPECT_EQ(channel, 14u);
    // A single entry proves that the three refused lines took no place in the log.
    EXPECT_EQ(CtChatLogNextEntry(&cursor, &channel, &time), nullptr);
}

TEST_F(CtChatTest, TheLogKeepsTheLast512Lines) {
    const uint16_t * line = TextEncodeIdParams(5, TEXT_PARAM_NUM1, 0u, TEXT_PARAM_END);
    // Of 514 lines, number 1 goes to channel 7 and is not kept. The other 513 are one too many for
    // the log, so number 0 is overwritten and number 2 becomes the oldest.
    for (uint32_t i = 0; i < 514; ++i)
        CtChatLogAdd(TextEncodeIdParams(5, TEXT_PARAM_NUM1, i, TEXT_PARAM_END), i == 1 ? 7 : i % 7);
    uint32_t cursor = 0, channel = 0, count = 0;
    uint64_t time = 0;
    const uint16_t * first = CtChatLogNextEntry(&cursor, &channel, &time);
    ASSERT_NE(first, nullptr);
    // The first line was overwritten and the second never kept (channel 7).
    EXPECT_EQ(Words(first), Words(TextEncodeIdParams(5, TEXT_PARAM_NUM1, 2u, TEXT_PARAM_END)));
    // The clock stands still during the test, so the time stamp must match exactly.
    EXPECT_EQ(time, TimeGetFileTime());
    for (count = 1; CtChatLogNextEntry(&cursor, &channel, &time); ++count) {
    }
    EXPECT_EQ(count, 512u);
    // At the end the call returns null and also sets the outputs: the channel to 15, one past the
    // last, and the time to 0.
    EXPECT_EQ(channel, 15u);
    EXPECT_EQ(time, 0u);
    EXPECT_FALSE(CtChatLogIsLogged(7));
    EXPECT_NE(Words(line), "");
    const uint32_t prefs[CT_CHANNELS] = {4, 9, 93, 8, 93, 93, 6, 93, 93, 7, 93, 9, 10, 93, 93};
    for (uint32_t c = 0; c < CT_CHANNELS; ++c)
        EXPECT_EQ(CtChatLogChannelToPref(c), prefs[c]) << c;
    EXPECT_ASSERTS(CtChatLogChannelToPref(15));
}

TEST_F(CtChatTest, WhispersPlayTheSoundOncePerSenderInThreeMinutes) {
    CtChatEditEnable();
    CtChatLogSetWhisperDelivery(1);
    // Sounds are counted from this point on, so the test does not depend on the counter starting
    // at 0.
    const uint32_t sounds = CtDevWhisperSounds();
    Whisper(L"Wren", L"hello");
    TimeAdvanceThreadClock(60000);
    Whisper(L"Wren", L"again");
    // 239999 ms after the first whisper but only 179999 after the last: each whisper restarts the
    // three minutes, even a silent one. A gap of exactly 180000 plays the sound again.
    TimeAdvanceThreadClock(179999);
    Whisper(L"Wren", L"still");
    EXPECT_EQ(CtDevWhisperSounds(), sounds + 1);
    TimeAdvanceThreadClock(180000);
    Whisper(L"Wren", L"back");
    EXPECT_EQ(CtDevWhisperSounds(), sounds + 2);
    const Lines lines = Take();
    ASSERT_FALSE(lines.empty());
    // The whisper itself comes last, after any name list broadcast that its sender causes.
    EXPECT_EQ(lines.back(), Whispered(L"Wren", L"back"));
    EXPECT_EQ(std::wstring(CtChatEditGetCurrent()), L"Wren");
}

TEST_F(CtChatTest, HeldWhispersArriveInOrder) {
    for (const wchar_t * text : {L"first", L"second", L"third"})
        Whisper(L"Moss", text);
    // After startup whispers are held until delivery is switched on, which then posts them at
    // once, oldest first.
    EXPECT_EQ(Take(), Lines{});
    EXPECT_EQ(CtDevQueuedWhispers(), 3u);
    CtChatLogSetWhisperDelivery(1);
    EXPECT_EQ(Take(), (Lines{Whispered(L"Moss", L"first"), Whispered(L"Moss", L"second"), Whispered(L"Moss", L"third")}));
    CtChatLogHoldWhispers();
    // Two more than the queue holds: the oldest two, "0" and "1", are dropped, so the first one
    // delivered is "2".
    for (uint32_t i = 0; i < CT_WHISPER_QUEUE + 2; ++i)
        Whisper(L"Moss", std::to_wstring(i).c_str());
    EXPECT_EQ(CtDevQueuedWhispers(), CT_WHISPER_QUEUE);
    CtChatLogSetWhisperDelivery(1);
    const Lines lines = Take();
    ASSERT_EQ(lines.size(), size_t(CT_WHISPER_QUEUE));
    EXPECT_EQ(lines.front(), Whispered(L"Moss", L"2"));
}

TEST_F(CtChatTest, WithPreference85OnlyFriendsAndPartyWhisper) {
    // With delivery on nothing is queued, so a whisper missing from the lines was refused and not
    // merely held.
    CtChatLogSetWhisperDelivery(1);
    PrefSetNumber(85, 1);
    // All three entries have status 1, so only their type decides who gets through.
    FriendTableAdd(FRIEND_TYPE_IGNORED, 1, std::array<uint8_t, 16>{2}.data(), L"Foe", L"Thorn");
    FriendTableAdd(FRIEND_TYPE_FRIEND, 1, std::array<uint8_t, 16>{3}.data(), L"Pal", L"Fern");
    FriendTableAdd(FRIEND_TYPE_LOCAL_B, 1, std::array<uint8_t, 16>{4}.data(), L"Tr", L"Sage");
    Whisper(L"Stranger", L"psst");
    Whisper(L"Thorn", L"psst");
    Whisper(L"Sage", L"psst");  // type 4, but no trade with her
    Whisper(L"Fern", L"hi");
    EXPECT_EQ(Take(), (Lines{Whispered(L"Fern", L"hi")}));
}

TEST_F(CtChatTest, NoticesPostTheirTexts) {
    CtChatEditEnable();
    Take();
    GcMessagePayload m{};
    // The first value selects the notice. 118 and 231 lead to different texts, 1646 and 83574,
    // that take the same number and the same two strings.
    m.values[0] = 118;
    m.values[1] = 4;
    std::wcscpy(m.texts[0], L"Wren");
    std::wcscpy(m.texts[1], L"busy");
    Post(46, m);
    m.values[0] = 999;  // no text
    Post(46, m);
    m.values[0] = 231;
    Post(46, m);
    const uint32_t flag = 1, none = 0, count = 30;
    Post(47, flag);
    Post(47, none);
    Post(50, count);
    Post(50, count, 1);  // cut short: ignored
    const std::wstring lit = L"Wren";
    // The order of the lines is checked too. The only name in the list is "Wren", so the NAMES
    // line carries just the position of that name's end. The two posts of message 47 give one line
    // together, while one count message gives two, 1892 with the number and then 1926.
    EXPECT_EQ(Take(), (Lines{Chat(10, TextEncodeIdParams(1917, TEXT_PARAM_STR1, L"Wren", TEXT_PARAM_END)),
                             std::string("NAMES ").append(std::to_string(WordCount(L"Wren"))),
                             Chat(10, TextEncodeIdParams(1646, TEXT_PARAM_NUM1, 4u, TEXT_PARAM_STR1, L"Wren",
                                                         TEXT_PARAM_STR1 + 1, L"busy", TEXT_PARAM_END)),
                             "NOTICE185 [0 0 1]",
                             Chat(10, TextEncodeIdParams(83574, TEXT_PARAM_NUM1, 4u, TEXT_PARAM_STR1, L"Wren",
                                                         TEXT_PARAM_STR1 + 1, L"busy", TEXT_PARAM_END)),
                             Chat(13, TextEncodeId(1925)),
                             Chat(10, TextEncodeIdParams(1892, TEXT_PARAM_NUM1, 30u, TEXT_PARAM_END)),
                             Chat(10, TextEncodeId(1926))}));
}

// The base is built first, so the documents folder is known when the dump folder's path is formed.
// The path is only named here; tests that put files in it beforehand create it themselves.
class CtDumpTest : public CtChatTest {
protected:
    CtDumpTest() : m_folder(m_documents.Folder() / L"ChatDumps") {}
    // The writer must be finished before the base class removes the folder it writes to.
    ~CtDumpTest() override { ExeFileWaitIdle(); }
    // Takes a number by creating a one-byte file. The folder must exist already, as opening a
    // stream does not create it.
    void Touch(uint32_t number) { std::ofstream(m_folder / Number(number)).put('x'); }
    static std::wstring Number(uint32_t number) {
        wchar_t name[16];
        // Numbers are padded to three digits, so 1 becomes "ov001.txt".
        std::swprintf(name, 16, L"ov%03u.txt", number);
        return name;
    }
    std::string Written(uint32_t number) {
        return Chat(10, TextEncodeIdParams(37650, TEXT_PARAM_STR1, (m_folder / Number(number)).wstring().c_str(),
                                           TEXT_PARAM_END));
    }

    fs::path m_folder;
};

TEST_F(CtDumpTest, DumpsTakeTheNextFreeNumber) {
    CtChatLogWriteDump(L"a\nb");
    // The notice is there straight after the call; only the file's content has to be waited for.
    EXPECT_EQ(Take(), Lines{Written(1)});
    ExeFileWaitIdle();
    // The file holds 16-bit little-endian characters, with the newline turned into \r\n and the
    // terminator written too: 5 characters, 10 bytes. The length is passed because the bytes
    // contain zeros.
    EXPECT_EQ(TestReadFile(m_folder / L"ov001.txt"), std::string("a\0\r\0\n\0b\0\0\0", 10));
    // A name that is no number, and a folder that takes a number.
    std::ofstream(m_folder / L"ovabc.txt").put('x');
    fs::create_directory(m_folder / L"ov002.txt");
    CtChatLogWriteDump(L"c");
    EXPECT_EQ(Take(), Lines{Written(3)});
    ExeFileWaitIdle();
    fs::remove_all(m_folder);
    fs::create_directories(m_folder);
    // The folder holds 1 and the file 999, and the dump takes 2: the lowest free number counts,
    // not one above the highest.
    fs::create_directory(m_folder / L"ov001.txt");
    Touch(999);
    CtChatLogWriteDump(L"d");
    EXPECT_EQ(Take(), Lines{Written(2)});
}

// The log decoded as one text, a blank line after each line, without the channels the
// preferences hide, and written as the next dump.
TEST_F(CtDumpTest, TheLogIsDecodedAndWrittenWithoutHiddenChannels) {
    constexpr uint32_t LANGUAGE = 5;  // no other test of the program reads it
    CTestFolder strings("ctdumpstrings");
    // Gives the program two known strings, so the decoded text does not depend on installed string
    // files: text 1 shows the line's number and text 2 is a newline.
    strings.Put(L"0.str", TextStringFile({{1, TextPlainRecord(u"line %num1%")}, {2, TextPlainRecord(u"\n")}}));
    const std::wstring name = strings.Path(L"0.str");
    const wchar_t * names[] = {name.c_str()};
    TextSetFileCallback([](uint32_t) {}, TEXT_STRINGS_PER_FILE);
    TextSetLanguageFiles(LANGUAGE, 1, names);
    // The current language is kept and put back at the end, because later tests in the same
    // process would otherwise read these strings.
    const uint32_t language = TextGetLanguage();
    TextSetLanguage(LANGUAGE);
    const auto line = [](uint32_t n) { return TextEncodeIdParams(1, TEXT_PARAM_NUM1, n, TEXT_PARAM_END); };
    // Channel 3 is hidden by its preference (8); channel 7 is never logged.
    PrefSetNumber(8, 1);
    for (uint32_t channel : {0u, 3u, 7u, 6u})
        CtChatLogAdd(line(channel), channel);
    CtChatLogDump();
    // Decoding needs ticks of the text cache, so the loop ticks until the file appears, for about
    // six seconds at most. The file can exist before it is complete, so the wait for the writer
    // must follow.
    for (int i = 0; i < 3000 && !fs::exists(m_folder / L"ov001.txt"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        TextCacheTick(16);
    }
    ExeFileWaitIdle();
    EXPECT_EQ(Take(), Lines{Written(1)});
    const std::u16string text = u"line 0\r\n\r\nline 6\r\n\r\n";
    EXPECT_EQ(TestReadFile(m_folder / L"ov001.txt"),
              std::string(reinterpret_cast<const char *>(text.c_str()), (text.size() + 1) * 2));
    // Nothing shown: no file, no notice.
    PrefSetNumber(4, 1);
    PrefSetNumber(10, 1);
    PrefSetNumber(6, 1);
    CtChatLogDump();
    // Nothing signals that no dump will come, so the cache gets a fixed number of ticks before the
    // check.
    for (int i = 0; i < 20; ++i)
        TextCacheTick(16);
    EXPECT_EQ(Take(), Lines{});
    EXPECT_FALSE(fs::exists(m_folder / L"ov002.txt"));
    TextSetLanguage(language);
}

TEST_F(CtDumpTest, AFullFolderIsReported) {
    fs::create_directories(m_folder);
    // Every number from 1 to 999 but 500 is taken, so the first dump has only that one to use.
    for (uint32_t n = 1; n <= 999; ++n)
        if (n != 500)
            Touch(n);
    CtChatLogWriteDump(L"x");
    EXPECT_EQ(Take(), Lines{Written(500)});
    // There is no wait for the writer before this call, yet 500 must already count as taken. With
    // no number left, the notice is text 37651 with the folder's path instead of a file's.
    CtChatLogWriteDump(L"y");
    EXPECT_EQ(Take(), Lines{Chat(10, TextEncodeIdParams(37651, TEXT_PARAM_STR1, m_folder.wstring().c_str(),
                                                         TEXT_PARAM_END))});
}

} // namespace

namespace {

// Run by tools/ct_chat_check.py with OV_CHAT_FILES naming a folder that holds "ChatFilter.ini"
// (made by iconv), "lines.txt" and "dump.txt": writes "filtered.txt" (each line filtered at level
// 0, "<suppressed>" for a suppressed one) and "dump.bin" (the dump file written for dump.txt).
TEST_F(CtDumpTest, DISABLED_FilesOfStandardTools) {
    const char * folder = std::getenv("OV_CHAT_FILES");
    ASSERT_NE(folder, nullptr);
    const fs::path files(folder);
    // The test prefix's own documents folder, as the program finds it.
    CtDevSetDocumentsFolder(nullptr);
    wchar_t documents[OS_PATH_CHARS];
    InGetDocumentsPath(documents, OS_PATH_CHARS);
    const fs::path filter = fs::path(documents) / L"ChatFilter.ini";
    // Replaces the temporary path set by the constructor, so that the steps below clear and read
    // the folder the program really uses.
    m_folder = fs::path(documents) / L"ChatDumps";
    // Old dumps would take the low numbers, and the copy at the end relies on this dump becoming
    // ov001.txt.
    fs::remove_all(m_folder);
    fs::copy_file(files / "ChatFilter.ini", filter, fs::copy_options::overwrite_existing);
    // The filter is reset after the new ini file is in place and before the first line is
    // filtered.
    CtFilterTestReset();
    {
        std::ifstream in(files / "lines.txt");
        std::ofstream out(files / "filtered.txt", std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            // Each byte becomes one wide character without decoding, so the lines are expected to
            // be plain ASCII.
            std::wstring text(line.begin(), line.end());
            const bool suppressed = CtFilterApply(0, text.data()) != 0;
            // The filter edits the text in place, so the string's length is set again from its
            // terminator before it is written out.
            text.resize(wcslen(text.c_str()));
            out << (suppressed ? std::string("<suppressed>") : std::string(text.begin(), text.end())) << '\n';
        }
    }
    fs::remove(filter);
    const std::string dump = TestReadFile(files / "dump.txt");
    CtChatLogWriteDump(std::wstring(dump.begin(), dump.end()).c_str());
    ExeFileWaitIdle();
    ASSERT_EQ(Take().size(), 1u);
    fs::copy_file(m_folder / L"ov001.txt", files / "dump.bin", fs::copy_options::overwrite_existing);
    fs::remove_all(m_folder);
}

} // namespace
