// Stands in for the closed login-portal library in tests (never shipped). It opens no sockets:
// every answer is a notification made on the calling thread, from inside the export that
// triggers it.
//
// Interface (fixed here and in src/Net/Game/Auth/GcPortalAbi.h, which both sides compile):
// - calling convention: __stdcall exports on i686 (PortalStandIn.def keeps the twelve names
//   undecorated), the default on x86_64; the notification callback is variadic __cdecl
//   (code, user value, const PortalNotifyRecord *);
// - strings: const wchar_t *, UTF-16, terminated;
// - return types: uint32_t status (0 accepted) from every function except PortalGetUserId
//   (pointer to 16 bytes, valid until the next login) and PortalStartCleanup/PortalDestroy (void);
// - the account list: PortalGetGameAccountList fills {const wchar_t * const * names, count};
// - notification 4's count: the count of PortalGetGameAccountList (the record's values[1]
//   carries it too, for information).
//
// Behaviour, from the environment variable OV_PORTAL_STANDIN ("key=value" separated by ';'),
// read at each login:
//   login=N      notification 0 carries error N (0: success)
//   second=V     the login needs a second step: notification 1 with value V; then
//                PortalLoginSecondaryAuth answers with notification 0
//   accounts=N   number of game accounts, 0 to 2 (default 1)
//   listerror=N  notification 4 carries error N
//   token=N      notification 2 carries error N
//   notify=C     the login is answered by notification C instead
//   password=T   only the password T logs in: any other gets notification 0 with error 13
// The user identifier and the game token derive from the e-mail (see tools/portal_standin.py).
// Each call is appended as one line to the file named by OV_PORTAL_STANDIN_LOG (a password only
// by its length).
#include "Net/Game/Auth/GcPortalAbi.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <windows.h>

namespace {

constexpr uint16_t WRONG_PASSWORD = 13;
constexpr size_t   PASSWORD_UNITS = 128;

struct Behaviour {
    uint32_t login = 0, second = 0, accounts = 1, listError = 0, token = 0, notify = 0;
    bool hasSecond = false, hasNotify = false, hasPassword = false;
    wchar_t password[PASSWORD_UNITS] = {};
};

PortalNotifyProc s_proc;
uintptr_t s_user;
Behaviour s_behaviour;
wchar_t s_email[128];
uint8_t s_userId[PORTAL_USER_ID_BYTES];
const wchar_t * const ACCOUNT_NAMES[] = {L"Standin Account One", L"Standin Account Two"};

void Log(const wchar_t format[], ...) {
    wchar_t path[MAX_PATH];
    if (!GetEnvironmentVariableW(L"OV_PORTAL_STANDIN_LOG", path, MAX_PATH))
        return;
    wchar_t line[512];
    va_list args;
    va_start(args, format);
    _vsnwprintf(line, 510, format, args);
    va_end(args);
    line[510] = 0;
    char utf8[1600];
    const int length = WideCharToMultiByte(CP_UTF8, 0, line, -1, utf8, sizeof(utf8) - 2, nullptr, nullptr);
    if (length <= 0)
        return;
    utf8[length - 1] = '\n';
    if (FILE * file = _wfopen(path, L"ab")) {
        std::fwrite(utf8, 1, size_t(length), file);
        std::fclose(file);
    }
}

Behaviour ReadBehaviour() {
    Behaviour b;
    wchar_t text[256] = {};
    GetEnvironmentVariableW(L"OV_PORTAL_STANDIN", text, 256);
    for (wchar_t * item = text; *item;) {
        wchar_t * end = std::wcschr(item, L';');
        if (end)
            *end = 0;
        wchar_t * equals = std::wcschr(item, L'=');
        if (equals) {
            *equals = 0;
            const uint32_t value = uint32_t(std::wcstoul(equals + 1, nullptr, 10));
            if (!std::wcscmp(item, L"login")) b.login = value;
            if (!std::wcscmp(item, L"second")) { b.second = value; b.hasSecond = true; }
            if (!std::wcscmp(item, L"accounts")) b.accounts = value > 2 ? 2 : value;
            if (!std::wcscmp(item, L"listerror")) b.listError = value;
            if (!std::wcscmp(item, L"token")) b.token = value;
            if (!std::wcscmp(item, L"notify")) { b.notify = value; b.hasNotify = true; }
            if (!std::wcscmp(item, L"password")) {
                std::wcsncpy(b.password, equals + 1, PASSWORD_UNITS - 1);
                b.hasPassword = true;
            }
        }
        if (!end)
            break;
        item = end + 1;
    }
    return b;
}

// FNV-1a (64 bits) over the lower-cased e-mail's UTF-16LE units, from a given basis.
uint64_t Hash(uint64_t basis) {
    uint64_t h = basis;
    for (const wchar_t * c = s_email; *c; ++c) {
        const uint16_t unit = uint16_t(*c >= L'A' && *c <= L'Z' ? *c + 32 : *c);
        const uint8_t bytes[2] = {uint8_t(unit), uint8_t(unit >> 8)};
        for (uint8_t byte : bytes) {
            h ^= byte;
            h *= 0x100000001b3ull;
        }
    }
    return h;
}

// Bytes 0-7 and 8-15 from two bases, little-endian.
void Derive(uint64_t first, uint64_t second, uint8_t out[16]) {
    const uint64_t halves[2] = {Hash(first), Hash(second)};
    for (int i = 0; i < 16; ++i)
        out[i] = uint8_t(halves[i / 8] >> (8 * (i % 8)));
}

void Notify(uint32_t code, uint16_t error, const uint32_t values[4] = nullptr) {
    PortalNotifyRecord record{};
    record.words[0] = error;
    record.words[1] = uint16_t(code);
    if (values)
        for (int i = 0; i < 4; ++i)
            record.values[i] = values[i];
    Log(L"notify %u %u", code, error);
    if (s_proc)
        s_proc(code, s_user, &record);
}

} // namespace

