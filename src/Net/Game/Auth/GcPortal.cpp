/*
 * Logs a player in through the portal library and turns the library's notifications into login
 * results. GcPortalLoad takes the library from the game's files, writes it to disk, binds its
 * functions and initialises it; until that succeeds, logins end at once with a failure result. A
 * full login runs as a chain of notifications: signed in, account list, game token, and at last a
 * request made by GcCreateLoginRequest. The binding lives in s_portal, and what the later steps
 * need is kept in s_login.
 */
#include "Net/Game/Auth/GcPortal.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Str.h"
#include "Net/Game/Auth/GcAccountInternal.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Conn/GcConn.h"
#include "Net/Game/Auth/GcPortalAbi.h"
#include "Net/Game/Conn/GcRequest.h"
#include "Os/OsFileRead.h"
#include "Os/OsLibrary.h"
#include "Os/OsPath.h"
#include "Os/OsVersion.h"

#include <cstdarg>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <vector>

namespace IGcPortal {

constexpr uint32_t MAX_LEFTOVERS = 1000;
// Every bit is set but bit 29, as the leading hex digit D is 1101.
constexpr uint32_t CANCEL_ALL_BUT_GAME = 0xDFFFFFFF;
constexpr uint32_t PASSWORD_UNITS = 101;
constexpr uint32_t ACCOUNT_UNITS = 64;
// Names the temporary copies when they are made and finds them again in DeleteLeftovers, so both
// must use this one text.
const wchar_t TEMP_PREFIX[] = L"OvA";
const wchar_t LIBRARY_NAME[] = L"OvLoginClient.dll";

struct Functions {
    PortalInitializeFn initialize;
    PortalInitializeWithParamsFn initializeWithParams;
    PortalStartCleanupFn startCleanup;
    PortalDestroyFn destroy;
    PortalRegisterNotifyFn registerNotify;
    PortalLoginFn login;
    PortalLoginSecondaryAuthFn loginSecondaryAuth;
    PortalGetUserIdFn getUserId;
    PortalListGameAccountsFn listGameAccounts;
    PortalRequestGameTokenFn requestGameToken;
    PortalCancelLoginFn cancelLogin;
    PortalGetGameAccountListFn getGameAccountList;
};

// The names in the order they are bound, each with its slot in Functions.
struct Export {
    const char * name;
    size_t offset;
};
const Export EXPORTS[] = {
    {"PortalInitialize", offsetof(Functions, initialize)},
    {"PortalInitializeWithParams", offsetof(Functions, initializeWithParams)},
    {"PortalStartCleanup", offsetof(Functions, startCleanup)},
    {"PortalDestroy", offsetof(Functions, destroy)},
    {"PortalRegisterNotify", offsetof(Functions, registerNotify)},
    {"PortalLogin", offsetof(Functions, login)},
    {"PortalLoginSecondaryAuth", offsetof(Functions, loginSecondaryAuth)},
    {"PortalGetUserId", offsetof(Functions, getUserId)},
    {"PortalListGameAccounts", offsetof(Functions, listGameAccounts)},
    {"PortalRequestGameToken", offsetof(Functions, requestGameToken)},
    {"PortalCancelLogin", offsetof(Functions, cancelLogin)},
    {"PortalGetGameAccountList", offsetof(Functions, getGameAccountList)},
};
// Twelve names against twelve pointers: a slot added without its export, or the reverse, stops the
// build. Only the number is checked, so the pairing rests on the table.
static_assert(std::size(EXPORTS) * sizeof(void *) == sizeof(Functions));

// Indexed by language number, so the order matters: 0 is "en" and 10 is "ru".
const wchar_t * const LANGUAGE_CODES[] = {L"en", L"ko", L"fr", L"de", L"it", L"es",
                                          L"zh-Hant", L"zh-Hans", L"ja", L"pl", L"ru"};

// Indexed by code minus 5: code 14 gives element 9, PORTAL_NOTIFY_WHITELIST_IP.
const char * const NOTIFY_NAMES[] = {
    "PORTAL_NOTIFY_MIGRATE_ACCOUNT", "PORTAL_NOTIFY_QUIET", "PORTAL_NOTIFY_AUTH_ASSOCIATE_DEVICE",
    "PORTAL_NOTIFY_AUTH_DISASSOCIATE_DEVICE", "PORTAL_NOTIFY_AUTH_PORTAL_ID", "PORTAL_NOTIFY_REGISTER_PHONE",
    "PORTAL_NOTIFY_AUTHZ_REQUEST", "PORTAL_NOTIFY_GRANT_AUTHZ", "PORTAL_NOTIFY_DENY_AUTHZ",
    "PORTAL_NOTIFY_WHITELIST_IP", "PORTAL_NOTIFY_PRESENCE_WHISPER", "PORTAL_NOTIFY_PRESENCE_CHANNEL_TALK",
};  // codes 5 to 16

// Everything one load acquires. initialized turns true only when the whole load has worked, and
// temporary marks path as a file to delete on release.
struct Binding {
    OsModule library = nullptr;
    Functions fn{};
    wchar_t path[OS_PATH_CHARS] = {};
    bool temporary = false;
    bool initialized = false;
};

// What a login keeps for the notifications that follow it (the password is not kept).
struct LoginState {
    wchar_t email[GC_EMAIL_UNITS] = {};
    // The character name lives in the account state alone, where a deletion clears it.
    bool storedName = false;
    wchar_t secondName[GC_NAME_UNITS] = {};
    // Outlives a single login, so GcLogin without a password can ask for a token for the account
    // chosen last.
    wchar_t gameAccount[ACCOUNT_UNITS] = {};
};

Binding s_portal;
LoginState s_login;

// The payload starts zeroed, so a result posted without a record or an email carries zeros in
// those fields.
void PostResult(uint32_t result, const PortalNotifyRecord * record = nullptr, bool withEmail = false) {
    GcLoginResult payload{};
    payload.result = result;
    if (record)
        std::memcpy(payload.portalWords, record->words, sizeof payload.portalWords);
    if (withEmail)
        StrCopyW(payload.email, s_login.email, GC_EMAIL_UNITS);
    GcConnPost(0, GC_APP_LOGIN, sizeof payload, &payload);
}

// Clears out copies left by earlier runs, matching OvA*.dll, and ignores a deletion that fails. It
// runs before WriteLibrary so that it cannot touch the copy this run may make.
void DeleteLeftovers() {
    wchar_t folder[OS_PATH_CHARS], pattern[OS_PATH_CHARS], name[32];
    PathGetTempDir(folder, OS_PATH_CHARS);
    StrPrintfW(name, std::size(name), L"%ls*.dll", TEMP_PREFIX);
    PathCombine(pattern, folder, name, OS_PATH_CHARS);
    TArray<PathFindEntry> found;
    PathFindFiles(found, pattern, PATH_FILE);
    for (uint32_t i = 0; i < found.Count() && i < MAX_LEFTOVERS; ++i)
        PathDeleteFile(found[i].path);
}

bool ReadLibrary(std::vector<uint8_t> * bytes) {
    uint32_t error = 0;
    HFile file = FileOpenStream(nullptr, GC_PORTAL_FILE_ID, 0, FILE_OPEN_READ | FILE_OPEN_READONLY, &error);
    if (!file)
        return false;
    uint32_t size = 0;
    const uint8_t * data = FileRead(file, &size);
    // The bytes are copied out before the file's buffer is freed. Afterwards data serves only as a
    // flag in the return, where an empty file also counts as failure.
    if (data) {
        bytes->assign(data, data + size);
        FileFreeData(file, data);
    }
    HandleClose(file);
    return data && size;
}

// Writes the library beside the program unless the same bytes are there already; a copy in
// the temporary folder when that fails. False (and *needsRights) when there is nowhere to write.
bool WriteLibrary(const std::vector<uint8_t> & bytes, const GcPortalOptions & options, bool * needsRights) {
    wchar_t folder[OS_PATH_CHARS];
    PathGetExeFolder(folder, OS_PATH_CHARS);
    PathCombine(s_portal.path, folder, LIBRARY_NAME, OS_PATH_CHARS);
    std::vector<uint8_t> existing;
    // Comparing contents first lets an unchanged library pass without a write, so the folder need
    // not be writable once the right copy is there.
    if (OsReadWholeFile(s_portal.path, bytes.size(), &existing) && existing == bytes)
        return true;
    const uint32_t error = OsLibraryWriteFile(s_portal.path, bytes.data(), bytes.size());
    if (!error)
        return true;
    // Access denied without a passing installCheck reports the missing rights and stops here. Any
    // other error, or a check that passes, goes on to the temporary copy.
    if (error == OS_ERROR_ACCESS_DENIED && !(options.installCheck && options.installCheck())) {
        *needsRights = true;
        return false;
    }
    if (!OsLibraryMakeTempFile(TEMP_PREFIX, s_portal.path, OS_PATH_CHARS)) {
        LogPrintW(LOG_LEVEL_ERROR, L"Failed to write Portal .dll err=%u", error);
        return false;
    }
    // Set before the write, so that Release also deletes a copy that was only partly written.
    s_portal.temporary = true;
    if (const uint32_t tempError = OsLibraryWriteFile(s_portal.path, bytes.data(), bytes.size())) {
        LogPrintW(LOG_LEVEL_ERROR, L"Failed to write Portal .dll '%ls' err=%u", s_portal.path, tempError);
        return false;
    }
    return true;
}

// What a developer's run lacks when the library is the loopback servers' unsigned stand-in.
const char * UnsignedHint(OsSignatureResult signature) {
#ifdef OV_DEV
    if (signature == OS_SIGNATURE_UNSIGNED)
        return " (an unsigned library loads with -devunsigned, as scripts/run.sh gives with its loopback servers)";
#endif
    (void)signature;
    return "";
}

bool Bind() {
    OsSignatureResult signature = OS_SIGNATURE_TRUSTED;
    uint32_t error = 0;
    s_portal.library = OsLibraryLoadVerified(s_portal.path, &signature, &error);
    if (!s_portal.library) {
        // A nonzero error means loading itself failed; zero means the library was refused, with
        // the verdict in signature.
        if (error)
            LogPrintW(LOG_LEVEL_ERROR, L"Failed to load Portal .dll '%ls' err=%u", s_portal.path, error);
        else
            LogPrintW(LOG_LEVEL_ERROR, L"Portal .dll '%ls' refused: %hs; no login through the portal this run%hs",
                      s_portal.path, OsSignatureResultName(signature), UnsignedHint(signature));
        return false;
    }
    auto * slots = reinterpret_cast<uint8_t *>(&s_portal.fn);
    for (const Export & e : EXPORTS) {
        void * found = OsLibraryFind(s_portal.library, e.name);
        // The library is still loaded on this return; GcPortalLoad then calls Release, which frees
        // it.
        if (!found) {
            LogPrintA(LOG_LEVEL_ERROR, "Portal function %s not found in DLL", e.name);
            return false;
        }
        std::memcpy(slots + e.offset, &found, sizeof found);
    }
    return true;
}

// Initialises the library with the portal server option or the plain port.
bool Initialize(const GcPortalOptions & options) {
    // A nonzero options.port wins; for zero each branch below has its own default.
    uint32_t port = options.port;
    if (options.server && options.server[0]) {
        LogPrintW(LOG_LEVEL_INFO, L"Using Portal DLL %ls with %u, %u, %ls", s_portal.path, 1u, 0u, options.server);
        if (!port)
            port = GC_PORTAL_SERVER_PORT;
        NetAddress server{};
        if (!ExeAddrParse(&server, options.server, port)) {
            LogPrintW(LOG_LEVEL_ERROR, L"Portal server '%ls' is not a dotted address: portal not used", options.server);
            return false;
        }
        s_portal.fn.initializeWithParams(1, 0, &server, ExeAddrGetPort(&server), AppGetProductCode());
        return true;
    }
    s_portal.fn.initialize(port ? port : GC_PORTAL_DEFAULT_PORT);
    return true;
}

// Frees what a failed or finished load left: the library and a temporary copy.
void Release() {
    // The library is freed before the file is deleted, because Windows will not delete a DLL that
    // is loaded. The binding is reset last, since the messages and the deletion still need the
    // path.
    if (s_portal.library) {
        uint32_t error = 0;
        if (!OsLibraryFree(s_portal.library, &error)) {
            wchar_t line[OS_PATH_CHARS + 64];
            StrPrintfW(line, std::size(line), L"Failed to unload Portal .dll '%ls' err=%u\n", s_portal.path, error);
            OsDebugOutput(line);
            // Cuts the newline that the debugger output needed and the log line does not.
            line[StrLenW(line) - 1] = 0;
            LogPrintW(LOG_LEVEL_ERROR, L"%ls", line);
        }
    }
    if (s_portal.temporary)
        PathDeleteFile(s_portal.path);
    s_portal = Binding{};
}

// A null record becomes a shared zeroed one, so the handlers can read it without testing, and its
// words[0] reads as no error.
const PortalNotifyRecord * RecordOf(va_list args) {
    static const PortalNotifyRecord s_empty{};
    const auto * record = va_arg(args, const PortalNotifyRecord *);
    return record ? record : &s_empty;
}

// Only a single account goes on, straight to the token request. With none, words[0] chooses
// between an error result and a plain "no game account" result; with several, the login ends.
void OnGameAccounts(const PortalNotifyRecord * record) {
    const wchar_t * const * names = nullptr;
    const uint32_t count = GcGetPortalGameAccounts(&names);
    if (count == 0) {
        LogPrintA(LOG_LEVEL_ERROR, "No Ov1 account associated with this portal account");
        PostResult(record->words[0] ? GC_LOGIN_NO_ACCOUNT_ERROR : GC_LOGIN_NO_GAME_ACCOUNT, nullptr, true);
    } else if (count == 1) {
        GcSelectGameAccount(names[0]);
    } else {
        LogPrintA(LOG_LEVEL_ERROR, "Too many Ov1 accounts associated with this portal account (n=%u)", count);
        PostResult(GC_LOGIN_TOO_MANY_ACCOUNTS);
    }
}

void OnGameToken(const PortalNotifyRecord * record) {
    if (record->words[0]) {
        PostResult(record->words[0], record);
        LogPrintA(LOG_LEVEL_INFO, "Portal login failure");
        return;
    }
    // The id comes from the library and the token from the record. A null id is replaced so that
    // GcCreateLoginRequest still gets a buffer of GC_RECORD_BYTES.
    const uint8_t * userId = s_portal.fn.getUserId();
    uint8_t token[GC_RECORD_BYTES];
    std::memcpy(token, record->values, sizeof token);
    static const uint8_t s_noUser[GC_RECORD_BYTES] = {};
    if (!GcCreateLoginRequest(userId ? userId : s_noUser, token, GcGetLoginCharacterName(), s_login.secondName,
                              s_login.email, s_login.storedName)) {
        PostResult(GC_LOGIN_PORTAL_UNEXPECTED);
        return;
    }
    LogPrintA(LOG_LEVEL_INFO, "Portal login success");
}

} // namespace IGcPortal

