// Random typing, tabs, modes, guild and observer changes, whispers, inserted texts and rebuilds
// on the chat panel: nothing asserts, and no line handed to the game connection is longer than
// the 122 units the panel promises.
#include "GmChatSupport.h"
#include "Client/Guild/GuCli.h"
#include "Engine/Events/Evt.h"
#include "Ui/Game/Chat/GmChat.h"

#include <cstdio>
#include <random>
#include <string>

namespace {

constexpr uint32_t SEED = 287001;
constexpr uint32_t ROUNDS = 10000;
constexpr uint32_t LONGEST = 200;
constexpr uint32_t SHIFT = 4;
constexpr uint32_t KEYS[] = {9, 20, 22, 28, 31, 105};
constexpr uint32_t COMMANDS[] = {GM_CHAT_CLOSE, GM_CHAT_FOCUS, GM_CHAT_OPEN, GM_CHAT_OPEN_ONE_LINE};

// Units of every kind the check tells apart: letters, blanks, the prefixes, Hangul, private use,
// and surrogate pairs (whole and broken); or the accepted ones alone.
std::wstring RandomText(std::mt19937 & random, uint32_t longest, bool plainOnly = false) {
    static const std::wstring plain = L"abc XYZ 019 \t!\"#$%/@,.";
    std::wstring text;
    const uint32_t length = random() % (longest + 1);
    while (text.size() < length) {
        // Mostly accepted units, so that long lines pass the check too.
        switch (plainOnly ? 63 : random() % 64) {
        case 0: text += wchar_t(0xAC00 + random() % 100); break;
        case 1: text += wchar_t(0xE000 + random() % 16); break;
        case 2: text += L"\xD83D\xDE00"; break;
        case 3: text += wchar_t(0xD800 + random() % 0x800); break;
        default: text += plain[random() % plain.size()]; break;
        }
    }
    return text;
}

class GmChatMutationTest : public CGmChatTest {};

TEST_F(GmChatMutationTest, NoLineBeyond122Units) {
    std::printf("seed %u\n", SEED);
    std::mt19937 random(SEED);
    Open();
    size_t lines = 0, longest = 0;
    for (uint32_t round = 0; round < ROUNDS; ++round) {
        switch (random() % 14) {
        case 0: StartTyping(); [[fallthrough]];
        case 1:
        case 2: Type(RandomText(random, 60)); break;
        case 3: {
            const std::wstring text = RandomText(random, random() % 2 ? LONGEST : 40);
            FrBroadcastMessage(UI_MSG_CHAT_INSERT_TEXT, text.c_str(), 0);
            break;
        }
        case 4:
        case 5: Key(KEYS[random() % std::size(KEYS)]); break;
        case 6: {
            const GmChatTab & tab = GmChatGetTab(random() % GM_CHAT_TABS);
            RaiseWords(EVT_KEY_DOWN, tab.key, 0, SHIFT);
            Char(tab.prefix);
            RaiseWords(EVT_KEY_UP, tab.key, 0, SHIFT);
            break;
        }
        case 7: FrSendMessage(m_chat, COMMANDS[random() % std::size(COMMANDS)], 0, 0); break;
        case 8: StartTyping(); break;
        case 9: FrBroadcastMessage(random() % 2 ? UI_MSG_GUILD_CHANGED : UI_MSG_GUILD_CLEARED, nullptr, 0); break;
        case 10:
            Observe(random() % 2);
            FrBroadcastMessage(UI_MSG_GUILD_CHANGED, nullptr, 0);
            break;
        case 11: {
            const std::wstring name = RandomText(random, 40);
            FrSendMessage(m_chat, GM_CHAT_WHISPER, reinterpret_cast<uintptr_t>(name.c_str()), 0);
            break;
        }
        case 12:
            if (random() % 20 == 0) {
                Close();
                Open();
            }
            break;
        default:
            // A whole line, as long as the edit takes.
            StartTyping();
            Type(RandomText(random, LONGEST, random() % 2));
            Enter();
            break;
        }
        for (const ChatSent & sent : Sent()) {
            ++lines;
            longest = std::max(longest, sent.line.size());
            ASSERT_LE(sent.line.size(), GM_CHAT_LINE_UNITS) << "round " << round;
        }
    }
    std::printf("%zu lines sent, the longest %zu units\n", lines, longest);
    EXPECT_GT(lines, 100u);
    EXPECT_GT(longest, 100u);
}

} // namespace
