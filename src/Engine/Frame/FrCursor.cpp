// The mouse cursor: six standard slots, cursor images loaded once by name, the frames' own
// cursors, the show count, and the pointer shown as the device's hardware cursor or, without
// one, as a quad drawn over the whole user interface.
#include "Engine/Frame/FrCursor.h"
#include "Engine/Frame/FrCycle.h"
#include "Engine/Frame/FrDraw.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrRect.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTrans.h"

#include <cwctype>
#include <map>
#include <string>

namespace IFrame {
namespace {

// Adapter capability: the device draws a cursor itself.
constexpr uint32_t CAP_HARDWARE_CURSOR = 0x40;
// The cursor quad's texture operation: transparent texels stay transparent.
constexpr uint32_t CURSOR_OP = 7;

// Chooses which cursor record is shown and brings it to the screen. Apply picks a slot or the
// frame's own record, and MakeCurrent either rebuilds the drawn quad or flags the record for
// CursorHardwareUpdate, which hands it to the device. Both ways share this one state, in which
// `current` points into the slots or at a record owned by a frame, so a record must stop being
// current before it is freed. The first CursorEnter starts the state and the last CursorLeave
// releases it.
struct CCursors {
    uint32_t                           frames = 0;
    CCursorRecord                      slots[CURSOR_SLOTS];
    std::map<std::wstring, HandleRec *> images;  // by the name in lower case
    CCursorRecord *                    current = nullptr;
    CFrame *                           currentFrame = nullptr;
    uint32_t                           selected = 0;
    bool                               hardware = false;
    HandleRec *                        device = nullptr;
    HandleRec *                        model = nullptr;  // the drawn cursor (none in hardware mode)
    Vec2                               pointer{0, 0};    // fractions of the window
};

CCursors & Cursors() {
    static CCursors s_cursors;
    return s_cursors;
}

// The count outlives the cursors: playback hides the cursor before the root exists.
int32_t s_showCount;
#ifdef OV_DEV
bool s_forceDrawn;
#endif

// The returned handle belongs to the cache and lives until StopCursors, so callers must not close
// it. Names that differ only in case share one texture.
HandleRec * Image(const wchar_t name[]) {
    ASSERTMSG(name, "A cursor image needs a name.");
    std::wstring key = name;
    for (wchar_t & c : key)
        c = wchar_t(std::towlower(wint_t(c)));
    CCursors & cursors = Cursors();
    if (const auto found = cursors.images.find(key); found != cursors.images.end())
        return found->second;
    HandleRec * texture = GrTextureLoad(name, GR_TEXTURE_CURSOR);
    ASSERT(texture);
    cursors.images.emplace(std::move(key), texture);
    return texture;
}

// The record takes a new handle of the texture; the hardware cursor takes it again.
void Take(CCursorRecord & record, HandleRec * texture, int32_t hotX, int32_t hotY) {
    ASSERTMSG(texture, "A cursor needs an image.");
    HandleRec * old = record.texture;
    // Duplicated before the old handle is closed, so passing the record's own texture is fine.
    record.texture = HandleDuplicate(texture);
    if (old)
        HandleClose(old);
    record.hotX = hotX;
    record.hotY = hotY;
    record.changed = true;
}

void Release(CCursorRecord & record) {
    if (record.texture)
        HandleClose(record.texture);
    // Back to the defaults, so a second release finds no texture to close.
    record = CCursorRecord{};
}

void ReleaseModel() {
    CCursors & cursors = Cursors();
    if (cursors.model)
        HandleClose(cursors.model);
    cursors.model = nullptr;
}

// The quad over the record's image, shifted so that the hot spot's texel centre lies on the
// model's origin.
void BuildModel(const CCursorRecord & record) {
    ASSERTMSG(record.texture, "The cursor's slot has no image.");
    ReleaseModel();
    const float s = FrGetUiScale();
    // The half texel aims at the texel's centre, and y counts from the image's bottom edge. At
    // scale 1 a hot spot of (4, 6) gives x from -4.5 to 27.5 and y from -25.5 to 6.5.
    const float x0 = -s * (float(record.hotX) + 0.5f);
    const float y0 = -s * (float(CURSOR_SIZE) - float(record.hotY) - 0.5f);
    const float side = s * float(CURSOR_SIZE);
    const float rect[4] = {x0, y0, x0 + side, y0 + side};
    const float uvStart[2] = {0, 0}, uvEnd[2] = {1, 1};
    HandleRec * texture = record.texture;
    HandleRec * material = GrMaterialCreate(1, &texture, &CURSOR_OP, nullptr, nullptr, nullptr, 0, 0);
    ASSERT(material);
    Cursors().model = DrawQuad(rect, uvStart, uvEnd, material);
    HandleClose(material);
}

// The record becomes current (shown again when it is current already and `again`).
void MakeCurrent(CCursorRecord & record, bool again) {
    CCursors & cursors = Cursors();
    if (cursors.current == &record && !again)
        return;
    cursors.current = &record;
    // An existing model means the cursor is drawn, so the quad is rebuilt at once. Otherwise the
    // flag waits for the next CursorHardwareUpdate.
    if (cursors.model)
        BuildModel(record);
    else
        record.changed = true;
}

void Apply(CFrame * frame) {
    CCursors & cursors = Cursors();
    CCursorRecord * record = &cursors.slots[cursors.selected];
    // A frame without its own record gets slot 0, not the selected slot; the selection counts only
    // while there is no current frame.
    if (frame)
        record = frame->cursor.record ? frame->cursor.record : &cursors.slots[0];
    MakeCurrent(*record, false);
    cursors.currentFrame = frame;
}

uint32_t AdapterCaps(HandleRec * device) {
    uint32_t caps = 0;
    GrDeviceEnumAdapter(GrDeviceGetBackEnd(device), 0, 0, nullptr, &caps, nullptr);
    return caps;
}

// Without a device nothing is shown, and the slots stay without images.
void StartCursors() {
    CCursors & cursors = Cursors();
    cursors.device = CycleDevice();
    if (cursors.device) {
        HandleRec * arrow = CursorArrowTexture();
        for (CCursorRecord & slot : cursors.slots)
            Take(slot, arrow, 0, 0);
        // Each slot has taken its own handle by now, so the one from the creation is closed.
        HandleClose(arrow);
        const uint32_t caps = AdapterCaps(cursors.device);
        cursors.hardware = caps & CAP_HARDWARE_CURSOR;
#ifdef OV_DEV
        cursors.hardware = cursors.hardware && !s_forceDrawn;
#endif
        LogPrintA(0, "FrCursor: %s cursor, adapter flags 0x%x", cursors.hardware ? "hardware" : "drawn", caps);
        // Built before Apply because MakeCurrent recognises the drawn mode by the model's
        // existence.
        if (!cursors.hardware)
            BuildModel(cursors.slots[0]);
    }
    Apply(nullptr);
}

// The state holds raw handles, so they are closed before it is overwritten. The show count lies
// outside and survives.
void StopCursors() {
    CCursors & cursors = Cursors();
    ReleaseModel();
    for (CCursorRecord & slot : cursors.slots)
        Release(slot);
    for (auto & [name, texture] : cursors.images)
        HandleClose(texture);
    cursors = CCursors{};
}

// A change of a frame's own cursor: a new record applies at once when the frame is current,
// an existing one shows its new image at once.
void Changed(CFrame * frame, bool fresh) {
    CCursors & cursors = Cursors();
    // A fresh record cannot be current yet, so Apply has to switch to it. When the frame is not
    // the current one, nothing on screen changes.
    if (fresh && cursors.currentFrame == frame)
        Apply(frame);
    else if (cursors.current == frame->cursor.record)
        MakeCurrent(*frame->cursor.record, true);
}

// The frame owns the record; CursorLeave or FrClearCursor deletes it.
CCursorRecord & OwnRecord(CFrame * frame, bool * fresh) {
    *fresh = !frame->cursor.record;
    if (*fresh)
        frame->cursor.record = new CCursorRecord;
    return *frame->cursor.record;
}

// The slot-0 pointer with the image blended over it by its alpha, as a new texture.
HandleRec * OverArrow(HandleRec * image) {
    ASSERTMSG(image, "A cursor needs an image.");
    HandleRec * texture =
        GrTextureCreateEmpty(IMG_ARGB_8888, {CURSOR_SIZE, CURSOR_SIZE}, 1, GR_TEXTURE_LEVEL_COUNT | GR_TEXTURE_CURSOR);
    ASSERT(texture);
    // The pointer is copied first, as the blend needs it underneath.
    GrTextureBlt(texture, 0, 0, Cursors().slots[0].texture, 0);
    GrTextureBlt(texture, 0, 0, image, IMG_BLT_BLEND);
    return texture;
}

void SetOverArrow(FrameId id, HandleRec * image) {
    CFrame * frame = FrMsgGetFrame(id);
    HandleRec * texture = OverArrow(image);
    bool fresh = false;
    CCursorRecord & record = OwnRecord(frame, &fresh);
    // The hot spot is slot 0's, since the pointer stays visible as the base of the composed image.
    Take(record, texture, Cursors().slots[0].hotX, Cursors().slots[0].hotY);
    HandleClose(texture);
    Changed(frame, fresh);
}

} // namespace

void CursorEnter(CFrame *) {
    if (!Cursors().frames++)
        StartCursors();
}

void CursorLeave(CFrame * frame) {
    CCursors & cursors = Cursors();
    DragImageLeave(frame);
    // Switches to the selected slot before the record is deleted, so that `current` does not point
    // to freed memory.
    if (cursors.currentFrame == frame)
        Apply(nullptr);
    if (CCursorRecord * record = frame->cursor.record) {
        Release(*record);
        delete record;
        frame->cursor.record = nullptr;
    }
    ASSERT(cursors.frames);
    if (!--cursors.frames)
        StopCursors();
}

void CursorSelect(uint32_t slot) {
    ASSERT(slot < CURSOR_SLOTS);
    CCursors & cursors = Cursors();
    // Remembered even while a frame is current or before the cursors start; the next Apply without
    // a frame uses it.
    cursors.selected = slot;
    if (!cursors.currentFrame && cursors.frames)
        Apply(nullptr);
}

void CursorMoved(float x, float y) {
    CCursors & cursors = Cursors();
    cursors.pointer = {x, y};
    DragImageFollow(cursors.pointer);
}

void CursorApply(CFrame * frame) {
    if (Cursors().frames)
        Apply(frame);
}

void CursorHardwareUpdate() {
    CCursors & cursors = Cursors();
    // While the cursor is hidden, `changed` stays set, so the image is handed over once the count
    // is back at 0.
    if (!cursors.hardware || s_showCount < 0 || !cursors.current || !cursors.current->changed)
        return;
    CCursorRecord & record = *cursors.current;
    ASSERTMSG(record.texture, "The cursor's slot has no image.");
    const bool taken = GrDeviceSetCursor(cursors.device, record.texture, record.hotX, record.hotY);
    LogPrintA(0, "FrCursor: hardware cursor set, hot spot %d %d, %s", record.hotX, record.hotY,
              taken ? "taken" : "refused");
    // Cleared whether the device took the image or refused it, so each change is offered once.
    record.changed = false;
}

void CursorDraw(HandleRec * device) {
    CCursors & cursors = Cursors();
    const CFrame * root = Root();
    // In hardware mode there is no model, so nothing is drawn here.
    if (!cursors.model || s_showCount < 0 || !root)
        return;
    if (!DrawTransforms(root, DrawArea::Self))
        return;
    const FrRect screen = ScreenRect();
    // Replaces the view transform that DrawTransforms set for the root, so it must come after that
    // call and before the bind. A pointer of (0.5, 0.25) on an 800 x 600 screen gives (400, 150).
    GrTransformTranslate(GR_TRANSFORM_VIEW, {cursors.pointer.x * screen.x1, cursors.pointer.y * screen.y1, 0});
    GrModelBindView(cursors.model);
    GrDeviceRenderModels(device, 1, &cursors.model, 0);
}

void CursorDisplayChanged() {
    CCursors & cursors = Cursors();
    // The UI scale is built into the quad's corners, so a new scale needs a new quad.
    if (cursors.model && cursors.current)
        BuildModel(*cursors.current);
}

void CursorResetShowCount() {
    s_showCount = 0;
}

Vec2 CursorPointer() {
    return Cursors().pointer;
}

#ifdef OV_DEV
HandleRec * CursorTestModel() {
    return Cursors().model;
}

int32_t CursorTestCurrentSlot() {
    const CCursors & cursors = Cursors();
    if (!cursors.current)
        return -2;
    for (uint32_t slot = 0; slot < CURSOR_SLOTS; ++slot) {
        if (cursors.current == &cursors.slots[slot])
            return int32_t(slot);
    }
    // The current record is none of the slots, so it belongs to a frame.
    return -1;
}

HandleRec * CursorTestSlotImage(uint32_t slot) {
    return Cursors().slots[slot].texture;
}
#endif

} // namespace IFrame

