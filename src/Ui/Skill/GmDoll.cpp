// The character doll's frame procedure: its state, the player composite made on demand from the
// appearance word, the equipment slots, the hide mask and the mouse.
#include "Ui/Skill/GmDollState.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/HandleArray.h"
#include "Base/rtl/Log.h"
#include "Client/Character/CharCli.h"
#include "Client/Item/ItCliModel.h"
#include "Engine/Controls/CtlState.h"
#include "Engine/Gr/GrLight.h"
#include "Ui/Shell/ModelViews/UiCharModel.h"

#include <utility>

namespace IGmDoll {
namespace {

constexpr uint32_t STYLE_NORMALISED_MOUSE = 0x40;
constexpr uint32_t APPEARANCE_PROFESSION = 3, APPEARANCE_SIZE = 5;
constexpr uint32_t COMPOSITE_KIND = 6, COMPOSITE_KIND_7 = 7;
constexpr uint32_t HIDE_ALL = 0xFFFFFFFF;
constexpr uint32_t MOUSE_ROTATE = 0x15, MOUSE_FIXED = 0x11, MOUSE_ZOOM = 0x22, ALL_MOUSE = 0xFFFFFFFF;
constexpr uint32_t ROTATE_CURSOR = 122693;
constexpr int32_t  CURSOR_HOT = 16;
constexpr uint32_t STD_CURSOR = 0;
constexpr uint32_t LIGHT_ZONE_FLAGS = 1;
constexpr uint8_t  BLACK[3] = {0, 0, 0};
constexpr uint32_t POSE_FLAGS = 4;
constexpr uint32_t SLOT_FINAL = 2;
constexpr float    FIXED_HEIGHT = 72.0f, MAX_SCALE = 10000.0f;
constexpr uint32_t BUTTONS = 3;

void ReleaseModels(GmDoll * d) {
    for (HandleRec ** h : {&d->shown, &d->composite, &d->model})
        HandleCloseSafe(std::exchange(*h, nullptr));
    d->ready = false;
}

void ApplySlot(GmDoll * d, uint32_t slot, uint32_t item, uint32_t dye, bool final) {
    ASSERT(slot < CPS_SLOTS);
    d->slotItems[slot] = item;
    d->slotDyes[slot] = dye;
    if (!d->shown)
        return;
    UiCharModelSetSlot(d->shown, d->model, d->slotItems, d->slotDyes, slot, final ? SLOT_FINAL : 0);
}

// Items that no longer exist are dropped; a fixed-height doll scales the model to 72 units.
void ApplyAllSlots(GmDoll * d) {
    for (uint32_t slot = 0; slot < CPS_SLOTS; ++slot)
        if (d->slotItems[slot] && !ItCliItemExists(d->slotItems[slot]))
            ApplySlot(d, slot, 0, d->slotDyes[slot], false);
    if ((d->style & GM_DOLL_STYLE_FIXED_HEIGHT) && d->model) {
        float a = 0, b = 0, c = 0;
        ModelGetSizeRecord(d->model, d->boundsFlag ? 1 : 0, &a, &b, &c);
        // The size record is the file's: a height that gives no usable scale leaves the model as it is.
        const float scale = b - c != 0 ? FIXED_HEIGHT / (b - c) : 0;
        if (scale > 0 && scale < MAX_SCALE)
            ModelSetScale(d->model, scale);
    }
    ApplySlot(d, 0, d->slotItems[0], d->slotDyes[0], true);
}

void ApplyHideMask(GmDoll * d) {
    if (d->composite)
        CpsPlayerSetFlags(d->composite, ~d->hideMask, HIDE_ALL, ~d->hideMask, HIDE_ALL);
}

// A word the composite data refuses leaves the doll without a model (the composite logs it).
void CreateComposite(GmDoll * d) {
    const uint32_t appearance =
        d->appearance ? d->appearance : d->appearance | CharCliAppearanceMakeField(APPEARANCE_PROFESSION, 1);
    const uint32_t kind = d->style & GM_DOLL_STYLE_COMPOSITE_7 ? COMPOSITE_KIND_7 : COMPOSITE_KIND;
    const uint32_t resolution = d->style & GM_DOLL_STYLE_HALF_TEXTURES ? 1 : 0;
    HModel model = nullptr;
    d->composite = CpsCreatePlayer(kind, resolution, appearance, {0, 0, 0}, &model, nullptr);
    if (!d->composite) {
        HandleCloseSafe(model);
        return;
    }
    d->model = model;
    if (d->hideMask)
        ApplyHideMask(d);
    d->shown = HandleDuplicate(d->composite);
    ApplyAllSlots(d);
}

void SetAppearance(GmDoll * d, uint32_t word) {
    const uint32_t old = d->appearance;
    d->appearance = word;
    if (!d->composite) {
        CreateComposite(d);
        return;
    }
    if (!CpsPlayerBuildModel(d->composite, word, nullptr)) {
        ReleaseModels(d);
        CreateComposite(d);
        return;
    }
    const bool sameProfession =
        CharCliAppearanceGetField(APPEARANCE_PROFESSION, old) == CharCliAppearanceGetField(APPEARANCE_PROFESSION, word);
    const bool newSize = CharCliAppearanceGetField(APPEARANCE_SIZE, old) != CharCliAppearanceGetField(APPEARANCE_SIZE, word);
    if (sameProfession && newSize && d->model && ModelIsLoaded(d->model)) {
        ModelAnimate(d->model, &d->models, 0, POSE_FLAGS);
        d->models.clear();
        GmDollApplyZoomFraming(d);
        d->fieldOfView.current = d->fieldOfView.target;
        for (MathSmoothDampRec & c : d->target)
            c.current = c.target;
    }
}

void SetHideMask(GmDoll * d, uint32_t mask) {
    if (mask == d->hideMask)
        return;
    d->hideMask = mask;
    if (!d->composite)
        CreateComposite(d);
    ApplyHideMask(d);
}

void SetMouseFlags(const GmDoll * d) {
    uint32_t flags = d->rotate ? MOUSE_ROTATE : MOUSE_FIXED;
    if (d->zoomAnchor != GM_DOLL_NO_ANCHOR)
        flags |= MOUSE_ZOOM;
    FrSetMouseFlags(d->frame, flags, ALL_MOUSE);
}

void SetMouse(GmDoll * d, const GmDollMouse & mouse) {
    ASSERT(mouse.zoomAnchor <= GM_DOLL_NO_ANCHOR);
    d->rotate = mouse.rotate != 0;
    d->zoomAnchor = mouse.zoomAnchor;
    if (mouse.rotateCursor) {
        wchar_t name[FILE_NAME_CHARS];
        FileIdToName(ROTATE_CURSOR, name);
        FrSetCursorImage(d->frame, name, CURSOR_HOT, CURSOR_HOT);
    } else {
        FrSetStdCursor(d->frame, STD_CURSOR);
    }
    SetMouseFlags(d);
}

void Create(const FrameMsg * msg) {
    GmDoll & d = CtlStateCreate<GmDoll>(msg);
    d.frame = msg->frame;
    d.style = msg->style;
    d.lightZone = GrLightZoneCreate(LIGHT_ZONE_FLAGS);
    for (HandleRec *& light : d.lights)
        light = GrLightCreateInZone(d.lightZone, GR_LIGHT_DIRECTIONAL, BLACK, 0);
    SetMouseFlags(&d);
}

void Destroy(const FrameMsg * msg) {
    GmDoll & d = CtlStateOf<GmDoll>(msg);
    ReleaseModels(&d);
    HandleArrayClose(2, d.lights);
    HandleClose(d.lightZone);
    CtlStateDestroy<GmDoll>(msg);
}

} // namespace
} // namespace IGmDoll

void GmDollProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IGmDoll;
    switch (msg->message) {
    case FR_MSG_PRECREATE: *reinterpret_cast<FrPrecreate *>(data)->style |= STYLE_NORMALISED_MOUSE; break;
    case FR_MSG_CREATE: Create(msg); break;
    case FR_MSG_DESTROY: Destroy(msg); break;
    case FR_MSG_MOUSE_DOWN: {
        const GmDoll & d = CtlStateOf<GmDoll>(msg);
        const auto & mouse = *reinterpret_cast<const FrMouseRecord *>(data);
        if (mouse.button >= 0 && uint32_t(mouse.button) < BUTTONS && d.rotate)
            FrCaptureInput(uint32_t(mouse.button));
        FrNotifyParent(msg->frame, GM_DOLL_NOTIFY_MOUSE_DOWN, 0, data);
        break;
    }
    case FR_MSG_HOVER: FrNotifyParent(msg->frame, GM_DOLL_NOTIFY_HOVER, 0, data); break;
    case FR_MSG_MOUSE_TRACK: {
        const auto & mouse = *reinterpret_cast<const FrMouseRecord *>(data);
        GmDollMouseTrack(&CtlStateOf<GmDoll>(msg), mouse.x, mouse.y, mouse.pressed);
        break;
    }
    case FR_MSG_MOUSE_WHEEL: {
        GmDoll & d = CtlStateOf<GmDoll>(msg);
        if (d.zoomAnchor != GM_DOLL_NO_ANCHOR)
            GmDollZoomBy(&d, float(reinterpret_cast<const FrMouseRecord *>(data)->button) * 0.001f);
        break;
    }
    case FR_MSG_CACHE_DRAW:
        GmDollDraw(&CtlStateOf<GmDoll>(msg), reinterpret_cast<const FrCacheDrawRecord *>(data)->value);
        break;
    case GM_DOLL_SET_APPEARANCE: SetAppearance(&CtlStateOf<GmDoll>(msg), uint32_t(data)); break;
    case GM_DOLL_SET_HIDE_MASK: SetHideMask(&CtlStateOf<GmDoll>(msg), uint32_t(data)); break;
    case GM_DOLL_SET_MOUSE: {
        const auto * mouse = reinterpret_cast<const GmDollMouse *>(data);
        ASSERT(mouse);
        SetMouse(&CtlStateOf<GmDoll>(msg), *mouse);
        break;
    }
    case GM_DOLL_SET_VIEW_ANCHOR: {
        const auto * anchor = reinterpret_cast<const GmDollViewAnchor *>(data);
        ASSERT(anchor);
        GmDollSetViewAnchor(&CtlStateOf<GmDoll>(msg), anchor->kind, anchor->immediate != 0);
        break;
    }
#ifdef OV_DEV
    case GM_DOLL_DEV_STATE: *reinterpret_cast<GmDoll **>(result) = &CtlStateOf<GmDoll>(msg); break;
#endif
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

#ifdef OV_DEV
GmDoll * GmDollOfFrame(FrameId frame) {
    GmDoll * doll = nullptr;
    FrSendMessage(frame, GM_DOLL_DEV_STATE, 0, reinterpret_cast<uintptr_t>(&doll));
    return doll;
}

GmDollCamera GmDollLastCamera(const GmDoll * doll) {
    ASSERT(doll);
    return doll->camera;
}

HandleRec * GmDollModel(const GmDoll * doll) {
    ASSERT(doll);
    return doll->model;
}

HandleRec * GmDollComposite(const GmDoll * doll) {
    ASSERT(doll);
    return doll->composite;
}
#endif
