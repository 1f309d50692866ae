// Chat lines and dialog texts: pieces collected in the context's text buffers (messages 93 and
// 128), then turned into one notification by the message that ends them (94-97, 129).
#include "Base/rtl/Log.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliInternal.h"
#include "Client/Character/CharCliPeers.h"
#include "Client/Character/CharData.h"
#include "Client/CliRecord.h"
#include "Client/Communication/CommCli.h"
#include "Client/Friends/Friend.h"
#include "Text/Text.h"

#include <cmath>

namespace ICharCliChat {

// Collects text pieces in two buffers of the context and, when a closing message comes, sends the
// result as one UI notification. A chat line runs through ChatLine: ChatText checks, filters and
// rewrites the buffered text, the caller's lambda builds and broadcasts the notice, and the buffer
// is emptied. The chat kind selects which of those steps apply. Dialog text takes a shorter path,
// broadcast as collected after the own character is turned to the speaker. Pieces have to arrive
// before their closing message, since an ended line leaves nothing behind for the next one.
enum class Chat { Player, Agent, Named, Player97 };

// The piece goes over the old terminator.
void Append(const char operation[], CharCliTextBuffer * buffer, const wchar_t * piece) {
    // A null piece counts as length 0; on an empty buffer it still stores a terminator, so Text
    // then returns an empty string and not null.
    const size_t length = piece ? std::wcslen(piece) : 0;
    // With "ab" stored the size is 3 and at is 2; adding "cd" resizes to 5, fills units 2 and 3
    // and ends at unit 4.
    const size_t at = buffer->units.empty() ? 0 : buffer->units.size() - 1;
    // The limit includes the terminator. A piece that does not fit is dropped whole, and the text
    // before it stays terminated.
    if (at + length + 1 > CHARCLI_TEXT_BUFFER_LIMIT) {
        // The flag keeps the log to one line per text; Empty clears it again.
        if (!buffer->full)
            LogPrintA(LOG_LEVEL_ERROR, "%s (%u units): the text holds %u, dropped until it is used", operation,
                      uint32_t(length), uint32_t(buffer->units.size()));
        buffer->full = true;
        return;
    }
    buffer->units.resize(at + length + 1);
    for (size_t i = 0; i < length; ++i)
        buffer->units[at + i] = uint16_t(piece[i]);
    buffer->units[at + length] = 0;
}

// The buffered text, or null when nothing is buffered.
const uint16_t * Text(const CharCliTextBuffer & buffer) {
    // Points into the vector, so a later Append or Empty makes the pointer stale.
    return buffer.units.empty() ? nullptr : buffer.units.data();
}

void Empty(CharCliTextBuffer * buffer) {
    buffer->units.clear();
    buffer->full = false;
}

const uint16_t * PlayerNameParam(uint32_t, uint32_t player) {
    return CharCliGetPlayerNameText(player);
}

// A null or empty name counts as not ignored, without asking the friend list.
bool IsIgnored(const wchar_t * name) {
    return name && *name && FriendIsIgnored(name);
}

// Steps 1-5 of a chat line: the text to post, or false when the line is dropped.
bool ChatText(Chat chat, uint32_t player, const wchar_t * sender, const uint16_t ** out) {
    const CharCliContext * context = CharCliGetContext();
    const uint16_t * text = Text(context->chatText);
    // A named line needs text, while the other kinds may go on with null and post a notice without
    // text. Text that is present must be validly coded before the steps below read it.
    if ((text || chat == Chat::Named) && (!text || !TextIsValidEncoded(text))) {
        LogPrintA(LOG_LEVEL_ERROR, "Invalid coded string received from server");
        return false;
    }
    if ((chat == Chat::Player || chat == Chat::Player97) && player && IsIgnored(CharCliGetPlayerName(player)))
        return false;
    if (chat == Chat::Named && IsIgnored(sender))
        return false;
    if (text)
        text = CharCliReplacePlayerNames(text);
    if (chat == Chat::Player && text) {
        // Player 0 takes the own player's sex marker; a number past the table leaves the text
        // unmarked but still posts it.
        const uint32_t n = player ? player : context->ownPlayer;
        if (n < context->players.size()) {
            const uint32_t sex = CharDataGetAppearanceField(CHAR_APPEARANCE_SEX, context->players[n].info.Appearance());
            text = TextConcatId(text, sex ? CHARCLI_TEXT_SEX_SET : CHARCLI_TEXT_SEX_CLEAR);
        }
    }
    *out = text;
    return true;
}

// Step 6 is the caller's; step 7 empties the buffer whatever happened.
template <class Post>
void ChatLine(Chat chat, uint32_t player, const wchar_t * sender, Post post) {
    const uint16_t * text = nullptr;
    if (ChatText(chat, player, sender, &text))
        post(text);
    // Emptied after the post because the text may still point into the buffer, and also after a
    // dropped line so its pieces do not lead the next one.
    Empty(&CharCliGetContext()->chatText);
}

} // namespace ICharCliChat

