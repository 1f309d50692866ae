// Content layers: invalidation, the redraw of queued frames through their handlers, adding and
// placing models, and the per-update order of redraws, closes, caret, fades and dimming.
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrCursor.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrRect.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrModel.h"

namespace IFrame {
namespace {

// Layers 4-8 are clipped to the frame's own clip rectangle, the rest to its visible region.
constexpr uint32_t CLIENT_LAYERS = 0x1F0;

// Keeps each frame's models by layer and redraws them on demand. A mark adds layer bits to the
// frame's pending mask and queues its part in the invalid list. ContentUpdate drains that list
// through Redraw, which releases the old models and sends the draw messages, during which handlers
// add new ones through ContentAdd. redrawFrame and redrawing are set only around those messages,
// and ContentCheckLayer tests additions against them. Both lists use the same link, so a part sits
// in one of them at a time.
struct CContentGlobals {
    TList<CContentPart> invalid{&CContentPart::invalidLink};
    TList<CContentPart> deferred{&CContentPart::invalidLink};  // drew themselves again: next update
    uint32_t            redrawing = 0;                         // layers being redrawn right now
    CFrame *            redrawFrame = nullptr;
};

CContentGlobals & Globals() {
    static CContentGlobals s_globals;
    return s_globals;
}

// Bits add up until the next redraw, so several marks before an update cost one redraw.
void Mark(CFrame * frame, uint32_t mask) {
    frame->content.pending |= mask;
    ListLinkTail(&Globals().invalid, &frame->content);
}

void MarkTree(CFrame * frame) {
    Mark(frame, ALL_LAYERS);
    const TList<CRelation> & children = frame->relation.children;
    for (CRelation * child = children.Head(); child; child = children.Next(child))
        MarkTree(child->frame);
}

// Binds the drawing transforms to the layers of the mask.
void Place(CFrame * frame, uint32_t mask) {
    // Transforms are shared drawing state, so the layers are handled in two groups: area 0 takes
    // those outside CLIENT_LAYERS, area 1 those inside. Each group sets its transform once, and
    // only when it finds a masked layer that holds models.
    std::vector<std::vector<HandleRec *>> & layers = frame->content.layers;
    for (uint32_t area = 0; area < 2; ++area) {
        const bool client = area == 1;
        bool bound = false;
        for (uint32_t layer = 0; layer < layers.size(); ++layer) {
            if (!(mask & (1u << layer)) || layers[layer].empty() || bool(CLIENT_LAYERS & (1u << layer)) != client)
                continue;
            if (!bound) {
                DrawTransforms(frame, client ? DrawArea::Children : DrawArea::Self);
                bound = true;
            }
            GrModelsBindView(uint32_t(layers[layer].size()), layers[layer].data());
        }
    }
}

// Moves a rectangle so that the snapped client corner becomes the origin. With the client corner
// at (10, 20) and no snap offset, a frame corner at (4, 5) becomes (-6, -15).
FrRect ClientSpace(const CFrame * frame, const FrRect & r) {
    const FrRect & c = frame->rect.client;
    const float x = c.x0 + SnapOffset(c.x0), y = c.y0 + SnapOffset(c.y0);
    return {r.x0 - x, r.y0 - y, r.x1 - x, r.y1 - y};
}

void Redraw(CContentPart * part) {
    CContentGlobals & globals = Globals();
    CFrame * frame = part->frame;
    // Unlinked before any handler runs, so that a mark made during the drawing queues the part
    // again.
    ListRemove(&globals.invalid, part);
    const FrRect & c = frame->rect.client;
    const FrRect outer = ClientSpace(frame, frame->rect.rect);
    ASSERT(outer.x0 <= outer.x1 && outer.y0 <= outer.y1);
    // A hidden or empty frame keeps no models. Its pending bits stay set, so the layers still due
    // are included when the next mark queues it.
    if (!VisibleInTree(frame) || RectIsEmpty(outer)) {
        ContentRelease(frame, ALL_LAYERS);
        return;
    }
    const uint32_t mask = part->pending;
    ContentRelease(frame, mask);
    // Cleared before the messages: whatever is pending afterwards was marked while the frame was
    // drawing.
    part->pending = 0;
    globals.redrawing = mask;
    globals.redrawFrame = frame;
    // A handler may destroy the frame, so the id is kept and checked after each message before the
    // frame or its part is touched again.
    const FrameId id = frame->msg.id;
    if (mask & 1) {
        DimRebuild(frame);
        const FrBackgroundRecord background{0, 0, outer, 0, nullptr};
        FrMsgSendInternal(frame, FR_MSG_DRAW_BACKGROUND, reinterpret_cast<uintptr_t>(&background), 0);
    }
    if (FrMsgIsAlive(id, frame)) {
        const float width = c.x1 - c.x0, height = c.y1 - c.y0;
        uint32_t pressed = 0, hover = 0;
        NonClientStateOf(frame, &pressed, &hover);
        const FrContentRecord content{mask, width, height, {0, 0, width, height}, outer, pressed, hover};
        FrMsgSendInternal(frame, FR_MSG_DRAW_CONTENT, reinterpret_cast<uintptr_t>(&content), 0);
    }
    if (FrMsgIsAlive(id, frame)) {
        Place(frame, mask);
        // The mark put the part back in the invalid list. Moving it to the deferred list keeps a
        // frame that invalidates itself from holding ContentUpdate in its loop.
        if (part->pending) {
            LogPrintA(LOG_LEVEL_INFO, "Frame: Cyclical model invalidation detected (layers:%u)", part->pending);
            ListLinkTail(&globals.deferred, part);
        }
    }
    globals.redrawing = 0;
    globals.redrawFrame = nullptr;
}

} // namespace

// The frame itself counts as well as its ancestors. Null gives true.
bool VisibleInTree(const CFrame * frame) {
    for (; frame; frame = frame->Parent()) {
        if (frame->state & STATE_NOT_SHOWN)
            return false;
    }
    return true;
}

bool VisibilityChanged(const CFrame * frame, CStateChange change) {
    if (!(change.changed & STATE_NOT_SHOWN))
        return false;
    // change.state is the state after the change, so the XOR with the changed bits gives the state
    // before. If the mask covered bits 1 and 2, state 2 with changed 1 would mean 3 before: hidden
    // both times, so no change.
    const bool was = !((change.state ^ change.changed) & STATE_NOT_SHOWN);
    const bool now = !(change.state & STATE_NOT_SHOWN);
    return was != now && (!frame->Parent() || VisibleInTree(frame->Parent()));
}

void CContentPart::StateChanged(CFrame & owner, CStateChange change) {
    if (change.changed & FR_STATE_FOCUS)
        CaretFocusChanged(&owner, (change.state & FR_STATE_FOCUS) != 0);
    // Hiding marks the subtree too: Redraw then finds the frames invisible and releases their
    // models.
    if (VisibilityChanged(&owner, change))
        MarkTree(&owner);
}

void ContentEnter(CFrame * frame) {
    // Redraw reaches the frame through this pointer, so it is set before the part is queued.
    frame->content.frame = frame;
    Mark(frame, ALL_LAYERS);
    CacheEnter();
}

void ContentLeave(CFrame * frame) {
    ContentRelease(frame, ALL_LAYERS);
    DimLeave(frame);
    FadeLeave(frame);
    CaretLeave(frame);
    // The part must leave its list before it is freed, or the next update would follow a dead
    // link.
    ListUnlink(&frame->content.invalidLink);
    frame->content.layers.clear();
    // The frame is being destroyed from within its own draw message. The reset drops the dangling
    // pointer and makes further additions fail the layer check.
    if (Globals().redrawFrame == frame) {
        Globals().redrawing = 0;
        Globals().redrawFrame = nullptr;
    }
    CacheLeave();
}

void ContentInvalidate(CFrame * frame, uint32_t kind, uint32_t mask) {
    switch (kind) {
    case 0:
    case 2: Mark(frame, ALL_LAYERS); break;
    case 1:
    // The existing models get the current transforms at once; no handler is called and nothing is
    // queued.
    case 3: Place(frame, ALL_LAYERS); break;
    case 4:
        ASSERT(mask);
        Mark(frame, mask);
        break;
    default: FATAL("Invalid invalidation kind");
    }
}

void ContentRelease(CFrame * frame, uint32_t mask) {
    std::vector<std::vector<HandleRec *>> & layers = frame->content.layers;
    bool cached = false;
    for (uint32_t layer = 0; layer < layers.size(); ++layer) {
        if (!(mask & (1u << layer)) || layers[layer].empty())
            continue;
        // The render list counts a use of them: it goes first.
        if (!cached) {
            CacheInvalidateRenderList();
            cached = true;
        }
        for (HandleRec * model : layers[layer])
            HandleClose(model);
        layers[layer].clear();
    }
}

void ContentCheckLayer(const CFrame * frame, uint32_t layer) {
    ASSERT(layer < CONTENT_LAYERS);
    const CContentGlobals & globals = Globals();
    ASSERTMSG(globals.redrawFrame == frame && (globals.redrawing & (1u << layer)), "Layer is not being redrawn");
}

// The layer owns one handle per model, closed by ContentRelease. With `take` the caller's handle
// passes to the layer; otherwise the caller keeps its own.
void ContentAdd(CFrame * frame, uint32_t count, HandleRec * const models[], uint32_t layer, bool take) {
    ASSERT(count > 0 && models);
    ContentCheckLayer(frame, layer);
    std::vector<std::vector<HandleRec *>> & layers = frame->content.layers;
    // Layers are created on demand: a first model for layer 7 makes eight lists, the lower seven
    // empty.
    if (layers.size() <= layer)
        layers.resize(layer + 1);
    std::vector<HandleRec *> & target = layers[layer];
    const size_t first = target.size();
    for (uint32_t i = 0; i < count; ++i)
        target.push_back(take ? models[i] : HandleDuplicate(models[i]));
    // Taken after the loop, because push_back can move the array.
    HandleRec * const * added = target.data() + first;
    if (!(frame->state & FR_STATE_ALPHA_NOTIFY)) {
        const uint32_t alpha = AlphaByte(EffectiveAlpha(frame));
        // 255 is full opacity and needs no call; an effective alpha of 0.5 gives 127.5 and so 128.
        if (alpha != 255) {
            for (uint32_t i = 0; i < count; ++i)
                GrModelSetAlpha(added[i], alpha);
        }
    }
    CacheInvalidateRenderList();
    if (layer == CARET_LAYER)
        CaretApply(frame, count, added);
}

// The handles are lent, not duplicated. The result covers only the layer itself: for layer 0 the
// dimming model can be appended although false is returned.
bool ContentCollect(const CFrame * frame, uint32_t layer, std::vector<HandleRec *> * out) {
    if (layer == 0 && frame->content.dimming && frame->content.dimming->model)
        out->push_back(frame->content.dimming->model);
    const std::vector<std::vector<HandleRec *>> & layers = frame->content.layers;
    if (layer >= layers.size())
        return false;
    out->insert(out->end(), layers[layer].begin(), layers[layer].end());
    return true;
}

void ContentUpdate(float seconds) {
    CContentGlobals & globals = Globals();
    // The head is read anew each time, so frames marked by another frame's handler are redrawn in
    // the same update.
    while (CContentPart * part = globals.invalid.Head())
        Redraw(part);
    // Requeued only after the loop above has ended, which puts these parts off until the next
    // update.
    while (CContentPart * part = globals.deferred.Head())
        ListLinkTail(&globals.invalid, part);
    CloseUpdate();
    CaretUpdate(seconds);
    FadeUpdate(seconds);
    DimUpdate(seconds);
}

} // namespace IFrame

using IFrame::CFrame;

void FrInvalidate(FrameId frame) {
    IFrame::ContentInvalidate(FrMsgGetFrame(frame), 4, IFrame::ALL_LAYERS);
}

void FrInvalidateLayers(FrameId frame, uint32_t mask) {
    IFrame::ContentInvalidate(FrMsgGetFrame(frame), 4, mask);
}

// Works only inside the frame's draw messages and for a layer being redrawn. The caller still has
// to close its own handles.
void FrAddLayerRecords(FrameId frame, uint32_t layer, uint32_t count, HandleRec * const models[]) {
    IFrame::ContentAdd(FrMsgGetFrame(frame), count, models, layer, false);
}
