// Chat lines and dialog texts built from pieces, the ignore list and the players' names in them;
// the word lists, vendor lists and NPC windows with the interaction agent's fresh flag.
#include "CharCliTestSupport.h"
#include "Client/Character/CharCli.h"
#include "Client/Friends/Friend.h"
#include "Text/Text.h"

#include <string>

namespace {

using CharCliChat = CharCliTest;

// Each 16-bit unit becomes one wchar_t, so an encoded text can be cut with substr and handed over
// as a wide string. The tests cast the result back to uint16_t, which needs a 16-bit wchar_t, as
// on Windows.
std::wstring Wide(const uint16_t * text) {
    std::wstring out;
    for (; *text; ++text)
        out += wchar_t(*text);
    return out;
}

// The expected lines show a text as its list of units, the terminator left out. Each unit is
// widened to 32 bits because GmbWords is fed words here.
std::string Units(const uint16_t * text) {
    std::vector<uint32_t> units;
    for (; *text; ++text)
        units.push_back(*text);
    return GmbWords(units.data(), uint32_t(units.size()));
}

// The encoded text in two pieces, cut after `cut` units.
void SendPieces(const std::wstring & text, size_t cut) {
    // The temporary strings live until their call returns, so c_str() is valid for that long. A
    // cut beyond the text's length would make substr throw.
    CharCliOnCodedTextAppend(text.substr(0, cut).c_str());
    CharCliOnCodedTextAppend(text.substr(cut).c_str());
}

TEST_F(CharCliChat, PiecesJoinIntoOneLine) {
    const std::wstring text = Wide(CharTestText(L"abcd"));
    SendPieces(text, 2);
    // The buffer counts one unit more than the text. Two pieces still add just one, so the second
    // piece has gone over the end of the first and no terminator is left in the middle.
    EXPECT_EQ(CharCliGetContext()->chatText.units.size(), text.size() + 1);
    CharCliOnAgentChat(7, L"d", 3);
    const std::string units = Units(reinterpret_cast<const uint16_t *>(text.c_str()));
    // Without pieces: 95 posts no text, 96 refuses the line.
    CharCliOnAgentChat(7, L"d", 3);
    // This line leaves no trace in the expected list, while the agent line before it was posted
    // with null for its text.
    CharCliOnNamedChat(L"Ann", L"d", 3);
    // A text that is not an encoded string is refused and dropped.
    CharCliOnCodedTextAppend(L"plain");
    // Four agent lines are sent but three are posted. This one meets the bad text and posts
    // nothing, and the next one finds the buffer empty again and posts null.
    CharCliOnAgentChat(7, L"d", 3);
    CharCliOnAgentChat(7, L"d", 3);
    EXPECT_EQ(Take(), (Lines{"CHAT_AGENT 3 " + units + " \"d\" 7 0", "CHAT_AGENT 3 null \"d\" 7 0",
                             "CHAT_AGENT 3 null \"d\" 7 0"}));
}

// Each chat line must use up the pending text even when the speaker is ignored. Four equal texts
// are sent, each with one line; if a dropped line left its text behind, the next pieces would be
// appended to it and the units posted for player 3 and Dee would not match.
TEST_F(CharCliChat, IgnoredPlayersLinesAreDroppedWithTheirText) {
    AddPlayer(2, 0);
    AddPlayer(3, 0, 0);
    Take();
    const uint8_t key[FRIEND_KEY_BYTES] = {};
    // Both ways of naming a speaker are covered: "player2" stands for a speaker given by player
    // number, "Cy" for one given by name in the message.
    FriendTableAdd(FRIEND_TYPE_IGNORED, 0, key, L"Someone", L"player2");
    FriendTableAdd(FRIEND_TYPE_IGNORED, 0, key, L"Other", L"Cy");
    const std::wstring text = Wide(CharTestText(L"hi"));
    SendPieces(text, 1);
    CharCliOnPlayerChat97(2, 1);
    SendPieces(text, 1);
    CharCliOnNamedChat(L"Cy", L"d", 1);
    SendPieces(text, 1);
    CharCliOnPlayerChat97(3, 1);
    SendPieces(text, 1);
    CharCliOnNamedChat(L"Dee", L"d", 1);
    const std::string units = Units(reinterpret_cast<const uint16_t *>(text.c_str()));
    EXPECT_EQ(Take(), (Lines{"CHAT97 1 " + units + " 3", "CHAT_NAMED 1 " + units + " \"Dee\" \"d\""}));
    // The friend list belongs to the program, not to the test's context.
    FriendTableResetAll();
}

TEST_F(CharCliChat, PlayerNumbersBecomeNamesAndPlayerLinesEndWithTheGender) {
    AddPlayer(2, 0);
    Take();
    const uint16_t * name = CharCliGetPlayerNameText(2);
    const std::wstring text = Wide(TextEncodeIdParams(CHARCLI_TEXT_PLAYER_NAME, TEXT_PARAM_PLAYER1, 2, TEXT_PARAM_END));
    // The expected text has the same id, but with the name as a text parameter where the message
    // carried the player number 2. Player 2 must therefore be known before the line arrives.
    const std::wstring named =
        Wide(TextEncodeIdParams(CHARCLI_TEXT_PLAYER_NAME, TEXT_PARAM_TEXT1, name, TEXT_PARAM_END));
    SendPieces(text, 3);
    CharCliOnPlayerChat(2, 4);
    // Player 2's appearance word is 0: the female marker.
    const std::string expected = Units(TextConcatId(reinterpret_cast<const uint16_t *>(named.c_str()), 11));
    EXPECT_EQ(Take(), (Lines{"CHAT 4 " + expected}));
}

// The appended units wait until a dialog is shown and are used up by it, so the second show of the
// same speaker posts null.
TEST_F(CharCliChat, DialogTextsShowOnceAndTheOwnCharacterFacesTheSpeaker) {
    MakeOwn(1, 10, 100.0f, 100.0f);
    DefineNpc(3);
    // The speaker has the own character's x and a larger y, so the direction towards it is (0, 1),
    // which the last two checks expect.
    Create(11, CHARCLI_IDENTITY_NPC + 3, 100.0f, 200.0f);
    Take();
    CharCliOnDialogTextAppend(L"\x0101");
    CharCliOnDialogTextAppend(L"\x0102");
    CharCliOnDialogShow(11);
    CharCliOnDialogShow(11);
    EXPECT_EQ(Take(), (Lines{"DIALOG 1 11 [257 258]", "DIALOG 1 11 null"}));
    // The direction is read after the clock has moved on, which gives the turn time to finish.
    AgAdvanceTime(1000);
    const AgVector facing = AgGetAgentDirection(10);
    EXPECT_NEAR(facing.x, 0.0f, 1e-3f);
    EXPECT_NEAR(facing.y, 1.0f, 1e-3f);
}

// Each window message empties the lists it posts. Without that the second [1 2] would be appended
// to the first, and the later windows would show words of the earlier ones.
TEST_F(CharCliChat, WordListsFeedTheVendorWindows) {
    // The third word has its top bit set and must come out unsigned, as 2147483653.
    const uint32_t words[3] = {1, 2, 0x80000005};
    CharCliOnStringList(2, words);
    CharCliOnVendorMsg133(9);
    CharCliOnStringList(2, words);
    // This fills the second list with [2 2147483653]. It matches the first list's length of two,
    // so message 134 can post the pair.
    CharCliOnMsg225(1, 2, words + 1);
    CharCliOnVendorMsg134(8);
    CharCliOnStringList(1, words);
    CharCliOnVendorMsg134(7);  // unequal lists: emptied, nothing posted
    CharCliOnListSet217(3, words);
    // The lists need not be equal in length for message 226: it posts [1] beside three words.
    CharCliOnMsg225(0, 1, words);
    CharCliOnVendorMsg226(6);
    CharCliOnListSet217(1, words + 1);
    CharCliOnMsg213();
    CharCliOnVendorReply(1, 2);
    CharCliOnVendorNotice(3);
    EXPECT_EQ(Take(), (Lines{"LIST133 9 [1 2]", "QUOTE134 8 [1 2] [2 2147483653]", "SKILLS226 6 [1] [1 2 2147483653]",
                             "NOTICE213 [2] []", "REPLY [1 2]", "VENDOR_NOTICE [3]"}));
    // The list is filled to its limit in one message. One word more leaves the size unchanged, and
    // after window 133 has emptied the list a new word goes in again.
    std::vector<uint32_t> many(CHARCLI_WORD_LIST_LIMIT, 1);
    CharCliOnStringList(uint32_t(many.size()), many.data());
    CharCliOnStringList(1, words);
    EXPECT_EQ(CharCliGetContext()->wordLists[0].words.size(), CHARCLI_WORD_LIST_LIMIT);
    CharCliOnVendorMsg133(0);
    CharCliOnStringList(1, words);
    EXPECT_EQ(CharCliGetContext()->wordLists[0].words.size(), 1u);
}

// The last word of a posted window is the fresh flag. Window 204 with kind 3 posts nothing and
// leaves the flag set, so window 202 is the first to be posted and shows 1; the later ones show 0.
// The agent number 12 stays after the flag is gone.
TEST_F(CharCliChat, TheFreshFlagLastsUntilTheFirstWindow) {
    const uint32_t words[2] = {5, 0x80000006};
    CharCliOnInteractionAgent(12);
    CharCliOnStringList(2, words);
    CharCliOnNpcWindow204(3);  // not kind 10: the list goes, nothing is posted
    EXPECT_TRUE(CharCliGetContext()->wordLists[0].words.empty());
    CharCliOnNpcWindow202(4, 1);
    CharCliOnNpcWindow196(5, 2);
    CharCliOnNpcWindow206(14, 1, 2, 3);  // posts nothing
    CharCliOnNpcWindow198(6, L"d");      // empty list: ignored
    // The list must be filled again for window 204, because the first 204 emptied it.
    CharCliOnStringList(2, words);
    CharCliOnNpcWindow204(10);
    EXPECT_EQ(Take(), (Lines{"WINDOW [4 12 0 1]", "WINDOW [5 12 2 0]", "WINDOW [10 12 0 0]"}));
    EXPECT_EQ(CharCliGetInteractionAgent(), 12u);
    EXPECT_EQ(CharCliGetInteractionFresh(), 0u);
}

} // namespace
