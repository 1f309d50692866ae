// Inside the framework: the frame object, made of one part per concern in a fixed order.
#pragma once
#include "Base/rtl/Array.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/List.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Frame/Frame.h"

#include <cstdint>
#include <vector>

namespace IFrame {

class CFrame;
class CLayoutItem;

// A state change as every part sees it: the bits that changed and the new word.
// Bits that hide a frame and its subtree: clipped out, hidden, fully transparent.
constexpr uint32_t STATE_NOT_SHOWN = FR_STATE_CLIPPED_OUT | FR_STATE_HIDDEN | FR_STATE_ALPHA_ZERO;

struct CStateChange {
    uint32_t changed;
    uint32_t state;
};

// The render cache's share of a frame: where it stands in the draw order.
struct CCachePart {
    uint32_t level = 0;
    void StateChanged(CFrame & frame, CStateChange change);
};

// The darkening quad under a modal frame, eased in over its first quarter second.
struct CDimming {
    float       elapsed = 0;
    HandleRec * model = nullptr;
    CListLink   link;  // on the dimming list while easing in
};

// Ten layers of render models in client coordinates, the layers waiting for a redraw, the own
// alpha and its fade.
struct CContentPart {
    float                                 fadeDuration = 0;
    float                                 fadeElapsed = 0;
    uint32_t                              fadeFlags = 0;
    float                                 fadeStart = 0;
    float                                 fadeEnd = 0;
    uint32_t                              pending = ~0u;
    CDimming *                            dimming = nullptr;
    std::vector<std::vector<HandleRec *>> layers;
    float                                 alpha = 1;
    CListLink                             fadeLink;     // on the fade list, or the close list
    bool                                  closing = false;  // on the close list
    CListLink                             invalidLink;  // on the invalid list, or deferred
    CFrame *                              frame = nullptr;
    void StateChanged(CFrame & frame, CStateChange change);
};
// A cursor: the hot spot in texels from the image's left and upper edge, its 32 x 32 image, and
// whether the hardware cursor must take it again.
struct CCursorRecord {
    int32_t     hotX = 0;
    int32_t     hotY = 0;
    HandleRec * texture = nullptr;
    bool        changed = false;
};
// The frame's own cursor, if it has one.
struct CCursorPart {
    CCursorRecord * record = nullptr;
};
// A key-action registration, or with action ~0 the frame's key filter: on the frame's list and
// on its action's list in the registration table (the filter list for a filter).
struct CKeyRecord {
    CListLink frameLink;
    CListLink entryLink;
    uint32_t  action;
    uint32_t  flags;  // a filter's mode
    CFrame *  frame;
};
// A key action delivered while its key is held: on the key's held entry and the frame's list.
struct CKeyDelivery {
    CListLink heldLink;
    CListLink frameLink;
    uint32_t  action;
    uint32_t  flags;
    CFrame *  frame;
};
struct CKeyPart {
    TList<CKeyDelivery> pending{&CKeyDelivery::frameLink};
    TList<CKeyRecord>   records{&CKeyRecord::frameLink};
    void StateChanged(CFrame & frame, CStateChange change);
};
// One held button of one frame: on the frame's press list and, in press order, the global one.
struct CPressRecord {
    CListLink globalLink;
    CListLink frameLink;
    uint32_t  button;
    CFrame *  frame;
};
// Mouse flags: 0x1-0x4 buttons 0-2, 0x8 drag target, 0x10 hover and move, 0x20 wheel.
struct CMousePart {
    uint32_t            pressed = 0;  // bit n: holds button n
    uint32_t            flags = 0x11;
    TList<CPressRecord> presses{&CPressRecord::frameLink};
    bool                released = false;  // past the destruction's release: never hit again
    void StateChanged(CFrame & frame, CStateChange change);
};
struct CNonClientPart {};
struct CTextPart {
    uint32_t style = 0;  // text style number, the parent's at creation
    void StateChanged(CFrame &, CStateChange) {}
};
// The frame's one-shot timers, and its link on the list of frames that have any.
struct CTimer {
    struct Node {
        uint32_t  id;
        float     period;   // seconds; +infinity marks the tick's place in the list
        float     elapsed;  // seconds
        CListLink link;
        uint32_t  pass;     // the tick pass it was started in
    };
    CListLink   activeLink;
    TList<Node> nodes{&Node::link};
    CFrame *    frame = nullptr;
};
// Created by the first tooltip call, freed with the frame.
struct CTipRecord;
struct CTipPart {
    CTipRecord * record = nullptr;
};

// Placement and rectangles; every rectangle is in screen units and starts as 0.
struct CRectPart {
    CListLink   queueLink;  // in the layout queue while waiting for its rectangles
    CFrame *    frame = nullptr;
    FrPlacement placement{1, {0, 0, 0, 0}};
    FrRect      client{};
    FrRect      clip{};     // what the children are clipped to
    FrRect      rect{};     // the frame's outer rectangle
    FrSize16    maxSize{};  // 0: no limit
    FrSize16    minSize{};  // 0: not set
    FrSize16    scroll{};
};

// Which form control and form the frame was built from (-1: none).
struct CFormBinding {
    int32_t  control = -1;
    uint32_t formHash = 0xFFFFFFFFu;
};

// One handler of the chain; index 0 is the deepest base.
struct CHandler {
    FrameProc proc;
    uintptr_t param;  // the procedure's own word (its instance record, typically)
    uint32_t  flags;  // bit 31 active
};

// A frame's subscription to one message id: on the id's list and on the frame's.
struct CSubNode {
    CListLink recordLink;
    CListLink frameLink;
    CFrame *  frame;
    uint32_t  message;
};

// Dispatch: the handler chain, the ids, the frame's subscriptions.
struct CMsgPart {
    TArray<CHandler> handlers{21};
    uint32_t         childId = 0;
    FrameId          id = 0;
    TList<CSubNode>  subscriptions{&CSubNode::frameLink};
};

// The frame's place in the tree: the parent, the name it is found by, the children in child
// order (creation order unless moved) and in sibling order (ascending order keys, stable).
// Lookups by child id read the tree's compact index (FrChildIndex.h) rather than this part.
struct alignas(64) CRelation {
    CRelation *       parent = nullptr;
    uint32_t          childId = 0;   // with the parent, the key the frame is found by
    FrameId           id = 0;        // the frame's, the answer of a lookup
    CHashLink         idLink;
    CFrame *          frame = nullptr;
    uint32_t          nameHash = 0;  // 0: no name
    uint32_t          keySeed = 0;   // the key hash over this part's address: children's keys go on from it
    uint32_t          keyMix = 0;    // HashStepMix(keySeed): the children's first key byte costs one look-up
    TList<CRelation>  children{&CRelation::childLink};
    TList<CRelation>  siblings{&CRelation::siblingLink};
    int32_t           orderKey = 0;
    CListLink         childLink;
    CListLink         siblingLink;
    CHashLink         nameLink;
};

class CFrame {
public:
    CFrame(CFrame * parent, uint32_t style, uint32_t childId, const wchar_t name[]);
    CFrame(const CFrame &) = delete;
    CFrame & operator=(const CFrame &) = delete;

