#include "App/Param.h"
#include "Base/rtl/Cmd.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Str.h"
#include "Os/OsCmd.h"

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace IParam {

// Each entry's comment is its description in scripts/run.sh --help (tools/options_text.py).
const CmdOption s_options[] = {
    // <a.b.c.d[:port]> The authentication server's address (port 6112 unless given); a host name is not taken.
    {CMD_TYPE_STRING,   L"authsrv",        PARAM_AUTHSRV},
    // Screenshots are written as 24-bit .bmp files.
    {CMD_TYPE_FLAG,     L"bmp",            PARAM_BMP},
    // <name> The character to play; fills the login screen's character field (default: the stored one).
    {CMD_TYPE_STRING,   L"character",      PARAM_CHARACTER},
    // Runs the network diagnostics instead of the game; the results go to NetworkDiag.log in the data folder.
    {CMD_TYPE_FLAG,     L"diag",           PARAM_DIAG},
    // Sound through DirectSound.
    {CMD_TYPE_FLAG,     L"dsound",         PARAM_DSOUND},
    // Accepted; no effect.
    {CMD_TYPE_FLAG,     L"dx8",            PARAM_DX8},
    // <address> The account's e-mail address; fills the login screen's field (default: the stored one).
    {CMD_TYPE_STRING,   L"email",          PARAM_EMAIL},
    // Ends the run at once, right after the command line is read.
    {CMD_TYPE_FLAG,     L"exit",           PARAM_EXIT},
    // <n> Frame-rate cap, 15 to 400; the FpsLimit preference is then ignored.
    {CMD_TYPE_UNSIGNED, L"fps",            PARAM_FPS},
    // Server host names end with the fully-qualified dot (the default unless -nofqdn).
    {CMD_TYPE_FLAG,     L"fqdn",           PARAM_FQDN},
    // Every model at its highest level of detail, without distance fading.
    {CMD_TYPE_FLAG,     L"lodfull",        PARAM_LODFULL},
    // Downloads every file of the content manifest, then ends.
    {CMD_TYPE_FLAG,     L"image",          PARAM_IMAGE},
    // Accepted; no effect.
    {CMD_TYPE_STRING,   L"map",            PARAM_MAP},
    // Media Center mode: full screen even where a window is asked for; the Media Center shell starts after the run.
    {CMD_TYPE_FLAG,     L"mce",            PARAM_MCE},
    // Sound muted.
    {CMD_TYPE_FLAG,     L"mute",           PARAM_MUTE},
    // Accepted; no effect.
    {CMD_TYPE_FLAG,     L"newauth",        PARAM_NEWAUTH},
    // Accepted; no effect.
    {CMD_TYPE_FLAG,     L"oldauth",        PARAM_OLDAUTH},
    // The 3-D views take their field of view as a diagonal angle instead of a vertical one.
    {CMD_TYPE_FLAG,     L"oldfov",         PARAM_OLDFOV},
    // <text> The account's password for the login.
    {CMD_TYPE_STRING,   L"password",       PARAM_PASSWORD},
    // The game view shows its performance display.
    {CMD_TYPE_FLAG,     L"perf",           PARAM_PERF},
    // <n> Accepted; no effect.
    {CMD_TYPE_UNSIGNED, L"port",           PARAM_PORT},
    // <host> The login portal's host name.
    {CMD_TYPE_STRING,   L"portal",         PARAM_PORTAL},
    // <text> Accepted; no effect.
    {CMD_TYPE_STRING,   L"portaldll",      PARAM_PORTALDLL},
    // Checks every file of the data archive (Ov.dat) as it opens: the damaged ones are dropped and the log says how
    // they come back. Also forces the disc-install step, as -update does.
    {CMD_TYPE_FLAG,     L"repair",         PARAM_REPAIR},
    // After character selection the default map is entered instead of the character's last one, where the server
    // leaves the choice open.
    {CMD_TYPE_FLAG,     L"resetmap",       PARAM_RESETMAP},
    // Server host names without the fully-qualified dot.
    {CMD_TYPE_FLAG,     L"nofqdn",         PARAM_NOFQDN},
    // The graphics device takes no shader path.
    {CMD_TYPE_FLAG,     L"noshaders",      PARAM_NOSHADERS},
    // No sound at all (the null device).
    {CMD_TYPE_FLAG,     L"nosound",        PARAM_NOSOUND},
    // The user interface starts hidden.
    {CMD_TYPE_FLAG,     L"noui",           PARAM_NOUI},
    // Sound through the audio kit's ASIO output.
    {CMD_TYPE_FLAG,     L"sndasio",        PARAM_SNDASIO},
    // The audio kit plays with small buffers.
    {CMD_TYPE_FLAG,     L"sndfastbuf",     PARAM_SNDFASTBUF},
    // Sound through the audio kit's WinMM output.
    {CMD_TYPE_FLAG,     L"sndwinmm",       PARAM_SNDWINMM},
    // The start-up installation check asks the installer to uninstall.
    {CMD_TYPE_FLAG,     L"uninstall",      PARAM_UNINSTALL},
    // Forces the disc-install step of the start-up update.
    {CMD_TYPE_FLAG,     L"update",         PARAM_UPDATE},
    // Plays in a window (as the Windowed preference does).
    {CMD_TYPE_FLAG,     L"windowed",       PARAM_WINDOWED},
    // Skips the stored "Prefs" file for this run: every preference keeps its default.
    {CMD_TYPE_FLAG,     L"prefresetlocal", PARAM_PREFRESETLOCAL},
};
static_assert(std::size(s_options) == 36);

#ifdef OV_DEV
const CmdOption * s_devOptions;
uint32_t s_devCount;
#endif

// Filled on the main thread during start-up, before other threads read it.
struct Store {
    bool parsed;
    bool faulty;  // the parse met an error
    uint32_t flags[PARAM_FLAG_COUNT];
    wchar_t strings[PARAM_STRING_COUNT][PARAM_STRING_CHARS];
    uint32_t numbers[PARAM_NUMBER_COUNT];
};
Store s_store;

bool IsString(uint32_t slot) {
    return slot >= PARAM_STRING_FIRST && slot < PARAM_STRING_FIRST + PARAM_STRING_COUNT;
}

bool IsNumber(uint32_t slot) {
    return slot >= PARAM_NUMBER_FIRST && slot < PARAM_NUMBER_FIRST + PARAM_NUMBER_COUNT;
}

// A piece of the command line for the log: bounded, with anything unprintable as "?", so that
// a response file of random bytes neither floods nor garbles the terminal.
std::wstring Excerpt(const std::wstring & text) {
    constexpr size_t MAX_CHARS = 64;
    std::wstring out;
    for (size_t i = 0; i < text.size() && i < MAX_CHARS; ++i) {
        const wchar_t c = text[i];
        const bool printable = (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c < 0xD800 && c != 0x2028 && c != 0x2029) ||
                               (c >= 0xF900 && c <= 0xFFFD);
        out += printable ? c : L'?';
    }
    if (text.size() > MAX_CHARS)
        out += L"...";
    return out;
}

// A bad value is logged and the parse goes on; the first other error stops it, and is logged
// once the parse has ended (a failed option token is reported again as a surplus argument).
void OnError(const wchar_t message[], uint32_t kind, const wchar_t argument[], const wchar_t value[],
             void * userData) {
    auto * stop = static_cast<std::wstring *>(userData);
    s_store.faulty = true;
    if (kind == CMD_ERROR_VALUE) {
        if (value[0])
            LogPrintW(LOG_LEVEL_ERROR, L"Command line: %ls", Excerpt(message).c_str());
        else
            LogPrintW(LOG_LEVEL_ERROR, L"Command line: -%ls has no value", Excerpt(argument).c_str());
    } else if (stop->empty()) {
        // The command line's piece bounded; the parser's own reason for a file whole.
        *stop = Excerpt(message);
        if (kind == CMD_ERROR_FILE && value[0])
            *stop += L" (" + std::wstring(value) + L")";
    }
}

// -exit wherever it stands, also after an error: a command line with a mistake in it must
// not leave a run that was asked to end running.
bool ExitGivenAnywhere() {
    const wchar_t * p = OsCmdGetLine();
    std::vector<wchar_t> token(StrLenW(p) + 1);
    // The program name first.
    StrTokenW(&p, token.data(), token.size(), CMD_TOKEN_SEPARATORS);
    while (StrTokenW(&p, token.data(), token.size(), CMD_TOKEN_SEPARATORS)) {
        const wchar_t * name = token.data();
        if (*name != L'-' && *name != L'/')
            continue;
        while (*name == L'-' || *name == L'/')
            ++name;
        if (!StrCmpIW(name, L"exit") || !StrCmpIW(name, L"exit+"))
            return true;
    }
    return false;
}

// A secret read from the command line leaves the kept line too: the token that holds it becomes
// blanks, and so does the option token just before it when the value stood alone.
void ForgetOnLine(const wchar_t value[]) {
    const std::wstring_view secret(value);
    if (secret.empty())
        return;
    const wchar_t * line = OsCmdGetLine();
    const wchar_t * p = line;
    std::vector<wchar_t> token(StrLenW(line) + 1);
    // The program name first.
    StrTokenW(&p, nullptr, 0, CMD_TOKEN_SEPARATORS);
    bool afterOption = false;
    size_t optionFrom = 0, optionTo = 0;
    for (const wchar_t * from = p; StrTokenW(&p, token.data(), token.size(), CMD_TOKEN_SEPARATORS); from = p) {
        const std::wstring_view t(token.data());
        const size_t start = size_t(from - line), end = size_t(p - line);
        const bool option = !t.empty() && (t[0] == L'-' || t[0] == L'/');
        if (t == secret) {
            OsCmdBlank(start, end - start);
            if (afterOption)
                OsCmdBlank(optionFrom, optionTo - optionFrom);
        } else if (option && t.size() > secret.size() && t.ends_with(secret)) {
            OsCmdBlank(start, end - start);
        }
        afterOption = option;
        optionFrom = start;
        optionTo = end;
    }
}

} // namespace IParam