using IFrame::CFrame;
using IFrame::Cursors;

void FrDefineCursor(uint32_t slot, const wchar_t image[], int32_t hotX, int32_t hotY) {
    ASSERT(slot < IFrame::CURSOR_SLOTS);
    IFrame::CCursorRecord & record = Cursors().slots[slot];
    IFrame::Take(record, IFrame::Image(image), hotX, hotY);
    // Shows the new image at once if the slot is in use. Frames that copied this slot earlier keep
    // the old image, because their records hold their own handle.
    if (Cursors().current == &record)
        IFrame::MakeCurrent(record, true);
}

// Copies the slot's image and hot spot into the frame's own record, so a later FrDefineCursor does
// not reach this frame.
void FrSetStdCursor(FrameId id, uint32_t slot) {
    ASSERT(slot < IFrame::CURSOR_SLOTS);
    CFrame * frame = FrMsgGetFrame(id);
    const IFrame::CCursorRecord & source = Cursors().slots[slot];
    // Without a device the slots have no image and no frame shows a cursor.
    if (!source.texture)
        return;
    bool fresh = false;
    IFrame::CCursorRecord & record = IFrame::OwnRecord(frame, &fresh);
    IFrame::Take(record, source.texture, source.hotX, source.hotY);
    IFrame::Changed(frame, fresh);
}