using namespace IGcPortal;

// On false, needsRights tells the caller whether missing write access was what stopped the load;
// it is cleared first so that it holds a value on every return.
bool GcPortalLoad(const GcPortalOptions & options, bool * needsRights) {
    *needsRights = false;
    OsVersionInfo version;
    // Refuses major version 4 and below and 5.0, while 5.1 and later pass. If the version cannot
    // be read, the load goes ahead.
    if (OsGetVersionInfo(&version) && (version.major <= 4 || (version.major == 5 && version.minor == 0))) {
        LogPrintA(LOG_LEVEL_ERROR, "Portal not supported on this version of Windows (%u)", version.major);
        return false;
    }
    DeleteLeftovers();
    std::vector<uint8_t> bytes;
    if (!ReadLibrary(&bytes))
        return false;
    // The chain stops at the first failure, and Release undoes what the earlier steps did, so a
    // failed load leaves an empty binding and can be tried again.
    if (!WriteLibrary(bytes, options, needsRights) || !Bind() || !Initialize(options)) {
        Release();
        return false;
    }
    s_portal.initialized = true;
    return true;
}

bool GcPortalIsInitialized() {
    return s_portal.initialized;
}

void GcPortalStartCleanup() {
    if (s_portal.initialized)
        s_portal.fn.startCleanup();
}

