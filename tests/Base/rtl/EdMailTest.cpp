/*
 * Plays the mail dialogue against a scripted in-memory server, and also checks the parameter
 * block, the sending thread and the countdown text of the report window. Build copies a report
 * into m_text and gets back a parameter block placed inside that same buffer. EdMailDialogue then
 * works from the block and talks through the server's channel, which hands out the scripted
 * replies and records what was sent. Domain, sender and recipients are global settings, so a test
 * that needs other recipients sets them before it calls Build.
 */
#include "Base/rtl/EdMailSmtp.h"
#include "Base/rtl/EdReport.h"
#include "Support/TestAssert.h"

#include <deque>
#include <string>
#include <vector>

namespace {

// A server that answers from a script, one chunk per receive, and keeps what the client sent.
// An empty script is a closed connection.
struct ScriptedServer {
    // An entry is a piece of the byte stream, not necessarily one reply: it may stop in the middle
    // of a line or hold several replies.
    std::deque<std::string> replies;
    std::string received;
    bool failSends = false;

    // The channel carries a plain pointer to this server, so the server must outlive the dialogue.
    EdMailChannel Channel() { return {this, Receive, Send}; }
    static int Receive(void * context, char buffer[], size_t size) {
        auto * server = static_cast<ScriptedServer *>(context);
        // Zero means a closed connection, as with recv, so a script that runs out ends the
        // dialogue instead of blocking it.
        if (server->replies.empty())
            return 0;
        std::string & next = server->replies.front();
        // A chunk larger than the caller's buffer is handed out in parts, and the rest stays at
        // the front for the next call.
        size_t count = std::min(size, next.size());
        next.copy(buffer, count);
        next.erase(0, count);
        // A used-up chunk must go at once: left in place, it would make the next call return 0 and
        // look like a closed connection.
        if (next.empty())
            server->replies.pop_front();
        return int(count);
    }
    static bool Send(void * context, const char data[], size_t size) {
        auto * server = static_cast<ScriptedServer *>(context);
        // The bytes are recorded even when the send is reported as failed.
        server->received.append(data, size);
        return !server->failSends;
    }
};

class EdMail : public ::testing::Test {
protected:
    void SetUp() override {
        EdSetMailDomain("mail.example.invalid");
        EdSetMailNoReply("noreply@example.invalid");
        // The blanks around the entries matter: the "To:" header is expected to keep them, while
        // the "rcpt to" commands must not contain them.
        EdSetMailRecipients(" first@example.invalid ;second@example.invalid");
        EdSetMailSender(L"player@example.invalid");
        m_text.assign(ED_REPORT_TEXT_SIZE + 1, '\0');
    }
    // The settings outlive the fixture, so recipients and sender are put back to fixed values for
    // whatever runs next.
    void TearDown() override {
        EdSetMailRecipients("crash-reports@example.invalid");
        EdSetMailSender(L"noreply@example.invalid");
    }
    // The block returned lies in m_text, so a pointer from one call must not be used after the
    // next. The copy writes no terminator; the zeros from SetUp end the text.
    EdMailParams * Build(const std::string & report, const char notes[], bool includeEmail = true,
                         const char endpoint[] = "relay.example.invalid:6112") {
        report.copy(m_text.data(), report.size());
        return EdMailBuildParams("Ov.exe", endpoint, "Assertion", "src\\Base\\List.cpp", 42, notes,
                                 ED_REPORT_TEXT_SIZE, m_text.data(), includeEmail);
    }
    std::vector<char> m_text;
};

// The replies answer, in order, the connection, "helo", "mail from", two "rcpt to", "data" and the
// end of the message. "250-" marks a line with more to follow, so the second entry is a single
// reply. A test with another number of recipients must adjust the list.
const std::vector<std::string> ACCEPTING = {
    "220 relay ready\r\n", "250-relay greets you\r\n250 HELP\r\n", "250 ok\r\n", "250 ok\r\n", "250 ok\r\n",
    "354 end with .\r\n", "250 queued\r\n",
};

} // namespace

