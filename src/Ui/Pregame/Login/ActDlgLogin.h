// The login dialog: the login host with e-mail, password and security character name, the
// territory choice and the links; it sends the login and shows its result. Its parent is the
// login frame, which takes over after a successful login.
#pragma once
#include "Engine/Frame/Frame.h"
#include "Net/Game/Auth/GcAccount.h"

enum : uint32_t {
    ACT_DLG_LOGIN_CHILD_HOST = 1,
    ACT_DLG_LOGIN_CHILD_LOGIN = 2,
    ACT_DLG_LOGIN_CHILD_CREATE = 3,
    ACT_DLG_LOGIN_CHILD_TERRITORY = 4,
    ACT_DLG_LOGIN_CHILD_TERRITORY_TITLE = 5,
    ACT_DLG_LOGIN_CHILD_FORGOT = 6,
    ACT_DLG_LOGIN_CHILD_SUPPORT = 8,
    ACT_DLG_LOGIN_CHILD_NET_DIAG = 9,
    ACT_DLG_LOGIN_CHILD_ERROR = 10,  // the error of a login answered with code 3039
    ACT_DLG_LOGIN_CHILD_WAIT = 11,
    ACT_DLG_LOGIN_CHILD_BOX = 12,    // the error or message box that hides the dialog
};

// Commands.
constexpr uint32_t ACT_DLG_LOGIN_SUBMIT = 70;          // data: the password text to log in with
constexpr uint32_t ACT_DLG_LOGIN_CLEAR = 71;           // clears both fields
constexpr uint32_t ACT_DLG_LOGIN_CLEAR_PASSWORD = 72;
constexpr uint32_t ACT_DLG_LOGIN_FILL = 73;            // data: ActLoginForm *

// Notifications to the login frame: logged in (data: ActDlgLoginDone *), create an account,
// a second login step is needed (value: the step's word).
constexpr uint32_t ACT_DLG_LOGIN_DONE = 6;
constexpr uint32_t ACT_DLG_LOGIN_CREATE_ACCOUNT = 7;
constexpr uint32_t ACT_DLG_LOGIN_SECOND_STEP = 10;

struct ActDlgLoginDone {
    const GcLoginResult * record;
    uint32_t              status;  // the account status word of application message 15
};

void ActDlgLoginProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
