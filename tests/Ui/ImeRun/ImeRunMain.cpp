// The program with its real input method under test: Ov with IMM32 forced, the input-method
// steps of ImeRunDriver at the end of each frame and, with OV_IME_RUN_EDIT=engine in the
// environment, the engine's edit as the edit gallery's input-method edit.
#include "ImeRunDriver.h"
#include "App/Main.h"
#include "App/MainDev.h"
#include "Engine/Controls/Edit/CtlEdit.h"
#include "Os/OsLock.h"
#include "Os/Win32/OsWin32Ime.h"
#include "Ui/Controls/Galleries/UiCtlGalleryEdits.h"

#include <cstdlib>
#include <cstring>

int main() {
    COsProcessLock processLock;
    const char * edit = std::getenv("OV_IME_RUN_EDIT");
    if (edit && std::strcmp(edit, "engine") == 0)
        UiCtlGalleryEditsSetImeEditProc(CtlEditProc);
    IIme::ImeDevForceImm(true);
    MainDevSetFrameHook(ImeRunFrame);
    return MainRun();
}
