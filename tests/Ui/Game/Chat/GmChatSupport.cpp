/*
 * Builds a chat panel for each test, feeds it input events and records what it emits. Two hooks
 * write to lists shared by the whole file: one decodes chat requests sent to the game connection,
 * the other turns selected broadcasts into short strings. Sent and Heard hand those lists over and
 * empty them. SetUp must run before Open, because it puts the client contexts in their slots and
 * makes the host frame the panel is created in.
 */
#include "GmChatSupport.h"
#include "Base/rtl/Prop.h"
#include "Client/Character/CharCliContext.h"
#include "Client/Character/CharCliNotice.h"
#include "Client/Chat/Ct.h"
#include "Client/Communication/CommCli.h"
#include "Client/Mission/MsCli.h"
#include "Client/Mission/MsCliContext.h"
#include "Engine/Controls/CtlPage.h"
#include "Engine/Controls/Edit/CtlEdit.h"
#include "Engine/Events/Evt.h"
#include "Net/Game/Session/GcGame.h"
#include "Ui/Game/Chat/GmChat.h"
#include "Ui/Game/Chat/GmChatLog.h"
#include "Ui/Shell/Services/UiServices.h"

namespace {

constexpr uint32_t CHAT_CHILD = 12;
constexpr uint32_t OTHER_KEY = 116;
constexpr uint32_t REQUEST_CHAT = 106;

std::vector<ChatSent> g_sent;
std::vector<std::string> g_heard;

void OnSend(const std::vector<uint32_t> & words) {
    // A chat request needs its code, its target and at least one word of text; shorter ones and
    // other requests are ignored.
    if (words.size() > 2 && words[0] == REQUEST_CHAT)
        g_sent.push_back({ChatLineOf(words), words[1]});
}

// The message decides which type the record is cast to, so each case reads only its own kind.
// Names and codes are narrowed unit by unit, which keeps only ASCII text comparable. A report puts
// its value before the name, as in "report 0 Bob".
void Hear(uint32_t message, const void * record) {
    switch (message) {
    case UI_MSG_OPEN_URL: g_heard.push_back(std::string("url ") + static_cast<const char *>(record)); break;
    case UI_MSG_CHAR_VALUES254: {
        const auto * report = static_cast<const CharCliValueData *>(record);
        const std::wstring name(static_cast<const wchar_t *>(report->data));
        g_heard.push_back("report " + std::to_string(report->value) + " " + std::string(name.begin(), name.end()));
        break;
    }
    case UI_MSG_OPEN_HELP_GUIDE: g_heard.emplace_back("help"); break;
    case UI_MSG_CHAT_EXAMINE: g_heard.emplace_back("examine"); break;
    case UI_MSG_TOGGLE_EXAMINE: g_heard.emplace_back("toggle"); break;
    case UI_MSG_CHAT_PLAYER:
        g_heard.push_back("post " + std::to_string(static_cast<const CommCliChatNotice *>(record)->channel));
        break;
    case UI_MSG_TEMPLATE_CODE_OPEN: {
        const auto * open = static_cast<const GmChatTemplateOpen *>(record);
        const std::wstring code(open->code), name(open->name);
        g_heard.push_back("template " + std::to_string(open->zero) + " " + std::to_string(open->kind) + " " +
                          std::string(code.begin(), code.end()) + " " + std::string(name.begin(), name.end()));
        break;
    }
    default: break;
    }
}

// Looks the context up anew on each call and dereferences it, so it may be used only while SetUp's
// context is in the slot.
MissionClient::CContext & Mission() {
    return *static_cast<MissionClient::CContext *>(PropGetSlot(MSCLI_PROP_SLOT));
}

} // namespace

std::wstring ChatLineOf(const std::vector<uint32_t> & words) {
    std::wstring line;
    for (size_t i = 2; i < words.size(); ++i) {
        // The low half comes first: 0x00690068 gives "h", then "i". A zero unit ends the line, so
        // the padding of an odd-length text is dropped.
        for (const uint32_t unit : {words[i] & 0xFFFF, words[i] >> 16}) {
            if (!unit)
                return line;
            line.push_back(wchar_t(unit));
        }
    }
    return line;
}

