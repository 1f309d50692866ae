// The image-list control: one entry of a frame image list drawn over the frame.
#include "Engine/Controls/CtlImage.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/CtlState.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"

namespace ICtlImage {
namespace {

// A layer index, not a mask: it is shifted into a bit (1u << 5 = 0x20) to invalidate and to test
// record.layers, but passed as it stands to the draw call.
constexpr uint32_t LAYER_IMAGE = 5;
constexpr uint32_t NO_ENTRY = uint32_t(-1);
constexpr uint32_t PRESSED = 7, HOVERED = 6, DRAG_ENDED = 8;

struct CState {
    FrameId         frame = 0;
    HFrameImageList list = nullptr;
    uint32_t        entry = NO_ENTRY;
};

CState & StateOf(const FrameMsg * msg) {
    return CtlStateOf<CState>(msg);
}

void Set(const FrameMsg * msg, const CtlImageListEntry & entry) {
    ASSERT(entry.list);
    CState & state = StateOf(msg);
    // The new handle is duplicated before the old one is closed, so setting the list already held
    // does not release it in between. The caller keeps its own handle.
    HFrameImageList kept = HandleDuplicate(entry.list);
    HandleCloseSafe(state.list);
    state.list = kept;
    state.entry = entry.entry;
    FrInvalidateLayers(msg->frame, 1u << LAYER_IMAGE);
}

void Create(const FrameMsg * msg, uintptr_t param) {
    // The state has to exist before Set, which reads it. With a null param the control starts with
    // no list and draws nothing.
    CtlStateCreate<CState>(msg).frame = msg->frame;
    FrSetMouseFlags(msg->frame, 0, uint32_t(-1));
    if (param)
        Set(msg, *reinterpret_cast<const CtlImageListEntry *>(param));
}

void Destroy(const FrameMsg * msg) {
    CState & state = StateOf(msg);
    // The state holds its own duplicate, so it is closed here, before the state that names it goes
    // away.
    HandleCloseSafe(state.list);
    CtlStateDestroy<CState>(msg);
}

bool Shows(const CState & state) {
    return state.list && state.entry != NO_ENTRY;
}

void Command(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    CState & state = StateOf(msg);
    switch (msg->message) {
    // The answer carries a fresh duplicate of the list, which the receiver must close; entry is
    // copied as it is.
    case CTL_IMAGE_LIST_GET:
        ASSERT(result);
        *reinterpret_cast<CtlImageListEntry *>(result) = {state.list ? HandleDuplicate(state.list) : nullptr,
                                                          state.entry};
        break;
    case CTL_IMAGE_LIST_GET_INDEX:
        ASSERT(result);
        *reinterpret_cast<uint32_t *>(result) = state.entry;
        break;
    // Needs a list set earlier. NO_ENTRY is accepted and hides the image while the list stays
    // held.
    case CTL_IMAGE_LIST_SET_INDEX:
        ASSERT(state.list);
        state.entry = uint32_t(data);
        FrInvalidateLayers(msg->frame, 1u << LAYER_IMAGE);
        break;
    case CTL_IMAGE_LIST_SET:
        Set(msg, *reinterpret_cast<const CtlImageListEntry *>(data));
        break;
    default:
        break;
    }
}

} // namespace

// A press or drag end hands data on as the notification's data; a hover hands it on as the 32-bit
// value instead. True means that the parent was notified.
bool NotifyMouse(const FrameMsg * msg, uintptr_t data) {
    switch (msg->message) {
    case FR_MSG_MOUSE_DOWN:
        FrNotifyParent(msg->frame, PRESSED, 0, data);
        return true;
    case FR_MSG_HOVER:
        FrNotifyParent(msg->frame, HOVERED, uint32_t(data), 0);
        return true;
    case FR_MSG_DRAG_END:
        FrNotifyParent(msg->frame, DRAG_ENDED, 0, data);
        return true;
    default:
        return false;
    }
}

} // namespace ICtlImage

void CtlImageListProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace ICtlImage;
    switch (msg->message) {
    case FR_MSG_PRECREATE:
        CtlSetBaseDefProc(data);
        return;
    case FR_MSG_CREATE:
        Create(msg, *reinterpret_cast<const uintptr_t *>(data));
        break;
    case FR_MSG_DESTROY:
        Destroy(msg);
        break;
    case FR_MSG_DRAW_CONTENT: {
        const auto & record = *reinterpret_cast<const FrContentRecord *>(data);
        const CState & state = StateOf(msg);
        if ((record.layers & (1u << LAYER_IMAGE)) && Shows(state))
            FrDrawImageListEntry(msg->frame, {0, 0, record.width, record.height}, state.list, state.entry,
                                 LAYER_IMAGE, nullptr);
        break;
    }
    // Answers with the size taken from the list, or zero when nothing shows, and skips the default
    // procedure.
    case FR_MSG_MEASURE: {
        const CState & state = StateOf(msg);
        *reinterpret_cast<const FrMeasureRecord *>(data)->result =
            Shows(state) ? FrImageListGetSize(state.list) : Vec2{0, 0};
        return;
    }
    default:
        // Relies on the command numbers from CTL_IMAGE_LIST_GET to CTL_IMAGE_LIST_SET being
        // contiguous. Commands end here, while mouse messages still go on to the default
        // procedure.
        if (msg->message >= CTL_IMAGE_LIST_GET && msg->message <= CTL_IMAGE_LIST_SET) {
            Command(msg, data, result);
            return;
        }
        NotifyMouse(msg, data);
        break;
    }
    FrDefaultProc(msg, data, result);
}

// Either pointer may be null. The command answers with a duplicate, so it passes to the caller, or
// is closed here when the caller does not want it.
void CtlImageListGet(FrameId frame, HFrameImageList * list, uint32_t * entry) {
    CtlImageListEntry answer{nullptr, uint32_t(-1)};
    FrSendMessage(frame, CTL_IMAGE_LIST_GET, 0, reinterpret_cast<uintptr_t>(&answer));
    if (list)
        *list = answer.list;
    else
        HandleCloseSafe(answer.list);
    if (entry)
        *entry = answer.entry;
}

uint32_t CtlImageListGetIndex(FrameId frame) {
    uint32_t entry = uint32_t(-1);
    FrSendMessage(frame, CTL_IMAGE_LIST_GET_INDEX, 0, reinterpret_cast<uintptr_t>(&entry));
    return entry;
}
