// The shared steps of engine control classes bound to frames.
#include "Engine/Controls/CtlInstance.h"

// Does the work of CtlInstance that needs no knowledge of the control's type: fetching the object
// from the parameter word, passing records to its layout and freeing its memory.
void CCtl::BuildLayout(Ui::CLayout &) {}

CCtl * CtlInstanceGetObject(const FrameMsg * msg) {
    ASSERT(msg->param && *msg->param);
    return reinterpret_cast<CCtl *>(*msg->param);
}

void CtlLayoutSetFrame(Ui::CLayout & layout, FrameId frame) {
    layout.SetFrame(frame);
}

void CtlLayoutSetRect(CCtl * object, uintptr_t data) {
    object->m_layout.Arrange(reinterpret_cast<const FrLayoutRecord *>(data)->frame);
}

void CtlLayoutMeasure(CCtl * object, uintptr_t data) {
    const auto * record = reinterpret_cast<const FrMeasureRecord *>(data);
    const Vec2 size = object->m_layout.Measure({record->width, record->height});
    if (size.x != 0 || size.y != 0)
        *record->result = size;
}

// Runs no destructor; FrameMsgDeleteInstance does that first. With the word cleared, a later
// CtlInstanceGetObject asserts.
void FrameMsgFreeInstance(const FrameMsg * msg) {
    if (*msg->param)
        FREE(reinterpret_cast<void *>(*msg->param));
    *msg->param = 0;
}
