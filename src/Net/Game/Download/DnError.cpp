/*
 * Reports an error in a window of its own and supplies the panel that other windows use for
 * theirs. DnErrorBox logs the text first, so it is recorded even when no window follows. It then
 * polls its dialog until OK is taken or the window is gone.
 */
#include "Net/Game/Download/DnDlg.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogAlertAnswer.h"
#include "Os/OsThread.h"

namespace IDnError {

constexpr uint32_t ID_OK = 1;
constexpr uint32_t TEXT_OK = 13;
constexpr AlertColour PANEL = DnRgb(64, 64, 128, 240);
constexpr AlertColour WHITE = DnRgb(255, 255, 255);
constexpr uint32_t MESSAGE_FLAGS = ALERT_TEXT_WRAP | ALERT_TEXT_BOLD;
#ifdef OV_DEV
DnErrorTestHook s_testHook;
#endif

} // namespace IDnError

void DnAddErrorPanel(CDnDialog & dialog, const char text[], uint32_t buttonId, int32_t textRight) {
    using namespace IDnError;
    // The fill and frame go in before the text and button that lie on them.
    dialog.Add({DnFill({32, 158, 480, 294}, PANEL), DnFrame({32, 158, 480, 294}, DN_BLACK),
                DnText(0, {36, 162, textRight, 290}, WHITE, MESSAGE_FLAGS, text),
                DnButton(buttonId, {388, 258, 468, 282}, DN_FACE, DN_BLACK, true, ConstGetEmbeddedText(TEXT_OK))});
}

void DnErrorBox(const char text[]) {
    using namespace IDnError;
    LogAlert(text);
    if (LogAlertAnswered())
        return;
#ifdef OV_DEV
    if (s_testHook) {
        s_testHook(text);
        return;
    }
#endif
    CDnDialog dialog;
    if (!dialog.Create())
        return;
    dialog.AddPageBase();
    DnAddErrorPanel(dialog, text, ID_OK, 476);
    // Pump runs first because it is what stores the command; a closed window ends the loop without
    // reading one.
    while (dialog.Pump() && dialog.TakeCommand() != ID_OK)
        OsSleep(DN_PUMP_MS);
    dialog.Destroy();
}

#ifdef OV_DEV
void DnErrorTestSetHook(DnErrorTestHook hook) {
    IDnError::s_testHook = hook;
}
#endif
