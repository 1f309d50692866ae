#include "Engine/Controls/Views/CtlDragModel.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlState.h"

namespace ICtlDragModel {
namespace {

constexpr uint32_t ALL_MOUSE = 0xFFFFFFFF;

void Set(const FrameMsg * msg, HandleRec * const * model) {
    ASSERT(model);
    CtlDragModelState & s = CtlStateOf<CtlDragModelState>(msg);
    HandleCloseSafe(s.model);
    s.model = *model ? HandleDuplicate(*model) : nullptr;
    // Every layer: the model's layer is redrawn with the others.
    FrInvalidate(msg->frame);
}

} // namespace
} // namespace ICtlDragModel

void CtlDragModelProc(const FrameMsg * msg, uintptr_t data, uintptr_t) {
    using namespace ICtlDragModel;
    switch (msg->message) {
    case FR_MSG_CREATE: {
        CtlStateCreate<CtlDragModelState>(msg);
        FrSetMouseFlags(msg->frame, 0, ALL_MOUSE);
        const auto param = *reinterpret_cast<const uintptr_t *>(data);
        if (param)
            Set(msg, reinterpret_cast<HandleRec * const *>(param));
        break;
    }
    case FR_MSG_DESTROY:
        HandleCloseSafe(CtlStateOf<CtlDragModelState>(msg).model);
        CtlStateDestroy<CtlDragModelState>(msg);
        break;
    case FR_MSG_DRAW_CONTENT: {
        // A record goes only into a layer being redrawn: the model's own layer, not the text
        // layer above it.
        HandleRec * model = CtlStateOf<CtlDragModelState>(msg).model;
        const auto & content = *reinterpret_cast<const FrContentRecord *>(data);
        if (model && (content.layers & (1u << CTL_DRAG_MODEL_LAYER)))
            FrAddLayerRecords(msg->frame, CTL_DRAG_MODEL_LAYER, 1, &model);
        break;
    }
    case CTL_DRAG_MODEL_SET: Set(msg, reinterpret_cast<HandleRec * const *>(data)); break;
    default: break;
    }
}
