// Product panels bound to frames: a class derived from CUiCtl gets the frame messages through
// 31 virtual operations in a fixed slot order (slots 7, 11 and 12 are never dispatched).
// UiCtlInstance<T> is the class's frame procedure; the object lives in its handler entry's
// parameter word. Objects are destroyed at their own type: there is no virtual destructor.
#pragma once
#include "Engine/Controls/CtlInstance.h"

class CUiCtl {
public:
    virtual void OnUpdate(uintptr_t) {}
    virtual void OnTick(uintptr_t) {}
    virtual void OnDrawBackground(uintptr_t) {}
    virtual void OnChar(uintptr_t) {}
    // Writing a non-zero word refuses the close.
    virtual void OnCloseQuery(uintptr_t) {}
    virtual void OnDrawContent(uintptr_t) {}
    // The creation parameter.
    virtual void OnCreate(uintptr_t) {}
    virtual void OnReserved7() {}
    virtual void OnDestroy() {}
    // 1 enabled, 0 disabled.
    virtual void OnEnable(uintptr_t) {}
    // Four floats.
    virtual void OnGetMargins(uintptr_t) {}
    virtual void OnReserved11(uintptr_t) {}
    virtual void OnReserved12(uintptr_t) {}
    virtual void OnKeyAction(uintptr_t) {}
    virtual void OnKeysChanged() {}
    virtual void OnDisplayChanged(uintptr_t) {}
    virtual void OnMouseDown(uintptr_t) {}
    // 1 entered, 0 left.
    virtual void OnHover(uintptr_t) {}
    virtual void OnMouseMove(uintptr_t) {}
    virtual void OnMouseUp(uintptr_t) {}
    virtual void OnSystemEvent(uintptr_t) {}
    virtual void OnChildNotify(uintptr_t) {}
    // Writing a non-zero word keeps the notification from the parent.
    virtual void OnNotifySelf(uintptr_t, uintptr_t) {}
    virtual void OnRectChanged(uintptr_t) {}
    virtual void OnRender(uintptr_t) {}
    virtual void OnCacheDraw(uintptr_t) {}
    // 1 shown, 0 hidden.
    virtual void OnShow(uintptr_t) {}
    virtual void OnLayout(uintptr_t) {}
    virtual void OnMeasure(uintptr_t) {}
    // The key, and the decoded string as the result argument.
    virtual void OnTextChanged(uintptr_t, uintptr_t) {}
    virtual void OnTimer(uintptr_t) {}

    // The message's operation, if it has one; then FrDefaultProc in every case.
    void Dispatch(const FrameMsg * msg, uintptr_t data, uintptr_t result);

    FrameId m_frame = 0;
};

// The object of the message's handler entry; fatal when there is none.
CUiCtl * UiCtlInstanceGetObject(const FrameMsg * msg);

// Class-level messages (no handler entry, so no object) go nowhere.
template <class T> void UiCtlInstance(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_CREATE) {
        ASSERT(msg->param && !*msg->param);
        T * object = new (ALLOC(sizeof(T), 0)) T();
        *msg->param = reinterpret_cast<uintptr_t>(static_cast<CUiCtl *>(object));
        ASSERT(UiCtlInstanceGetObject(msg) == object);
        object->m_frame = msg->frame;
    }
    if (!msg->param || !*msg->param)
        return;
    UiCtlInstanceGetObject(msg)->Dispatch(msg, data, result);
    if (msg->message == FR_MSG_DESTROY)
        FrameMsgDeleteInstance<T>(msg);
}
