// The login screens' stand-in frames: what they record (the login frame's message of the day
// among them), the login frame's dialog and the selection's slot query.
#include "UiErrorSupport.h"

#include "Client/CliRecord.h"
#include "Ui/Pregame/ActFrLogin.h"
#include "Ui/Pregame/UiPregame.h"

namespace {

using UiPregameStandIn = CUiErrorTest;

TEST_F(UiPregameStandIn, FramesRecordTheirLifeAndCommands) {
    const FrameId parent = Parent();
    CliTestTakeCalls();
    const FrameId login = FrCreate(parent, 0x80, 0, ActFrLoginProc, 0, nullptr);
    // The login frame brings its login dialog.
    const FrameId dialog = FrGetChild(login, ACT_FR_LOGIN_CHILD_DIALOG);
    EXPECT_NE(dialog, 0u);
    const FrameId select = FrCreate(parent, 0x80, 1, UiChSelectProc, 0, nullptr);
    int32_t slot = 5;
    FrSendMessage(select, UI_CH_SELECT_GET_SLOT, 0, reinterpret_cast<uintptr_t>(&slot));
    EXPECT_EQ(slot, -1);
    FrSendMessage(select, 72, 3, 0);
    FrDestroy(select);
    // Without its dialog the login command goes nowhere.
    FrDestroy(dialog);
    ActFrLoginSendCmd70(login, 0, 0);
    FrDestroy(login);
    EXPECT_EQ(CliTestTakeCalls(), (std::vector<std::string>{
                                      "UiChSelectProc(\"create\", 128)",
                                      "UiChSelectProc(70, 0)", "UiChSelectProc(72, 3)", "UiChSelectProc(\"destroy\")"}));
    // Their notifications reach the host as the screens' would.
    const FrameId create = FrCreate(parent, 0x80, 3, CharCreateProc, 0, nullptr);
    FrNotifyParent(create, 8, 0, 0);
    EXPECT_EQ(TakeNotes(), std::vector<std::string>{"3 8 0"});
}

} // namespace
