// The gadget glue's assembly of dialog texts sent in pieces.
#include "Client/Gadget/GdCli.h"
#include "Engine/Frame/Frame.h"
#include "Net/Game/Protocol/CiGdMsgRecv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// A decoded 270 record: the code word, then str(122).
struct Msg270 {
    uint32_t code = 270;
    wchar_t  text[122] = {};
};
// 122 units of two bytes make the 244, so this holds where wchar_t is 16 bits wide, as on Windows.
static_assert(sizeof(Msg270) == 4 + 244);

void Piece(const std::wstring & text) {
    Msg270 msg;
    // The terminator is not copied; it comes from the zeroed array, so a piece may have at most
    // 121 characters.
    std::wmemcpy(msg.text, text.c_str(), text.size());
    GdMsgRecv270(&msg, nullptr);
}

std::vector<std::string> g_shown;

// The gadget client's notice, written as the call that carried the text.
void OnBroadcast(uint32_t message, const void * record) {
    if (message != UI_MSG_DIALOG_SHOW)
        return;
    const auto * notice = static_cast<const GdCliNotice *>(record);
    std::string line = "GdCliOnDialogShow(" + std::to_string(notice->agent) + ", ";
    if (notice->text) {
        line += '"';
        for (const wchar_t * c = notice->text; *c; ++c)
            line += char(*c);
        line += '"';
    } else {
        line += "null";
    }
    g_shown.push_back(line + ")");
}

std::vector<std::string> Show(uint32_t value) {
    const uint32_t msg[2] = {271, value};
    // The hook is set only around the handler call, and the exchange empties g_shown, so each Show
    // returns just its own notices.
    FrTestSetBroadcastHook(OnBroadcast);
    EXPECT_EQ(GdMsgRecv271(msg, nullptr), 1);
    FrTestSetBroadcastHook(nullptr);
    return std::exchange(g_shown, {});
}

} // namespace

TEST(GdMsgText, PiecesJoinAndTheBufferEmpties) {
    Piece(L"ab");
    Piece(L"cd");
    // Four characters and one terminator: the pieces are joined without keeping a terminator
    // between them.
    EXPECT_EQ(GdMsgTestTextCount(), 5u);
    EXPECT_EQ(Show(7), std::vector<std::string>{"GdCliOnDialogShow(7, \"abcd\")"});
    EXPECT_EQ(GdMsgTestTextCount(), 0u);
    EXPECT_EQ(Show(8), std::vector<std::string>{"GdCliOnDialogShow(8, null)"});
    EXPECT_EQ(Show(9), std::vector<std::string>{"GdCliOnDialogShow(9, null)"});
    // Full-length pieces and an empty one.
    const std::wstring full(121, L'x');
    Piece(full);
    Piece(L"");
    Piece(full);
    // 121 + 0 + 121 characters: the empty piece adds nothing and does not end the text.
    EXPECT_EQ(Show(1), std::vector<std::string>{"GdCliOnDialogShow(1, \"" + std::string(242, 'x') + "\")"});
}

TEST(GdMsgText, AnOverlongTextIsDroppedUpToItsEnd) {
    const std::wstring full(121, L'y');
    for (int i = 0; i < 1000; ++i)
        Piece(full);
    // The pieces add up to 121,000 characters. The count is already 0 before message 271 arrives,
    // and the null then shows that no tail of the text survives.
    EXPECT_EQ(GdMsgTestTextCount(), 0u);
    EXPECT_EQ(Show(3), std::vector<std::string>{"GdCliOnDialogShow(3, null)"});
    // The next text starts afresh.
    Piece(L"ok");
    EXPECT_EQ(Show(4), std::vector<std::string>{"GdCliOnDialogShow(4, \"ok\")"});
}

TEST(GdMsgText, AnUnfinishedTextIsDroppedOnReset) {
    Piece(L"lost");
    // Without the reset, message 271 would show "lost" here.
    GdMsgTextReset();
    EXPECT_EQ(GdMsgTestTextCount(), 0u);
    EXPECT_EQ(Show(5), std::vector<std::string>{"GdCliOnDialogShow(5, null)"});
}
