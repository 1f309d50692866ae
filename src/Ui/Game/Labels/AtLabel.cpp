// The label base: anchor, box, the shared messages and the backdrop materials. Objects are kept
// in a set of live labels, so a frame whose object the shut-down released finds none.
#include "Ui/Game/Labels/AtLabel.h"
#include "Ui/Game/Labels/At.h"
#include "Ui/Game/View/GmViewState.h"
#include "AgentView/Av.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrTrans.h"
#include "Text/Text.h"

#include <unordered_set>
#include <utility>

namespace IAtLabel {
namespace {

constexpr float    HEAD_ROOM = 12.0f, CHEST_SHARE = 0.75f, BELOW = 2.0f;
constexpr float    PAD = 3.0f;        // 2 + 1 around the measured size
constexpr float    EDGE = 1.0f;       // the box stays this far inside the view's width
constexpr float    BAND_PAD = 10.0f;  // around the first line's hit band
constexpr uint32_t BACKDROP_LIGHT = 0x40000000, BACKDROP_DARK = 0x80000000;
constexpr uint32_t BACKDROP_FLAGS = 992;
constexpr uint32_t SELECT = 2, SELECT_MODIFIED = 3;

// Holds each label from its constructor to its destructor, so AtLabelOf can test a pointer from a
// parameter word before it reads through it.
std::unordered_set<const CAtLabel *> s_live;
HandleRec * s_light;
HandleRec * s_dark;

bool HasView(const CAtLabel * label) {
    return AvAgentExists(label->agent);
}

// Child 0 when it exists, else the frame.
FrameId FirstLine(FrameId frame) {
    const FrameId child = FrGetChild(frame, 0);
    return child ? child : frame;
}

} // namespace
} // namespace IAtLabel

using namespace IAtLabel;

CAtLabel::CAtLabel(FrameId frame_, uint32_t agent_) : agent(agent_), frame(frame_) {
    s_live.insert(this);
}

CAtLabel::~CAtLabel() {
    s_live.erase(this);
}

void CAtLabel::Place() {
    AtLabelUpdatePlacement(this);
}

// On failure the anchor, box and position keep their last values, so callers must go by the result
// or by AT_LABEL_OFF_SCREEN.
bool AtLabelComputeAnchor(CAtLabel * label) {
    if (!HasView(label)) {
        AtLabelHide(label);
        return false;
    }
    const Vec3 p = AvGetViewPosition(label->agent);
    const float h = AvGetViewHeight(label->agent);
    // The world's up is negative z.
    float z = p.z + BELOW;
    // Above the head wins if both flags are set. With a view height of 80 the point lies 92 units
    // over the agent's position, at the chest 72, and with neither flag 2 units below it.
    if (label->flags & AT_LABEL_ABOVE_HEAD)
        z = p.z - (h + HEAD_ROOM);
    else if (label->flags & AT_LABEL_CHEST)
        z = p.z - (CHEST_SHARE * h + HEAD_ROOM);
    float point[3] = {p.x, p.y, z};
    // Both transforms work in place, so the projection must follow the view transform; the
    // division by point[2] then gives coordinates from -1 to 1 across the view.
    GrTransformVectors(GR_TRANSFORM_VIEW, false, 1, point);
    GrTransformVectors(GR_TRANSFORM_PROJECTION, false, 1, point);
    const float nx = point[0] / point[2], ny = point[1] / point[2];
    // Written as a negated conjunction so that a NaN, as from 0 / 0 at zero depth, counts as
    // outside. The sign of the depth is tested separately because a negative one can still divide
    // into the range.
    if (!(point[2] >= 0.0f && nx >= -1.0f && nx <= 1.0f && ny >= -1.0f && ny <= 1.0f)) {
        if (!(label->flags & AT_LABEL_OFF_SCREEN))
            AtLabelHide(label);
        return false;
    }
    // The frame is enabled just on the change from hidden to visible, not on each pass.
    if (label->flags & AT_LABEL_OFF_SCREEN)
        AtLabelShow(label);
    Vec2 client = {};
    FrGetRect(label->frame, nullptr, nullptr, &client, nullptr);
    // Maps -1..1 onto the client size: in a width of 1024, nx = 0 gives 512 and nx = 1 gives 1024.
    label->anchor = {client.x * (nx + 1.0f) / 2.0f, client.y * (ny + 1.0f) / 2.0f};
    return true;
}

// The framework draws disabled frames: a hidden label is also taken off the screen.
void AtLabelHide(CAtLabel * label) {
    label->flags |= AT_LABEL_OFF_SCREEN;
    FrEnable(label->frame, 0);
}

void AtLabelShow(CAtLabel * label) {
    label->flags &= ~AT_LABEL_OFF_SCREEN;
    FrEnable(label->frame, 1);
}

// The box is centred on the anchor plus the offset, then slid sideways into the view with its
// width kept; its height is not limited. On a screen 1024 wide, a 60 wide label anchored at 1010
// spans 980 to 1040, is 17 over the limit of 1023 and ends up at 963 to 1023.
void AtLabelPlace(CAtLabel * label, Vec2 size) {
    AtBox & b = label->box;
    b.left = label->anchor.x - size.x / 2 + label->offset.x;
    b.right = label->anchor.x + size.x / 2 + label->offset.x;
    b.bottom = label->anchor.y - size.y / 2 + label->offset.y;
    b.top = label->anchor.y + size.y / 2 + label->offset.y;
    Vec2 screen = {};
    GmViewGetScreenSize(&screen);
    if (b.right > screen.x - EDGE) {
        const float shift = b.right - (screen.x - EDGE);
        b.left -= shift;
        b.right = screen.x - EDGE;
    } else if (b.left < EDGE) {
        b.right += EDGE - b.left;
        b.left = EDGE;
    }
    label->position = {b.left, b.bottom};
}

