// The communication client: typed chat lines (and slash commands) to the game server, the
// server's request to report a recently sent line, the one road by which the game model puts a
// line into the chat window, and the texts of communication result codes.
#pragma once
#include <cstdint>

constexpr uint32_t UI_MSG_CHAT_PLAYER = 0x1000007e;
constexpr uint32_t COMMCLI_HISTORY = 16;
// The request's text field: at most 137 characters and the terminator.
constexpr uint32_t COMMCLI_TEXT_UNITS = 138;

enum : uint32_t {
    COMMCLI_CHANNEL_FRIENDS = 7,
    COMMCLI_CHANNEL_SYSTEM  = 10,
    COMMCLI_CHANNEL_WHISPER = 13,
    COMMCLI_CHANNEL_WHISPER_OWN = 14,
};

// What UI_MSG_CHAT_PLAYER carries.
struct CommCliChatNotice {
    uint32_t         channel;
    const uint16_t * text;
};

// The group's registration on the game channel, beside the connection layer's groups.
void CommCliRegisterMessages();
void CommCliUnregisterMessages();

// Remembers the line and sends request 106 (target 0: none).
void     CommCliSendChat(const wchar_t * text, uint32_t target);
int      CommCliOnMsg265(const void * record, void * user);
void     CommCliClearHistory();
// A valid encoded text; player-number parameters become the players' names.
void     CommCliPostText(uint32_t channel, const uint16_t * text);
uint32_t CommCliGetTextId(uint32_t code);

#ifdef OV_DEV
// The remembered line of a slot, null when empty.
const wchar_t * CommCliDevHistory(uint32_t slot);
#endif
