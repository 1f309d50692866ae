// The re-authentication panel: its text and button laid out over the panel, the button opening
// the re-authentication dialog's host and held back until that host is dismissed.
#include "UiErrorSupport.h"

#include "Engine/Frame/FrCycle.h"
#include "Engine/Frame/FrRect.h"
#include "Ui/Shell/Errors/UiError.h"
#include "Ui/Shell/HudHosts/UiHudHosts.h"

namespace {

class UiReauthPanel : public CUiErrorTest {};

TEST_F(UiReauthPanel, ButtonHeldWhileTheDialogIsUp) {
    const FrameId panel = FrCreate(Parent(), 0, 2, UiReauthProc, 0, nullptr);
    FrSetPosition(panel, {0, 0}, {400, 200});
    IFrame::LayoutPass();
    const FrameId button = FrGetChild(panel, UI_REAUTH_BUTTON), text = FrGetChild(panel, UI_REAUTH_TEXT);
    ASSERT_TRUE(button && text);
    Vec2 position{}, size{};
    FrGetRect(text, &position, &size, nullptr, nullptr);
    EXPECT_FLOAT_EQ(position.x, 50);
    EXPECT_FLOAT_EQ(position.y, 90);
    EXPECT_FLOAT_EQ(size.x, 300);
    EXPECT_FLOAT_EQ(size.y, 100);
    FrGetRect(button, &position, &size, nullptr, nullptr);
    EXPECT_GT(size.x, 0);
    EXPECT_FLOAT_EQ(position.x, (400 - size.x) / 2);
    EXPECT_FLOAT_EQ(position.y, 50);

    for (uint32_t answer : {UI_ERROR_DISMISSED, UI_ERROR_ACCEPTED}) {
        FrNotifyParent(button, 6, 0, 0);
        EXPECT_FALSE(FrIsEnabled(button));
        const FrameId host = FrGetChild(panel, UI_REAUTH_HOST);
        ASSERT_TRUE(host);
        EXPECT_TRUE(FrHasProc(host, UiErrorReauthProc));
        FrNotifyParent(host, answer, 0, 0);
        // Only a dismissed dialog gives the button back; after a login it stays done.
        EXPECT_EQ(FrIsEnabled(button) != 0, answer == UI_ERROR_DISMISSED) << answer;
        FrDestroy(host);
    }
}

} // namespace
