// The login frame: child 0 of the pre-game screen while no account is logged in. It hosts the
// panels of the login road one at a time (panel n is child n + 10), runs the sequence that
// follows a successful login and hands the login result to the pre-game screen. Around them: the
// hide-interface toggle, the options button, the message of the day, the logo and, for one
// region, the rating notice.
#pragma once
#include "Engine/Frame/Frame.h"
#include "Text/Text.h"

// Children.
enum : uint32_t {
    ACT_FR_LOGIN_CHILD_BOTTOM_BAR = 0,     // also the e-mail change's message box
    ACT_FR_LOGIN_CHILD_HIDE_UI = 1,
    ACT_FR_LOGIN_CHILD_RATING = 2,
    ACT_FR_LOGIN_CHILD_RATING_REASON = 3,
    ACT_FR_LOGIN_CHILD_MOTD = 4,
    ACT_FR_LOGIN_CHILD_OPTIONS = 5,
    ACT_FR_LOGIN_CHILD_VALIDATION_BOX = 6,
    ACT_FR_LOGIN_CHILD_MATRIX_ERROR = 7,
    ACT_FR_LOGIN_CHILD_RATING_TEXT = 9,
};
// Panel n is this child + n.
constexpr uint32_t ACT_FR_LOGIN_CHILD_PANEL = 10;

// Panels.
enum : uint32_t {
    ACT_FR_LOGIN_PANEL_LICENCE = 0,
    ACT_FR_LOGIN_PANEL_LOGIN = 1,
    ACT_FR_LOGIN_PANEL_MATRIX = 2,
    ACT_FR_LOGIN_PANEL_EMAIL = 3,
    ACT_FR_LOGIN_PANEL_VALIDATION = 4,
    ACT_FR_LOGIN_PANEL_SECOND_STEP = 6,
    ACT_FR_LOGIN_PANELS = 7,
};
// The panels' children.
constexpr uint32_t ACT_FR_LOGIN_CHILD_LICENCE = ACT_FR_LOGIN_CHILD_PANEL + ACT_FR_LOGIN_PANEL_LICENCE;
constexpr uint32_t ACT_FR_LOGIN_CHILD_DIALOG = ACT_FR_LOGIN_CHILD_PANEL + ACT_FR_LOGIN_PANEL_LOGIN;
constexpr uint32_t ACT_FR_LOGIN_CHILD_MATRIX = ACT_FR_LOGIN_CHILD_PANEL + ACT_FR_LOGIN_PANEL_MATRIX;
constexpr uint32_t ACT_FR_LOGIN_CHILD_EMAIL = ACT_FR_LOGIN_CHILD_PANEL + ACT_FR_LOGIN_PANEL_EMAIL;
constexpr uint32_t ACT_FR_LOGIN_CHILD_VALIDATION = ACT_FR_LOGIN_CHILD_PANEL + ACT_FR_LOGIN_PANEL_VALIDATION;
constexpr uint32_t ACT_FR_LOGIN_CHILD_SECOND_STEP = ACT_FR_LOGIN_CHILD_PANEL + ACT_FR_LOGIN_PANEL_SECOND_STEP;

// Notifications to the pre-game screen: logged in (data: a cell holding the address of the
// login result record), create an account (data: a cell holding the region value).
constexpr uint32_t ACT_FR_LOGIN_DONE = 6;
constexpr uint32_t ACT_FR_LOGIN_CREATE_ACCOUNT = 7;

// One row of the panel table.
struct ActFrLoginPanelDef {
    FrameProc       proc;
    const wchar_t * name;
    uint32_t        handlerFlags;  // UiCtlDlgProc's
    TextId          caption;       // TEXT_ID_NONE: none
};
const ActFrLoginPanelDef & ActFrLoginGetPanelDef(uint32_t panel);

// Creates panel n (there must be none) with the row's procedure, name, window and caption, and
// applies the frame's form again.
FrameId ActFrLoginOpenPanel(FrameId login, uint32_t panel, uint32_t style, uintptr_t data);

// The panels the login frame hosts besides the login dialog (ActDlgLogin.h). Their codes:
// the validation notice 6 change the e-mail, 7 log out, 8 continue, 9 sent (continue); the
// e-mail change 6 changed (data: the reply record), 7 cancelled; the licence 6 accepted (value:
// the version), 7 refused; the matrix card 7 answered (data: the answer text), 6 cancelled; the
// second step 6 done.
void ActDlgEulaProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void MatrixCardProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void ActCtlChangeEmailProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void ActDlgValidationErrorProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void ActDlgSecondAuthProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// Art files.
constexpr uint32_t ACT_FR_LOGIN_ART_LOGOS[3] = {164475, 164477, 164479};
constexpr uint32_t ACT_FR_LOGIN_ART_RATING = 164481;         // three rating images of 85 x 128
constexpr uint32_t ACT_FR_LOGIN_ART_RATING_REASON = 164483;
