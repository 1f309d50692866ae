// What the login road's panels share: their children by id, made with a traced name, and a frame
// procedure over a focus container.
#pragma once
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Text/CtlTextMlCtl.h"
#include "Ui/Controls/UiCtl.h"
#include "Ui/Pregame/Login/ActLoginDev.h"

class CActPanel : public CUiCtl {
protected:
    FrameId Child(uint32_t id) const { return FrGetChild(m_frame, id); }
    void    DestroyChild(uint32_t id) const {
        if (const FrameId child = Child(id))
            FrDestroy(child);
    }
    // Texts arrive after the panel was laid out: a child whose size follows its text asks for the
    // layout again. True when the notification was that.
    bool RelayoutOn(const FrNotify & n) const {
        if (n.code != FR_NOTIFY_SIZE && n.code != CTL_TEXT_ML_DECODED)
            return false;
        FrInvalidateLayout(m_frame);
        return true;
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
