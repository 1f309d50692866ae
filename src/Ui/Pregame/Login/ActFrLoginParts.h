// What the login frame's files share: its state and the steps they call on each other.
#pragma once
#include "Net/Game/Auth/GcAccount.h"
#include "Ui/Pregame/Login/ActDlgLogin.h"
#include "Ui/Pregame/Login/ActFrLogin.h"

namespace IActFrLogin {

constexpr wchar_t FORM[] = L"ActFrLogin";
constexpr char    TRACE[] = "ActFrLogin";

struct State {
    FrameId       frame = 0;
    int32_t       region = -1;   // announced by the authentication server; -1 unknown
    int32_t       country = 0;   // the user's, unknown as 0
    GcLoginResult record{};      // of the last successful login
    uint32_t      status = 0;    // the account status word that came with it
    // Cells handed on: the record's address (login done), the region (account creation), the
    // login pair (validation notice), the territory (licence) and the refused verdict.
    const GcLoginResult * recordCell = nullptr;
    int32_t               regionCell = 0;
    ActDlgLoginDone       pair{};
    int32_t               territory = 0;
    uint32_t              verdict = 0;
};

// A named child of the login frame, traced in development builds.
FrameId Make(FrameId login, uint32_t style, uint32_t id, FrameProc proc, uintptr_t param, const wchar_t name[]);
FrameId Child(const State & s, uint32_t id);
void    DestroyChild(const State & s, uint32_t id);
void    EnableChild(const State & s, uint32_t id, int enable);
void    Reset(State & s);

// The rating notice for the region value (or the user country while it is unknown); the logo.
void ShowRating(State & s);
void DrawLogo(FrameId frame, const FrContentRecord & record);
void CreateBottomBar(FrameId frame);
// FR_MSG_PROC_INIT and FR_MSG_PROC_SHUTDOWN: the rating images' list.
void OpenArt();
void CloseArt();

// The sequence after a login: from the login dialog's code 6, the licence step (after the
// validation notice), the matrix-card step (after the licence) and the server's verdict on the
// matrix-card answer (application message 191).
void LoginSucceeded(State & s, const ActDlgLoginDone & done);
void LicenceStep(State & s);
void MatrixStep(State & s);
void MatrixVerdict(State & s, const FrSystemEventRecord & event);

} // namespace IActFrLogin
