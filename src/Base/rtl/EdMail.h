// The crash-report mail: the report as one plain-text e-mail, sent over a direct SMTP dialogue
// on a thread of its own so that the report window can count down and cancel.
#pragma once
#include <cstddef>
#include <cstdint>

// Settings, each kept in a 128-byte buffer; the defaults are neutral placeholders.
// The endpoint is "host:port" (port 25 without a colon); the time limit bounds a whole send.
void         EdSetMailEndpoint(const char endpoint[], uint32_t timeLimitMs);
const char * EdGetMailEndpoint();
uint32_t     EdGetMailTimeLimit();
void         EdSetMailDomain(const char domain[]);      // said in "helo"
void         EdSetMailNoReply(const char address[]);    // the envelope's and the header's sender
void         EdSetMailRecipients(const char list[]);    // addresses separated by ";"
// The player's address, named in the body when the report window's box is ticked.
void         EdSetMailSender(const wchar_t address[]);

using EdMailThread = void *;
constexpr uint32_t ED_MAIL_SENT = 0;
constexpr uint32_t ED_MAIL_FAILED = 1;

// Builds the mail's parameters at the end of the report's text area (the text ends in front of
// them) and sends on a new thread, whose handle it returns (null when none could be started).
// Synchronous: sends on this thread, stores the result and returns null.
EdMailThread EdSendMail(const char programName[], const char endpoint[], const char kind[], const char file[],
                        unsigned line, const char notes[], size_t textSize, char text[], bool synchronous,
                        bool includeEmail, uint32_t * syncResult = nullptr);
// False while the thread still runs; otherwise true with its exit code. A null thread counts as
// ended with ED_MAIL_SENT.
bool EdMailIsRunning(EdMailThread thread, uint32_t * exitCode);
// Ends a running mail thread and releases its handle (null is ignored).
void EdMailAbort(EdMailThread thread);
