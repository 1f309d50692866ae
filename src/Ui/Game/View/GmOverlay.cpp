// The overlay flash's procedure. It answers create, draw and destroy only and passes nothing on:
// the flash has no content of the framework's own.
#include "Ui/Game/View/GmOverlay.h"
#include "Ui/Npc/UiNpc.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"

namespace IGmOverlay {
namespace {

constexpr uint32_t LAYER = 8;

void Draw(FrameId frame, const uintptr_t * word, const FrContentRecord & record) {
    static constexpr float UV_START[2] = {0.0f, 0.0f}, UV_END[2] = {1.0f, 1.0f};
    if (*word)
        FrDrawQuad(frame, {0.0f, 0.0f, record.width, record.height}, reinterpret_cast<HandleRec *>(*word), UV_START,
                   UV_END, LAYER, nullptr);
}

} // namespace
} // namespace IGmOverlay

void GmOverlayProc(const FrameMsg * msg, uintptr_t data, uintptr_t) {
    switch (msg->message) {
    case FR_MSG_CREATE: {
        const auto * payload = reinterpret_cast<const uint32_t *>(*reinterpret_cast<const uintptr_t *>(data));
        ASSERT(payload);
        GmOverlaySetImage(msg->frame, msg->param, payload);
        break;
    }
    case FR_MSG_DRAW_CONTENT:
        IGmOverlay::Draw(msg->frame, msg->param, *reinterpret_cast<const FrContentRecord *>(data));
        break;
    case FR_MSG_DESTROY:
        if (*msg->param)
            HandleClose(reinterpret_cast<HandleRec *>(*msg->param));
        *msg->param = 0;
        break;
    default: break;
    }
}