TEST_F(EdMail, DialogueSendsOneMailWithDotStuffedBody) {
    // A line that starts with a dot must gain a second one, since a lone dot ends an SMTP message:
    // "." becomes ".." and ".hidden" becomes "..hidden". The bare line feed must go out as "\r\n".
    // The notes follow the same dot rule.
    EdMailParams * params = Build("*--> Crash <--*\r\nline\r\n.\r\n.hidden\nbare feed\r\n", "first\r\n.\r\nlast");
    ScriptedServer server;
    server.replies.assign(ACCEPTING.begin(), ACCEPTING.end());
    EXPECT_EQ(EdMailDialogue(server.Channel(), *params), ED_MAIL_SENT);
    // The no-reply address is used for the envelope and the "From:" header, and the player's
    // address appears only in the body. The subject keeps just the last part of the source path.
    const std::string expected =
        "helo mail.example.invalid\r\n"
        "mail from:<noreply@example.invalid>\r\n"
        "rcpt to:<first@example.invalid>\r\n"
        "rcpt to:<second@example.invalid>\r\n"
        "data\r\n"
        "From: noreply@example.invalid <noreply@example.invalid>\r\n"
        "To:  first@example.invalid ;second@example.invalid\r\n"
        "Subject: Error:Assertion Ov.exe (List.cpp:42) (notes)\r\n"
        "Content-Type: text/plain; charset=\"utf-8\"\r\n"
        "\r\n"
        "*--> Crash <--*\r\nline\r\n..\r\n..hidden\r\nbare feed\r\n"
        "\r\n*--> Email from <--*\r\nplayer@example.invalid\r\n\r\n"
        "User notes:\r\nfirst\r\n..\r\nlast\r\n"
        "\r\n.\r\n"
        "quit\r\n";
    EXPECT_EQ(server.received, expected);
}

TEST_F(EdMail, RepliesDecideTheResult) {
    struct Case {
        const char * name;
        std::vector<std::string> replies;
        uint32_t result;
        const char * lastSent;  // the end of what went out
    };
    // "quit" is expected only after the message was accepted. When a recipient or the message is
    // refused, the output must end with the last thing sent before the refusal.
    const Case cases[] = {
        {"replies split anywhere", {"22", "0 ready\r", "\n25", "0 hi\r\n250 ok\r\n250 ok\r\n", "250 ok\r\n354 go\r\n",
                                    "250 queued\r\n"}, ED_MAIL_SENT, "quit\r\n"},
        {"a bare code is a reply", {"220\r\n", "250\r\n", "250\r\n", "250\r\n", "250\r\n", "354\r\n", "250\r\n"},
         ED_MAIL_SENT, "quit\r\n"},
        {"message refused", {"220 a\r\n", "250 a\r\n", "250 a\r\n", "250 a\r\n", "250 a\r\n", "354 a\r\n",
                             "554 rejected\r\n"}, ED_MAIL_FAILED, "\r\n.\r\n"},
        {"closed after the message", {"220 a\r\n", "250 a\r\n", "250 a\r\n", "250 a\r\n", "250 a\r\n", "354 a\r\n"},
         ED_MAIL_FAILED, "\r\n.\r\n"},
        {"recipient refused", {"220 a\r\n", "250 a\r\n", "250 a\r\n", "250 a\r\n", "550 no such user\r\n"}, ED_MAIL_FAILED,
         "rcpt to:<second@example.invalid>\r\n"},
        {"busy greeting", {"421 busy\r\n"}, ED_MAIL_FAILED, ""},
        {"continuation, then closed", {"220-wait\r\n"}, ED_MAIL_FAILED, ""},
        {"not a reply", {"hello there\r\n"}, ED_MAIL_FAILED, ""},
        {"a line longer than the buffer", {std::string(2000, '2')}, ED_MAIL_FAILED, ""},
    };
    for (const Case & c : cases) {
        EdMailParams * params = Build("report", "");
        ScriptedServer server;
        server.replies.assign(c.replies.begin(), c.replies.end());
        EXPECT_EQ(EdMailDialogue(server.Channel(), *params), c.result) << c.name;
        const std::string end = c.lastSent;
        // The length is tested first because the subtraction is unsigned and would wrap if less
        // was sent than expected.
        EXPECT_TRUE(server.received.size() >= end.size() &&
                    server.received.compare(server.received.size() - end.size(), end.size(), end) == 0)
            << c.name << ": " << server.received;
    }
}

TEST_F(EdMail, RecipientListsAndSendFailures) {
    // Blanks and empty entries are skipped; nobody to send to is a failure before "data".
    EdSetMailRecipients("solo@example.invalid;  ; ");
    ScriptedServer server;
    server.replies.assign(ACCEPTING.begin(), ACCEPTING.end());
    // Entry 4 answers the second recipient. If it stayed, "data" would be answered with 250
    // instead of 354.
    server.replies.erase(server.replies.begin() + 4);  // one "rcpt to" fewer
    EXPECT_EQ(EdMailDialogue(server.Channel(), *Build("r", "")), ED_MAIL_SENT);
    EXPECT_NE(server.received.find("rcpt to:<solo@example.invalid>\r\ndata\r\n"), std::string::npos);

    EdSetMailRecipients(" ; ");
    ScriptedServer nobody;
    nobody.replies.assign(ACCEPTING.begin(), ACCEPTING.end());
    EXPECT_EQ(EdMailDialogue(nobody.Channel(), *Build("r", "")), ED_MAIL_FAILED);
    EXPECT_EQ(nobody.received.find("data"), std::string::npos);

    EdSetMailRecipients("a@example.invalid");
    ScriptedServer broken;
    broken.replies.assign(ACCEPTING.begin(), ACCEPTING.end());
    // The script accepts everything, so the failure can come only from the send callback.
    broken.failSends = true;
    EXPECT_EQ(EdMailDialogue(broken.Channel(), *Build("r", "")), ED_MAIL_FAILED);
}

