// The product's shared art: procedures and drawing helpers over the frame layer's drawing calls.
// The two image lists belong to their procedure's class and are shared by its frames.
#include "Ui/Controls/UiArt.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"

#include <cmath>
#include <map>

namespace IUiArt {
namespace {

// Draws the product's shared art from numbered art files. The helpers turn a file number into a
// name, or use a ready image list, and hand the drawing to the frame layer; the frame procedures
// answer draw messages through those helpers and pass what they don't handle to FrDefaultProc.
// Each of the two button procedures makes its image list at class start and closes it at class
// shutdown, so its cells can be drawn only in between. Development builds report each drawing to a
// test hook just before it is issued.
constexpr float    MARKER_TEXTURE[2] = {16, 16};
constexpr uint32_t MARKER_BLEND = 4;
constexpr float    BACKDROP_TEXTURE[2] = {256, 64};
constexpr float    BACKDROP_HEIGHT = 64;
constexpr uint32_t BACKDROP_BLEND = 7, BACKDROP_FLAGS = 18;
constexpr float    STATE_TEXTURE[2] = {16, 16};
constexpr uint32_t STATE_BLEND = 7;
constexpr float    STATE_OUTSET = 2;
constexpr float    PANEL_TEXTURE[2] = {128, 128};
constexpr uint32_t PANEL_BLEND = 7;
constexpr FrMargins PANEL_MARGINS{8, 14, 16, 10};
constexpr Vec2     SMALL_BUTTON_SIZE{32, 16};

// A 64 x 32 texture has room for four 32 x 16 cells, of which three are used.
constexpr UiArtList SMALL_BUTTONS{ImgFormat(19), 7, 0, {32, 16}, {64, 32}, UI_ART_SMALL_BUTTONS, 3};
// Six cells of 21 take 126 of the texture's 128 texels, so they fit in one row.
constexpr UiArtList WINDOW_BUTTONS{ImgFormat(17), 7, 18, {21, 21}, {128, 32}, UI_ART_WINDOW_BUTTONS, 6};
// The values are cell numbers in the small-button list, so their order must match the art.
enum : uint32_t { SMALL_NORMAL, SMALL_LIT, SMALL_DISABLED };

// The band: texture flags, material, side width and its texture share, rows.
constexpr uint32_t BAND_TEXTURE_FLAGS = 32;
constexpr uint32_t BAND_OP = 7, BAND_STAGE = 18, BAND_MATERIAL_FLAGS = 0x3E0;
constexpr float    BAND_SIDE = 384, BAND_SIDE_U = 0.75f, BAND_HEIGHT = 128;
constexpr float    BAND_LEFT_U = 1.0f / 1024, BAND_TOP_V = 1.0f / 256, BAND_BOTTOM_V = 255.0f / 256;
// Three quads of two triangles, one between each pair of neighbouring edges. Even numbers are
// upper vertices and odd ones lower, the order in which BandVertices fills them.
constexpr uint16_t BAND_INDICES[18] = {0, 2, 3, 0, 3, 1, 2, 4, 5, 2, 5, 3, 4, 6, 7, 4, 7, 5};
constexpr uint16_t QUAD_INDICES[6] = {0, 1, 2, 1, 3, 2};

HFrameImageList s_smallButtons;
HFrameImageList s_windowButtons;

#ifdef OV_DEV
// Null until a test sets it; Report then does nothing.
UiArtTestDrawHook s_drawHook;
// The art file of each shared list, so that the hook sees a cell's file.
std::map<HandleRec *, uint32_t> s_listFiles;
#endif

void Report([[maybe_unused]] UiArtDrawn && drawn) {
#ifdef OV_DEV
    if (s_drawHook)
        s_drawHook(drawn);
#endif
}

// Bit 0 of the layer mask stands for layer 0, the one layer the side marker and the panel draw
// into. They skip their drawing when that layer isn't being redrawn.
bool LayerZeroRedrawn(uintptr_t data) {
    return reinterpret_cast<const FrContentRecord *>(data)->layers & 1;
}

uint32_t SmallButtonCell(FrameId frame) {
    // Disabled is tested first, so a disabled button never looks lit, even while hovered or
    // checked.
    if (!FrIsEnabled(frame))
        return SMALL_DISABLED;
    if (FrIsHovered(frame) || CtlQueryValue72(frame) || CtlQueryValue73(frame))
        return SMALL_LIT;
    return SMALL_NORMAL;
}

// Exit 0/1, restore 2/3, minimise 4/5: the odd cell while pressed.
uint32_t WindowButtonCell(FrameId frame, uint32_t style) {
    // Each base is the pressed, odd cell, and the one before it is the released cell: a restore
    // button shows 3 while pressed and 2 otherwise. If both styles are set, minimise wins.
    const uint32_t base = (style & UI_ART_WINDOW_MINIMISE) ? 5 : (style & UI_ART_WINDOW_RESTORE) ? 3 : 1;
    return CtlQueryValue73(frame) ? base : base - 1;
}

struct CBandVertex {
    float x, y, z, u, v;
};
// UiArtDrawBand passes the vertices on as a plain run of floats, five to a vertex; padding would
// shift each value after the first vertex.
static_assert(sizeof(CBandVertex) == 20);

// Narrower than two sides, the sides meet in the middle with their texture cut at the seam.
void BandVertices(Vec2 size, CBandVertex vertices[8]) {
    float side = BAND_SIDE, sideU = BAND_SIDE_U;
    // True for widths below 768. At 1000 the edges lie at 0, 384, 616 and 1000, leaving a middle
    // of 232; at 300 both inner edges lie at 150 and the middle has no width.
    if (size.x - BAND_SIDE < BAND_SIDE) {
        side = size.x / 2;
        sideU = side / BAND_SIDE;
    }
    // With y growing upwards, the upper edge is the full height and the band hangs 128 units below
    // it.
    const float top = FrSnapToPixel(size.y), bottom = FrSnapToPixel(size.y - BAND_HEIGHT);
    const float xs[4] = {FrSnapToPixel(0), side, size.x - side, FrSnapToPixel(size.x)};
    // The two inner edges share one u, so the middle stretches a single column of the texture. On
    // the right side u runs back towards 0, which mirrors the left side.
    const float us[4] = {BAND_LEFT_U, sideU, sideU, 0};
    for (uint32_t i = 0; i < 4; ++i) {
        vertices[2 * i] = {xs[i], top, 0, us[i], BAND_TOP_V};
        vertices[2 * i + 1] = {xs[i], bottom, 0, us[i], BAND_BOTTOM_V};
    }
}

} // namespace
} // namespace IUiArt