void GcPortalUnload() {
    // destroy lives in the library, so it must run before Release unloads it. On a second call
    // initialized is false and Release finds nothing to free.
    if (s_portal.initialized)
        s_portal.fn.destroy();
    Release();
}

const wchar_t * GcPortalLanguageCode(int32_t language) {
    return language >= 0 && size_t(language) < std::size(LANGUAGE_CODES) ? LANGUAGE_CODES[language] : nullptr;
}

void GcLogin(const wchar_t email[], const wchar_t password[], const wchar_t characterName[],
             const wchar_t secondName[]) {
    GcCancelRequests(CANCEL_ALL_BUT_GAME);
    if (!s_portal.initialized) {
        PostResult(GC_LOGIN_PORTAL_MISSING);
        return;
    }
    // A null name means the one already in the account state; storedName carries that choice to
    // GcCreateLoginRequest.
    if (characterName) {
        IGcAccount::CopyText(IGcAccount::TheState().characterName, GC_NAME_UNITS, characterName);
        s_login.storedName = false;
    } else {
        s_login.storedName = true;
    }
    // Without both an email and a password there is no sign-in: the token is requested directly
    // for the account kept in s_login, and the earlier email and second name stay in place.
    if (!email || !email[0] || !password || !password[0]) {
        s_portal.fn.requestGameToken(AppGetProductCode(), s_login.gameAccount);
        return;
    }
    StrCopyW(s_login.email, email, GC_EMAIL_UNITS);
    StrCopyW(s_login.secondName, secondName ? secondName : L"", GC_NAME_UNITS);
    // Registered before login starts, so that its notifications have a handler from the first one
    // on.
    s_portal.fn.registerNotify(&GcOnPortalNotify, 0);
    s_portal.fn.login(email, password, GcPortalLanguageCode(GcGetLanguage()));
}

