/*
 * Turns a command line into option values: the line is split into tokens, the tokens are matched
 * against an option table, and each match goes to a callback. For the built-in table that callback
 * writes into one process-wide store through the same setters other code can call, so the last
 * write to a slot wins. The string getter returns a pointer into that store, so a later set of the
 * same slot changes the text its caller holds. Nothing here locks the store.
 */
#include "App/MainArgs.h"
#include "Base/rtl/EdError.h"

#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

namespace IMainArgs {

struct Store {
    bool parsed = false;
    uint32_t flags[MAIN_ARG_FLAGS] = {};
    // Indexed by slot minus MAIN_ARG_STRINGS_FIRST: MAIN_ARG_CHARACTER, slot 41, is row 2.
    wchar_t strings[MAIN_ARG_STRINGS][MAIN_ARG_STRING_CHARS] = {};
};

Store s_store;

// The named options that start-up and the application start read.
const MainArgOption OPTIONS[] = {
    {L"character", MAIN_ARG_KIND_STRING, MAIN_ARG_CHARACTER},
    {L"diag", MAIN_ARG_KIND_FLAG, MAIN_ARG_DIAG},
    {L"dsound", MAIN_ARG_KIND_FLAG, MAIN_ARG_DSOUND},
    {L"email", MAIN_ARG_KIND_STRING, MAIN_ARG_EMAIL},
    {L"exit", MAIN_ARG_KIND_FLAG, MAIN_ARG_EXIT},
    {L"lodfull", MAIN_ARG_KIND_FLAG, MAIN_ARG_LODFULL},
    {L"mce", MAIN_ARG_KIND_FLAG, MAIN_ARG_MCE},
    {L"mute", MAIN_ARG_KIND_FLAG, MAIN_ARG_MUTE},
    {L"nosound", MAIN_ARG_KIND_FLAG, MAIN_ARG_NOSOUND},
    {L"password", MAIN_ARG_KIND_STRING, MAIN_ARG_PASSWORD},
    {L"sndasio", MAIN_ARG_KIND_FLAG, MAIN_ARG_SNDASIO},
    {L"sndfastbuf", MAIN_ARG_KIND_FLAG, MAIN_ARG_SNDFASTBUF},
    {L"sndwinmm", MAIN_ARG_KIND_FLAG, MAIN_ARG_SNDWINMM},
};

// Quotes are dropped and only switch whether blanks separate, so -email="a b" becomes the single
// token -email=a b. An unclosed quote runs to the end of the line.
std::vector<std::wstring> Tokenize(const wchar_t line[]) {
    std::vector<std::wstring> tokens;
    std::wstring token;
    bool quoted = false;
    bool inToken = false;
    for (const wchar_t * p = line; *p; ++p) {
        if (*p == L'"') {
            quoted = !quoted;
            // A quote alone starts a token, so "" yields an empty one and can serve as an empty
            // option value.
            inToken = true;
        } else if (!quoted && (*p == L' ' || *p == L'\t' || *p == L'\r' || *p == L'\n')) {
            if (inToken)
                tokens.push_back(token);
            token.clear();
            inToken = false;
        } else {
            token += *p;
            inToken = true;
        }
    }
    if (inToken)
        tokens.push_back(token);
    return tokens;
}

// The lengths must agree first, so an abbreviation or a longer word never matches.
bool SameName(const std::wstring & text, const wchar_t name[]) {
    if (text.size() != std::wcslen(name))
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (std::towlower(text[i]) != std::towlower(name[i]))
            return false;
    return true;
}

void StoreNamed(const MainArgOption & option, const wchar_t value[]) {
    if (option.kind == MAIN_ARG_KIND_FLAG)
        MainArgSetFlag(option.slot, value[0] == L'1');
    else
        MainArgSetString(option.slot, value);
}

} // namespace IMainArgs

void MainArgParseTable(const wchar_t commandLine[], const MainArgOption table[], unsigned count, MainArgStore store) {
    ASSERT(commandLine && table && store);
    const std::vector<std::wstring> tokens = IMainArgs::Tokenize(commandLine);
    // The first token is the program's path.
    for (size_t i = 1; i < tokens.size(); ++i) {
        // Names need at least one character after the dash or slash, which also keeps name.back()
        // below valid when there is no separator.
        const std::wstring & token = tokens[i];
        if (token.size() < 2 || (token[0] != L'-' && token[0] != L'/'))
            continue;
        std::wstring name = token.substr(1);
        std::wstring value;
        bool hasValue = false;
        // Only the first separator splits: -email=a:b gives the name email and the value a:b.
        const size_t separator = name.find_first_of(L"=:");
        if (separator != std::wstring::npos) {
            value = name.substr(separator + 1);
            name.resize(separator);
            hasValue = true;
        }
        wchar_t presence = L'1';
        // A trailing sign counts only without a separator: -mute- becomes mute with presence 0,
        // while in -password=x- the dash stays in the value.
        if (!hasValue && (name.back() == L'+' || name.back() == L'-')) {
            presence = name.back() == L'+' ? L'1' : L'0';
            name.pop_back();
        }
        for (unsigned e = 0; e < count; ++e) {
            const MainArgOption & option = table[e];
            if (!IMainArgs::SameName(name, option.name))
                continue;
            if (option.kind == MAIN_ARG_KIND_FLAG) {
                const wchar_t flag[] = {presence, 0};
                store(option, flag);
            } else if (hasValue) {
                store(option, value.c_str());
            } else if (i + 1 < tokens.size()) {
                // Advancing i consumes the next token as the value, even one that starts with a
                // dash, so it is not read as an option itself. At the end of the line nothing is
                // stored.
                store(option, tokens[++i].c_str());
            }
            break;
        }
    }
}

void MainArgParse(const wchar_t commandLine[]) {
    if (IMainArgs::s_store.parsed)
        return;
    IMainArgs::s_store.parsed = true;
    MainArgParseTable(commandLine, IMainArgs::OPTIONS, sizeof(IMainArgs::OPTIONS) / sizeof(IMainArgs::OPTIONS[0]),
                      IMainArgs::StoreNamed);
}

uint32_t MainArgGetFlag(unsigned slot) {
    ASSERT(slot < MAIN_ARG_FLAGS);
    return IMainArgs::s_store.flags[slot];
}

const wchar_t * MainArgGetString(unsigned slot) {
    ASSERT(slot >= MAIN_ARG_STRINGS_FIRST && slot < MAIN_ARG_STRINGS_FIRST + MAIN_ARG_STRINGS);
    return IMainArgs::s_store.strings[slot - MAIN_ARG_STRINGS_FIRST];
}

void MainArgSetFlag(unsigned slot, uint32_t value) {
    ASSERT(slot < MAIN_ARG_FLAGS);
    IMainArgs::s_store.flags[slot] = value ? 1 : 0;
}

void MainArgSetString(unsigned slot, const wchar_t text[]) {
    ASSERT(slot >= MAIN_ARG_STRINGS_FIRST && slot < MAIN_ARG_STRINGS_FIRST + MAIN_ARG_STRINGS);
    ASSERT(text);
    wchar_t * out = IMainArgs::s_store.strings[slot - MAIN_ARG_STRINGS_FIRST];
    // wcsncpy fills the rest with zeros, so no tail of a longer earlier text remains, but it adds
    // no terminator to a text of 259 characters or more; the next line does.
    std::wcsncpy(out, text, MAIN_ARG_STRING_CHARS - 1);
    out[MAIN_ARG_STRING_CHARS - 1] = 0;
}

#ifdef OV_DEV
void MainArgReset() {
    IMainArgs::s_store = IMainArgs::Store{};
}
#endif
