// Product panels: frame messages to the panel's virtual operations.
#include "Ui/Controls/UiCtl.h"

// The returned pointer is borrowed: the object belongs to the handler entry, and UiCtlInstance
// deletes it once FR_MSG_DESTROY has been dispatched.
CUiCtl * UiCtlInstanceGetObject(const FrameMsg * msg) {
    // The caller must have ruled out a missing entry and a word that is still zero. UiCtlInstance
    // does so by returning before the call.
    ASSERT(msg->param && *msg->param);
    // The word was stored as a CUiCtl pointer and has to be read back as that same type. Reading
    // it as the derived class would give a wrong address if its CUiCtl base were not at offset
    // zero.
    return reinterpret_cast<CUiCtl *>(*msg->param);
}

void CUiCtl::Dispatch(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_UPDATE: OnUpdate(data); break;
    case FR_MSG_TICK: OnTick(data); break;
    case FR_MSG_DRAW_BACKGROUND: OnDrawBackground(data); break;
    case FR_MSG_CHAR: OnChar(data); break;
    case FR_MSG_CLOSE_QUERY: OnCloseQuery(result); break;
    case FR_MSG_DRAW_CONTENT: OnDrawContent(data); break;
    // Here data points at the word that holds the creation parameter, so OnCreate gets the word
    // itself. UiCtlInstance has set m_frame by then.
    case FR_MSG_CREATE: OnCreate(*reinterpret_cast<const uintptr_t *>(data)); break;
    case FR_MSG_DESTROY: OnDestroy(); break;
    case FR_MSG_ENABLE: OnEnable(data); break;
    case FR_MSG_GET_MARGINS: OnGetMargins(result); break;
    case FR_MSG_KEY_ACTION: OnKeyAction(data); break;
    case FR_MSG_KEYS_CHANGED: OnKeysChanged(); break;
    case FR_MSG_DISPLAY_CHANGED: OnDisplayChanged(data); break;
    case FR_MSG_MOUSE_DOWN: OnMouseDown(data); break;
    case FR_MSG_HOVER: OnHover(data); break;
    case FR_MSG_MOUSE_MOVE: OnMouseMove(data); break;
    case FR_MSG_MOUSE_UP: OnMouseUp(data); break;
    case FR_MSG_SYSTEM_EVENT: OnSystemEvent(data); break;
    case FR_MSG_CHILD_NOTIFY: OnChildNotify(data); break;
    case FR_MSG_NOTIFY_SELF: OnNotifySelf(data, result); break;
    case FR_MSG_RECT_CHANGED: OnRectChanged(data); break;
    case FR_MSG_RENDER: OnRender(data); break;
    case FR_MSG_CACHE_DRAW: OnCacheDraw(data); break;
    case FR_MSG_SHOW: OnShow(data); break;
    case FR_MSG_LAYOUT: OnLayout(data); break;
    case FR_MSG_MEASURE: OnMeasure(data); break;
    case FR_MSG_TEXT_CHANGED: OnTextChanged(data, result); break;
    case FR_MSG_TIMER: OnTimer(data); break;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
