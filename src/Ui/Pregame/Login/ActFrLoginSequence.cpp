// The sequence after a successful login: the validation notice for an e-mail not yet validated,
// the licence of the account's territory when it accepted another version, the matrix card when
// the account has one, then the login result to the pre-game screen.
#include "Ui/Pregame/Login/ActFrLoginParts.h"

#include "Base/rtl/Log.h"
#include "Const/ConstFont.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Ui/Pregame/Login/ActLoginDev.h"
#include "Ui/Shell/Errors/UiError.h"

#include <cstring>

namespace IActFrLogin {
namespace {

constexpr uint32_t LOGIN = ACT_FR_LOGIN_CHILD_DIALOG, MATRIX = ACT_FR_LOGIN_CHILD_MATRIX;
constexpr uint32_t STATUS_UNVALIDATED = 2, STATUS_UNVALIDATED_B = 3;
constexpr uint32_t MATRIX_CELLS = 81;
// A challenge naming a cell the card does not have is refused as the server would refuse an
// answer: with the general error text.
constexpr uint32_t VERDICT_BAD_CHALLENGE = 3;
// What a login leaves open until its sequence ends.
constexpr uint32_t SEQUENCE_PANELS[] = {ACT_FR_LOGIN_PANEL_LICENCE, ACT_FR_LOGIN_PANEL_MATRIX, ACT_FR_LOGIN_PANEL_EMAIL,
                                        ACT_FR_LOGIN_PANEL_VALIDATION, ACT_FR_LOGIN_PANEL_SECOND_STEP};

// The login dialog and the message of the day wait while a panel of the sequence shows.
void Hold(const State & s) {
    EnableChild(s, LOGIN, 0);
    EnableChild(s, ACT_FR_LOGIN_CHILD_MOTD, 0);
}

void ShowVerdict(State & s, uint32_t verdict) {
    s.verdict = verdict;
    DestroyChild(s, ACT_FR_LOGIN_CHILD_MATRIX_ERROR);
    UiShowError(s.frame, ACT_FR_LOGIN_CHILD_MATRIX_ERROR, GC_APP_REQUEST_50, &s.verdict);
    ActLoginDevTraceError(TRACE, ACT_FR_LOGIN_CHILD_MATRIX_ERROR, GC_APP_REQUEST_50, &s.verdict);
}

void Finish(State & s) {
    FrShow(s.frame, 0);
    FrNotifyParent(s.frame, ACT_FR_LOGIN_DONE, 0, reinterpret_cast<uintptr_t>(&s.recordCell));
}

} // namespace

void LoginSucceeded(State & s, const ActDlgLoginDone & done) {
    std::memcpy(&s.record, done.record, sizeof s.record);
    s.status = done.status;
    // The second step ends here; so does what an earlier login's sequence left open.
    for (uint32_t panel : SEQUENCE_PANELS)
        DestroyChild(s, ACT_FR_LOGIN_CHILD_PANEL + panel);
    DestroyChild(s, ACT_FR_LOGIN_CHILD_MATRIX_ERROR);
    if (s.status == STATUS_UNVALIDATED || s.status == STATUS_UNVALIDATED_B) {
        EnableChild(s, LOGIN, 0);
        s.pair = {&s.record, s.status};
        ActFrLoginOpenPanel(s.frame, ACT_FR_LOGIN_PANEL_VALIDATION, 0, reinterpret_cast<uintptr_t>(&s.pair));
        return;
    }
    LicenceStep(s);
}

void LicenceStep(State & s) {
    const int32_t territory = GcGetAccountTerritory();
    if (territory < 0 || territory >= int32_t(CONST_EULA_PAGES)) {
        LogPrintA(LOG_LEVEL_INFO, "ActFrLogin: no licence for territory %d", territory);
        MatrixStep(s);
        return;
    }
    const uint32_t version = ConstGetEulaPage(uint32_t(territory))->number;
    if (version == 0 || version == s.record.licenceVersion) {
        MatrixStep(s);
        return;
    }
    Hold(s);
    s.territory = territory;
    ActFrLoginOpenPanel(s.frame, ACT_FR_LOGIN_PANEL_LICENCE, 0, reinterpret_cast<uintptr_t>(&s.territory));
}

void MatrixStep(State & s) {
    if (!s.record.matrixFlag) {
        Finish(s);
        return;
    }
    Hold(s);
    for (uint32_t cell : s.record.matrixChallenge) {
        if (cell >= MATRIX_CELLS) {
            LogPrintA(LOG_LEVEL_ERROR, "ActFrLogin: matrix-card challenge with cell %u refused", cell);
            ShowVerdict(s, VERDICT_BAD_CHALLENGE);
            return;
        }
    }
    ActFrLoginOpenPanel(s.frame, ACT_FR_LOGIN_PANEL_MATRIX, 0, reinterpret_cast<uintptr_t>(s.record.matrixChallenge));
}

void MatrixVerdict(State & s, const FrSystemEventRecord & event) {
    const FrameId panel = Child(s, MATRIX);
    if (!panel) {
        LogPrintA(LOG_LEVEL_INFO, "ActFrLogin: matrix-card verdict without its panel ignored");
        return;
    }
    if (event.bytes < sizeof(uint32_t)) {
        LogPrintA(LOG_LEVEL_ERROR, "ActFrLogin: matrix-card verdict of %u bytes ignored", event.bytes);
        return;
    }
    FrShow(panel, 1);
    uint32_t verdict = 0;
    std::memcpy(&verdict, event.data, sizeof verdict);
    if (verdict) {
        ShowVerdict(s, verdict);
        return;
    }
    FrDestroy(panel);
    Finish(s);
}

} // namespace IActFrLogin
