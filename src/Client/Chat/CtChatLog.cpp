// The chat log: the last 512 lines the chat window showed, kept with their channel and time, and
// dumped on request to a numbered text file in the documents folder.
#include "App/PrApi.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Time.h"
#include "Client/Communication/CommCli.h"
#include "Client/Chat/Ct.h"
#include "Client/Chat/CtInternal.h"
#include "Os/OsPath.h"
#include "Text/TextDecode.h"

#include <array>
#include <cwchar>
#include <memory>

namespace ICtChatLog {

// Keeps chat lines in a ring of CT_LOG_LINES slots and writes them to a file on request.
// CtChatLogAdd copies a line over the oldest slot, and CtChatLogNextEntry walks the ring from
// oldest to newest. A dump joins the lines whose channel preference is zero and hands them to the
// text decoder; the file is written later, when OnDecoded passes the result to CtChatLogWriteDump.
// The log must exist before lines are added or walked, and it is created and destroyed together
// with the whisper state.
constexpr uint32_t kNotLogged = 7;
constexpr uint32_t kNoPref = PREF_NUMBER_COUNT;
// One past the last valid channel, reported when a walk has ended.
constexpr uint32_t kEndChannel = CT_CHANNELS;
constexpr TextId kLineBreak = 2;
constexpr TextId kDumpWritten = 37650;
constexpr TextId kDumpsFull = 37651;
// Three digits in the file name allow 0 to 999.
constexpr uint32_t kDumpNumbers = 1000;

struct Entry {
    uint32_t              channel;
    uint64_t              time;
    std::vector<uint16_t> text;
};

struct Log {
    std::array<std::unique_ptr<Entry>, CT_LOG_LINES> slots;
    // The next slot to write, which is also the oldest line once the ring is full.
    uint32_t                                         head = 0;
};

std::unique_ptr<Log> & TheLog() {
    static std::unique_ptr<Log> log;
    return log;
}

void OnDecoded(uintptr_t, const wchar_t * text) {
    // Null text writes no file.
    if (text)
        CtChatLogWriteDump(text);
}

// The dump number to use, 0 when every one is taken.
uint32_t NextNumber(const wchar_t folder[]) {
    wchar_t pattern[OS_PATH_CHARS];
    PathMake(pattern, OS_PATH_CHARS, nullptr, folder, L"ov???.txt", nullptr);
    TArray<PathFindEntry> found;
    PathFindFiles(found, pattern, PATH_FILE | PATH_FOLDER);
    std::array<bool, kDumpNumbers> used{};
    // 0 is never handed out, because as an answer it means that no number is left.
    used[0] = true;
    uint32_t highest = 0;
    for (size_t i = 0; i < found.Count(); ++i) {
        const wchar_t * name = PathFindFileName(found[i].path);
        const wchar_t * extension = PathFindExtension(name);
        // At least three characters must come before the extension, or digits would point before
        // the name.
        if (extension - name <= 2)
            continue;
        const wchar_t * digits = extension - 3;
        uint32_t number = 0;
        bool numeric = true;
        for (int d = 0; d < 3; ++d) {
            numeric = numeric && digits[d] >= L'0' && digits[d] <= L'9';
            // For a character that is no digit the result is meaningless, but the numeric test
            // drops it before it can index used.
            number = number * 10 + uint32_t(digits[d] - L'0');
        }
        if (!numeric)
            continue;
        used[number] = true;
        if (number > highest)
            highest = number;
    }
    // Counts on from the highest number, so later dumps sort after earlier ones. Gaps are filled
    // only when 999 is taken: 1, 2 and 5 lead to 6, while 1, 2 and 999 lead to 3.
    if (highest + 1 < kDumpNumbers)
        return highest + 1;
    for (uint32_t n = 1; n < kDumpNumbers; ++n)
        if (!used[n])
            return n;
    return 0;
}

void PostPath(TextId id, const wchar_t path[]) {
    CommCliPostText(COMMCLI_CHANNEL_SYSTEM,
                    TextEncodeIdParams(id, TEXT_PARAM_STR1, TextLiteralFrom(path).c_str(), TEXT_PARAM_END));
}

} // namespace ICtChatLog

using namespace ICtChatLog;

void CtChatLogCreate() {
    TheLog() = std::make_unique<Log>();
    CtWhispersReset();
}

void CtChatLogDestroy() {
    if (!TheLog())
        return;
    // Withdraws the pending decode, named by the same callback and parameter as the request,
    // before the log goes.
    TextDecodeCancel(OnDecoded, 0);
    CtWhispersReset();
    TheLog().reset();
}

bool CtChatLogExists() {
    return TheLog() != nullptr;
}

void CtChatLogSetLimit([[maybe_unused]] uint32_t mode) {
    // Either mode keeps the same ring; a change of mode starts it empty.
    if (Log * log = TheLog().get())
        *log = Log{};
}

