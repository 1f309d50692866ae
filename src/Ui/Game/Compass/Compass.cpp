// The compass frame: its state, layout, per-frame centre and heading, the flag-slot keys and how
// its mouse input is divided among the parts.
#include "Ui/Game/GmHud.h"
#include "Ui/Game/Compass/Compass.h"
#include "Ui/Game/Compass/CompassFlags.h"
#include "Ui/Game/Compass/CompassMap.h"
#include "Ui/Game/Compass/CompassMarker.h"
#include "Ui/Game/Compass/CompassModel.h"
#include "Ui/Game/Compass/CompassTarget.h"
#include "AgentView/Av.h"
#include "AgentView/AvManager.h"
#include "App/PrApi.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliMapModel.h"
#include "Client/Character/CharCliModel.h"
#include "Client/Character/CharCliNotice.h"
#include "Client/Mission/MsCli.h"
#include "Client/Party/PyCli.h"
#include "Const/ConstTypes.h"
#include "Ui/Map/MapSpring.h"
#include "Ui/Shell/Services/UiTip.h"
#ifdef OV_DEV
#include "Base/rtl/Log.h"
#include "Ui/Controls/UiCtlDev.h"
#endif

#include <algorithm>
#include <cmath>
#include <vector>

namespace ICompass {
namespace {

// Runs the compass frame: CompassProc receives the messages and hands them to the CCompass kept in
// the frame's param word. Layout creates the drawing parts the first time content is drawn and
// resizes them afterwards, and Update passes them the current centre and orientation. Placing a
// flag is a small state machine over two fields, armed and pending, which keys, the slot timer,
// clicks and drops all change. Those handlers only request a drag; the next Update starts it.
constexpr uint32_t MOUSE_FLAGS = 8;
constexpr uint32_t SLOT_TIMER = 0;
constexpr float    DOUBLE_PRESS_SECONDS = 0.2f;
constexpr float    CENTRE_SMOOTHING = 0.5f;
constexpr PrefNumberId PREF_FIXED_NORTH = 92;
constexpr uint32_t DRAG_KIND = 0;
// Ctrl held at the drop removes flags instead of placing one.
constexpr uint32_t REMOVE_MODIFIER = 1u << 1;
constexpr uint32_t INSTANCE_OUTPOST = 0;
// Image lists: the flag buttons (A) and the flag icons (B).
constexpr ImgFormat BUTTONS_FORMAT = 2, ICONS_FORMAT = 17;
constexpr uint32_t LIST_BLEND = 7, LIST_FLAGS = 18;
constexpr FileId   BUTTONS_FILE = 256681, ICONS_FILE = 256682;
constexpr uint32_t BUTTONS_COUNT = 27, ICONS_COUNT = 8;
constexpr FileId   CURSOR_NONE = 265536, CURSOR_FIRST = 265538, CURSOR_SECOND = 265540, CURSOR_THIRD = 265542;
constexpr FileId   CURSOR_REFUSED = 89820;
// A marker's tooltip: placed by its own point (anchor 3), 12 units off towards the screen's middle.
constexpr uint32_t TIP_ANCHOR = 3, TIP_LOWER = 1, TIP_LEFT = 2, TIP_RIGHT = 4, TIP_UPPER = 8;
constexpr float    TIP_STEP = 12;

constexpr uint32_t SUBSCRIPTIONS[] = {
    FR_MSG_RENDER, UI_MSG_COMPASS146, UI_MSG_COMPASS147, UI_MSG_PARTY_MEMBER_UPDATED, UI_MSG_PARTY_S452,
    UI_MSG_PARTY_S453, UI_MSG_PARTY_S455, UI_MSG_PARTY_S456, UI_MSG_PARTY_120, UI_MSG_MAP_EXPLORED,
    UI_MSG_MAP_MARKER_CHANGED, UI_MSG_HERO_MOVE_TO_POINT, UI_MSG_MAP_POINT_SET, UI_MSG_QUEST_ADDED,
    UI_MSG_QUEST_ACTIVE_CLEARED, UI_MSG_QUEST_ACTIVE_CHANGED, UI_MSG_QUEST_REMOVED, UI_MSG_QUEST_UPDATE83,
    UI_MSG_QUEST_UPDATE77};

HFrameImageList LoadList(ImgFormat format, ImgSize cell, ImgSize image, FileId file, uint32_t count) {
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(file, name);
    return FrCreateImageListFromFile(format, LIST_BLEND, LIST_FLAGS, cell, image, name, count);
}

// State of one compass frame, and owner of its parts and image lists. The part pointers are null
// until the first Layout, so methods that a message can reach earlier test them first.
struct CCompass {
    FrameId         frame = 0;
    // The slot whose flag the next drop on the map places; COMPASS_NO_SLOT when there is none.
    uint32_t        armed = COMPASS_NO_SLOT;
    // The slot whose key was pressed once and is waiting for a second press or for the timer.
    uint32_t        pending = COMPASS_NO_SLOT;
    // The marker the tooltip was last worked out for, 0 for none; MarkerTip compares against it to
    // avoid rebuilding the tip on each move.
    uint32_t        hoveredMarker = 0;
    bool            beginDrag = false;
    // The last camera heading, handed back to CompassHeading as its fallback. It is kept apart
    // from orientation, which stays (0, 1) under the fixed-north preference.
    Vec2            heading{0, 1};
    Vec2            orientation{0, 1};
    // centre is what is drawn and target is where it should be; velocity is the spring's own state
    // and has to survive between updates.
    float           centre[2] = {}, target[2] = {}, velocity[2] = {};
    FrRect          rect{};
    CCompassModel *  dial = nullptr;
    CCompassMap *    map = nullptr;
    CCompassTarget * agents = nullptr;
    CCompassMarker * markers = nullptr;
    CCompassFlags *  flags = nullptr;
    HFrameImageList buttons = nullptr, icons = nullptr;
#ifdef OV_DEV
    Vec2            tracedCentre{NAN, NAN}, tracedOrientation{NAN, NAN};
#endif

