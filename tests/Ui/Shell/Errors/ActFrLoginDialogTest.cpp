// Tests of the Errors folder: error texts and error dialogs.
// The login frame's dialog: the frame brings it, and without it the login command goes nowhere.
#include "UiErrorSupport.h"

#include "Client/CliRecord.h"
#include "Ui/Pregame/Login/ActFrLogin.h"
#include "Ui/Pregame/UiPregame.h"

namespace {

using ActFrLoginDialog = CUiErrorTest;

TEST_F(ActFrLoginDialog, ComesWithTheFrameAndTheCommandNeedsIt) {
    const FrameId parent = Parent();
    CliTestTakeCalls();
    const FrameId login = FrCreate(parent, 0x80, 0, ActFrLoginProc, 0, nullptr);
    // The login frame brings its login dialog.
    const FrameId dialog = FrGetChild(login, ACT_FR_LOGIN_CHILD_DIALOG);
    EXPECT_NE(dialog, 0u);
    // Without its dialog the login command goes nowhere.
    FrDestroy(dialog);
    ActFrLoginSendCmd70(login, 0, 0);
    FrDestroy(login);
    EXPECT_EQ(CliTestTakeCalls(), std::vector<std::string>{});
}

} // namespace
