#include "Base/rtl/Cmd.h"
#include "Base/rtl/CmdParser.h"
#include "Base/rtl/Str.h"
#include "Os/OsCmd.h"
#include "Os/OsFileRead.h"
#include "Os/OsStrFile.h"

#include <bit>
#include <cstring>
#include <vector>

namespace ICmd {

// Inside an option token names end at these too.
constexpr wchar_t NAME_SEPARATORS[] = L" \"\t\r\n\x1a-/=:+";

const wchar_t * const ERROR_FORMATS[] = {
    L"Invalid argument: %ls",
    L"Invalid file: %ls",
    L"Argument %ls invalid value: %ls",
    L"Too few arguments",
    L"Too many arguments: %ls",
};

struct ParseState {
    CCmdParser * parser;
    CmdExtraArgProc extraProc;
    CmdErrorProc errorProc;
    void * userData;
    CmdEntry * awaiting;   // the option whose value is the next token
    uint32_t positionalsUsed;
    uint32_t fileDepth;
};

void Report(const ParseState & state, uint32_t kind, const wchar_t argument[], const wchar_t value[] = L"") {
    if (!state.errorProc)
        return;
    std::vector<wchar_t> message(StrLenW(argument) + StrLenW(value) + 256);
    StrPrintfW(message.data(), message.size(), ERROR_FORMATS[kind], argument, value);
    state.errorProc(message.data(), kind, argument, value, state.userData);
}

bool IsFlag(const CmdEntry & entry) {
    return (entry.kind & CMD_TYPE_MASK) == CMD_TYPE_FLAG;
}

// A number is stored even when text follows it; the trailing text, or no number at all, is reported.
void CheckNumberEnd(const ParseState & state, const CmdEntry & entry, const wchar_t value[], const wchar_t * end) {
    if (end == value || *end)
        Report(state, CMD_ERROR_VALUE, entry.name ? entry.name : L"", value);
}

void SetValue(const ParseState & state, CmdEntry * entry, const wchar_t value[]) {
    entry->seen = true;
    const wchar_t * end = nullptr;
    switch (entry->kind & CMD_TYPE_MASK) {
    case CMD_TYPE_FLAG:
        if (!*value)
            entry->value = (entry->kind & CMD_FLAG_INVERTED) ? 0 : 1;
        else if (!StrCmpW(value, L"+"))
            entry->value = 1;
        else if (!StrCmpW(value, L"-"))
            entry->value = 0;
        else
            Report(state, CMD_ERROR_VALUE, entry->name ? entry->name : L"", value);
        break;
    case CMD_TYPE_FLOAT:
        entry->value = std::bit_cast<uint32_t>(StrToFloatW(value, &end));
        CheckNumberEnd(state, *entry, value, end);
        break;
    case CMD_TYPE_INT:
        entry->value = uint32_t(StrToIntW(value, &end, 0));
        CheckNumberEnd(state, *entry, value, end);
        break;
    case CMD_TYPE_UNSIGNED:
        entry->value = StrToUnsignedW(value, &end, 0);
        CheckNumberEnd(state, *entry, value, end);
        break;
    case CMD_TYPE_STRING:
        entry->string = value;
        break;
    }
}

bool SameText(const CmdEntry & entry, const wchar_t a[], const wchar_t b[], size_t count) {
    return (entry.kind & CMD_FLAG_CASE) ? !StrCmpW(a, b, count) : !StrCmpIW(a, b, count);
}

// Finds the named option at the start of *text and moves *text past the matched characters.
// After a flag, an option may also be written as only the part of its name that follows the
// beginning it shares with that flag (flags "abx" and "aby" combine as "abxy").
CmdEntry * MatchOption(CCmdParser & parser, const wchar_t ** text, const CmdEntry * previous) {
    size_t remaining = StrLenW(*text);
    for (int64_t shared = previous ? previous->nameLength : 0; shared >= 0; --shared) {
        CmdEntry * best = nullptr;
        for (CmdEntry & entry : parser.entries) {
            if ((entry.kind & CMD_ARG_MASK) != CMD_ARG_NAMED || entry.nameLength <= shared)
                continue;
            if (shared && !SameText(entry, entry.name, previous->name, size_t(shared)))
                continue;
            size_t length = entry.nameLength - size_t(shared);
            if (!SameText(entry, entry.name + shared, *text, length))
                continue;
            if (length == remaining) {
                *text += length;
                return &entry;
            }
            // The longest name wins; among equals the later entry.
            if (!best || entry.nameLength >= best->nameLength)
                best = &entry;
        }
        if (best) {
            *text += best->nameLength - size_t(shared);
            return best;
        }
    }
    return nullptr;
}

// One token that begins with "-" or "/"; false (after a report) when a name is unknown.
bool ParseOptions(ParseState & state, const wchar_t token[]) {
    const wchar_t * p = token + 1;
    std::vector<wchar_t> part(StrLenW(p) + 1);
    while (StrTokenW(&p, part.data(), part.size(), NAME_SEPARATORS)) {
        if (!part[0])
            continue;
        const wchar_t * rest = part.data();
        CmdEntry * entry = MatchOption(*state.parser, &rest, nullptr);
        while (entry && *rest && IsFlag(*entry)) {
            SetValue(state, entry, L"");
            entry = MatchOption(*state.parser, &rest, entry);
        }
        if (!entry) {
            Report(state, CMD_ERROR_ARGUMENT, rest);
            return false;
        }
        if (*p == L'=' || *p == L':') {
            SetValue(state, entry, p + 1);
            return true;
        }
        if (!IsFlag(*entry)) {
            if (*rest)
                SetValue(state, entry, rest);
            else
                state.awaiting = entry;
        } else if (*p == L'+' || *p == L'-') {
            const wchar_t sign[] = {*p++, 0};
            SetValue(state, entry, sign);
        } else {
            SetValue(state, entry, L"");
        }
    }
    return true;
}

// The next positional argument, or an extra one for the caller.
bool TakeArgument(ParseState & state, const wchar_t token[]) {
    CCmdParser & parser = *state.parser;
    if (state.positionalsUsed < parser.positionals.size()) {
        SetValue(state, &parser.entries[parser.positionals[state.positionalsUsed++]], token);
        return true;
    }
    if (state.extraProc && state.extraProc(token, state.userData))
        return true;
    Report(state, CMD_ERROR_TOO_MANY, token);
    return false;
}

bool ParseText(ParseState & state, const wchar_t text[]);

// Why a response file cannot be read (the file error's value), or null when it can.
const wchar_t * FileFault(const ParseState & state, const wchar_t name[], std::vector<uint8_t> * bytes) {
    if (state.fileDepth >= CMD_MAX_FILE_DEPTH)
        return L"nested too deep";
    if (!OsReadWholeFile(name, CMD_MAX_FILE_BYTES, bytes)) {
        const uint32_t attributes = OsGetFileAttributes(name);
        if (attributes == OS_INVALID_FILE_ATTRIBUTES)
            return L"missing";
        return (attributes & OS_FILE_ATTRIBUTE_DIRECTORY) ? L"a folder" : L"too big or unreadable";
    }
    if (bytes->size() < 2 || bytes->size() % 2 != 0 || (*bytes)[0] != 0xFF || (*bytes)[1] != 0xFE)
        return L"no UTF-16 byte-order mark FF FE";
    return nullptr;
}

// A response file: UTF-16 text after the byte-order mark, parsed with the same state.
// Anything else (a missing file, other encodings, too deep a chain of files) is the user's error.
bool ParseFile(ParseState & state, const wchar_t name[]) {
    std::vector<uint8_t> bytes;
    if (const wchar_t * fault = FileFault(state, name, &bytes)) {
        Report(state, CMD_ERROR_FILE, name, fault);
        return false;
    }
    std::wstring text((bytes.size() - 2) / 2, L'\0');
    std::memcpy(text.data(), bytes.data() + 2, bytes.size() - 2);
    ++state.fileDepth;
    const bool ok = ParseText(state, text.c_str());
    --state.fileDepth;
    return ok;
}

bool ParseText(ParseState & state, const wchar_t text[]) {
    std::vector<wchar_t> token(StrLenW(text) + 1);
    const wchar_t * p = text;
    while (StrTokenW(&p, token.data(), token.size(), CMD_TOKEN_SEPARATORS)) {
        const wchar_t * t = token.data();
        if (state.awaiting) {
            CmdEntry * entry = state.awaiting;
            state.awaiting = nullptr;
            SetValue(state, entry, t);
            continue;
        }
        // A failed option token is still tried as an argument (a negative number, say).
        if ((t[0] == L'-' || t[0] == L'/') && ParseOptions(state, t))
            continue;
        if (t[0] == L'@') {
            if (!ParseFile(state, t + 1))
                return false;
            continue;
        }
        if (!TakeArgument(state, t))
            return false;
    }
    return true;
}

// The process command line after the program name (a quoted path is one token) and blanks.
const wchar_t * ProcessArguments() {
    const wchar_t * p = OsCmdGetLine();
    StrTokenW(&p, nullptr, 0, CMD_TOKEN_SEPARATORS);
    while (*p == L' ')
        ++p;
    return p;
}

} // namespace ICmd

bool CmdParse(HCmdParser parser, CmdExtraArgProc extraProc, CmdErrorProc errorProc, const wchar_t text[],
              void * userData) {
    ICmd::ParseState state{ICmd::GetParser(parser), extraProc, errorProc, userData, nullptr, 0, 0};
    if (!ICmd::ParseText(state, text ? text : ICmd::ProcessArguments()))
        return false;
    // An option at the very end still waiting for its value: said, as a bad value is.
    if (state.awaiting)
        ICmd::Report(state, CMD_ERROR_VALUE, state.awaiting->name ? state.awaiting->name : L"");
    if (state.positionalsUsed < state.parser->requiredCount) {
        ICmd::Report(state, CMD_ERROR_TOO_FEW, L"");
        return false;
    }
    return true;
}