void CGmChatTest::SetUp() {
    CUiErrorTest::SetUp();
    PropSetSlot(MSCLI_PROP_SLOT, MsCliContextCreate());
    PropSetSlot(CHARCLI_PROP_SLOT, CharCliContextCreate());
    // Needs the mission slot filled above, since Mission() dereferences it.
    Mission().instanceKind = 0;
    CtChatEditStartup();
    CommCliClearHistory();
    GcGameTestSetSendHook(OnSend);
    g_sent.clear();
    g_heard.clear();
    FrTestSetBroadcastHook(Hear);
    m_host = Make({'H', 0, 0, 0, 1024, 768});
}

void CGmChatTest::TearDown() {
    // The panel goes first, while the contexts and the chat edit module it was made over still
    // exist.
    Close();
    GcGameTestSetSendHook(nullptr);
    g_sent.clear();
    g_heard.clear();
    CtChatEditShutdown();
    CharCliContextDestroy(PropGetSlot(CHARCLI_PROP_SLOT));
    MsCliContextDestroy(PropGetSlot(MSCLI_PROP_SLOT));
    PropSetSlot(CHARCLI_PROP_SLOT, nullptr);
    PropSetSlot(MSCLI_PROP_SLOT, nullptr);
    CUiErrorTest::TearDown();
}

void CGmChatTest::Open() {
    m_chat = FrCreate(m_host, 0, CHAT_CHILD, GmChatProc, 0, L"Chat");
    ASSERT_NE(m_chat, 0u);
}

void CGmChatTest::Close() {
    // The check lets TearDown call this again after a test has closed the panel itself.
    if (FrIsValid(m_chat))
        FrDestroy(m_chat);
    m_chat = 0;
    FrTestReleasePendingIds();
}

FrameId CGmChatTest::Child(uint32_t child) const {
    return FrGetChild(m_chat, child);
}

FrameId CGmChatTest::Tabs() const {
    return Child(GM_CHAT_CHILD_TABS);
}

void CGmChatTest::Key(uint32_t key, uint32_t modifiers) {
    RaiseWords(EVT_KEY_DOWN, key, 0, modifiers);
    RaiseWords(EVT_KEY_UP, key, 0, modifiers);
}

void CGmChatTest::Char(wchar_t unit) {
    RaiseWords(EVT_CHAR, uint32_t(unit), 0, 0);
}

// Raises the same key code around every unit; only the character event carries the text.
void CGmChatTest::Type(const std::wstring & text) {
    for (const wchar_t unit : text) {
        RaiseWords(EVT_KEY_DOWN, OTHER_KEY, 0, 0);
        Char(unit);
        RaiseWords(EVT_KEY_UP, OTHER_KEY, 0, 0);
    }
}

void CGmChatTest::StartTyping() {
    FrSendMessage(m_chat, GM_CHAT_OPEN_ONE_LINE, 0, 0);
    FrSendMessage(m_chat, GM_CHAT_FOCUS, 0, 0);
}

std::wstring CGmChatTest::Text(uint32_t child) const {
    wchar_t text[256] = {};
    CtlEditGetText(Child(child), std::size(text), text);
    return text;
}

std::vector<ChatSent> CGmChatTest::Sent() {
    // Leaves an empty list behind, so a call whose result is ignored discards what came before.
    return std::exchange(g_sent, {});
}

std::vector<std::string> CGmChatTest::Heard() {
    return std::exchange(g_heard, {});
}

void CGmChatTest::Observe(bool on) {
    Mission().observing = on;
}

void CGmChatTest::SetMapFlag3(bool on) {
    // Replaces the whole flag word, so any other map flag is cleared in both cases.
    Mission().mapFlags = on ? MSCLI_MAP_FLAG_C : 0;
}
