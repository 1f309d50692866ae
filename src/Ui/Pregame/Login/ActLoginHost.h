// The login host: the login control on a one-page page control, shared by the login dialog and
// the re-authentication dialog. Messages 1070-1076 (ActCtlLogin.h) go to the control; its
// notifications above 5 go to the host's parent. Creation parameter: an ActCtlLoginParam *.
// Style bits 0x1000-0x4000 are the control's.
#pragma once
#include "Engine/Frame/Frame.h"

constexpr uint32_t ACT_LOGIN_HOST_CHILD_PAGES = 0;
constexpr int32_t ACT_LOGIN_HOST_PAGE = 0;

void ActLoginHostProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// The embedded login control.
FrameId ActLoginHostGetControl(FrameId host);
