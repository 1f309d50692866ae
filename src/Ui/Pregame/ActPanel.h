// What the login road's panels share: their children by id, made with a traced name, and a frame
// procedure over a focus container.
#pragma once
#include "Engine/Controls/Ctl.h"
#include "Ui/Controls/UiCtl.h"
#include "Ui/Pregame/ActLoginDev.h"

class CActPanel : public CUiCtl {
protected:
    FrameId Child(uint32_t id) const { return FrGetChild(m_frame, id); }
    void    DestroyChild(uint32_t id) const {
        if (const FrameId child = Child(id))
            FrDestroy(child);
    }
    FrameId Make(const char trace[], uint32_t style, uint32_t id, FrameProc proc, uintptr_t param,
                 const wchar_t name[]) const {
        return ActLoginDevCreate(trace, m_frame, style, id, proc, param, name);
    }
};

// The procedure of a panel class whose frame is a focus container.
template <class T> void ActFocusGroupPanel(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_PRECREATE) {
        reinterpret_cast<FrPrecreate *>(data)->baseProc = CtlDefFocusGroupProc;
        return;
    }
    UiCtlInstance<T>(msg, data, result);
}
