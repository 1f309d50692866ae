// The chat notifications of a running session, written into the chat log as their lines.
#include "Ui/Shell/Root/UiRootParts.h"
#include "Client/Character/CharCliModel.h"
#include "Client/Chat/Ct.h"
#include "Client/Communication/CommCli.h"
#include "Client/Mission/MsCli.h"
#include "Text/Text.h"

namespace IUiRoot {
namespace {

// Turns four kinds of chat notification into lines of the chat log, each under the channel its
// record carries. FeedChat picks the record type from the message number, since data is only an
// untyped address; the helpers build the encoded text and Add writes it. Nothing is kept between
// calls.
constexpr TextId   TEXT_CHAT_LINE = 1643, TEXT_CHAT_LINE_EXPLORABLE = 1644, TEXT_SENDER_TAG = 2067;
constexpr uint32_t CHANNEL_LOCAL = 11;

void Add(uint32_t channel, const uint16_t * text) {
    // While no chat log exists the line is dropped, not queued.
    if (CtChatLogExists())
        CtChatLogAdd(text, channel);
}

// The sender's slot takes a literal name or an encoded one alike.
const uint16_t * Line(const wchar_t * sender, const uint16_t * message) {
    // The temporary made by TextLiteralFrom lives until the end of this statement, so its c_str()
    // must not be moved into a variable first.
    return TextEncodeIdParams(TEXT_CHAT_LINE, TEXT_PARAM_STR1, TextLiteralFrom(sender).c_str(), TEXT_PARAM_TEXT1 + 1,
                              message, TEXT_PARAM_END);
}

void Named(const CharCliChatNotice96 & notice) {
    const wchar_t * name = notice.sender ? notice.sender : L"";
    // A null or empty data string means no tag, and the plain line is enough.
    if (!notice.data || !notice.data[0]) {
        Add(notice.channel, Line(name, notice.text));
        return;
    }
    // Name and data first become one encoded text, which then fills the sender's slot of the chat
    // line as TEXT1 instead of the literal STR1.
    const uint16_t * sender = TextEncodeIdParams(TEXT_SENDER_TAG, TEXT_PARAM_STR1, TextLiteralFrom(name).c_str(),
                                                 TEXT_PARAM_STR1 + 1, TextLiteralFrom(notice.data).c_str(),
                                                 TEXT_PARAM_END);
    Add(notice.channel, TextEncodeIdParams(TEXT_CHAT_LINE, TEXT_PARAM_TEXT1, sender, TEXT_PARAM_TEXT1 + 1,
                                           notice.text, TEXT_PARAM_END));
}

void Player97(const CharCliChatNotice97 & notice) {
    // Both conditions are needed: channel 11 outside an explorable map, or another channel inside
    // one, gets the ordinary line.
    const TextId id = notice.channel == CHANNEL_LOCAL && MsCliIsExplorable() ? TEXT_CHAT_LINE_EXPLORABLE : TEXT_CHAT_LINE;
    // The player's number stands for the name until the line is shown.
    Add(notice.channel, TextEncodeIdParams(id, TEXT_PARAM_PLAYER1, notice.player, TEXT_PARAM_TEXT1 + 1, notice.text,
                                           TEXT_PARAM_END));
}

} // namespace

void FeedChat(uint32_t message, uintptr_t data) {
    switch (message) {
    case UI_MSG_CHAT_PLAYER: {
        const auto & notice = *reinterpret_cast<const CommCliChatNotice *>(data);
        // Logged as it arrives, without the sender line the other cases build.
        Add(notice.channel, notice.text);
        break;
    }
    case UI_MSG_CHAT_AGENT: {
        const auto & notice = *reinterpret_cast<const CharCliChatNotice95 *>(data);
        Add(notice.channel, Line(notice.data ? notice.data : L"", notice.text));
        break;
    }
    case UI_MSG_CHAT_NAMED: Named(*reinterpret_cast<const CharCliChatNotice96 *>(data)); break;
    case UI_MSG_CHAT_PLAYER97: Player97(*reinterpret_cast<const CharCliChatNotice97 *>(data)); break;
    default: break;
    }
}

} // namespace IUiRoot
