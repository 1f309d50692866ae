// The login control: account name or e-mail, password and the optional security character
// name. Its hosts talk to it only through the messages below.
#pragma once
#include "Engine/Frame/Frame.h"

// Style bits its host gives the control's frame.
constexpr uint32_t ACT_CTL_LOGIN_NO_ACCOUNT = 0x1000;
constexpr uint32_t ACT_CTL_LOGIN_NO_SECURITY = 0x2000;
constexpr uint32_t ACT_CTL_LOGIN_NO_REMEMBER = 0x4000;

enum : uint32_t {
    ACT_CTL_LOGIN_CHILD_ACCOUNT_TITLE,
    ACT_CTL_LOGIN_CHILD_ACCOUNT,
    ACT_CTL_LOGIN_CHILD_REMEMBER,
    ACT_CTL_LOGIN_CHILD_PASSWORD_TITLE,
    ACT_CTL_LOGIN_CHILD_PASSWORD,
    ACT_CTL_LOGIN_CHILD_SECURITY_TITLE,
    ACT_CTL_LOGIN_CHILD_SECURITY_DESC,
    ACT_CTL_LOGIN_CHILD_SECURITY,
};

// Host commands.
constexpr uint32_t ACT_CTL_LOGIN_FILL = 1070;          // data: ActLoginForm *
constexpr uint32_t ACT_CTL_LOGIN_RESET = 1071;         // clears both fields
constexpr uint32_t ACT_CTL_LOGIN_CLEAR_PASSWORD = 1072;
constexpr uint32_t ACT_CTL_LOGIN_GET_READY = 1073;     // result: uint32_t *
constexpr uint32_t ACT_CTL_LOGIN_FOCUS_ACCOUNT = 1074;
constexpr uint32_t ACT_CTL_LOGIN_FOCUS_FIRST_EMPTY = 1075;
constexpr uint32_t ACT_CTL_LOGIN_SET_MODE = 1076;      // data: region mode 0..2

// To the host: readiness (value 1 when both fields are filled).
constexpr uint32_t ACT_CTL_LOGIN_NOTIFY_READY = 6;

// Creation parameter: both may be null, the pair may not.
struct ActCtlLoginParam {
    const wchar_t * email;
    const wchar_t * securityName;
};

constexpr uint32_t ACT_LOGIN_ACCOUNT_UNITS = 64;
constexpr uint32_t ACT_LOGIN_PASSWORD_UNITS = 202;
constexpr uint32_t ACT_LOGIN_PASSWORD_COPIED = 101;
constexpr uint32_t ACT_LOGIN_SECURITY_UNITS = 20;

// What message 1070 fills; the host wipes it once the login has it.
struct ActLoginForm {
    wchar_t account[ACT_LOGIN_ACCOUNT_UNITS];
    wchar_t password[ACT_LOGIN_PASSWORD_UNITS];
    wchar_t securityName[ACT_LOGIN_SECURITY_UNITS];
};
static_assert(sizeof(ActLoginForm) == 286 * sizeof(wchar_t));

void ActCtlLoginProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// The account field: an edit that shows the region's account suffix behind a name typed
// without "@" and marks characters an account name may not hold.
constexpr uint32_t ACT_LOGIN_FIELD_GET_ACCOUNT = 82;  // data: units, result: wchar_t buffer
constexpr uint32_t ACT_LOGIN_FIELD_SET_MODE = 83;     // data: 0 by language, 1 or 2 the partner services
constexpr uint32_t ACT_LOGIN_FIELD_CHILD_SUFFIX = 0;
void ActLoginAccountFieldProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// Account-name suffixes of regions 1-6 (settings; null or empty: none).
constexpr uint32_t ACT_LOGIN_REGIONS = 7;
const wchar_t * ActLoginGetRegionSuffix(uint32_t region);
void            ActLoginSetRegionSuffix(uint32_t region, const wchar_t suffix[]);
// The region whose suffix the field shows for a host mode, 0 for none.
uint32_t        ActLoginSuffixRegion(uint32_t mode);