void CtChatLogAdd(const uint16_t * text, uint32_t channel) {
    ASSERT(text);
    Log * log = TheLog().get();
    ASSERT(log);
    // The channel of a server's line is the server's: past the last one it is no line to keep.
    if (channel >= CT_CHANNELS) {
        LogPrintA(LOG_LEVEL_ERROR, "Chat log: a line on channel %u, past the last channel %u, not kept", channel,
                  CT_CHANNELS - 1);
        return;
    }
    if (!CtChatLogIsLogged(channel))
        return;
    auto entry = std::make_unique<Entry>(Entry{channel, TimeGetFileTime(), {}});
    // The terminator is stored as well, since readers get only a pointer and no length.
    do
        entry->text.push_back(*text);
    while (*text++);
    // Frees the line that was in the slot. After slot 511 the head returns to 0.
    log->slots[log->head] = std::move(entry);
    log->head = (log->head + 1) % CT_LOG_LINES;
}

// The cursor starts at 0 and counts slots from the oldest, not from slot 0. With three lines in a
// new ring the head is 3, so offsets 0 to 508 are empty and offset 509 is slot 0, the first line.
// Adding a line during a walk moves the head and so shifts what the cursor means.
const uint16_t * CtChatLogNextEntry(uint32_t * cursor, uint32_t * channel, uint64_t * time) {
    ASSERT(cursor && channel && time);
    const Log * log = TheLog().get();
    ASSERT(log);
    for (; *cursor < CT_LOG_LINES; ++*cursor) {
        const Entry * entry = log->slots[(log->head + *cursor) % CT_LOG_LINES].get();
        if (!entry)
            continue;
        // Stepped before returning, so the next call goes on after this line.
        ++*cursor;
        *channel = entry->channel;
        *time = entry->time;
        // Points into the ring's own copy, which is gone once the slot is overwritten or the log
        // is reset.
        return entry->text.data();
    }
    *channel = kEndChannel;
    *time = 0;
    return nullptr;
}

bool CtChatLogIsLogged(uint32_t channel) {
    return channel != kNotLogged;
}

uint32_t CtChatLogChannelToPref(uint32_t channel) {
    // The end channel of a finished walk must not be passed in.
    ASSERT(channel < CT_CHANNELS);
    switch (channel) {
    case 0: return 4;
    case 1:
    case 11: return 9;
    case 3: return 8;
    case 6: return 6;
    case 9: return 7;
    case 12: return 10;
    default: return kNoPref;
    }
}

uint32_t CtChatLogChannelPref(uint32_t channel) {
    const uint32_t pref = CtChatLogChannelToPref(channel);
    // A channel without a preference answers 0, so the dump includes it.
    return pref == kNoPref ? 0 : PrefGetNumber(pref);
}

void CtChatLogDump() {
    if (!TheLog())
        return;
    TextWords words;
    uint32_t cursor = 0, channel = 0;
    uint64_t time = 0;
    while (const uint16_t * text = CtChatLogNextEntry(&cursor, &channel, &time)) {
        if (CtChatLogChannelPref(channel))
            continue;
        TextStrAppend(&words, text);
        TextStrAppendId(&words, kLineBreak);
        // The second break leaves an empty line between entries.
        TextStrAppendId(&words, kLineBreak);
    }
    // With every line filtered out or the log empty, no file is made.
    if (!words.Count())
        return;
    TextDecodeRequest(words.Data(), OnDecoded, 0);
}

void CtChatLogWriteDump(const wchar_t text[]) {
    ASSERT(text);
    wchar_t documents[OS_PATH_CHARS];
    CtGetDocumentsFolder(documents, OS_PATH_CHARS);
    if (!documents[0])
        return;
    wchar_t folder[OS_PATH_CHARS];
    PathMake(folder, OS_PATH_CHARS, nullptr, documents, L"ChatDumps", nullptr);
    const uint32_t created = PathCreateDirectory(folder, PATH_CREATE_PARENTS);
    // A folder left by an earlier dump is as good as a new one.
    if (created != PATH_CREATE_OK && created != PATH_CREATE_FOLDER_EXISTS)
        return;
    const uint32_t number = NextNumber(folder);
    // With all 999 numbers taken the user is told which folder is full, and nothing is
    // overwritten.
    if (!number) {
        PostPath(kDumpsFull, folder);
        return;
    }
    wchar_t name[16];
    std::swprintf(name, 16, L"ov%03u.txt", number);
    wchar_t path[OS_PATH_CHARS];
    PathMake(path, OS_PATH_CHARS, nullptr, folder, name, nullptr);
    // UTF-16LE without a mark, line feeds after carriage returns, the terminator included.
    std::vector<uint8_t> bytes;
    // Low byte first: the letter A, 0x0041, is written as 41 00.
    auto put = [&bytes](wchar_t c) {
        bytes.push_back(uint8_t(c));
        bytes.push_back(uint8_t(uint16_t(c) >> 8));
    };
    for (const wchar_t * c = text; *c; ++c) {
        if (*c == L'\n')
            put(L'\r');
        put(*c);
    }
    put(0);
    uint32_t error = 0;
    HFile file = FileOpen(path, FILE_OPEN_WRITE, &error);
    if (!file)
        return;
    const bool written = FileWrite(file, bytes.data(), uint32_t(bytes.size()));
    // Closed before the message goes out, so the file is no longer held open when the user reads
    // its path. A failed open or write posts nothing.
    HandleClose(file);
    if (written)
        PostPath(kDumpWritten, path);
}