using namespace ICharCliChat;

void CharCliOnCodedTextAppend(const wchar_t * piece) {
    CCliCall("CharCliOnCodedTextAppend").Text(piece);
    Append("CharCliOnCodedTextAppend", &CharCliGetContext()->chatText, piece);
}

void CharCliOnPlayerChat(uint32_t player, uint32_t channel) {
    CCliCall("CharCliOnPlayerChat").U(player).U(channel);
    ChatLine(Chat::Player, player, nullptr, [&](const uint16_t * text) {
        // The player number is not in this notice; it serves just the ignore check and the sex
        // marker.
        const CommCliChatNotice notice = {channel, text};
        FrBroadcastMessage(UI_MSG_CHAT_PLAYER, &notice, 0);
    });
}

// The glue passes the agent, the data and then the channel.
void CharCliOnAgentChat(uint32_t agent, const wchar_t * data, uint32_t channel) {
    CCliCall("CharCliOnAgentChat").U(agent).Text(data).U(channel);
    ChatLine(Chat::Agent, 0, nullptr, [&](const uint16_t * text) {
        const CharCliChatNotice95 notice = {channel, text, data, agent, 0};
        FrBroadcastMessage(UI_MSG_CHAT_AGENT, &notice, 0);
    });
}

// The glue passes the sender, the data and then the channel.
void CharCliOnNamedChat(const wchar_t * sender, const wchar_t * data, uint32_t channel) {
    CCliCall("CharCliOnNamedChat").Text(sender).Text(data).U(channel);
    ChatLine(Chat::Named, 0, sender, [&](const uint16_t * text) {
        const CharCliChatNotice96 notice = {channel, text, sender, data};
        FrBroadcastMessage(UI_MSG_CHAT_NAMED, &notice, 0);
    });
}

void CharCliOnPlayerChat97(uint32_t player, uint32_t channel) {
    CCliCall("CharCliOnPlayerChat97").U(player).U(channel);
    ChatLine(Chat::Player97, player, nullptr, [&](const uint16_t * text) {
        const CharCliChatNotice97 notice = {channel, text, player};
        FrBroadcastMessage(UI_MSG_CHAT_PLAYER97, &notice, 0);
    });
}

void CharCliOnDialogTextAppend(const wchar_t * piece) {
    CCliCall("CharCliOnDialogTextAppend").Text(piece);
    Append("CharCliOnDialogTextAppend", &CharCliGetContext()->dialogText, piece);
}

void CharCliOnDialogShow(uint32_t agent) {
    CCliCall("CharCliOnDialogShow").U(agent);
    CharCliContext * context = CharCliGetContext();
    CharCliFaceAgent(context->ownCharacter, agent);
    // Sent even when no piece was collected; the text is then null.
    const CharCliDialogNotice notice = {1, agent, Text(context->dialogText)};
    FrBroadcastMessage(UI_MSG_DIALOG_SHOW, &notice, 0);
    Empty(&context->dialogText);
}

const uint16_t * CharCliReplacePlayerNames(const uint16_t * text) {
    return TextReplaceParams(text, TEXT_PARAM_PLAYER1, TEXT_PARAM_LAST, PlayerNameParam);
}

void CharCliFaceAgent(CCharCliCharacter * record, AgentId target) {
    if (!record || !AgIsAgentPresent(target) || (record->flags & CHARCLI_CHAR_NO_TURN))
        return;
    const AgVector from = AgGetAgentPoint(record->agent);
    const AgVector to = AgGetAgentPoint(target);
    // Two equal points give no direction, and atan2(0, 0) would turn the character to angle 0.
    if (from.x == to.x && from.y == to.y)
        return;
    // The angle is in radians from the x axis: a target straight along +y gives atan2(5, 0), about
    // 1.57.
    AgTurnAgent(record->agent, 0, std::atan2(to.y - from.y, to.x - from.x), CHARCLI_TURN_RATE);
}
