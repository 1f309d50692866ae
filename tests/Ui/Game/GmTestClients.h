// The game-model clients the in-game view reads, made in the test thread's property context
// before a view test and taken down after it, with the in-game UI context.
#pragma once
#include "Base/rtl/Prop.h"
#include "Client/Character/CharCliContext.h"
#include "Client/Guild/GuCli.h"
#include "Client/Item/ItCliModel.h"
#include "Client/Mission/MsCliContext.h"
#include "Ui/Game/UiGame.h"

inline void GmTestClientsCreate() {
    PropSetSlot(MSCLI_PROP_SLOT, MsCliContextCreate());
    PropSetSlot(CHARCLI_PROP_SLOT, CharCliContextCreate());
    PropSetSlot(GUCLI_PROP_SLOT, GuCliContextCreate());
    PropSetSlot(ITCLI_PROP_SLOT, ItCliContextCreate());
    GmContextInit();
}

inline void GmTestClientsDestroy() {
    GmContextDestroy();
    ItCliContextDestroy(PropGetSlot(ITCLI_PROP_SLOT));
    GuCliContextDestroy(PropGetSlot(GUCLI_PROP_SLOT));
    CharCliContextDestroy(PropGetSlot(CHARCLI_PROP_SLOT));
    MsCliContextDestroy(PropGetSlot(MSCLI_PROP_SLOT));
    for (unsigned slot : {ITCLI_PROP_SLOT, GUCLI_PROP_SLOT, CHARCLI_PROP_SLOT, MSCLI_PROP_SLOT})
        PropSetSlot(slot, nullptr);
}