void ParamParse() {
    using namespace IParam;
    if (s_store.parsed)
        return;
    s_store.parsed = true;
    std::vector<CmdOption> table(std::begin(s_options), std::end(s_options));
#ifdef OV_DEV
    table.insert(table.end(), s_devOptions, s_devOptions + s_devCount);
#endif
    HCmdParser parser = CmdParserCreate(table.data(), uint32_t(table.size()));
    ASSERT(parser);
    // Whatever was read before an error stands; start-up goes on.
    std::wstring stop;
    const bool parsed = CmdParse(parser, nullptr, OnError, nullptr, &stop);
    s_store.faulty = s_store.faulty || !parsed;
    if (!parsed)
        LogPrintW(LOG_LEVEL_ERROR, L"Command line ignored from an error on: %ls", stop.c_str());
    for (const CmdOption & option : s_options) {
        switch (option.kind & CMD_TYPE_MASK) {
        case CMD_TYPE_FLAG:
            ASSERT(option.slot < PARAM_FLAG_COUNT);
            s_store.flags[option.slot] = CmdGetBool(parser, option.slot) ? 1 : 0;
            break;
        case CMD_TYPE_STRING:
            ASSERT(IsString(option.slot));
            StrCopyW(s_store.strings[option.slot - PARAM_STRING_FIRST], CmdGetString(parser, option.slot), PARAM_STRING_CHARS);
            break;
        case CMD_TYPE_UNSIGNED:
            ASSERT(IsNumber(option.slot));
            s_store.numbers[option.slot - PARAM_NUMBER_FIRST] = CmdGetUnsigned(parser, option.slot);
            break;
        default:
            FATAL("");
        }
    }
    HandleClose(parser);
    if (!parsed && !s_store.flags[PARAM_EXIT] && ExitGivenAnywhere()) {
        s_store.flags[PARAM_EXIT] = 1;
        LogPrintA(LOG_LEVEL_ERROR, "-exit stands after the error: the run ends as asked");
    }
}