void UiArtDrawTexture(FrameId frame, const FrRect & rect, uint32_t file, const float texture[2], uint32_t blend,
                      uint32_t flags, uint32_t layer, HandleRec ** model) {
    // A zero origin and an extent equal to the texture's size select the whole texture.
    const float origin[2] = {0, 0};
    UiArtDrawTexturePart(frame, rect, file, texture, origin, texture, blend, flags, layer, model);
}

void UiArtDrawTexturePart(FrameId frame, const FrRect & rect, uint32_t file, const float texture[2],
                          const float origin[2], const float extent[2], uint32_t blend, uint32_t flags, uint32_t layer,
                          HandleRec ** model) {
    IUiArt::Report({'t', file, 0, rect, layer, blend, flags, 0, {}});
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(file, name);
    FrDrawTexture(frame, rect, name, texture, origin, extent, blend, flags, layer, model);
}

void UiArtDrawFrame(FrameId frame, const FrRect & rect, uint32_t file, const float texture[2], uint32_t blend,
                    uint32_t layer, HandleRec ** model) {
    IUiArt::Report({'f', file, 0, rect, layer, blend, 0, 0, {}});
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(file, name);
    FrDrawFrameBorder(frame, rect, name, texture, blend, 0, layer, model);
}

void UiArtDrawNineGrid(FrameId frame, const FrRect & rect, uint32_t file, const float insets[4],
                       const float texture[2], uint32_t blend, uint32_t flags, uint32_t layer, HandleRec ** model) {
    IUiArt::Report({'g', file, 0, rect, layer, blend, flags, 0, {}});
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(file, name);
    FrDrawNineGrid(frame, rect, insets, name, texture, blend, flags, layer, model);
}

