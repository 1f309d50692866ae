/*
 * Sets up the installer's data unless that has already been done.
 */
#include "InstTestSupport.h"
#include "App/Inst.h"

void InstTestInit() {
    if (!InIsInitialized())
        MainInitInstaller();
}