void AtLabelUpdatePlacement(CAtLabel * label) {
    if (!AtLabelComputeAnchor(label))
        return;
    const FrameId first = FirstLine(label->frame);
    const Vec2 line = FrMeasure(first, {0, 0});
    AtLabelPlace(label, {line.x + PAD, line.y + PAD});
    label->frameSize = line;
    // Further lines hang below the first, which stays centred on the anchor.
    if (first != label->frame) {
        label->frameSize = FrMeasure(label->frame, {0, 0});
        label->position.y -= (label->frameSize.y + PAD) - (line.y + PAD);
    }
}

// With the size measured by the placement: the frame follows its content, also at the view's
// edges, where the layout would measure it within the space left.
void AtLabelApplyPosition(const CAtLabel * label) {
    FrSetPosition(label->frame, label->position, label->frameSize);
}

CAtLabel * AtLabelOf(const FrameMsg * msg) {
    // Class-level messages have no parameter word.
    if (!msg->param)
        return nullptr;
    auto * label = reinterpret_cast<CAtLabel *>(*msg->param);
    // The order matters: membership in the live set is checked before the frame is read, as the
    // pointer may be stale. The frame comparison also rejects a new label that was given the
    // address of a released one.
    return label && s_live.count(label) && label->frame == msg->frame ? label : nullptr;
}

void AtLabelRelease(const FrameMsg * msg) {
    // Deleting null does nothing, so an object already released at shut-down is not released
    // twice.
    delete AtLabelOf(msg);
    *msg->param = 0;
}

bool AtLabelTextValid(const uint16_t * text) {
    return text && text[0] && TextIsValidEncoded(text);
}

void AtLabelDrawBackdrop(const CAtLabel * label, const FrContentRecord & record) {
    if (!(label->flags & AT_LABEL_BACKDROP) || !(record.layers & 1))
        return;
    // AtBaseInit must have run before the first label with a backdrop is drawn.
    ASSERT(s_light && s_dark);
    const float uv0[2] = {0, 0}, uv1[2] = {1, 1};
    FrDrawQuad(label->frame, {0, 0, record.width, record.height}, (label->flags & AT_LABEL_DARK) ? s_dark : s_light,
               uv0, uv1, 0, nullptr);
}

namespace IAtLabel {
namespace {

// Writes the code just to refuse a hit, and otherwise leaves it as it came.
void HitTest(const CAtLabel * label, const FrHitRecord & hit) {
    if (!(label->flags & AT_LABEL_CLICKABLE)) {
        *hit.code = FR_HIT_NONE;
        return;
    }
    // Without an enabled second line the whole frame takes the hit.
    const FrameId second = FrGetChild(label->frame, 1);
    if (!second || !FrIsEnabled(second))
        return;
    const Vec2 line = FrMeasure(FirstLine(label->frame), {0, 0});
    // The band lies at the top because y grows upwards and further lines hang below the first. In
    // a frame 60 high with a first line of 80 by 14, hits need y above 36 and x below 90.
    if (!(hit.y > hit.height - (line.y + BAND_PAD) && hit.x < line.x + BAND_PAD))
        *hit.code = FR_HIT_NONE;
}

void MouseDown(const CAtLabel * label, const FrMouseRecord & mouse) {
    if (!(label->flags & AT_LABEL_CLICKABLE) || !HasView(label))
        return;
    if (mouse.button != 0 || !(mouse.pressed & FR_MOUSE_BUTTON0))
        return;
    // Bit 0 of the modifiers turns the plain selection into the modified one.
    const AtSelectRecord record = {(mouse.modifiers & 1) ? SELECT_MODIFIED : SELECT, label->agent};
    FrBroadcastMessage(UI_MSG_SELECT_AGENT, &record, 0);
}

void Hover(const CAtLabel * label, bool entered) {
    if (!(label->flags & AT_LABEL_CLICKABLE) || !HasView(label))
        return;
    // Leaving the label broadcasts agent 0, which takes the place of the agent sent on entering.
    const uint32_t agent = entered ? label->agent : 0;
    FrBroadcastMessage(UI_MSG_LOCK_AGENT, &agent, 0);
}

} // namespace
} // namespace IAtLabel

// The label's own reaction comes first and the framework's default follows in every case, also
// when the frame has no live label.
void AtLabelDefaultProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (const CAtLabel * label = AtLabelOf(msg)) {
        switch (msg->message) {
        case FR_MSG_DRAW_CONTENT: AtLabelDrawBackdrop(label, *reinterpret_cast<const FrContentRecord *>(data)); break;
        case FR_MSG_HIT_TEST_CLIENT: HitTest(label, *reinterpret_cast<const FrHitRecord *>(data)); break;
        case FR_MSG_MOUSE_DOWN: MouseDown(label, *reinterpret_cast<const FrMouseRecord *>(data)); break;
        case FR_MSG_HOVER: Hover(label, data != 0); break;
        default: break;
        }
    }
    FrDefaultProc(msg, data, result);
}

void AtBaseInit() {
    ASSERT(!s_light && !s_dark);
    s_light = GrBuildSolidMaterialEx(BACKDROP_LIGHT, BACKDROP_FLAGS, 0);
    s_dark = GrBuildSolidMaterialEx(BACKDROP_DARK, BACKDROP_FLAGS, 0);
}

// The handles are nulled as they are closed, which the assertion in AtBaseInit needs if it runs
// again.
void AtBaseShutdown() {
    ASSERT(s_light && s_dark);
    HandleClose(std::exchange(s_light, nullptr));
    HandleClose(std::exchange(s_dark, nullptr));
}