bool ParamHadError() {
    return IParam::s_store.faulty;
}

uint32_t ParamGetFlag(uint32_t slot) {
    ASSERT(slot < PARAM_FLAG_COUNT);
    return IParam::s_store.flags[slot];
}

uint32_t ParamSetFlag(uint32_t slot, uint32_t value) {
    ASSERT(slot < PARAM_FLAG_COUNT);
    IParam::s_store.flags[slot] = value;
    return 1;
}

const wchar_t * ParamGetString(uint32_t slot) {
    ASSERT(IParam::IsString(slot));
    return IParam::s_store.strings[slot - PARAM_STRING_FIRST];
}

uint32_t ParamSetString(uint32_t slot, const wchar_t text[]) {
    ASSERT(IParam::IsString(slot) && text);
    StrCopyW(IParam::s_store.strings[slot - PARAM_STRING_FIRST], text, PARAM_STRING_CHARS);
    return 1;
}

void ParamWipeString(uint32_t slot) {
    ASSERT(IParam::IsString(slot));
    IParam::ForgetOnLine(IParam::s_store.strings[slot - PARAM_STRING_FIRST]);
    MemWipe(IParam::s_store.strings[slot - PARAM_STRING_FIRST], sizeof(IParam::s_store.strings[0]));
}

uint32_t ParamGetNumber(uint32_t slot) {
    ASSERT(IParam::IsNumber(slot));
    return IParam::s_store.numbers[slot - PARAM_NUMBER_FIRST];
}

#ifdef OV_DEV
void ParamTestSetNumber(uint32_t slot, uint32_t value) {
    ASSERT(IParam::IsNumber(slot));
    IParam::s_store.numbers[slot - PARAM_NUMBER_FIRST] = value;
}

void ParamDevAcceptOptions(const CmdOption table[], uint32_t count) {
    IParam::s_devOptions = table;
    IParam::s_devCount = count;
}

void ParamTestReset() {
    IParam::s_store = {};
}
#endif
