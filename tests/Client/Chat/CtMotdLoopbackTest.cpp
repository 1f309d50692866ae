// The message-of-the-day filter lists against tools/auth_server.py, run by tools/gc_auth_check.py
// (scenario "motd"): the server's data file (archive file 10, a filter file) becomes the second
// pair of lists once its exchange has ended, and is loaded only once. The server's whispers and
// notices that follow it, handed to the chat module as the application thread would, are
// filtered by those lists, held until delivery is on, and posted to the chat window.
#include "Base/rtl/File.h"
#include "Base/rtl/Time.h"
#include "App/Inst.h"
#include "App/PrApi.h"
#include "Client/Communication/CommCli.h"
#include "Client/Chat/Ct.h"
#include "Client/Chat/CtFilter.h"
#include "Client/Chat/CtInternal.h"
#include "Engine/Events/Evt.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/GcTestSupport.h"
#include "Support/GameModelBench.h"
#include "Support/TestFolder.h"
#include "Text/Text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// A chat line: its channel and its encoded words in hex.
std::string Chat(uint32_t channel, const uint16_t * text) {
    std::string out = "CHAT " + std::to_string(channel);
    char word[8];
    for (; *text; ++text) {
        std::snprintf(word, sizeof word, " %x", *text);
        out += word;
    }
    return out;
}

std::string Format(uint32_t message, const void * record) {
    if (message != UI_MSG_CHAT_PLAYER)
        return {};
    const auto * n = static_cast<const CommCliChatNotice *>(record);
    return Chat(n->channel, n->text);
}

std::string Whispered(const wchar_t name[], const wchar_t text[]) {
    return Chat(COMMCLI_CHANNEL_WHISPER_OWN,
                TextEncodeIdParams(1645, TEXT_PARAM_STR1, name, TEXT_PARAM_STR1 + 1, text, TEXT_PARAM_END));
}

// The chat module's messages caught from the connection, handed to it in order.
void DeliverChat() {
    for (const GcPosted & m : GcTestApp()) {
        if (m.id < 45 || m.id > 50)
            continue;
        std::vector<uint8_t> buffer(sizeof(EvtAppMessage) + m.data.size());
        const EvtAppMessage header{m.id, m.key, uint32_t(m.data.size())};
        std::memcpy(buffer.data(), &header, sizeof header);
        std::memcpy(buffer.data() + sizeof header, m.data.data(), m.data.size());
        CtOnServerEvent(nullptr, buffer.data());
    }
}

std::wstring Apply(uint32_t level, const std::wstring & text) {
    std::wstring buffer = text;
    const uint32_t suppressed = CtFilterApply(level, buffer.data());
    buffer.resize(wcslen(buffer.c_str()));
    return suppressed ? L"<suppressed>" : buffer;
}

TEST(CtMotdLoopback, TheServerDataFileFiltersOnce) {
    if (!std::getenv("OV_AUTH_PORT"))
        GTEST_SKIP() << "run through tools/gc_auth_check.py motd";
    CGcTestArchive archive("ctmotd");
    CGameModelBench bench(Format);
    // No filter file of the player's.
    CTestFolder documents("ctmotd");
    CtDevSetDocumentsFolder(documents.Folder().wstring().c_str());
    TimeSetThreadClock(0x10000, TIME_EPOCH_FILETIME);
    TimeUseThreadClocks();
    CtFilterTestReset();
    // Before the exchange ended nothing is loaded, and the next call looks again.
    EXPECT_EQ(GcGetMotdId(), -1);
    EXPECT_EQ(Apply(1, L"a marsh of bog"), L"a marsh of bog");
    GcSetLanguage(3);
    ASSERT_TRUE(GcTestConnectLoopback());
    ASSERT_GE(GcTestWaitApp(GC_APP_DATA_FILE), 0);
    ASSERT_EQ(GcGetMotdId(), 0);
    EXPECT_EQ(Apply(0, L"a marsh of bog"), L"a marsh of bog");  // level 0: never consulted
    EXPECT_EQ(Apply(1, L"a bog, a fen"), L"a ---, a fen");
    EXPECT_EQ(Apply(2, L"a marsh of bog"), L"<suppressed>");
    // Loaded once: the file gone, the lists stay.
    EXPECT_TRUE(FileArchiveDelete(nullptr, 10));
    EXPECT_EQ(Apply(3, L"bog"), L"---");

    // The whispers and the notice the server sent after its data file: held while delivery is
    // off, then posted in order with the server's lists applied (a suppressed one is dropped).
    ASSERT_GE(GcTestWaitApp(GC_APP_MESSAGE), 0);
    PrefLoad();
    CtStartup();
    bench.Take();
    DeliverChat();
    EXPECT_EQ(CtDevQueuedWhispers(), 2u);
    const uint16_t * notice = TextEncodeIdParams(1646, TEXT_PARAM_NUM1, 4u, TEXT_PARAM_STR1, L"Wren",
                                                 TEXT_PARAM_STR1 + 1, L"busy", TEXT_PARAM_END);
    EXPECT_EQ(bench.Take(), (std::vector<std::string>{
                                Chat(COMMCLI_CHANNEL_SYSTEM, TextEncodeIdParams(1917, TEXT_PARAM_STR1, L"Wren",
                                                                                 TEXT_PARAM_END)),
                                Chat(COMMCLI_CHANNEL_SYSTEM, notice)}));
    const uint32_t sounds = CtDevWhisperSounds();
    CtChatLogSetWhisperDelivery(1);
    EXPECT_EQ(bench.Take(), (std::vector<std::string>{Whispered(L"Wren", L"a --- here"),
                                                      Whispered(L"Fern", L"hello")}));
    EXPECT_EQ(CtDevWhisperSounds(), sounds + 2);
    CtShutdown();
    PrefTestReset();
    GcTestStopLayer();
    CtFilterTestReset();
    CtDevSetDocumentsFolder(nullptr);
    TimeUseRealClock();
}

} // namespace
