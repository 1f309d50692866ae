// The start menu's shared art and drags.
#include "Ui/Game/Hud/GmStartMenuArt.h"
#include "Ui/Game/Hud/GmStartMenu.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/Controls/Views/CtlDragModel.h"
#include "Engine/Gr/GrModel.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Pregame/Login/ActLoginDev.h"

#include <cmath>

namespace IGmStartMenuArt {
namespace {

// Shares one icon sheet among its users by counting them, and carries out the drags that start
// from the menu's entries and icons. In a drag, Down notes the press, Starts tells when the
// pointer has gone far enough, GmStartMenuArtBeginDrag builds the image from the entry's model,
// and End removes it and works out the drop point. Each acquire of the sheet needs one release;
// the last one closes it.
constexpr UiArtList ICONS{IMG_ARGB_8888, 7, 0, {24, 24}, {256, 256}, GM_ART_START_MENU_ICONS, 72};
constexpr float    MODEL_SCALE = 0.875f, DRAG_SIDE = 24;
// Half of DRAG_SIDE, which centres the image on the pointer; End subtracts the same offset.
constexpr Vec2     DRAG_HOT{12, 12};
constexpr uint32_t MODEL_COLOUR = 0x80808080;

HFrameImageList s_icons;
uint32_t        s_iconUsers;

} // namespace
} // namespace IGmStartMenuArt

void GmStartMenuArtAcquireIcons() {
    using namespace IGmStartMenuArt;
    if (s_iconUsers++ == 0)
        UiArtCreateList(&s_icons, ICONS);
}

void GmStartMenuArtReleaseIcons() {
    using namespace IGmStartMenuArt;
    ASSERT(s_iconUsers > 0);
    if (--s_iconUsers == 0)
        UiArtCloseList(&s_icons);
}

HFrameImageList GmStartMenuArtIcons() {
    // Valid only between an acquire and its release.
    ASSERT(IGmStartMenuArt::s_icons);
    return IGmStartMenuArt::s_icons;
}

void GmStartMenuArtSetCursor(FrameId frame, uint32_t file, int32_t hotX, int32_t hotY) {
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(file, name);
    FrSetCursorImage(frame, name, hotX, hotY);
}

void GmStartMenuArtDragCursor(FrameId frame, uint32_t accept) {
    const bool accepted = accept == GM_DRAG_ENTRY || accept == GM_DRAG_ICON;
    GmStartMenuArtSetCursor(frame, accepted ? GM_CURSOR_DROP_ACCEPTED : GM_CURSOR_DROP_REFUSED_OVERLAY, 0, 0);
}

void GmStartMenuArtBeginDrag(FrameId frame, uint32_t entry, uint32_t kind) {
    using namespace IGmStartMenuArt;
    HandleRec * model = GmStartMenuIconModel(entry);
    FrCreateDragImage(0, CtlDragModelProc, reinterpret_cast<uintptr_t>(&model), {DRAG_SIDE, DRAG_SIDE}, DRAG_HOT);
    // The drag image was given the address of this local handle, so it may be closed only after
    // the creating call.
    HandleClose(model);
    FrBeginDrag(frame, 0, 0, kind, &entry, sizeof entry);
}

void GmStartMenuPress::Down(const FrMouseRecord & mouse) {
    if (mouse.button != 0)
        return;
    point = {mouse.x, mouse.y};
    dragging = false;
}

bool GmStartMenuPress::Starts(const FrMouseRecord & mouse, float distance) {
    // Bit 0 of pressed is button 0 being held. With a distance of 4, a press at (10, 10) starts a
    // drag at (13, 13), 4.24 away, but not at (12, 13), 3.6 away.
    if (dragging || !(mouse.pressed & 1) || std::hypot(mouse.x - point.x, mouse.y - point.y) < distance)
        return false;
    dragging = true;
    return true;
}

Vec2 GmStartMenuPress::End(FrameId frame, const FrDragSourceRecord & source) {
    using namespace IGmStartMenuArt;
    FrDestroyDragImage();
    FrClearCursor(frame);
    dragging = false;
    // A drop at (100, 50) becomes (88, 38), the image's upper left corner, before it is mapped to
    // the parent.
    return FrMapPoint(frame, {source.x - DRAG_HOT.x, source.y - DRAG_HOT.y}, FrGetParent(frame));
}

FrameId GmStartMenuArtCreateIcon(uint32_t entry, FrameId parent, uint32_t childId) {
    ASSERT(entry < GM_START_MENU_ENTRIES);
    // An icon already there goes first, so the parent never holds two children with this id.
    if (const FrameId old = FrGetChild(parent, childId))
        FrDestroy(old);
    const FrameId icon = FrCreate(parent, 0, childId, GmStartMenuIconProc, entry, L"StartMenuIcon");
    ASSERT(icon);
    ActLoginDevName("GmView", L"StartMenuIcon", icon);
#ifdef OV_DEV
    LogPrintA(0, "GmView: the icon of entry %u is child %u", entry, childId);
#endif
    return icon;
}

HandleRec * GmStartMenuIconModel(uint32_t entry) {
    using namespace IGmStartMenuArt;
    // No icon may be holding the sheet at this point, so the model takes a use of its own while it
    // is built.
    GmStartMenuArtAcquireIcons();
    Vec2 extent{}, origin{};
    // Each icon group takes four images in a row, so group 3 begins at image 12.
    HandleRec * material = FrImageListGetEntry(s_icons, GmStartMenuIconGroup(entry) * 4, &extent, &origin);
    const Vec2 cell{float(ICONS.cell.width), float(ICONS.cell.height)};
    HGrGeoset geoset = UiArtBuildQuadModel({cell.x * MODEL_SCALE, cell.y * MODEL_SCALE}, 1, &extent, &origin);
    HGrModel model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    ASSERT(model);
    // The local geoset and material handles end here; the model's handle passes to the caller, who
    // closes it.
    HandleClose(geoset);
    HandleClose(material);
    GrModelSetColor(model, MODEL_COLOUR);
    GmStartMenuArtReleaseIcons();
    return model;
}