// The image replaces the pointer entirely, with its own hot spot, whereas FrSetCursor blends it
// over slot 0.
void FrSetCursorImage(FrameId id, const wchar_t image[], int32_t hotX, int32_t hotY) {
    CFrame * frame = FrMsgGetFrame(id);
    HandleRec * texture = IFrame::Image(image);
    bool fresh = false;
    IFrame::CCursorRecord & record = IFrame::OwnRecord(frame, &fresh);
    IFrame::Take(record, texture, hotX, hotY);
    IFrame::Changed(frame, fresh);
}

// The texture is only read for the blend, so the caller keeps its handle.
void FrSetCursorFrame(FrameId id, HandleRec * texture) {
    IFrame::SetOverArrow(id, texture);
}

void FrSetCursor(FrameId id, const wchar_t image[]) {
    IFrame::SetOverArrow(id, IFrame::Image(image));
}

void FrClearCursor(FrameId id) {
    CFrame * frame = FrMsgGetFrame(id);
    IFrame::CCursorRecord * record = frame->cursor.record;
    if (!record)
        return;
    IFrame::CCursors & cursors = Cursors();
    const bool current = cursors.current == record;
    // Detached first, so that Apply finds no own record and falls back to slot 0. The record is
    // freed last, when nothing points to it.
    frame->cursor.record = nullptr;
    if (current) {
        cursors.current = nullptr;
        IFrame::Apply(cursors.currentFrame);
    }
    IFrame::Release(*record);
    delete record;
}

#ifdef OV_DEV
// Read only when the cursors start, so it has no effect on cursors already running.
void FrDevForceDrawnCursor(bool force) {
    IFrame::s_forceDrawn = force;
}
#endif

void FrShowCursor(int show) {
    IFrame::CCursors & cursors = Cursors();
    const int32_t before = IFrame::s_showCount;
    // The cursor shows while the count is 0 or more. Two hides take it from 0 to -2, and one show
    // leaves it hidden at -1; the second brings it back.
    IFrame::s_showCount += show ? 1 : -1;
    // CursorDraw tests the count itself, so the drawn cursor needs nothing more.
    if (!cursors.hardware)
        return;
    // Only the step from 0 to -1 removes the device's cursor; deeper hides find it gone already.
    if (!show && before >= 0)
        GrDeviceSetCursor(cursors.device, nullptr, 0, 0);
    else if (show && before < 0 && cursors.current)
        cursors.current->changed = true;
}