    ~CCompass() {
        // A frame can be destroyed before its first Layout, and flags may never have been created,
        // so each part is tested.
        if (dial)
            CompassModelDestroy(dial);
        if (map)
            CompassMapDestroy(map);
        if (agents)
            CompassTargetDestroy(agents);
        if (markers)
            CompassMarkerDestroy(markers);
        if (flags)
            CompassFlagsDestroy(flags);
        HandleClose(buttons);
        HandleClose(icons);
    }

    CompassView View() const { return {rect, {centre[0], centre[1]}, orientation}; }

    void Disarm() {
        armed = COMPASS_NO_SLOT;
        FrInvalidate(frame);
    }
    void DisarmAndEndDrag() {
        Disarm();
        FrEndDrag();
    }
    void Arm(uint32_t slot) {
        armed = slot;
        FrInvalidate(frame);
    }

    bool FlagsWanted() const {
        // No flags in an outpost. Elsewhere a party counts only with at least one member or hero
        // in it, and active heroes are enough without a party.
        if (MsCliGetInstanceKind() == INSTANCE_OUTPOST)
            return false;
        const bool party =
            PyCliIsInParty() && (PyCliPartyGetMemberCount(0) > 0 || PyCliPartyGetHeroCount(0) > 0);
        return party || CharCliHeroGetActiveCount() > 0;
    }

    void Layout(const FrContentRecord & record) {
        rect = CompassLayoutRect(record.width, record.height);
        const float side = std::min(rect.x1 - rect.x0, rect.y1 - rect.y0);
        // Once created, the flags part stays until the compass is destroyed, even if FlagsWanted
        // turns false; it is created here on whichever layout first finds it wanted.
        if (flags)
            CompassFlagsResize(flags, side);
        else if (FlagsWanted())
            flags = CompassFlagsCreate(frame, side);
        // Markers stand for all four parts, which are created together below. A part created
        // anywhere else would need its own test here.
        if (markers) {
            CompassMarkerSetRect(markers, rect);
            CompassModelSetRect(dial, rect);
            CompassMapSetRect(map, rect);
            CompassTargetSetRect(agents, rect);
        } else {
            markers = CompassMarkerCreate(rect);
            dial = CompassModelCreate(rect);
            map = CompassMapCreate(rect);
            agents = CompassTargetCreate(frame, rect);
        }
        CompassMarkerAddRecords(markers, frame, record.layers);
        // The dial's material draws it opaque over the map's disc and the dots on the device: it
        // stays out of the picture until it blends.
        CompassMapAddRecords(map, frame, record.layers);
        CompassTargetAddRecords(agents, frame, record.layers);
#ifdef OV_DEV
        // Where the compass is and what it shows, for the display checks.
        UiDevTracePlacement("Compass", frame);
        LogPrintA(0, "Compass: square bottom %.2f side %.2f width %.2f", double(rect.y0), double(rect.y1 - rect.y0),
                  double(rect.x1 - rect.x0));
#endif
        // Gives newly created parts their centre and orientation at once, with no time elapsed,
        // instead of leaving them unset until the next render message.
        Update(0);
    }

