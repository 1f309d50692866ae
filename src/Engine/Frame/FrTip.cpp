// Tooltips: a frame's tooltip record, and the one tooltip window (the root's popup child -1)
// built for the frame under the pointer and hung on it by the anchor and alignment flags.
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrText.h"
#include "Base/rtl/EdError.h"

#include <cstring>
#include <vector>

namespace IFrame {

// Shows one tooltip window for the frame last reported under the pointer. Setting a tip or its
// style fills a record owned by the frame and rebuilds the window if that frame is current;
// TipFollow switches the window to another frame. Opening a window runs the tip's procedure, so
// the current frame and both ids are checked again before placement. TipLeave drops the frame and
// frees its record.
struct CTipRecord {
    uint32_t             style = 0;
    FrameProc            proc = nullptr;
    const void *         data = nullptr;
    uint32_t             length = 0;
    uint32_t             anchor = 12;
    uint32_t             align = 3;
    Vec2                 offset{0, 0};
    std::vector<uint8_t> copy;  // the data when it was given with a length
};

namespace {

constexpr uint32_t TIP_CHILD_ID = 0xFFFFFFFFu;

CFrame * s_current = nullptr;  // the frame last reported under the pointer

// Looked up by child id on each use instead of being remembered, so a window destroyed elsewhere
// is simply not found.
CFrame * Window() {
    CFrame * root = Root();
    return root ? RelationFindById(root, TIP_CHILD_ID) : nullptr;
}

void CloseWindow() {
    if (CFrame * window = Window())
        Destroy(window);
}

// One axis of a placement's size (the parent's extent for a frame stretched across it).
float AxisSize(uint32_t flags, uint32_t low, uint32_t high, float a, float c, float parent) {
    // Stretched: the values are distances from both parent edges, so 10 and 20 in a parent of 800
    // leave 770.
    if ((flags & low) && (flags & high))
        return parent - a - c;
    if (flags & low)
        return c - a;
    // Both values are measured back from the upper edge, the far one first: 110 and 10 give 100.
    if (flags & high)
        return a - c;
    return a + c;
}

void Place(const CFrame * frame, FrameId window, const CTipRecord & tip) {
    const FrRect & r = frame->rect.rect;
    FrPlacement p{};
    FrGetPlacementRecord(window, &p);
    const Vec2 screen = FrGetRootClientSize();
    const float w = AxisSize(p.flags, FR_PLACE_LEFT, FR_PLACE_RIGHT, p.values[0], p.values[2], screen.x);
    const float h = AxisSize(p.flags, FR_PLACE_BOTTOM, FR_PLACE_TOP, p.values[1], p.values[3], screen.y);
    // Left wins over right if both bits are set. The default anchor 12 (4 + 8) is the upper right
    // corner, where the default alignment 3 puts the window's lower left corner.
    float x = (tip.anchor & 2) ? r.x0 : (tip.anchor & 4) ? r.x1 : (r.x0 + r.x1) / 2;
    float y = (tip.anchor & 1) ? r.y0 : (tip.anchor & 8) ? r.y1 : (r.y0 + r.y1) / 2;
    // x is still the anchor point here. For x = 300 and w = 100, alignment 4 gives 200 and
    // centring gives 250.
    if (!(tip.align & 2))
        x -= (tip.align & 4) ? w : w / 2;
    if (!(tip.align & 1))
        y -= (tip.align & 8) ? h : h / 2;
    FrSetPosition(window, {x + tip.offset.x, y + tip.offset.y}, {w, h});
}

void OpenWindow() {
    CFrame * frame = s_current;
    const FrameId id = frame->msg.id;
    ASSERT(FrMsgIsAlive(id, frame));
    const CTipRecord * tip = frame->tip.record;
    // A record without a procedure, as FrClearTip leaves it, opens nothing.
    if (!tip || !tip->proc)
        return;
    const FrameId window = FrCreate(0, tip->style | FR_STYLE_POPUP, TIP_CHILD_ID, tip->proc,
                                    reinterpret_cast<uintptr_t>(tip->data), nullptr);
    // The window's procedure may have moved the pointer's frame away meanwhile.
    if (!FrMsgIsValidId(window) || s_current != frame || !FrMsgIsAlive(id, frame))
        return;
    // Clears every mouse flag, so the window takes no mouse input from the frame below it.
    FrSetMouseFlags(window, 0, ~0u);
    Place(frame, window, *frame->tip.record);
}

// A change of the current frame's tooltip shows at once.
void Rebuild(CFrame * frame) {
    if (frame != s_current)
        return;
    CloseWindow();
    // Destroying the window may run handlers that change the current frame.
    if (s_current == frame)
        OpenWindow();
}

CTipRecord & Record(CFrame * frame) {
    if (!frame->tip.record)
        frame->tip.record = new CTipRecord;
    return *frame->tip.record;
}

} // namespace

void TipFollow(CFrame * frame) {
    if (frame == s_current)
        return;
    CFrame * window = Window();
    // The pointer on the tooltip itself, or on a frame inside it, leaves it open.
    if (window && frame && FrIsAncestor(window->msg.id, frame->msg.id))
        return;
    CloseWindow();
    // Must be set before OpenWindow, which reads the frame from here.
    s_current = frame;
    if (frame)
        OpenWindow();
}

void TipLeave(CFrame * frame) {
    if (frame == s_current)
        s_current = nullptr;
    delete frame->tip.record;
    frame->tip.record = nullptr;
}

} // namespace IFrame

void FrSetTip(FrameId frame, uint32_t style, FrameProc proc, const void * data, uint32_t length) {
    ASSERT(data || !length);
    IFrame::CFrame * f = FrMsgGetFrame(frame);
    IFrame::CTipRecord & tip = IFrame::Record(f);
    tip.style = style;
    tip.proc = proc;
    tip.length = length;
    if (length) {
        tip.copy.assign(static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + length);
        // Taken after the assignment, which may have moved the buffer.
        tip.data = tip.copy.data();
    } else {
        tip.copy.clear();
        tip.data = data;
    }
    IFrame::Rebuild(f);
}

void FrSetTipStyle(FrameId frame, uint32_t anchor, uint32_t align, Vec2 offset) {
    IFrame::CFrame * f = FrMsgGetFrame(frame);
    IFrame::CTipRecord & tip = IFrame::Record(f);
    tip.anchor = anchor;
    tip.align = align;
    tip.offset = offset;
    IFrame::Rebuild(f);
}

void FrClearTip(FrameId frame) {
    IFrame::CFrame * f = FrMsgGetFrame(frame);
    // The record is emptied but kept, so anchor, alignment and offset still apply to a tip set
    // later.
    if (IFrame::CTipRecord * tip = f->tip.record) {
        tip->style = 0;
        tip->proc = nullptr;
        tip->data = nullptr;
        tip->length = 0;
        tip->copy.clear();
    }
    if (f == IFrame::s_current)
        IFrame::CloseWindow();
}

int FrHasTip(FrameId frame) {
    const IFrame::CTipRecord * tip = FrMsgGetFrame(frame)->tip.record;
    return tip && tip->proc;
}
