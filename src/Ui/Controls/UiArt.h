// Shared art of the product's screens: four procedures other modules attach to their frames and
// four drawing helpers their draw handlers call. Sizes are UI units, y grows upwards.
#pragma once
#include "Engine/Frame/Frame.h"
#include "Engine/Gr/GrGeo.h"

#include <vector>

// Art files.
constexpr uint32_t UI_ART_SIDE_MARKER = 192402;
constexpr uint32_t UI_ART_BACKDROP = 164426;
constexpr uint32_t UI_ART_STATE_HOVERED = 122679;
constexpr uint32_t UI_ART_STATE_SELECTED = 122681;
constexpr uint32_t UI_ART_STATE_BOTH = 122683;
constexpr uint32_t UI_ART_BAND = 205455;
constexpr uint32_t UI_ART_SMALL_BUTTONS = 151338;
constexpr uint32_t UI_ART_WINDOW_BUTTONS = 143762;
constexpr uint32_t UI_ART_PANEL = 164437;

// Window-button styles: minimise, restore; neither is the exit button.
constexpr uint32_t UI_ART_WINDOW_MINIMISE = 0x800000;
constexpr uint32_t UI_ART_WINDOW_RESTORE = 0x1000000;

// A 16 x 16 marker left of the frame's upper edge.
void UiArtSideImageProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// A 32 x 16 button of three cells: normal, lit (hovered, checked or pressed), disabled.
void UiArtButtonProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// Names CtlBtnProc as its base: the exit, restore and minimise buttons of the window.
void UiArtWindowButtonProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// A nine-part frame that takes no hits itself.
void UiArtPanelProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// The drawing calls the product's skins share, by art file; each is seen by the test hook.
// A texture's whole `texture` texels over the rectangle.
void UiArtDrawTexture(FrameId frame, const FrRect & rect, uint32_t file, const float texture[2], uint32_t blend,
                      uint32_t flags, uint32_t layer, HandleRec ** model);
// The texels from `origin` over `extent` of a texture of `texture` texels over the rectangle.
void UiArtDrawTexturePart(FrameId frame, const FrRect & rect, uint32_t file, const float texture[2],
                          const float origin[2], const float extent[2], uint32_t blend, uint32_t flags, uint32_t layer,
                          HandleRec ** model);
// A nine-part frame with insets of a third of the texture.
void UiArtDrawFrame(FrameId frame, const FrRect & rect, uint32_t file, const float texture[2], uint32_t blend,
                    uint32_t layer, HandleRec ** model);
// A nine-part frame with insets left, lower, right, upper (texels).
void UiArtDrawNineGrid(FrameId frame, const FrRect & rect, uint32_t file, const float insets[4],
                       const float texture[2], uint32_t blend, uint32_t flags, uint32_t layer, HandleRec ** model);
// An image-list entry into a background request's rectangle, layer and model.
void UiArtDrawCell(FrameId frame, const FrBackgroundRecord & record, HFrameImageList list, uint32_t cell);

// A text record with layout and draw flags added, in a colour, into a content layer.
void UiArtDrawText(FrameId frame, const FrTextDraw & record, uint32_t layoutFlags, uint32_t drawFlags, uint32_t argb,
                   uint32_t layer);

// A shared image list of one art file: format, blend, flags, cell, texture, cells.
struct UiArtList {
    ImgFormat format;
    uint32_t  blend, flags;
    ImgSize   cell, texture;
    uint32_t  file, count;
};
// Made on a procedure's FR_MSG_PROC_INIT (a list that exists is an assertion), closed on its
// FR_MSG_PROC_SHUTDOWN.
void UiArtCreateList(HFrameImageList * list, const UiArtList & art);
void UiArtCloseList(HFrameImageList * list);

// An art file's texture under one stage (op, stage flags) in a material of the flags and sort order.
HandleRec * UiArtLoadMaterial(uint32_t file, uint32_t textureFlags, uint32_t op, uint32_t stage, uint32_t flags,
                              uint32_t sortOrder);
// A band of three pieces between four vertical edges, each edge's upper vertex then its lower one
// (x, y, z, u, v each), drawn in the frame's own units into a content layer with an art file
// under one stage.
constexpr uint32_t UI_ART_STRIP_FLOATS = 8 * 5;
struct UiArtStrip {
    uint32_t file, textureFlags, op, stage, materialFlags;
};
void UiArtDrawStrip(FrameId frame, uint32_t layer, const UiArtStrip & art, const float vertices[UI_ART_STRIP_FLOATS]);

// The backdrop strip stretched over (0, 0)-(width, 64).
void UiArtDrawBackdrop(FrameId frame, Vec2 size, uint32_t layer);
// Nothing when neither flag is set; else the state's frame 2 units outside the rectangle.
void UiArtDrawState(FrameId frame, const FrRect & rect, uint32_t layer, bool selected, bool hovered,
                    HandleRec ** model);
// The loading screen's band along the upper edge: two sides and a stretched middle.
void UiArtDrawBand(FrameId frame, Vec2 size, uint32_t layer);
// One quad of the size with `count` texture-coordinate sets, from each set's origin over its
// extent; the caller owns the geoset.
HGrGeoset UiArtBuildQuadModel(Vec2 size, uint32_t count, const Vec2 extents[], const Vec2 origins[]);

// One drawing call of the art procedures and helpers, as the test seam of development builds
// sees it (other builds make the record and drop it).
struct UiArtDrawn {
    char     kind;    // 't' texture, 'f' nine-part frame, 'g' nine-part grid, 'c' image-list cell, 'm' model, 'x' text
    uint32_t file;    // art file (a cell's: its shared list's, else 0)
    uint32_t cell;    // image-list entry of a cell
    FrRect   rect;
    uint32_t layer;
    uint32_t blend;
    uint32_t flags;   // a text's draw flags
    uint32_t argb;    // a text's colour
    std::vector<float> vertices;  // a model's: x, y, z, u, v each
};
#ifdef OV_DEV
// Test seam: sees every drawing call of the art procedures and helpers as it is made.
using UiArtTestDrawHook = void (*)(const UiArtDrawn & drawn);
void UiArtTestSetDrawHook(UiArtTestDrawHook hook);
#endif