    void UpdateTarget() {
        const uint32_t player = CharCliGetPlayerAgentId();
        // The player's own agent comes first, then the map marker of the observed agent. With
        // neither, target is left alone and the compass holds its last place.
        if (player && AvAgentExists(player)) {
            const Vec3 at = AvGetViewPosition(player);
            target[0] = at.x;
            target[1] = at.y;
            return;
        }
        const CharCliMapMarker * marker = nullptr;
        if (const uint32_t observed = AvManagerGetObservedAgent(); observed && CharCliMapMarkerGet(observed, &marker)) {
            target[0] = marker->position.x;
            target[1] = marker->position.y;
        }
    }

    void Update(float dt) {
        // The flag is cleared first so that one request starts one drag. This stands before the
        // map test, so a request does not depend on the parts.
        if (beginDrag) {
            beginDrag = false;
            FrBeginDrag(frame, 0, FR_DRAG_END_ON_PRESS, DRAG_KIND, nullptr, 0);
            FrInvalidate(frame);
        }
        // Without a map the first Layout has not run, and the other parts used below are null as
        // well.
        if (!map)
            return;
        UpdateTarget();
        // While observing, the centre glides to the target, so a change of the observed agent does
        // not make the map jump; the player's own position is followed exactly.
        if (MsCliIsObserving()) {
            SpringSmoothValues(CENTRE_SMOOTHING, dt, 2, centre, target, velocity);
        } else {
            centre[0] = target[0];
            centre[1] = target[1];
        }
        // Updated under fixed north too, because the target part receives the real heading beside
        // the orientation.
        heading = CompassHeading(GmCamGetViewVector(false), heading);
        orientation = PrefGetNumber(PREF_FIXED_NORTH) ? Vec2{0, 1} : heading;
        const Vec2 at{centre[0], centre[1]};
        CompassModelUpdate(dial, orientation);
        CompassMapUpdate(map, at, orientation);
        CompassTargetUpdate(agents, at, orientation, heading, dt);
        CompassMarkerUpdate(markers, at, orientation);
#ifdef OV_DEV
        // Written as a negated "close enough" so that the initial NAN values, which fail each
        // comparison, make the first update log. Later ones log only after a move of 0.5 units or
        // a turn of 0.0001 in a component.
        if (!(std::fabs(at.x - tracedCentre.x) < 0.5f && std::fabs(at.y - tracedCentre.y) < 0.5f &&
              std::fabs(orientation.x - tracedOrientation.x) < 1e-4f && std::fabs(orientation.y - tracedOrientation.y) < 1e-4f)) {
            tracedCentre = at;
            tracedOrientation = orientation;
            LogPrintA(0, "Compass: centre %.2f %.2f orientation %.6f %.6f", double(at.x), double(at.y),
                      double(orientation.x), double(orientation.y));
        }
#endif
    }

    bool HitTest(Vec2 point) const {
        // Flag buttons and markers are asked before the ring, since a point outside the ring can
        // still belong to one of them.
        if (flags && CompassFlagsClaims(flags, point))
            return true;
        if (markers && CompassMarkerUnder(markers, point, nullptr))
            return true;
        return CompassInRing(rect, point);
    }

