// Inside the crash-report mailer: its parameters and the SMTP dialogue over any byte channel.
#pragma once
#include "Base/rtl/EdMail.h"

constexpr size_t ED_MAIL_FIELD = 128;
constexpr size_t ED_MAIL_SUBJECT = 512;
constexpr size_t ED_MAIL_NOTES = 1554;
constexpr size_t ED_MAIL_NOTES_TEXT = 1536;  // UTF-8 bytes of the player's notes
constexpr size_t ED_MAIL_REPLY_BUFFER = 1461;

// Lives at the end of the report's text area, which outlives the window.
struct EdMailParams {
    const char * text;  // the report
    uint32_t port;
    char host[ED_MAIL_FIELD];
    char sender[ED_MAIL_FIELD];
    char subject[ED_MAIL_SUBJECT];
    char notes[ED_MAIL_NOTES];
};

// The settings as the dialogue reads them.
const char * EdMailDomain();
const char * EdMailNoReply();
const char * EdMailRecipients();
const char * EdMailSender();

// Fills the parameters in the text area's last bytes and ends the text in front of them.
EdMailParams * EdMailBuildParams(const char programName[], const char endpoint[], const char kind[],
                                 const char file[], unsigned line, const char notes[], size_t textSize, char text[],
                                 bool includeEmail);

// Where the dialogue's bytes go and come from.
struct EdMailChannel {
    void * context;
    // Bytes received; 0 when the peer closed, negative on an error.
    int (*receive)(void * context, char buffer[], size_t size);
    bool (*send)(void * context, const char data[], size_t size);
};

// Reads reply lines: continuation lines ("250-...") are passed over; the final line decides.
class CEdMailReader {
public:
    explicit CEdMailReader(const EdMailChannel & channel) : m_channel(channel) {}
    // True when the next final reply's code matches the pattern ('?' matches any digit).
    bool Expect(const char pattern[3]);
private:
    const EdMailChannel & m_channel;
    char m_buffer[ED_MAIL_REPLY_BUFFER] = {};
    size_t m_length = 0;
};

// Buffers what goes out. Body text is sent with CRLF line ends, and a line that starts with
// "." gets a second one, so no text can end the message early.
class CEdMailWriter {
public:
    explicit CEdMailWriter(const EdMailChannel & channel) : m_channel(channel) {}
    void Raw(const char text[], size_t length);
    void Raw(const char text[]);
    void Body(const char text[]);
    // Sends what is buffered; false once any send failed.
    bool Flush();
private:
    void Put(char c);
    void LineEnd();
    const EdMailChannel & m_channel;
    char m_buffer[1460];
    size_t m_used = 0;
    bool m_lineStart = true;
    bool m_afterCr = false;
    bool m_ok = true;
};

// The dialogue; ED_MAIL_SENT only when the server accepted the message with a 2xx reply.
uint32_t EdMailDialogue(const EdMailChannel & channel, const EdMailParams & params);
// The mail thread's procedure: resolves, connects and runs the dialogue.
uint32_t EdMailThreadProc(void * params);
