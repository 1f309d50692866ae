/*
 * Turns a finished crash report into one mail and carries it to the configured relay. EdSendMail
 * packs what the send needs into the tail of the caller's text area, then runs EdMailThreadProc on
 * a new thread or in place; that procedure connects and hands a socket-backed channel to
 * EdMailDialogue. Host, port, sender, subject and notes are copied into the block, but the domain,
 * the no-reply address and the recipients are read from the shared settings during the dialogue.
 * No lock guards those settings, so the setters must be done before a send begins.
 */
#include "Base/rtl/EdMailSmtp.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Str.h"
#include "Os/OsCrashMail.h"
#include "Os/OsStr.h"

#include <cstring>

namespace IEdMail {

constexpr uint32_t SMTP_PORT = 25;
constexpr uint32_t TIME_LIMIT_MS = 60000;
constexpr unsigned MAX_ADDRESSES = 16;
constexpr uint8_t NON_SMTP_PORT_LEAD = 8;  // the endpoint's relay expects it before the dialogue

// Process-wide settings; written at start-up, read by the mail thread.
char s_endpoint[ED_MAIL_FIELD] = "crashmail.example.invalid:6112";
// Stored and handed back only: EdMailThreadProc does not consult it, so whoever waits for the
// thread has to apply it.
uint32_t s_timeLimitMs = TIME_LIMIT_MS;
char s_domain[ED_MAIL_FIELD] = "example.invalid";
char s_noReply[ED_MAIL_FIELD] = "noreply@example.invalid";
char s_recipients[ED_MAIL_FIELD] = "crash-reports@example.invalid";
char s_sender[ED_MAIL_FIELD] = "noreply@example.invalid";

// Header text stays on its line.
void OneLine(char text[]) {
    for (; *text; ++text)
        if (*text == '\r' || *text == '\n')
            *text = ' ';
}

const char * FileName(const char file[]) {
    // The result points into the argument: "src\rtl/a.cpp" gives "a.cpp", and a name without
    // separators comes back whole.
    const char * name = file;
    for (const char * p = file; *p; ++p)
        if (*p == '\\' || *p == '/')
            name = p + 1;
    return name;
}

// The context is the address of a local socket in EdMailThreadProc, so it is valid only while the
// dialogue runs there.
int Receive(void * context, char buffer[], size_t size) {
    return OsMailReceive(*static_cast<OsMailSocket *>(context), buffer, size);
}

bool Send(void * context, const char data[], size_t size) {
    return OsMailSend(*static_cast<OsMailSocket *>(context), data, size);
}

} // namespace IEdMail

void EdSetMailEndpoint(const char endpoint[], uint32_t timeLimitMs) {
    StrCopyA(IEdMail::s_endpoint, endpoint, sizeof(IEdMail::s_endpoint));
    IEdMail::s_timeLimitMs = timeLimitMs;
}

const char * EdGetMailEndpoint() {
    return IEdMail::s_endpoint;
}

uint32_t EdGetMailTimeLimit() {
    return IEdMail::s_timeLimitMs;
}

void EdSetMailDomain(const char domain[]) {
    StrCopyA(IEdMail::s_domain, domain, sizeof(IEdMail::s_domain));
}

void EdSetMailNoReply(const char address[]) {
    StrCopyA(IEdMail::s_noReply, address, sizeof(IEdMail::s_noReply));
}

void EdSetMailRecipients(const char list[]) {
    StrCopyA(IEdMail::s_recipients, list, sizeof(IEdMail::s_recipients));
}

void EdSetMailSender(const wchar_t address[]) {
    // The body is declared as UTF-8, so the address is converted before it is stored.
    OsWideToMultiByte(IEdMail::s_sender, address, int(sizeof(IEdMail::s_sender)), OS_CP_UTF8);
}

const char * EdMailDomain() {
    return IEdMail::s_domain;
}

const char * EdMailNoReply() {
    return IEdMail::s_noReply;
}

const char * EdMailRecipients() {
    return IEdMail::s_recipients;
}

const char * EdMailSender() {
    return IEdMail::s_sender;
}