    void SlotKey(uint32_t slot) {
        ASSERT(slot <= COMPASS_NO_SLOT);
        if (!flags)
            return;
        // Slot 8 cancels both stages: the key press still waiting and the slot already armed with
        // its drag.
        if (slot == COMPASS_NO_SLOT) {
            FrKillTimer(frame, SLOT_TIMER);
            if (armed != COMPASS_NO_SLOT)
                DisarmAndEndDrag();
            pending = COMPASS_NO_SLOT;
            return;
        }
        if (slot >= COMPASS_SLOTS || CompassFlagsUnavailable(flags, slot))
            return;
        // Stops the running interval before anything else, so a timer started for one slot cannot
        // fire for another.
        FrKillTimer(frame, SLOT_TIMER);
        // The first press only waits. Slot 3 pressed twice within 0.2 seconds removes its placed
        // flag; pressed once, it is armed by OnSlotTimer. Pressing 3 and then 5 restarts the wait
        // with 5 pending.
        if (pending != slot) {
            FrSetTimer(frame, SLOT_TIMER, DOUBLE_PRESS_SECONDS);
            pending = slot;
            return;
        }
        // A double press on a slot without a placed flag changes nothing except that the wait
        // ends.
        if (CompassFlagsPlaced(flags, slot)) {
            CompassFlagsRemove(flags, slot);
            DisarmAndEndDrag();
        }
        pending = COMPASS_NO_SLOT;
    }

    void OnSlotTimer() {
        // A single press of the key of the slot already armed switches it off again.
        if (armed == pending) {
            DisarmAndEndDrag();
        } else if (pending != COMPASS_NO_SLOT) {
            // An armed slot already has its drag, so changing from one slot to another keeps that
            // drag and only swaps the slot.
            if (armed == COMPASS_NO_SLOT)
                beginDrag = true;
            Arm(pending);
        }
        pending = COMPASS_NO_SLOT;
    }

    void Click(const FrMouseRecord & mouse) {
        // A click overrides a waiting key press; otherwise the timer could arm that key's slot
        // right after the click chose another.
        pending = COMPASS_NO_SLOT;
        FrKillTimer(frame, SLOT_TIMER);
        const CompassButton button =
            flags ? CompassFlagsButtonAt(flags, {mouse.x, mouse.y}) : CompassButton{COMPASS_NO_SLOT, false, false};
        // Tested first, so an unavailable button never clears flags or arms its slot.
        if (button.unavailable) {
            Disarm();
        } else if (button.clearAll) {
            CompassFlagsRemoveAll(flags);
            Disarm();
        } else if (button.slot == COMPASS_NO_SLOT) {
            // A click that hits no button cancels the placement.
            DisarmAndEndDrag();
        } else {
            if (armed == COMPASS_NO_SLOT)
                beginDrag = true;
            Arm(button.slot);
        }
    }

    void Drop(const FrDragTargetRecord & drop) {
        const Vec2 point{drop.x, drop.y};
        // A drop on a button acts on that button, and a drop elsewhere places the armed flag.
        // Without the flags part a button that matches nothing stands in, so the later branches
        // need no extra case for the lookup.
        const CompassButton button =
            flags ? CompassFlagsButtonAt(flags, point) : CompassButton{COMPASS_NO_SLOT, false, false};
        if (button.unavailable) {
            Disarm();
        } else if (drop.modifiers & REMOVE_MODIFIER) {
            // On a slot's button only that flag goes; at any other point, the clear-all button
            // included, all of them go.
            if (flags && button.slot != COMPASS_NO_SLOT)
                CompassFlagsRemove(flags, button.slot);
            else if (flags)
                CompassFlagsRemoveAll(flags);
            Disarm();
        } else if (button.clearAll) {
            CompassFlagsRemoveAll(flags);
            Disarm();
        } else if (button.slot == COMPASS_NO_SLOT) {
            const uint32_t under = markers ? CompassMarkerUnder(markers, point, nullptr) : 0;
            const CharCliMapMarker * marker = nullptr;
            // A marker under the point wins and the flag takes its exact position. Otherwise a
            // point inside the ring is converted to the world around the player's position, not
            // around the centre, which may still be gliding. A point outside the ring only
            // disarms.
            if (flags && armed != COMPASS_NO_SLOT && under && CharCliMapMarkerGet(under, &marker))
                CompassFlagsSend(flags, armed, {marker->position.x, marker->position.y});
            else if (flags && armed != COMPASS_NO_SLOT && CompassInRing(rect, point))
                CompassFlagsSend(flags, armed, CompassFrameToWorld(View(), PlayerPosition(), point));
            Disarm();
        } else if (button.slot != armed) {
            // Unlike Click, this asks for a new drag although a slot is armed, because the drop
            // has used up the old one.
            beginDrag = true;
            Arm(button.slot);
        } else {
            // Dropping on the button of the armed slot itself cancels it.
            Disarm();
        }
    }

