// The communication client: the sent-line memory, message 265, chat posts and the text table.
#include "Client/MsCliTestSupport.h"
#include "Client/Communication/CommCli.h"
#include "Support/GameMsgDriver.h"
#include "Support/TestAssert.h"
#include "Text/Text.h"

namespace {

using CommCliTest = MsCliTest;

TEST_F(CommCliTest, TheSeventeenthLineTakesTheFirstSlot) {
    CommCliClearHistory();
    for (int i = 1; i <= 17; ++i)
        CommCliSendChat((L"line " + std::to_wstring(i)).c_str(), 0);
    EXPECT_EQ(std::wstring(CommCliDevHistory(0)), L"line 17");
    EXPECT_EQ(std::wstring(CommCliDevHistory(15)), L"line 16");
    // A long line is remembered whole (the request cuts it).
    const std::wstring longLine(200, L'q');
    CommCliSendChat(longLine.c_str(), 9);
    EXPECT_EQ(std::wstring(CommCliDevHistory(1)), longLine);
    CommCliClearHistory();
    EXPECT_EQ(CommCliDevHistory(0), nullptr);
}

TEST_F(CommCliTest, AskingForAnySlotKeepsTheConnection) {
    CCommGroup group;
    CGameMsgDriver driver;
    CommCliClearHistory();
    CommCliSendChat(L"hello", 0);
    for (uint32_t slot : {0u, 1u, 15u, 16u, 0xFFFFFFFFu})
        EXPECT_EQ(driver.Feed(GmdMsg(265, {GmdU32(slot)})), 1) << slot;
    CommCliClearHistory();
}

TEST_F(CommCliTest, ResultCodesToTexts) {
    const uint32_t cases[][2] = {{2, 1646}, {118, 1646}, {0, 0}, {231, 83574}, {23, 501}, {117, 1919}, {1000, 0}};
    for (const auto & c : cases)
        EXPECT_EQ(CommCliGetTextId(c[0]), c[1]) << c[0];
}

TEST_F(CommCliTest, PostedTextsNamePlayersAndGoToTheirChannel) {
    CommCliPostText(10, TextEncodeIdParams(501, TEXT_PARAM_NUM1, 4, TEXT_PARAM_END));
    CommCliPostText(7, TextEncodeIdParams(501, TEXT_PARAM_PLAYER1, 3, TEXT_PARAM_END));
    const Lines lines = Take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("CHAT 10 ", 0), 0u);
    // The player number is gone: a name text (empty while nobody answers) stands in its place.
    EXPECT_EQ(lines[1].rfind("CHAT 7 ", 0), 0u);
    EXPECT_EQ(lines[1].find(".10d."), std::string::npos);
    const uint16_t invalid[] = {0x0101, 0x0002, 0};
    EXPECT_ASSERTS(CommCliPostText(7, invalid));
}

} // namespace
