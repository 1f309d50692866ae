// Stands in for the guild and observer windows until they are built: logs each call (level 0).
#include "Ui/Social/UiSocial.h"
#include "Base/rtl/Log.h"

void GuildContextCreate() {
    LogPrintA(0, "GuildContextCreate()");
}

void ObContextCreate() {
    LogPrintA(0, "ObContextCreate()");
}
