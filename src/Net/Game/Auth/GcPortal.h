// The login portal: its library written out of the data archive, checked, loaded and bound;
// logins through it end in the authentication server's login request.
#pragma once
#include <cstdint>

constexpr uint32_t GC_PORTAL_FILE_ID = 376457;
constexpr uint32_t GC_PORTAL_DEFAULT_PORT = 6112;
constexpr uint32_t GC_PORTAL_SERVER_PORT = 6600;  // default port of a named portal server

// Results of application message 14 that the portal path produces.
enum : uint32_t {
    GC_LOGIN_PORTAL_ERROR_42   = 242,
    GC_LOGIN_PORTAL_UNEXPECTED = 243,
    GC_LOGIN_NO_GAME_ACCOUNT   = 244,
    GC_LOGIN_TOO_MANY_ACCOUNTS = 245,
    GC_LOGIN_PORTAL_MISSING    = 248,
    GC_LOGIN_NO_ACCOUNT_ERROR  = 249,
};
// Application message: a second login step is needed (payload: the portal's value).
constexpr uint32_t GC_APP_PORTAL_SECOND_STEP = 205;

struct GcPortalOptions {
    const wchar_t * server;  // the "portal" option: a dotted address, optionally ":port"; null or empty: none
    uint32_t port;           // number option slot 52; 0 when not set
    bool (*installCheck)();  // the start-up's installation check; null counts as failed
};

// Writes the library beside the program (or to a temporary copy), loads it when its signature
// passes the load policy, binds its functions and initialises it. False when the portal is not
// available; *needsRights then tells whether writing it needs rights the process lacks.
bool GcPortalLoad(const GcPortalOptions & options, bool * needsRights);
bool GcPortalIsInitialized();
void GcPortalStartCleanup();
void GcPortalUnload();

// The code the portal gets for the layer's language (null: none).
const wchar_t * GcPortalLanguageCode(int32_t language);

// Application message 43: whether a portal login is active (GcIsPortalLoginActive), posted
// after the login completes, when the logged-in connection is lost and at logout.
constexpr uint32_t GC_APP_PORTAL_STATE = 43;
// A character name is stored for the login and the authentication connection is ready.
bool GcIsPortalLoginActive();
void GcPostPortalState();

// Logs in through the portal; without an e-mail or a password the stored game account's token
// is requested again. The outcome is application message 14.
void     GcLogin(const wchar_t email[], const wchar_t password[], const wchar_t characterName[],
                 const wchar_t secondName[]);
// The notification callback: (code, user value, const PortalNotifyRecord *).
void     GcOnPortalNotify(uint32_t code, uintptr_t user, ...);
void     GcSelectGameAccount(const wchar_t name[]);
// The portal's game account names; their count.
uint32_t GcGetPortalGameAccounts(const wchar_t * const ** names);
void     GcSendSecondaryAuth(const wchar_t code[], uint32_t value);
void     GcPortalCancelLogin();