    // The tooltip of the marker under a point of a drag over the compass.
    void MarkerTip(Vec2 point) {
        if (!markers)
            return;
        Vec2 at{};
        const uint32_t under = CompassMarkerUnder(markers, point, &at);
        // The marker part is told on each move, while the tooltip work below runs only when the
        // marker changes.
        CompassMarkerSetHovered(markers, under);
        if (under == hoveredMarker)
            return;
        hoveredMarker = under;
        const CharCliMapMarker * marker = nullptr;
        if (!under || !CharCliMapMarkerGet(under, &marker)) {
            FrClearTip(frame);
            return;
        }
        if (marker->text.empty())
            return;
        // The size is in bytes and includes the terminator: a text of 4 characters with a 2-byte
        // wchar_t gives (4 + 1) * 2 = 10.
        FrSetTip(frame, 0, UiTipProc, marker->text.c_str(), uint32_t((marker->text.size() + 1) * sizeof(wchar_t)));
        Vec2 size{};
        FrGetRect(frame, nullptr, &size, nullptr, nullptr);
        const Vec2 middle = FrMapPoint(frame, {size.x / 2, size.y / 2}, 0);
        const Vec2 screen = FrGetRootClientSize();
        // The side is chosen by the middle of the compass, not by the marker, and y grows upwards.
        // On a 1920 by 1080 screen a middle at (1700, 900) is right and upper, so placement is 4 |
        // 8 = 12 and the tip moves by (-12, -12).
        const bool left = middle.x < screen.x / 2, lower = middle.y <= screen.y / 2;
        const uint32_t placement = (left ? TIP_LEFT : TIP_RIGHT) | (lower ? TIP_LOWER : TIP_UPPER);
        FrSetTipStyle(frame, TIP_ANCHOR, placement,
                      {at.x + (left ? TIP_STEP : -TIP_STEP), at.y + (lower ? TIP_STEP : -TIP_STEP)});
    }

    void ForgetMarkerTip() {
        // Forgetting the marker lets the same one show its tip again on the next drag.
        hoveredMarker = 0;
        if (markers)
            CompassMarkerSetHovered(markers, 0);
        FrClearTip(frame);
    }

    void Notice(uint32_t message, uintptr_t data) {
        if (message == UI_MSG_MAP_EXPLORED) {
            if (markers)
                CompassMarkerRetestAll(markers);
        } else if (message == UI_MSG_MAP_MARKER_CHANGED) {
            // Here the data word is the marker's id itself; for the quest messages below it is a
            // pointer to their values.
            if (markers && CompassMarkerRefresh(markers, uint32_t(data)))
                FrInvalidate(frame);
        } else if (agents) {
            CompassTargetQuestNotice(agents, message, reinterpret_cast<const uint32_t *>(data));
        }
    }

    // Where the player's view stands; the centre without one.
    Vec2 PlayerPosition() const {
        const uint32_t player = CharCliGetPlayerAgentId();
        if (player && AvAgentExists(player)) {
            const Vec3 at = AvGetViewPosition(player);
            return {at.x, at.y};
        }
        return {centre[0], centre[1]};
    }

    void DragMove(const FrDragSourceRecord & drag) const {
        // Slots 2 and 3 have their own images, slot 0 and no slot share one, and slots 1 and 4 to
        // 7 share another.
        const FileId file = armed == 2                                  ? CURSOR_SECOND
                            : armed == 3                                ? CURSOR_THIRD
                            : armed == 0 || armed == COMPASS_NO_SLOT   ? CURSOR_NONE
                                                                        : CURSOR_FIRST;
        wchar_t name[FILE_NAME_CHARS];
        FileIdToName(file, name);
        FrSetCursorImage(frame, name, 0, 0);
        // accept reflects what the target under the pointer answered, as in the FR_MSG_DRAG_OVER
        // case of CompassProc.
        if (!drag.accept) {
            FileIdToName(CURSOR_REFUSED, name);
            FrSetCursor(frame, name);
        }
    }