TEST_F(EdMail, ParametersAtTheEndOfTheTextArea) {
    EdMailParams * params = Build("report text", "");
    auto address = reinterpret_cast<uintptr_t>(params);
    auto end = reinterpret_cast<uintptr_t>(m_text.data()) + ED_REPORT_TEXT_SIZE;
    EXPECT_EQ(address % 8, 0u);
    EXPECT_LE(address + sizeof(EdMailParams), end);
    // Eight more bytes would pass the end, so the block sits at the highest aligned address that
    // fits, with a gap of at most 7 bytes.
    EXPECT_GT(address + sizeof(EdMailParams) + 8, end);
    // The zero just below the block ends the report text before the parameters begin.
    EXPECT_EQ(reinterpret_cast<char *>(address)[-1], 0);
    EXPECT_EQ(params->text, m_text.data());
    EXPECT_STREQ(params->host, "relay.example.invalid");
    EXPECT_EQ(params->port, 6112u);
    EXPECT_STREQ(params->sender, "player@example.invalid");
    EXPECT_STREQ(params->subject, "Error:Assertion Ov.exe (List.cpp:42)");  // no notes, no suffix
    EXPECT_STREQ(params->notes, "");

    // Without the player's address the sender falls back to the no-reply one. The two UTF-8 bytes
    // of the accented letter must pass through unchanged.
    params = Build("r", "n\xc3\xa9", false);
    EXPECT_STREQ(params->sender, "noreply@example.invalid");
    EXPECT_STREQ(params->notes, "User notes:\r\nn\xc3\xa9\r\n");

    struct Endpoint {
        const char * text;
        const char * host;
        uint32_t port;
    };
    // A missing port gives 25, the SMTP default. A port that is empty, not fully numeric or above
    // 65535 gives 0, and the host is still split off.
    const Endpoint endpoints[] = {
        {"relay.example.invalid", "relay.example.invalid", 25},
        {"127.0.0.1:2525", "127.0.0.1", 2525},
        {"host:", "host", 0},
        {"host:x25", "host", 0},
        {"host:70000", "host", 0},
        {"host:25x", "host", 0},
    };
    for (const Endpoint & e : endpoints) {
        params = Build("r", "", true, e.text);
        EXPECT_STREQ(params->host, e.host) << e.text;
        EXPECT_EQ(params->port, e.port) << e.text;
    }
}

TEST_F(EdMail, ThreadsAndTheirEnd) {
    uint32_t code = 7;
    // A true result means that the sending has ended, and a null thread counts as ended with
    // success.
    EXPECT_TRUE(EdMailIsRunning(nullptr, &code));
    EXPECT_EQ(code, ED_MAIL_SENT);
    EdMailAbort(nullptr);
    // Nothing to connect to: the synchronous send fails, the thread ends with a failure.
    uint32_t result = 7;
    // The endpoint has an empty host. The synchronous call returns no thread and reports through
    // the last argument instead.
    EXPECT_EQ(EdSendMail("Ov.exe", ":25", "Assertion", "a.cpp", 1, "", ED_REPORT_TEXT_SIZE, m_text.data(), true,
                         false, &result),
              nullptr);
    EXPECT_EQ(result, ED_MAIL_FAILED);
    EdMailThread thread = EdSendMail("Ov.exe", "127.0.0.1:1", "Assertion", "a.cpp", 1, "", ED_REPORT_TEXT_SIZE,
                                     m_text.data(), false, false);
    ASSERT_NE(thread, nullptr);
    code = 7;
    // Polls until the call returns true; only then is the code compared.
    while (!EdMailIsRunning(thread, &code)) {
    }
    EXPECT_EQ(code, ED_MAIL_FAILED);
    EdMailAbort(thread);
}

TEST(EdReportWindowText, CountdownFillsOnlyItsNumber) {
    struct Case {
        const char * text;
        unsigned seconds;
        size_t size;
        const char * expected;
    };
    // Only the first "%u" is replaced; a second one, "%s" and "%n" must come out as plain text.
    // Size 15 leaves room for 14 characters and the terminator: "Cancel send:" takes 12, so 123 is
    // cut to "12".
    const Case cases[] = {
        {"Cancel send:%u", 60, 64, "Cancel send:60"},
        {"Cancel send:%u", 0, 64, "Cancel send:0"},
        {"%u%u %s %n", 7, 64, "7%u %s %n"},
        {"Abbrechen (%u)", 59, 64, "Abbrechen (59)"},
        {"Cancel send:%u", 123, 15, "Cancel send:12"},
        {"", 5, 64, ""},
    };
    for (const Case & c : cases) {
        char out[64];
        EdFormatCountdown(out, c.size, c.text, c.seconds);
        EXPECT_STREQ(out, c.expected) << c.text;
    }
}
