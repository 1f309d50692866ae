// Engine control classes bound to frames: a class derived from CCtl gets the frame messages
// through hooks it defines (found at compile time), owns a layout helper that places its
// children, and builds that layout once after creation. CtlInstance<T> is the class's frame
// procedure; the object lives in its handler entry's parameter word.
#pragma once
#include "Engine/Controls/CtlLayout.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"

#include <new>

class CCtl {
public:
    // Adds the class's layout nodes; runs once, after OnCreate.
    virtual void BuildLayout(Ui::CLayout & layout);

    FrameId     m_frame = 0;
    Ui::CLayout m_layout;
};

// The object of the message's handler entry; fatal when there is none.
CCtl * CtlInstanceGetObject(const FrameMsg * msg);
void   CtlLayoutSetFrame(Ui::CLayout & layout, FrameId frame);
// Arranges the children in an FR_MSG_LAYOUT record's rectangle.
void   CtlLayoutSetRect(CCtl * object, uintptr_t data);
// Answers an FR_MSG_MEASURE record with the layout's size unless that is 0 by 0.
void   CtlLayoutMeasure(CCtl * object, uintptr_t data);
// Frees the object in the parameter word and clears the word (null: only cleared).
void   FrameMsgFreeInstance(const FrameMsg * msg);

// The same with the object's destructor run first.
template <class T> void FrameMsgDeleteInstance(const FrameMsg * msg) {
    if (T * object = reinterpret_cast<T *>(*msg->param))
        object->~T();
    FrameMsgFreeInstance(msg);
}

// A hook the class defines gets the message; without one only the object's presence is checked.
#define CTL_INSTANCE_HOOK(MESSAGE, CALL)                                                  \
    case MESSAGE:                                                                         \
        if constexpr (requires(T & t) { t.CALL; })                                        \
            static_cast<T *>(CtlInstanceGetObject(msg))->CALL;                            \
        else                                                                              \
            CtlInstanceGetObject(msg);                                                    \
        break;

template <class T> void CtlInstance(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_PRECREATE:
        if constexpr (requires { T::OnPreCreate(data); })
            T::OnPreCreate(data);
        break;
    case FR_MSG_PROC_INIT:
        if constexpr (requires { T::OnProcInit(); })
            T::OnProcInit();
        break;
    case FR_MSG_PROC_SHUTDOWN:
        if constexpr (requires { T::OnProcShutdown(); })
            T::OnProcShutdown();
        break;
    case FR_MSG_CREATE: {
        ASSERT(msg->param && !*msg->param);
        T * object = new (ALLOC(sizeof(T), 0)) T();
        *msg->param = reinterpret_cast<uintptr_t>(static_cast<CCtl *>(object));
        ASSERT(CtlInstanceGetObject(msg) == object);
        object->m_frame = msg->frame;
        CtlLayoutSetFrame(object->m_layout, msg->frame);
        if constexpr (requires(T & t) { t.OnCreate(data); })
            object->OnCreate(*reinterpret_cast<const uintptr_t *>(data));
        object->BuildLayout(object->m_layout);
        break;
    }
    case FR_MSG_DESTROY: {
        T * object = static_cast<T *>(CtlInstanceGetObject(msg));
        if constexpr (requires(T & t) { t.OnDestroy(); })
            object->OnDestroy();
        FrameMsgDeleteInstance<T>(msg);
        break;
    }
    case FR_MSG_LAYOUT:
        CtlLayoutSetRect(CtlInstanceGetObject(msg), data);
        break;
    case FR_MSG_MEASURE:
        FrDefaultProc(msg, data, result);
        CtlLayoutMeasure(CtlInstanceGetObject(msg), data);
        return;
    CTL_INSTANCE_HOOK(FR_MSG_DRAW_BACKGROUND, OnDrawBackground(data))
    CTL_INSTANCE_HOOK(FR_MSG_CHAR, OnChar(data))
    CTL_INSTANCE_HOOK(FR_MSG_CLOSE_QUERY, OnCloseQuery(result))
    CTL_INSTANCE_HOOK(FR_MSG_DRAW_CONTENT, OnDrawContent(data))
    CTL_INSTANCE_HOOK(FR_MSG_ENABLE, OnEnable(data))
    CTL_INSTANCE_HOOK(FR_MSG_GET_MARGINS, OnGetMargins(result))
    CTL_INSTANCE_HOOK(FR_MSG_KEY_ACTION, OnKeyAction(data))
    CTL_INSTANCE_HOOK(FR_MSG_MOUSE_DOWN, OnMouseDown(data))
    CTL_INSTANCE_HOOK(FR_MSG_HOVER, OnHover(data))
    CTL_INSTANCE_HOOK(FR_MSG_DRAG_END, OnDragEnd(data))
    CTL_INSTANCE_HOOK(FR_MSG_DRAG_MOVE, OnDragMove(data))
    CTL_INSTANCE_HOOK(FR_MSG_DROP, OnDrop(data))
    CTL_INSTANCE_HOOK(FR_MSG_DRAG_ENTER, OnDragEnter(data))
    CTL_INSTANCE_HOOK(FR_MSG_DRAG_OVER, OnDragOver(data))
    CTL_INSTANCE_HOOK(FR_MSG_MOUSE_MOVE, OnMouseMove(data))
    CTL_INSTANCE_HOOK(FR_MSG_MOUSE_UP, OnMouseUp(data))
    CTL_INSTANCE_HOOK(FR_MSG_CHILD_NOTIFY, OnChildNotify(data))
    CTL_INSTANCE_HOOK(FR_MSG_NOTIFY_SELF, OnNotifySelf(data, result))
    CTL_INSTANCE_HOOK(FR_MSG_RECT_CHANGED, OnRectChanged(data))
    CTL_INSTANCE_HOOK(FR_MSG_CACHE_DRAW, OnCacheDraw(data))
    CTL_INSTANCE_HOOK(FR_MSG_SHOW, OnShow(data))
    CTL_INSTANCE_HOOK(FR_MSG_TEXT_CHANGED, OnTextChanged(data, result))
    CTL_INSTANCE_HOOK(FR_MSG_TIMER, OnTimer(data))
    CTL_INSTANCE_HOOK(FR_MSG_UPDATE, OnUpdate(data))
    CTL_INSTANCE_HOOK(FR_MSG_TICK, OnTick(data))
    CTL_INSTANCE_HOOK(FR_MSG_KEYS_CHANGED, OnKeysChanged())
    CTL_INSTANCE_HOOK(FR_MSG_DISPLAY_CHANGED, OnDisplayChanged(data))
    CTL_INSTANCE_HOOK(FR_MSG_HOVER_CHANGED, OnHoverChanged(data))
    CTL_INSTANCE_HOOK(FR_MSG_SYSTEM_EVENT, OnSystemEvent(data))
    CTL_INSTANCE_HOOK(FR_MSG_RENDER, OnRender(data))
    default:
        if constexpr (requires(T & t) { t.OnMessage(msg, data, result); })
            static_cast<T *>(CtlInstanceGetObject(msg))->OnMessage(msg, data, result);
        else
            CtlInstanceGetObject(msg);
        break;
    }
    FrDefaultProc(msg, data, result);
}

#undef CTL_INSTANCE_HOOK