void UiArtDrawCell(FrameId frame, const FrBackgroundRecord & record, HFrameImageList list, uint32_t cell) {
#ifdef OV_DEV
    // Uses find rather than indexing, so that drawing from a list made elsewhere adds no entry to
    // the map; its file is reported as 0.
    const auto found = IUiArt::s_listFiles.find(list);
    const uint32_t file = found == IUiArt::s_listFiles.end() ? 0 : found->second;
    IUiArt::Report({'c', file, cell, record.rect, record.layer, 0, 0, 0, {}});
#endif
    FrDrawImageListEntry(frame, record.rect, list, cell, record.layer, record.model);
}

void UiArtDrawText(FrameId frame, const FrTextDraw & record, uint32_t layoutFlags, uint32_t drawFlags, uint32_t argb,
                   uint32_t layer) {
    // Works on a copy, so the caller's record keeps its flags and colour. The flags are added to
    // those already set, while the colour replaces the record's own.
    FrTextDraw text = record;
    text.layoutFlags |= layoutFlags;
    text.drawFlags |= drawFlags;
    text.color = argb;
    IUiArt::Report({'x', 0, 0, text.rect, layer, 0, text.drawFlags, argb, {}});
    FrDrawTextRecord(frame, text, layer);
}

void UiArtCreateList(HFrameImageList * list, const UiArtList & art) {
    // Writing over a live handle would lose the only reference kept here to the old list.
    ASSERT(!*list);
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(art.file, name);
    *list = FrCreateImageListFromFile(art.format, art.blend, art.flags, art.cell, art.texture, name, art.count);
#ifdef OV_DEV
    IUiArt::s_listFiles[*list] = art.file;
#endif
}

void UiArtCloseList(HFrameImageList * list) {
#ifdef OV_DEV
    // The handle is the map's key, so the entry goes before the handle is closed.
    IUiArt::s_listFiles.erase(*list);
#endif
    HandleCloseSafe(*list);
    *list = nullptr;
}

void UiArtSideImageProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiArt;
    if (msg->message == FR_MSG_DRAW_CONTENT && LayerZeroRedrawn(data)) {
        const FrRect & frame = reinterpret_cast<const FrContentRecord *>(data)->frame;
        // For a frame whose upper-left corner is at (100, 200) the marker covers x 84 to 100 and y
        // 188 to 204: wholly left of the frame and 4 units above its upper edge.
        const FrRect rect{frame.x0 - 16, frame.y1 - 12, frame.x0, frame.y1 + 4};
        UiArtDrawTexture(msg->frame, rect, UI_ART_SIDE_MARKER, MARKER_TEXTURE, MARKER_BLEND, 0, 0, nullptr);
    }
    // Reached after the marker is drawn too, so the frame's default handling of the message still
    // runs.
    FrDefaultProc(msg, data, result);
}

void UiArtButtonProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiArt;
    switch (msg->message) {
    case FR_MSG_PROC_INIT: UiArtCreateList(&s_smallButtons, SMALL_BUTTONS); return;
    case FR_MSG_PROC_SHUTDOWN: UiArtCloseList(&s_smallButtons); return;
    case FR_MSG_DRAW_BACKGROUND: {
        const auto & record = *reinterpret_cast<const FrBackgroundRecord *>(data);
        // Only background kind 0 is replaced by the button art; other kinds get the default
        // drawing.
        if (record.kind == 0) {
            UiArtDrawCell(msg->frame, record, s_smallButtons, SmallButtonCell(msg->frame));
            return;
        }
        break;
    }
    // Answered without writing a result or asking the default procedure.
    case FR_MSG_GET_MARGINS: return;
    case FR_MSG_MEASURE:
        *reinterpret_cast<const FrMeasureRecord *>(data)->result = SMALL_BUTTON_SIZE;
        return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

void UiArtWindowButtonProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiArt;
    switch (msg->message) {
    // The base supplies the button's behaviour; this procedure adds the art. Unlike the small
    // button it has no answer of its own to FR_MSG_MEASURE.
    case FR_MSG_PRECREATE: reinterpret_cast<FrPrecreate *>(data)->baseProc = CtlBtnProc; return;
    case FR_MSG_PROC_INIT: UiArtCreateList(&s_windowButtons, WINDOW_BUTTONS); return;
    case FR_MSG_PROC_SHUTDOWN: UiArtCloseList(&s_windowButtons); return;
    case FR_MSG_DRAW_BACKGROUND: {
        const auto & record = *reinterpret_cast<const FrBackgroundRecord *>(data);
        if (record.kind == 0) {
            // The cell depends on the style bits of this message, so one procedure and one list
            // serve all three buttons.
            UiArtDrawCell(msg->frame, record, s_windowButtons, WindowButtonCell(msg->frame, msg->style));
            return;
        }
        break;
    }
    case FR_MSG_GET_MARGINS: return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

void UiArtPanelProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiArt;
    switch (msg->message) {
    case FR_MSG_DRAW_CONTENT:
        if (LayerZeroRedrawn(data))
            UiArtDrawFrame(msg->frame, reinterpret_cast<const FrContentRecord *>(data)->frame, UI_ART_PANEL,
                           PANEL_TEXTURE, PANEL_BLEND, 0, nullptr);
        break;
    case FR_MSG_GET_MARGINS: *reinterpret_cast<FrMargins *>(result) = PANEL_MARGINS; return;
    // Returning without a result and without the default handling is what keeps the panel itself
    // from being hit.
    case FR_MSG_HIT_TEST: return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

void UiArtDrawBackdrop(FrameId frame, Vec2 size, uint32_t layer) {
    using namespace IUiArt;
    // The height equals the texture's 64 texels, so only the width is stretched.
    UiArtDrawTexture(frame, {0, 0, size.x, BACKDROP_HEIGHT}, UI_ART_BACKDROP, BACKDROP_TEXTURE, BACKDROP_BLEND,
                     BACKDROP_FLAGS, layer, nullptr);
}

void UiArtDrawState(FrameId frame, const FrRect & rect, uint32_t layer, bool selected, bool hovered,
                    HandleRec ** model) {
    using namespace IUiArt;
    if (!selected && !hovered)
        return;
    // The combination of both states has an art file of its own; the two single frames are not
    // laid over each other.
    const uint32_t file = selected && hovered ? UI_ART_STATE_BOTH : selected ? UI_ART_STATE_SELECTED
                                                                             : UI_ART_STATE_HOVERED;
    // A rectangle from (10, 10) to (50, 30) gets a frame from (8, 8) to (52, 32).
    const FrRect outer{rect.x0 - STATE_OUTSET, rect.y0 - STATE_OUTSET, rect.x1 + STATE_OUTSET, rect.y1 + STATE_OUTSET};
    UiArtDrawFrame(frame, outer, file, STATE_TEXTURE, STATE_BLEND, layer, model);
}

void UiArtDrawBand(FrameId frame, Vec2 size, uint32_t layer) {
    using namespace IUiArt;
    CBandVertex vertices[8];
    BandVertices(size, vertices);
    UiArtDrawStrip(frame, layer, {UI_ART_BAND, BAND_TEXTURE_FLAGS, BAND_OP, BAND_STAGE, BAND_MATERIAL_FLAGS},
                   &vertices[0].x);
}

// The texture handle is needed only until the material is made and is closed here. The material
// goes to the caller, who must close it, as UiArtDrawStrip does.
HandleRec * UiArtLoadMaterial(uint32_t file, uint32_t textureFlags, uint32_t op, uint32_t stage, uint32_t flags,
                              uint32_t sortOrder) {
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(file, name);
    HGrTexture texture = GrTextureLoad(name, textureFlags);
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, &stage, nullptr, nullptr, flags, sortOrder);
    HandleCloseSafe(texture);
    ASSERT(material);
    return material;
}

// With five floats to a vertex, float 6 is the y of vertex 1, and floats 30 and 31 are the x and y
// of vertex 6. These give the reported rectangle, so the vertices must come in the order of
// BAND_INDICES.
void UiArtDrawStrip(FrameId frame, uint32_t layer, const UiArtStrip & art, const float vertices[UI_ART_STRIP_FLOATS]) {
    using namespace IUiArt;
    // Its rectangle: the first edge's lower vertex to the last edge's upper one.
    Report({'m', art.file, 0, {vertices[0], vertices[6], vertices[30], vertices[31]}, layer, art.op, art.stage, 0,
            std::vector<float>(vertices, vertices + UI_ART_STRIP_FLOATS)});
    HandleRec * material = UiArtLoadMaterial(art.file, art.textureFlags, art.op, art.stage, art.materialFlags, 0);
    HGrGeoset geoset = GrGeosetCreate(8, GR_FVF_POSITION | GR_FVF_TEX0, vertices, 18, BAND_INDICES, 0);
    ASSERT(geoset);
    HGrModel model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    ASSERT(model);
    // The model has been built from both, so the local handles are released; the model's own goes
    // the same way once the layer has been given its record.
    HandleClose(geoset);
    HandleClose(material);
    // Drawn in the frame's own units: identity in the model's transform slot.
    GrModelObjectResetTransform(model, 0);
    FrAddLayerRecords(frame, layer, 1, &model);
    HandleClose(model);
}

// Makes four vertices, each a position followed by `count` pairs of u and v. With two sets that is
// 7 floats a vertex and 28 in all.
HGrGeoset UiArtBuildQuadModel(Vec2 size, uint32_t count, const Vec2 extents[], const Vec2 origins[]) {
    using namespace IUiArt;
    ASSERT(count >= 1 && count <= 8 && extents && origins);
    // Upper left, upper right, lower left, lower right: bit 0 of the corner number means right and
    // bit 1 means lower, which the loop below relies on.
    const Vec2 corners[4] = {{0, size.y}, {size.x, size.y}, {0, 0}, {size.x, 0}};
    std::vector<float> vertices;
    vertices.reserve(4 * (3 + 2 * count));
    for (uint32_t corner = 0; corner < 4; ++corner) {
        vertices.insert(vertices.end(), {corners[corner].x, corners[corner].y, 0});
        const bool right = corner & 1, lower = corner & 2;
        for (uint32_t set = 0; set < count; ++set) {
            vertices.push_back(origins[set].x + (right ? extents[set].x : 0));
            // Texture v grows downwards while y grows upwards, so the lower corners get the extent
            // added.
            vertices.push_back(origins[set].y + (lower ? extents[set].y : 0));
        }
    }
    // Sets one bit for each coordinate set, counting up from the first: three sets multiply
    // GR_FVF_TEX0 by 7. The format has to agree with the floats written above.
    const GrFvfCode format = GR_FVF_POSITION | GR_FVF_TEX0 * ((1u << count) - 1);
    HGrGeoset geoset = GrGeosetCreate(4, format, vertices.data(), 6, QUAD_INDICES, 0);
    ASSERT(geoset);
    return geoset;
}

#ifdef OV_DEV
void UiArtTestSetDrawHook(UiArtTestDrawHook hook) {
    // Replaces the earlier hook; a null pointer turns reporting off.
    IUiArt::s_drawHook = hook;
}
#endif
