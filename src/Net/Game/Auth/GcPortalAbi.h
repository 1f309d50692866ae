// The login-portal library as this program binds it: twelve functions found by their
// undecorated names. The library is outside this program; these points of its interface are
// fixed here (the test stand-in builds against this header):
// - the exports use the standard calling convention (__stdcall on i686; the library's .def
//   file keeps the names undecorated); the notification callback is variadic, so __cdecl;
// - strings are const wchar_t * (UTF-16, terminated);
// - every function returns a uint32_t status (0 accepted) that the program does not rely on,
//   except PortalGetUserId (a pointer to 16 bytes that stay valid until the next login) and
//   PortalStartCleanup and PortalDestroy (nothing);
// - the account list is an array of `count` const wchar_t * names, owned by the library and
//   valid until its next call;
// - notification 4 (game accounts) tells only that the list is ready: the count is the one
//   PortalGetGameAccountList returns (the record's count word is informative).
#pragma once
#include "Exe/ExeAddr.h"

#include <cstdint>

#if defined(__i386__)
#define GC_PORTAL_CALL __stdcall
#else
#define GC_PORTAL_CALL
#endif

// What the callback's first variable argument points to.
struct PortalNotifyRecord {
    uint16_t words[4];   // words[0]: 0 success, else the portal's error code
    uint32_t values[4];  // notification 1: values[0] the second step's value; 2: the 16-byte
                         // game token; 4: values[1] the number of accounts
};
static_assert(sizeof(PortalNotifyRecord) == 24);

enum : uint32_t {
    PORTAL_NOTIFY_LOGIN = 0,
    PORTAL_NOTIFY_SECOND_STEP = 1,
    PORTAL_NOTIFY_GAME_TOKEN = 2,
    PORTAL_NOTIFY_GAME_ACCOUNTS = 4,
    PORTAL_NOTIFY_QUIET = 6,
};

struct PortalAccountList {
    const wchar_t * const * names;
    uint32_t count;
};

constexpr uint32_t PORTAL_USER_ID_BYTES = 16;

// (code, user value, const PortalNotifyRecord *)
using PortalNotifyProc = void (__cdecl *)(uint32_t code, uintptr_t user, ...);

using PortalInitializeFn = uint32_t (GC_PORTAL_CALL *)(uint32_t port);
using PortalInitializeWithParamsFn = uint32_t (GC_PORTAL_CALL *)(uint32_t one, uint32_t zero, const NetAddress * server,
                                                                 uint32_t port, const wchar_t product[]);
using PortalStartCleanupFn = void (GC_PORTAL_CALL *)();
using PortalDestroyFn = void (GC_PORTAL_CALL *)();
using PortalRegisterNotifyFn = uint32_t (GC_PORTAL_CALL *)(PortalNotifyProc proc, uintptr_t user);
using PortalLoginFn = uint32_t (GC_PORTAL_CALL *)(const wchar_t email[], const wchar_t password[],
                                                  const wchar_t language[]);
using PortalLoginSecondaryAuthFn = uint32_t (GC_PORTAL_CALL *)(const wchar_t code[], uint32_t value);
using PortalGetUserIdFn = const uint8_t * (GC_PORTAL_CALL *)();
using PortalListGameAccountsFn = uint32_t (GC_PORTAL_CALL *)(const wchar_t product[]);
using PortalRequestGameTokenFn = uint32_t (GC_PORTAL_CALL *)(const wchar_t product[], const wchar_t account[]);
using PortalCancelLoginFn = uint32_t (GC_PORTAL_CALL *)(uint32_t one);
using PortalGetGameAccountListFn = uint32_t (GC_PORTAL_CALL *)(PortalAccountList * out);
