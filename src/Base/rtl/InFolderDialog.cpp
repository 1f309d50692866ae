/*
 * Runs the system layer's folder dialog over the main window with the installer's texts, passing
 * the usual folder check as a callback.
 */
#include "Base/rtl/InFolder.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/InText.h"
#include "Base/rtl/Str.h"
#include "Os/OsFolderDialog.h"
#include "Os/OsStrFile.h"
#include "Os/OsWindow.h"

namespace IInFolderDialog {

// Adapts InFolderCheck to the callback's parameters; the window passed in becomes the owner of the
// error box.
bool Check(OsWindow dialog, const wchar_t path[]) {
    return InFolderCheck(dialog, OS_PATH_CHARS, path);
}

} // namespace IInFolderDialog

bool InFolderRunDialog(size_t size, wchar_t inOut[]) {
    ASSERT(inOut && size);
    const OsFolderDialogTexts texts = {InGetText(IN_TEXT_DIALOG_CAPTION), InGetText(IN_TEXT_OK),
                                       InGetText(IN_TEXT_CANCEL), InGetText(IN_TEXT_LOCATION),
                                       InGetText(IN_TEXT_FOLDERS)};
    return OsFolderDialogRun(OsWindowGetMainHandle(), texts, InGetTitle(), IInFolderDialog::Check, size, inOut);
}