extern "C" {

uint32_t GC_PORTAL_CALL PortalInitialize(uint32_t port) {
    Log(L"PortalInitialize %u", port);
    return 0;
}

uint32_t GC_PORTAL_CALL PortalInitializeWithParams(uint32_t one, uint32_t zero, const NetAddress * server,
                                                   uint32_t port, const wchar_t product[]) {
    const uint8_t * ip = reinterpret_cast<const uint8_t *>(&server->address);
    Log(L"PortalInitializeWithParams %u %u %u.%u.%u.%u:%u %u %ls", one, zero, ip[0], ip[1], ip[2], ip[3],
        (server->port >> 8) | ((server->port & 0xff) << 8), port, product);
    return 0;
}

void GC_PORTAL_CALL PortalStartCleanup() {
    Log(L"PortalStartCleanup");
}

void GC_PORTAL_CALL PortalDestroy() {
    Log(L"PortalDestroy");
    s_proc = nullptr;
}

uint32_t GC_PORTAL_CALL PortalRegisterNotify(PortalNotifyProc proc, uintptr_t user) {
    Log(L"PortalRegisterNotify %u", unsigned(user));
    s_proc = proc;
    s_user = user;
    return 0;
}

uint32_t GC_PORTAL_CALL PortalLogin(const wchar_t email[], const wchar_t password[], const wchar_t language[]) {
    Log(L"PortalLogin %ls %u %ls", email, unsigned(std::wcslen(password)), language ? language : L"(none)");
    s_behaviour = ReadBehaviour();
    std::wcsncpy(s_email, email, 127);
    Derive(0xcbf29ce484222325ull, 0x84222325cbf29ce4ull, s_userId);
    if (s_behaviour.hasPassword && std::wcscmp(password, s_behaviour.password))
        Notify(PORTAL_NOTIFY_LOGIN, WRONG_PASSWORD);
    else if (s_behaviour.hasNotify)
        Notify(s_behaviour.notify, 0);
    else if (s_behaviour.hasSecond) {
        const uint32_t values[4] = {s_behaviour.second};
        Notify(PORTAL_NOTIFY_SECOND_STEP, 0, values);
    } else
        Notify(PORTAL_NOTIFY_LOGIN, uint16_t(s_behaviour.login));
    return 0;
}

uint32_t GC_PORTAL_CALL PortalLoginSecondaryAuth(const wchar_t code[], uint32_t value) {
    Log(L"PortalLoginSecondaryAuth %ls %u", code, value);
    Notify(PORTAL_NOTIFY_LOGIN, uint16_t(s_behaviour.login));
    return 0;
}

const uint8_t * GC_PORTAL_CALL PortalGetUserId() {
    Log(L"PortalGetUserId");
    return s_userId;
}

uint32_t GC_PORTAL_CALL PortalListGameAccounts(const wchar_t product[]) {
    Log(L"PortalListGameAccounts %ls", product);
    const uint32_t values[4] = {0, s_behaviour.accounts};
    Notify(PORTAL_NOTIFY_GAME_ACCOUNTS, uint16_t(s_behaviour.listError), values);
    return 0;
}

uint32_t GC_PORTAL_CALL PortalRequestGameToken(const wchar_t product[], const wchar_t account[]) {
    Log(L"PortalRequestGameToken %ls %ls", product, account);
    uint32_t values[4] = {};
    uint8_t token[16];
    Derive(0x6c62272e07bb0142ull, 0x07bb01426c62272eull, token);
    std::memcpy(values, token, sizeof token);
    Notify(PORTAL_NOTIFY_GAME_TOKEN, uint16_t(s_behaviour.token), values);
    return 0;
}

uint32_t GC_PORTAL_CALL PortalCancelLogin(uint32_t one) {
    Log(L"PortalCancelLogin %u", one);
    return 0;
}

uint32_t GC_PORTAL_CALL PortalGetGameAccountList(PortalAccountList * out) {
    Log(L"PortalGetGameAccountList");
    out->names = ACCOUNT_NAMES;
    out->count = s_behaviour.accounts;
    return 0;
}

} // extern "C"
