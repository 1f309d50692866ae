// A control procedure's state record, kept in its handler entry's parameter word from
// FR_MSG_CREATE to FR_MSG_DESTROY.
#pragma once
#include "Engine/Frame/Frame.h"
#include "Base/rtl/EdError.h"

// The record of the message's handler entry; fatal when there is none.
template <class T> T & CtlStateOf(const FrameMsg * msg) {
    ASSERT(msg->param && *msg->param);
    return *reinterpret_cast<T *>(*msg->param);
}

// A new record for the entry; fatal when it has one already.
template <class T> T & CtlStateCreate(const FrameMsg * msg) {
    ASSERT(msg->param && !*msg->param);
    T * state = new T;
    *msg->param = reinterpret_cast<uintptr_t>(state);
    return *state;
}

template <class T> void CtlStateDestroy(const FrameMsg * msg) {
    delete &CtlStateOf<T>(msg);
    *msg->param = 0;
}

// The record a message's data word points at; fatal when it is null.
template <class T> const T & CtlRecordOf(uintptr_t data) {
    ASSERT(data);
    return *reinterpret_cast<const T *>(data);
}