    CFrame * Parent() const { return relation.parent ? relation.parent->frame : nullptr; }
    // The last child in child order, or null.
    CFrame * LastChild() const;

    CCachePart            cache;
    CContentPart          content;
    CCursorPart           cursor;
    CFormBinding          form;
    CKeyPart              key;
    TArray<CLayoutItem *> layoutItems{64};
    CMousePart            mouse;
    CMsgPart              msg;
    CNonClientPart        nonClient;
    CRectPart             rect;
    CRelation             relation;
    uint32_t              state = FR_STATE_HIDDEN_WITH_UI;
    uint32_t              style;
    CTextPart             text;
    CTimer                timers;
    CTipPart              tip;
    uintptr_t             userData = 0;
    bool                  tearingDown = false;  // past the parent's notice: FrDestroy ignores it
};

// No STATE_NOT_SHOWN bit on the frame or an ancestor.
bool VisibleInTree(const CFrame * frame);
// Whether a state change shows or hides the frame in its tree.
bool VisibilityChanged(const CFrame * frame, CStateChange change);

// The one way state bits change: new = ((old & ~clear) | set) ^ toggle; the parts are told.
void StateSet(CFrame * frame, uint32_t set, uint32_t clear, uint32_t toggle);
// Sets or clears bits.
void StateSwitch(CFrame * frame, uint32_t bits, bool set);

// The tree's side of a frame's life.
void RelationEnter(CFrame * frame, CFrame * parent, const wchar_t name[]);
void RelationRemove(CFrame * frame);
// Popup and overlay membership, from the chain's attachment (before its handlers are active)
// to destruction; a leaving frontmost popup hands activation to the one behind it.
void RelationJoinSets(CFrame * frame);
void RelationLeaveSets(CFrame * frame);
// The oldest child of `parent` with this child id, or null.
CFrame * RelationFindById(const CFrame * parent, uint32_t childId);
// The child of `parent` entered under this name hash, or null.
CFrame * RelationFindByName(const CFrame * parent, uint32_t nameHash);
// Popups from back to front; overlays in creation order.
CFrame * PopupFirst();
CFrame * PopupNext(const CFrame * popup);
CFrame * OverlayFirst();
CFrame * OverlayNext(const CFrame * overlay);
// Tells the render cache that the draw order must be rebuilt; counted until there is one.
void     DrawOrderChanged();
uint32_t DrawOrderChanges();

// The root frame once FrInitialize built it, else null.
CFrame * Root();
// Builds the root frame (id 1 in a fresh framework); FrShutdown destroys it.
void Start();
// Destroys a created frame with its subtree.
void Destroy(CFrame * frame);
// A new frame has its procedures, before their creation: a modal frame takes the focus away and
// a dismissable one becomes the popup. False when a handler destroyed the frame meanwhile.
bool ProceduresAttached(CFrame * frame);

// Frame timers: once per drawn frame after FR_MSG_UPDATE, and a frame's destruction step.
void TimerTick(float seconds);
void TimerLeave(CFrame * frame);

} // namespace IFrame