    // Commands 70-77; the answer goes to the result word when there is one.
    uint32_t Command(uint32_t command, uintptr_t data) {
        switch (command) {
        case COMPASS_CMD_DROP_AT_SCREEN:
        case COMPASS_CMD_SEND_TO_POINT: {
            // Answers 0 without touching anything when there is no armed slot, no flags part or no
            // point.
            if (armed == COMPASS_NO_SLOT || !flags || !data)
                return 0;
            const auto * point = reinterpret_cast<const float *>(data);
            if (command == COMPASS_CMD_DROP_AT_SCREEN)
                CompassFlagsSendAtScreen(flags, armed, {point[0], point[1]});
            else
                CompassFlagsSend(flags, armed, {point[0], point[1]});
            armed = COMPASS_NO_SLOT;
            return 1;
        }
        case COMPASS_CMD_IS_ARMED: return armed != COMPASS_NO_SLOT;
        case COMPASS_CMD_SLOT_KEY: SlotKey(uint32_t(data)); return 0;
        case COMPASS_CMD_CLEAR_FLAGS:
            if (flags)
                CompassFlagsRemoveAll(flags);
            Disarm();
            return 0;
        case COMPASS_CMD_ARMED_SLOT: return armed;
        // The whole data word is compared before it is narrowed, so a large value cannot wrap into
        // a valid slot.
        case COMPASS_CMD_SLOT_PLACED: return flags && data < COMPASS_SLOTS && CompassFlagsPlaced(flags, uint32_t(data));
        default: return 0;
        }
    }
};

#ifdef OV_DEV
// Live compasses for the test accessors, not owned: Create adds them and the destroy case removes
// them.
std::vector<CCompass *> s_live;
#endif

CCompass * Of(const FrameMsg * msg) {
    // Null before Create has filled the word and after the destroy case has zeroed it.
    return msg->param ? reinterpret_cast<CCompass *>(*msg->param) : nullptr;
}

void Create(const FrameMsg * msg) {
    auto * compass = new CCompass;
    compass->frame = msg->frame;
#ifdef OV_DEV
    LogPrintA(0, "Compass: Compass is frame %u", msg->frame);
#endif
    // 64-pixel cells in a 256 by 512 image make 4 * 8 = 32 places for 27 buttons; 32-pixel cells
    // in 128 by 64 make exactly the 8 icons.
    compass->buttons = LoadList(BUTTONS_FORMAT, {64, 64}, {256, 512}, BUTTONS_FILE, BUTTONS_COUNT);
    compass->icons = LoadList(ICONS_FORMAT, {32, 32}, {128, 64}, ICONS_FILE, ICONS_COUNT);
    *msg->param = reinterpret_cast<uintptr_t>(compass);
#ifdef OV_DEV
    s_live.push_back(compass);
#endif
    for (const uint32_t message : SUBSCRIPTIONS)
        FrSubscribeMessage(msg->frame, message);
    FrSetMouseFlags(msg->frame, MOUSE_FLAGS, 0);
}

void Answer(uintptr_t result, uint32_t value) {
    if (result)
        *reinterpret_cast<uint32_t *>(result) = value;
}

} // namespace
} // namespace ICompass

void CompassProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace ICompass;
    // Handled before the lookup, as there is no compass yet to find.
    if (msg->message == FR_MSG_CREATE) {
        Create(msg);
        return;
    }
    CCompass * compass = Of(msg);
    if (!compass) {
        FrDefaultProc(msg, data, result);
        return;
    }
    switch (msg->message) {
    case FR_MSG_DESTROY:
#ifdef OV_DEV
        // Removed before the delete, so Live cannot return a freed compass.
        std::erase(s_live, compass);
#endif
        delete compass;
        *msg->param = 0;
        break;
    case FR_MSG_DRAW_CONTENT: compass->Layout(*reinterpret_cast<const FrContentRecord *>(data)); break;
    case FR_MSG_HIT_TEST_CLIENT: {
        const auto & hit = *reinterpret_cast<const FrHitRecord *>(data);
        // Only a miss is written; on a hit the code keeps the value it came with.
        if (!compass->HitTest({hit.x, hit.y}))
            *hit.code = FR_HIT_NONE;
        break;
    }
    case FR_MSG_MOUSE_UP: {
        const auto & mouse = *reinterpret_cast<const FrMouseRecord *>(data);
        if (std::isfinite(mouse.x) && std::isfinite(mouse.y))
            compass->Click(mouse);
        break;
    }
    case FR_MSG_DRAG_MOVE: compass->DragMove(*reinterpret_cast<const FrDragSourceRecord *>(data)); break;
    case FR_MSG_DRAG_ENTER:
        // A message without a record drops the hover state and the tip, as the end of a drag does.
        if (!data)
            compass->ForgetMarkerTip();
        break;
    case FR_MSG_DRAG_OVER: {
        const auto & over = *reinterpret_cast<const FrDragTargetRecord *>(data);
        // Only the compass's own kind of drag is accepted. The answer matters later: a drag that
        // ends without it disarms the slot.
        if (over.value == DRAG_KIND && over.accept)
            *over.accept = 1;
        compass->MarkerTip({over.x, over.y});
        break;
    }
    case FR_MSG_DROP: compass->Drop(*reinterpret_cast<const FrDragTargetRecord *>(data)); break;
    case FR_MSG_DRAG_END: {
        const auto & drag = *reinterpret_cast<const FrDragSourceRecord *>(data);
        if (drag.value != DRAG_KIND)
            break;
        FrClearCursor(msg->frame);
        compass->ForgetMarkerTip();
        // After an accepted drop, Drop has already settled the state. Disarming here as well would
        // undo the slot it armed when the drop hit another slot's button.
        if (!drag.accept)
            compass->Disarm();
        break;
    }
    case FR_MSG_MEASURE: {
        const auto & measure = *reinterpret_cast<const FrMeasureRecord *>(data);
        *measure.result = CompassMeasure(measure.width, measure.height);
        break;
    }
    case FR_MSG_TIMER:
        if (reinterpret_cast<const FrTimerRecord *>(data)->id == SLOT_TIMER)
            compass->OnSlotTimer();
        break;
    // A message without data counts as no time elapsed.
    case FR_MSG_RENDER: compass->Update(data ? *reinterpret_cast<const float *>(data) : 0); break;
    case UI_MSG_PARTY_S452:
    case UI_MSG_PARTY_S453:
    case UI_MSG_PARTY_S455:
    case UI_MSG_PARTY_S456:
    // A party change can make flags wanted; the redraw goes through Layout, which then creates
    // them.
    case UI_MSG_PARTY_120: FrInvalidate(msg->frame); break;
    case UI_MSG_MAP_EXPLORED:
    case UI_MSG_MAP_MARKER_CHANGED:
    case UI_MSG_QUEST_ADDED:
    case UI_MSG_QUEST_ACTIVE_CHANGED:
    case UI_MSG_QUEST_UPDATE83:
    case UI_MSG_QUEST_UPDATE77:
    case UI_MSG_QUEST_ACTIVE_CLEARED:
    case UI_MSG_QUEST_REMOVED: compass->Notice(msg->message, data); break;
    default:
        // The command numbers are consecutive, so a range test finds them; everything else gets
        // the default handling.
        if (msg->message >= COMPASS_CMD_DROP_AT_SCREEN && msg->message <= COMPASS_CMD_SLOT_PLACED)
            Answer(result, compass->Command(msg->message, data));
        else
            FrDefaultProc(msg, data, result);
        break;
    }
}

#ifdef OV_DEV
namespace ICompass {
namespace {
// Null when no live compass has this frame, which the accessors below pass on.
const CCompass * Live(FrameId frame) {
    for (const CCompass * compass : s_live)
        if (compass->frame == frame)
            return compass;
    return nullptr;
}
} // namespace
} // namespace ICompass

// Also null before the first Layout. The compass keeps ownership, so the pointer is good only
// until the frame is destroyed; the same holds for the accessors below.
CCompassMap * CompassTestGetMap(FrameId frame) {
    const ICompass::CCompass * compass = ICompass::Live(frame);
    return compass ? compass->map : nullptr;
}

CCompassMarker * CompassTestGetMarkers(FrameId frame) {
    const ICompass::CCompass * compass = ICompass::Live(frame);
    return compass ? compass->markers : nullptr;
}

CCompassTarget * CompassTestGetTarget(FrameId frame) {
    const ICompass::CCompass * compass = ICompass::Live(frame);
    return compass ? compass->agents : nullptr;
}

CCompassModel * CompassTestGetDial(FrameId frame) {
    const ICompass::CCompass * compass = ICompass::Live(frame);
    return compass ? compass->dial : nullptr;
}
#endif
