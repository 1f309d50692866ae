// The login screens' stand-in frames: what they record, the login frame's command to its
// selection child and the selection's slot query.
#include "UiErrorSupport.h"

#include "Client/CliRecord.h"
#include "Ui/Pregame/UiPregame.h"

namespace {

using UiPregameStandIn = CUiErrorTest;

TEST_F(UiPregameStandIn, FramesRecordTheirLifeAndCommands) {
    const FrameId parent = Parent();
    CliTestTakeCalls();
    const FrameId login = FrCreate(parent, 0x80, 0, ActFrLoginProc, 0, nullptr);
    const FrameId select = FrCreate(login, 0x80, ACT_LOGIN_CHILD_DIALOG, UiChSelectProc, 0, nullptr);
    ActFrLoginSendCmd70(login, 5, 0);
    int32_t slot = -1;
    FrSendMessage(select, UI_CH_SELECT_GET_SLOT, 0, reinterpret_cast<uintptr_t>(&slot));
    EXPECT_EQ(slot, -1);
    FrSendMessage(select, 72, 3, 0);
    FrDestroy(login);
    EXPECT_EQ(CliTestTakeCalls(), (std::vector<std::string>{
                                      "ActFrLoginProc(\"create\", 128)", "UiChSelectProc(\"create\", 128)",
                                      "UiChSelectProc(70, 5)", "UiChSelectProc(70, 0)", "UiChSelectProc(72, 3)",
                                      "UiChSelectProc(\"destroy\")", "ActFrLoginProc(\"destroy\")"}));
    // Without its selection child the command goes nowhere.
    const FrameId alone = FrCreate(parent, 0x80, 0, ActFrLoginProc, 0, nullptr);
    CliTestTakeCalls();
    ActFrLoginSendCmd70(alone, 5, 0);
    EXPECT_TRUE(CliTestTakeCalls().empty());
    // Their notifications reach the host as the screens' would.
    const FrameId create = FrCreate(parent, 0x80, 3, CharCreateProc, 0, nullptr);
    FrNotifyParent(create, 8, 0, 0);
    EXPECT_EQ(TakeNotes(), std::vector<std::string>{"3 8 0"});
}

} // namespace
