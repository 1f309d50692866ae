/*
 * Speaks the client side of one SMTP mail over a channel of two callbacks, so it needs no
 * knowledge of sockets. EdMailDialogue works in lock step: CEdMailReader takes the answer to the
 * previous command before CEdMailWriter flushes the next, and until the message is accepted a
 * wrong reply or failed send ends it with ED_MAIL_FAILED. Commands pass through Raw unchanged,
 * message text through Body. Reader and writer hold the channel by reference, so it must outlive
 * them.
 */
#include "Base/rtl/EdMailSmtp.h"
#include "Base/rtl/Str.h"

#include <cstring>

namespace IEdMailSmtp {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A reply line: three digits, then a blank, a hyphen (more lines follow) or the line's end.
bool IsReply(const char line[], size_t length) {
    return length >= 3 && IsDigit(line[0]) && IsDigit(line[1]) && IsDigit(line[2]) &&
           (length == 3 || line[3] == ' ' || line[3] == '-' || line[3] == '\r');
}

bool Matches(const char line[], const char pattern[3]) {
    for (int i = 0; i < 3; ++i)
        if (pattern[i] != '?' && pattern[i] != line[i])
            return false;
    return true;
}

} // namespace IEdMailSmtp

bool CEdMailReader::Expect(const char pattern[3]) {
    using namespace IEdMailSmtp;
    constexpr size_t CAPACITY = ED_MAIL_REPLY_BUFFER - 1;
    for (;;) {
        // One receive may bring several lines or half of one. Complete lines are used up first,
        // and a partial line waits for more bytes. With "250-a\r\n250 ok\r\n" the first line is
        // passed over and the second decides.
        while (const char * feed = static_cast<const char *>(std::memchr(m_buffer, '\n', m_length))) {
            size_t length = size_t(feed - m_buffer);
            size_t used = length + 1;
            bool reply = IsReply(m_buffer, length);
            bool more = reply && length > 3 && m_buffer[3] == '-';
            bool match = reply && !more && Matches(m_buffer, pattern);
            // The flags above are taken first because this overwrites the line. Bytes behind it
            // move to the front and stay for the next Expect.
            std::memmove(m_buffer, m_buffer + used, m_length - used);
            m_length -= used;
            m_buffer[m_length] = 0;
            if (match)
                return true;
            if (!more)
                return false;  // another reply (a refusal), or a line that is no reply at all
        }
        if (m_length == CAPACITY)
            return false;  // a line longer than any reply
        int received = m_channel.receive(m_channel.context, m_buffer + m_length, CAPACITY - m_length);
        if (received <= 0)
            return false;
        m_length += size_t(received);
        m_buffer[m_length] = 0;
    }
}

void CEdMailWriter::Put(char c) {
    if (m_used == sizeof(m_buffer))
        Flush();
    m_buffer[m_used++] = c;
}

void CEdMailWriter::LineEnd() {
    Put('\r');
    Put('\n');
    m_lineStart = true;
}

void CEdMailWriter::Raw(const char text[], size_t length) {
    for (size_t i = 0; i < length; ++i)
        Put(text[i]);
}

void CEdMailWriter::Raw(const char text[]) {
    Raw(text, StrLenA(text));
}

void CEdMailWriter::Body(const char text[]) {
    // The line state survives between calls, so a text split over several calls is treated as one.
    // "a\n.b" goes out as "a\r\n..b"; a lone carriage return also ends a line, and a line feed
    // right after one adds nothing.
    for (; *text; ++text) {
        char c = *text;
        if (c == '\r' || (c == '\n' && !m_afterCr))
            LineEnd();
        m_afterCr = c == '\r';
        if (c == '\r' || c == '\n')
            continue;
        if (m_lineStart && c == '.')
            Put('.');
        Put(c);
        m_lineStart = false;
    }
}

bool CEdMailWriter::Flush() {
    // After one failed send m_ok stays false and later bytes are dropped, yet the buffer is still
    // emptied so that Put has room.
    if (m_used && m_ok)
        m_ok = m_channel.send(m_channel.context, m_buffer, m_used);
    m_used = 0;
    return m_ok;
}

uint32_t EdMailDialogue(const EdMailChannel & channel, const EdMailParams & params) {
    CEdMailReader reader(channel);
    CEdMailWriter writer(channel);
    auto command = [&](const char verb[], const char argument[], size_t length, const char end[]) {
        writer.Raw(verb);
        writer.Raw(argument, length);
        writer.Raw(end);
        return writer.Flush();
    };
    const char * domain = EdMailDomain();
    const char * noReply = EdMailNoReply();
    // The first reply awaited is the server's greeting, which comes before any command.
    if (!reader.Expect("2??") || !command("helo ", domain, StrLenA(domain), "\r\n"))
        return ED_MAIL_FAILED;
    if (!reader.Expect("2??") || !command("mail from:<", noReply, StrLenA(noReply), ">\r\n"))
        return ED_MAIL_FAILED;

    // One "rcpt to" per address of the list, each answered before the next.
    const char * recipients = EdMailRecipients();
    unsigned count = 0;
    // "a@x ; ;b@y" yields a@x and b@y: blanks around an address are trimmed and empty entries
    // skipped.
    for (const char * rest = recipients; *rest;) {
        while (*rest == ' ')
            ++rest;
        const char * separator = StrChrA(rest, ';');
        size_t length = separator ? size_t(separator - rest) : StrLenA(rest);
        size_t address = length;
        while (address && rest[address - 1] == ' ')
            --address;
        if (address) {
            // This reads the answer to "mail from" or to the previous recipient; the last
            // recipient's answer is read before "data". One refusal fails the whole send.
            if (!reader.Expect("2??") || !command("rcpt to:<", rest, address, ">\r\n"))
                return ED_MAIL_FAILED;
            ++count;
        }
        rest += separator ? length + 1 : length;
    }
    if (!count || !reader.Expect("2??") || !command("data", "", 0, "\r\n"))
        return ED_MAIL_FAILED;
    if (!reader.Expect("354"))
        return ED_MAIL_FAILED;

    writer.Body("From: ");
    writer.Body(noReply);
    writer.Body(" <");
    writer.Body(noReply);
    writer.Body(">\r\nTo: ");
    writer.Body(recipients);
    writer.Body("\r\nSubject: ");
    writer.Body(params.subject);
    // The empty line ends the header; without it the report would be taken for header lines.
    writer.Body("\r\nContent-Type: text/plain; charset=\"utf-8\"\r\n\r\n");
    writer.Body(params.text);
    writer.Body("\r\n*--> Email from <--*\r\n");
    writer.Body(params.sender);
    writer.Body("\r\n\r\n");
    writer.Body(params.notes);
    // Raw is needed here, as Body would double the dot and the message would never end.
    writer.Raw("\r\n.\r\n");
    // Flush also reports a send that failed earlier, while the body was overflowing the buffer.
    if (!writer.Flush() || !reader.Expect("2??"))
        return ED_MAIL_FAILED;
    command("quit", "", 0, "\r\n");  // the message is accepted; the answer to quit does not matter
    return ED_MAIL_SENT;
}