void GcOnPortalNotify(uint32_t code, uintptr_t user, ...) {
    va_list args;
    va_start(args, user);
    // The record pointer is the only variadic argument read, and the record itself is not part of
    // the list, so va_end can come before its fields are used.
    const PortalNotifyRecord * record = RecordOf(args);
    va_end(args);
    const uint16_t error = record->words[0];
    switch (code) {
    case PORTAL_NOTIFY_LOGIN:
        // Error 42 gets its own result and other errors pass through unchanged. With 0 the chain
        // goes on by asking for the game accounts, which PORTAL_NOTIFY_GAME_ACCOUNTS handles.
        if (error)
            PostResult(error == 42 ? uint32_t(GC_LOGIN_PORTAL_ERROR_42) : error, record);
        else
            s_portal.fn.listGameAccounts(AppGetProductCode());
        return;
    case PORTAL_NOTIFY_GAME_ACCOUNTS:
        OnGameAccounts(record);
        return;
    case PORTAL_NOTIFY_GAME_TOKEN:
        OnGameToken(record);
        return;
    case PORTAL_NOTIFY_SECOND_STEP:
        // Without an error only the first value is posted; GcSendSecondaryAuth is the way to hand
        // the library a code in return.
        if (error)
            PostResult(error, record);
        else
            GcConnPost(0, GC_APP_PORTAL_SECOND_STEP, sizeof record->values[0], &record->values[0]);
        return;
    case PORTAL_NOTIFY_QUIET:
        return;
    default:
        LogPrintA(LOG_LEVEL_ERROR, "Unknown PortalNotify code = %s",
                  code >= 5 && code <= 16 ? NOTIFY_NAMES[code - 5] : "PORTAL_NOTIFY_UNKNOWN_CODE");
        PostResult(GC_LOGIN_PORTAL_UNEXPECTED);
        return;
    }
}

// The name is copied because it may point into the library's own list. It is kept even when the
// portal is not loaded, and null stores an empty name.
void GcSelectGameAccount(const wchar_t name[]) {
    StrCopyW(s_login.gameAccount, name ? name : L"", ACCOUNT_UNITS);
    if (s_portal.initialized)
        s_portal.fn.requestGameToken(AppGetProductCode(), s_login.gameAccount);
}

// The array is handed on as the library gave it, not copied. A null array counts as 0 accounts
// whatever list.count says, and the zeroed list gives the same answer when the portal is not
// loaded.
uint32_t GcGetPortalGameAccounts(const wchar_t * const ** names) {
    PortalAccountList list{};
    if (s_portal.initialized)
        s_portal.fn.getGameAccountList(&list);
    if (!list.names) {
        *names = nullptr;
        return 0;
    }
    *names = list.names;
    return list.count;
}

void GcSendSecondaryAuth(const wchar_t code[], uint32_t value) {
    if (s_portal.initialized)
        s_portal.fn.loginSecondaryAuth(code, value);
}

void GcPortalCancelLogin() {
    if (s_portal.initialized)
        s_portal.fn.cancelLogin(1);
}
