// The base of every overhead label: the object in the label frame's parameter word that follows
// its agent on screen, its box for stacking, the messages all labels share, and the stacking
// labels' registry.
#pragma once
#include "Base/rtl/RtlMath.h"
#include "Engine/Frame/Frame.h"

#include <cstdint>
#include <vector>

enum AtLabelFlag : uint32_t {
    AT_LABEL_BACKDROP = 0x01,
    AT_LABEL_DARK = 0x02,
    AT_LABEL_OFF_SCREEN = 0x04,
    AT_LABEL_KIND_8 = 0x08,   // speech bubbles: shorten long lines
    AT_LABEL_CLICKABLE = 0x10,
    AT_LABEL_ABOVE_HEAD = 0x20,
    AT_LABEL_CHEST = 0x40,
    AT_LABEL_KIND_80 = 0x80,  // name plates: the marker icon; speech bubbles: the request's life time
};

// Left, bottom, right, top in the parent's client space.
struct AtBox {
    float left, bottom, right, top;
};

// Strictly: boxes that only touch do not overlap.
bool AtBoxesOverlap(const AtBox & a, const AtBox & b);

class CAtLabel {
public:
    CAtLabel(FrameId frame, uint32_t agent);
    CAtLabel(const CAtLabel &) = delete;
    CAtLabel & operator=(const CAtLabel &) = delete;
    // Slot 0: anchor and box (the default placement); slot 1.
    virtual void Place();
    virtual ~CAtLabel();

    uint32_t agent;
    Vec2     position = {};
    AtBox    box = {};
    Vec2     anchor = {};
    uint32_t flags = 0;
    FrameId  frame;
    Vec2     offset = {};
    float    scale = 1.0f;
    int32_t  kindValue = 2;
    int32_t  value = 0;
    Vec2     frameSize = {};  // the frame's own measured size, applied with the position
};

// A label that takes part in stacking: registered from construction to destruction.
class CAtAvoidLabel : public CAtLabel {
public:
    CAtAvoidLabel(FrameId frame, uint32_t agent);
    ~CAtAvoidLabel() override;
};

// The agent's label point projected into the parent's client space; false (and the label
// hidden) when the agent has no view or the point is outside the view.
bool AtLabelComputeAnchor(CAtLabel * label);
void AtLabelHide(CAtLabel * label);
void AtLabelShow(CAtLabel * label);
// The box and position of a label of that size around its anchor.
void AtLabelPlace(CAtLabel * label, Vec2 size);
void AtLabelUpdatePlacement(CAtLabel * label);
void AtLabelApplyPosition(const CAtLabel * label);
// The object of a label frame's parameter word; null once the label system released it.
CAtLabel * AtLabelOf(const FrameMsg * msg);
// Releases the object of a label frame going away, unless the system's shut-down did.
void AtLabelRelease(const FrameMsg * msg);
// The backdrop, hit test, click and hover of every label.
void AtLabelDefaultProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void AtLabelDrawBackdrop(const CAtLabel * label, const FrContentRecord & record);

// A non-empty valid encoded text: what a label hands to its text control (from server data).
bool AtLabelTextValid(const uint16_t * text);

// The two backdrop materials.
void AtBaseInit();
void AtBaseShutdown();

// The stacking registry in creation order.
const std::vector<CAtAvoidLabel *> & AtAvoidRegistry();
void AtAvoidReleaseAll();

// The stacking pass over boxes already sorted by their vertical centres: each is pushed up until
// it overlaps none before it; `lift` (may be null) moves with its box.
struct AtStackItem {
    AtBox *          box;
    float *          lift;
    const CAtLabel * label;  // whose position is applied; may be null
};
// Inserted before the first item whose centre is strictly greater.
void AtStackInsert(std::vector<AtStackItem> * sorted, AtStackItem item);
void AtStackPush(std::vector<AtStackItem> & sorted);
