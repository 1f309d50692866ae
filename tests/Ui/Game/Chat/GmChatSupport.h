// The chat panel's bench: the panel made in a host frame as the in-game view makes it, over the
// real mission and character clients and the chat module, keys and characters raised through the
// event context; the lines it hands the communication client come back from the game
// connection's record of request 106.
#pragma once
#include "Ui/Shell/Errors/UiErrorSupport.h"

#include <string>
#include <vector>

struct ChatSent {
    std::wstring line;
    uint32_t     agent;
};

class CGmChatTest : public CUiErrorTest {
protected:
    void SetUp() override;
    void TearDown() override;

    void     Open();
    void     Close();
    FrameId  Child(uint32_t child) const;
    FrameId  Tabs() const;
    // Key down and up with the modifier mask (4: Shift); a character; typing: a key and its character per unit.
    void     Key(uint32_t key, uint32_t modifiers = 0);
    void     Char(wchar_t unit);
    void     Type(const std::wstring & text);
    // Return in the game (key action 136 as the view sends it), then Enter in the edit.
    void     StartTyping();
    void     Enter() { Key(20); }
    std::wstring Text(uint32_t child) const;
    // The lines sent since the last call.
    std::vector<ChatSent> Sent();
    // The broadcasts seen since the last call: "url ADDRESS", "report NAME", "help", "examine",
    // "toggle", "post CHANNEL", "template ZERO KIND CODE NAME".
    std::vector<std::string> Heard();
    static void Observe(bool on);
    static void SetMapFlag3(bool on);

    FrameId m_host = 0, m_chat = 0;
};

// The UTF-16 line of request 106's words (code, target, then the text's units two to a word).
std::wstring ChatLineOf(const std::vector<uint32_t> & words);