EdMailParams * EdMailBuildParams(const char programName[], const char endpoint[], const char kind[],
                                 const char file[], unsigned line, const char notes[], size_t textSize, char text[],
                                 bool includeEmail) {
    ASSERT(text && textSize > sizeof(EdMailParams) + alignof(EdMailParams));
    auto end = reinterpret_cast<uintptr_t>(text) + textSize;
    // Rounding down to a multiple of 8 aligns the block and keeps it inside the area: 0x1005
    // becomes 0x1000, and up to seven bytes at the end stay unused.
    uintptr_t start = (end - sizeof(EdMailParams)) & ~uintptr_t(7);
    auto * params = reinterpret_cast<EdMailParams *>(start);
    reinterpret_cast<char *>(start)[-1] = 0;  // the report ends in front of the parameters
    // Zeroing also makes the notes an empty string, which the dialogue sends as nothing when the
    // player wrote none.
    MemZero(params, sizeof(*params));
    params->text = text;

    const char * colon = StrChrA(endpoint, ':');
    // For "relay:2525" the host length is 5, so a size of 6 copies "relay" with its terminator. A
    // longer host is cut to the field.
    size_t hostLength = colon ? size_t(colon - endpoint) : StrLenA(endpoint);
    StrCopyA(params->host, endpoint, hostLength + 1 < sizeof(params->host) ? hostLength + 1 : sizeof(params->host));
    params->port = IEdMail::SMTP_PORT;
    if (colon) {
        const char * rest = nullptr;
        uint32_t port = StrToUnsignedA(colon + 1, &rest);
        // The number must reach the end of the string and lie in 1 to 65535; "relay:25x" and
        // "relay:70000" both give 0, which makes EdMailThreadProc fail without resolving anything.
        params->port = rest && !*rest && port && port <= 0xFFFF ? port : 0;  // 0: nothing to connect to
    }

    // This address appears only in the body's closing section; the envelope and the From line use
    // the no-reply address either way.
    StrCopyA(params->sender, includeEmail ? IEdMail::s_sender : IEdMail::s_noReply, sizeof(params->sender));
    bool hasNotes = notes && *notes;
    StrPrintfA(params->subject, sizeof(params->subject), "Error:%s %s (%s:%u)%s", kind, programName,
               IEdMail::FileName(file), line, hasNotes ? " (notes)" : "");
    // A line break inside the kind or a name would otherwise start a new header line in the
    // message.
    IEdMail::OneLine(params->subject);
    // Notes of 1536 bytes plus 13 for the heading, two for the line end and the terminator make
    // 1552, which fits the 1554-byte field.
    if (hasNotes)
        StrPrintfA(params->notes, sizeof(params->notes), "User notes:\r\n%s\r\n", notes);
    return params;
}

uint32_t EdMailThreadProc(void * parameter) {
    const auto * params = static_cast<const EdMailParams *>(parameter);
    if (!OsMailStartup())
        return ED_MAIL_FAILED;
    uint8_t addresses[IEdMail::MAX_ADDRESSES][4];
    unsigned count = params->port ? OsMailResolve(params->host, addresses, IEdMail::MAX_ADDRESSES) : 0;
    uint32_t result = ED_MAIL_FAILED;
    // Addresses are tried in order until one connects. That connection decides the result: a
    // failed dialogue is not repeated on the next address, so a message cannot go out twice.
    for (unsigned i = 0; i < count; ++i) {
        OsMailSocket socket = OsMailOpen();
        if (socket == OS_MAIL_NO_SOCKET)
            break;
        if (!OsMailConnect(socket, addresses[i], uint16_t(params->port))) {
            OsMailClose(socket);
            continue;
        }
        const uint8_t lead = IEdMail::NON_SMTP_PORT_LEAD;
        // If the lead byte cannot be sent, the dialogue is skipped and the result stays
        // ED_MAIL_FAILED.
        if (params->port == IEdMail::SMTP_PORT || OsMailSend(socket, &lead, 1)) {
            EdMailChannel channel{&socket, IEdMail::Receive, IEdMail::Send};
            result = EdMailDialogue(channel, *params);
        }
        OsMailClose(socket);
        break;
    }
    OsMailCleanup();
    return result;
}

EdMailThread EdSendMail(const char programName[], const char endpoint[], const char kind[], const char file[],
                        unsigned line, const char notes[], size_t textSize, char text[], bool synchronous,
                        bool includeEmail, uint32_t * syncResult) {
    // The parameters lie inside the text area, so the caller must neither free nor change it until
    // the thread has ended.
    EdMailParams * params =
        EdMailBuildParams(programName, endpoint, kind, file, line, notes, textSize, text, includeEmail);
    if (!synchronous)
        return OsMailStartThread(EdMailThreadProc, params);
    uint32_t result = EdMailThreadProc(params);
    if (syncResult)
        *syncResult = result;
    return nullptr;
}

bool EdMailIsRunning(EdMailThread thread, uint32_t * exitCode) {
    ASSERT(exitCode);
    // The answer runs against the name: true means ended. Callers must test the handle from
    // EdSendMail before polling, because null reads here as a successful send.
    if (!thread) {
        *exitCode = ED_MAIL_SENT;
        return true;
    }
    return OsMailThreadEnded(thread, exitCode);
}

void EdMailAbort(EdMailThread thread) {
    OsMailThreadRelease(thread);
}
