// The product progress bars' shared art: the bar art tables, the arrow list, the art strip and
// plain bar models, and the models of one draw message.
#include "Ui/Controls/Progress/UiCtlProgressInt.h"
#include "Const/ConstColor.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace IUiProgress {
namespace {

// Builds the bars' geometry and looks after the art handles that the bar procedures share. Loaders
// fill tables with a material, a texture rectangle and two split columns, UiProgressStripModel
// turns one entry and a value into a model, and UiProgressReleaseArts closes the materials.
// CUiProgressDraw serves a single draw message: it collects a duplicate handle of each model
// drawn, Finish adjusts them together, and the destructor closes them. A table must be empty
// before loading and filled before drawing, and the arrow list needs a counted user before arrows
// are drawn.
constexpr uint32_t LIST_BLEND = 7, LIST_FLAGS = 18;
constexpr uint32_t TEXTURE_FLAGS = 48, TEAM_TEXTURE_FLAGS = 112;
constexpr uint32_t TEAMS = 8, TEAM_ZERO_RECORD = 7;
constexpr uint32_t BAR_OP_B[2] = {7, 410};
constexpr uint32_t MATERIAL_FLAGS = 0x3E0;
constexpr uint32_t STRIP_FORMAT = 257;
constexpr uint32_t STRIP_LAYER = 6;
constexpr uint32_t PLAIN_FILLED_ARGB = 0xFFFF00FF, PLAIN_REST_ARGB = 0xFF800080;
constexpr uint32_t PLAIN_RECT_KIND = 1;
constexpr uint32_t BORDER_FLAGS = 26;
// The arrow list: format, blend, flags, cell, texture, entries (0 left, 1 right).
constexpr ImgFormat ARROW_FORMAT = 17;
constexpr uint32_t  ARROW_BLEND = 7, ARROW_FLAGS = 18;
constexpr ImgSize   ARROW_CELL{10, 16}, ARROW_TEXTURE{32, 16};
constexpr uint32_t  ARROW_ENTRIES = 2;

HFrameImageList s_arrows;
// Number of users sharing s_arrows; the list is held while this is above 0.
uint32_t        s_arrowUsers;
#ifdef OV_DEV
UiProgressTestArrowHook s_arrowHook;
#endif

// Passed to GrGeosetCreate as raw bytes with STRIP_FORMAT, so the order and size of the fields
// must not change on their own.
struct CVertex {
    float x, y, z, u, v;
};
static_assert(sizeof(CVertex) == 20);

HGrTexture LoadTexture(uint32_t file, uint32_t flags) {
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(file, name);
    return GrTextureLoad(name, flags);
}

// Loading over a filled table would overwrite material handles that still have to be closed.
void CheckEmpty(const UiProgressArt table[], uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        ASSERT(!table[i].material);
}

// The textures into one image list's entries, then each entry's material and rectangle read back.
void FillFromList(UiProgressArt table[], uint32_t count, HGrTexture const textures[], ImgSize cell, uint32_t lead,
                  uint32_t trail) {
    HFrameImageList list = FrCreateImageList(IMG_ARGB_8888, LIST_BLEND, LIST_FLAGS, cell);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = FrImageListAllocEntry(list);
        // The second loop reads entries back by table index, so allocation must count up from 0.
        ASSERT(entry == i);
        FrImageListSetEntry(list, entry, textures[i], 0, 0, 0, 0);
    }
    for (uint32_t i = 0; i < count; ++i) {
        Vec2 size, origin;
        HandleRec * material = FrImageListGetEntry(list, i, &size, &origin);
        // The entry's place becomes the art's texture rectangle: origin 0.25 with size 0.5 gives
        // tu0 = 0.25 and tu1 = 0.75. Width and height stay in cell units for the strip's
        // arithmetic.
        table[i] = {material, origin.x, origin.y, origin.x + size.x, origin.y + size.y, cell.width, cell.height,
                    lead, trail};
    }
    // The table keeps the material handles after the list handle is closed; UiProgressReleaseArts
    // closes them.
    HandleClose(list);
    for (uint32_t i = 0; i < count; ++i)
        ASSERT(table[i].material);
}

struct CQuad {
    float x0, x1, u0, u1;
};

} // namespace
} // namespace IUiProgress

void UiProgressLoadKindsA(UiProgressArt table[UI_PROGRESS_A_KINDS]) {
    using namespace IUiProgress;
    CheckEmpty(table, UI_PROGRESS_A_KINDS);
    HGrTexture textures[UI_PROGRESS_A_KINDS];
    for (uint32_t i = 0; i < UI_PROGRESS_A_KINDS; ++i)
        textures[i] = LoadTexture(UI_PROGRESS_ART_A_KINDS[i], TEXTURE_FLAGS);
    // The last two numbers are the split columns: column 180 sits at the left end of an empty bar
    // and column 186 at the right end of a full one.
    FillFromList(table, UI_PROGRESS_A_KINDS, textures, {256, 16}, 180, 186);
    for (HGrTexture texture : textures)
        HandleClose(texture);
}

void UiProgressLoadBarsB(UiProgressArt table[UI_PROGRESS_B_BARS]) {
    using namespace IUiProgress;
    CheckEmpty(table, UI_PROGRESS_B_BARS);
    for (uint32_t i = 0; i < UI_PROGRESS_B_BARS; ++i) {
        HGrTexture texture = LoadTexture(UI_PROGRESS_ART_B_BARS[i], TEXTURE_FLAGS);
        HGrMaterial material = GrMaterialCreate(1, &texture, &BAR_OP_B[0], &BAR_OP_B[1], nullptr, nullptr,
                                                MATERIAL_FLAGS, 0);
        HandleClose(texture);
        ASSERT(material);
        // Each of these arts has a whole texture to itself, so its rectangle is 0 to 1 and not a
        // cell of an image list.
        table[i] = {material, 0, 0, 1, 1, 16, 16, 6, 5};
    }
}

void UiProgressLoadArtsD(UiProgressArt table[UI_PROGRESS_D_ARTS]) {
    using namespace IUiProgress;
    CheckEmpty(table, UI_PROGRESS_D_ARTS);
    HGrTexture textures[UI_PROGRESS_D_ARTS];
    for (uint32_t i = 0; i < std::size(UI_PROGRESS_ART_D_TYPES); ++i)
        textures[i] = LoadTexture(UI_PROGRESS_ART_D_TYPES[i], TEXTURE_FLAGS);
    // Each team tints a handle of its own of the one team texture; team 0 takes team 7's colours.
    HGrTexture team = LoadTexture(UI_PROGRESS_ART_D_TEAM, TEAM_TEXTURE_FLAGS);
    for (uint32_t t = 0; t < TEAMS; ++t) {
        HGrTexture tinted = GrTextureAddHandle(team);
        const ConstColorTransform c = ConstGetTeamColorRecord(t ? t : TEAM_ZERO_RECORD);
        GrTextureAdjustColor(tinted, c.offset, c.scale, c.hue, c.saturation, c.lightness);
        // Teams follow the types, so the art of team t is found at the number of types plus t.
        textures[std::size(UI_PROGRESS_ART_D_TYPES) + t] = tinted;
    }
    HandleClose(team);
    FillFromList(table, UI_PROGRESS_D_ARTS, textures, {16, 16}, 5, 4);
    for (HGrTexture texture : textures)
        HandleClose(texture);
}

void UiProgressReleaseArts(UiProgressArt table[], uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        ASSERT(table[i].material);
        HandleClose(table[i].material);
        // Clearing the entry lets CheckEmpty pass when the table is loaded again.
        table[i] = {};
    }
}

void UiProgressArrowsAddRef() {
    using namespace IUiProgress;
    // Tests the count before the increment, so only the first user loads the list and later ones
    // share it.
    if (s_arrowUsers++ == 0) {
        wchar_t name[FILE_NAME_CHARS];
        FileIdToName(UI_PROGRESS_ART_ARROWS, name);
        s_arrows = FrCreateImageListFromFile(ARROW_FORMAT, ARROW_BLEND, ARROW_FLAGS, ARROW_CELL, ARROW_TEXTURE, name,
                                             ARROW_ENTRIES);
    }
}

// Each call must match an earlier UiProgressArrowsAddRef. With two users the first release leaves
// the list open and the second closes it.
void UiProgressArrowsRelease() {
    using namespace IUiProgress;
    ASSERT(s_arrowUsers > 0);
    if (--s_arrowUsers == 0) {
        HandleClose(s_arrows);
        s_arrows = nullptr;
    }
}

void UiProgressSetMargins(uintptr_t result, const FrMargins & margins) {
    ASSERT(result);
    *reinterpret_cast<FrMargins *>(result) = margins;
}

// Hands back the width found in the record and decides only the height.
void UiProgressMeasure(uintptr_t data, float height) {
    const auto & record = *reinterpret_cast<const FrMeasureRecord *>(data);
    *record.result = {record.width, height};
}

// Returns true only when the alpha differs from the stored one, so callers can leave their models
// alone otherwise.
bool UiProgressTakeAlpha(uintptr_t data, float * alpha) {
    const float taken = *reinterpret_cast<const float *>(data);
    if (taken == *alpha)
        return false;
    *alpha = taken;
    return true;
}

// Takes the time remaining, so the result runs from 0 at a full duration to 1 at time 0; with a
// quarter left, b is 0.75 and the result 0.84375. Callers keep time within 0 to duration, because
// the clamp bounds the result and not the time.
float UiProgressSmooth(float time, float duration) {
    // The negated test also catches a NaN duration, and a duration of 0 before it is divided by.
    if (!(duration > 0))
        return 1;
    const float b = 1 - time / duration;
    return std::clamp(3 * b * b - 2 * b * b * b, 0.0f, 1.0f);
}

// Slides the art with the value, clips it to the bar and fills what it does not reach with its end
// columns. For width 256, lead 180, trail 186, a bar from 0 to 206 and a value of 50 out of 100, p
// is 100, s is -80 and e is 176. The middle quad covers 0 to 176, its u starting 80/256 into the
// art, and a second quad repeats the last column from 176 to 206. The caller owns the returned
// handle.
HandleRec * UiProgressStripModel(const FrRect & r, const UiProgressArt & art, uint32_t value, uint32_t maximum) {
    using namespace IUiProgress;
    ASSERT(art.material && art.width > 0);
    // A maximum of 0 counts as an empty bar. Dividing in double keeps large values exact up to the
    // division, where float would already round whole numbers above 2^24.
    const float f = maximum ? float(double(value) / double(maximum)) : 0.0f;
    const float lead = float(art.lead), width = float(art.width);
    const float d = float(int64_t(art.trail) - int64_t(art.lead));
    // Rounding makes the art move in whole units as the value changes.
    const float p = std::round(r.x0 + f * (r.x1 - r.x0 - d));
    // Orders the two positions so that a is never to the right of b, also where lead exceeds
    // trail, as with 6 and 5 in UiProgressLoadBarsB.
    const float a = d >= 0 ? p : p + d, b = d >= 0 ? p + d : p;
    const float s = a - lead, e = b + (width - float(art.trail));
    const float m = std::max(r.x0, s), n = std::min(r.x1, e);
    const float span = art.tu1 - art.tu0;
    std::vector<CQuad> quads;
    // Equal u at both ends repeats one column across the gap. The min keeps the quad inside the
    // bar when the art starts beyond its right end.
    if (s > r.x0)
        quads.push_back({r.x0, std::min(m, r.x1), art.tu0, art.tu0});
    if (n > m)
        quads.push_back({m, n, art.tu0 + span * (m - s) / width, art.tu1 - span * (e - n) / width});
    if (e < r.x1)
        quads.push_back({std::max(n, r.x0), r.x1, art.tu1, art.tu1});
    std::vector<CVertex> vertices;
    std::vector<uint16_t> indices;
    for (const CQuad & q : quads) {
        // At most three quads of four vertices are made, so 16-bit indices are ample.
        const auto base = uint16_t(vertices.size());
        vertices.push_back({q.x0, r.y1, 0, q.u0, art.tv0});
        vertices.push_back({q.x1, r.y1, 0, q.u1, art.tv0});
        vertices.push_back({q.x0, r.y0, 0, q.u0, art.tv1});
        vertices.push_back({q.x1, r.y0, 0, q.u1, art.tv1});
        for (uint16_t i : {0, 2, 1, 2, 3, 1})
            indices.push_back(uint16_t(base + i));
    }
    HGrGeoset geoset = GrGeosetCreate(uint32_t(vertices.size()), STRIP_FORMAT, vertices.data(),
                                      uint32_t(indices.size()), indices.data(), 0);
    ASSERT(geoset);
    HGrModel model = GrModelCreate(1, &geoset, &art.material, nullptr, nullptr);
    ASSERT(model);
    // Only the local geoset handle is closed; art.material still belongs to the table.
    HandleClose(geoset);
    GrModelObjectResetTransform(model, 0);
    GrModelSetLayer(model, STRIP_LAYER);
    return model;
}

// Needs no art: two solid rectangles meet at the split, which is not rounded, so 50 out of 200 on
// a bar from 0 to 100 fills 0 to 25. The caller owns the returned handle.
HandleRec * UiProgressPlainModel(const FrRect & r, uint32_t value, uint32_t maximum) {
    using namespace IUiProgress;
    const float f = maximum ? float(double(value) / double(maximum)) : 0.0f;
    const float split = r.x0 + f * (r.x1 - r.x0);
    const float filled[4] = {r.x0, r.y0, split, r.y1}, rest[4] = {split, r.y0, r.x1, r.y1};
    HandleRec * geosets[2] = {GrBuildRectGeoset(filled, PLAIN_RECT_KIND, 0), GrBuildRectGeoset(rest, PLAIN_RECT_KIND, 0)};
    HandleRec * materials[2] = {GrBuildSolidMaterialEx(PLAIN_FILLED_ARGB, MATERIAL_FLAGS, 0),
                                GrBuildSolidMaterialEx(PLAIN_REST_ARGB, MATERIAL_FLAGS, 0)};
    HGrModel model = GrModelCreate(2, geosets, materials, nullptr, nullptr);
    ASSERT(model);
    for (uint32_t i = 0; i < 2; ++i) {
        HandleClose(geosets[i]);
        HandleClose(materials[i]);
    }
    GrModelObjectResetTransform(model, 0);
    return model;
}

CUiProgressDraw::CUiProgressDraw(FrameId frame_, const CtlProgressDrawRecord & record)
    : frame(frame_), rect(record.client), vertical(CtlProgressIsVertical(record.client)), value(record.value),
      maximum(record.maximum), text(record.label), m_layers(record.layers) {
    // A vertical bar is laid out lying down in this space and turned by Finish, so drawing code
    // can treat x as the direction of progress in both cases.
    if (vertical)
        rect = CtlProgressBarSpace(record.client);
}

CUiProgressDraw::~CUiProgressDraw() {
    for (HandleRec * model : m_made)
        HandleClose(model);
}

// The caller's handle stays the caller's to close or store; m_made gets a duplicate.
void CUiProgressDraw::Add(uint32_t layer, HandleRec * model) {
    FrAddLayerRecords(frame, layer, 1, &model);
    Drawn(model);
}

void CUiProgressDraw::Drawn(HandleRec * model) {
    if (model)
        m_made.push_back(HandleDuplicate(model));
}

// The sign of count gives the direction and its size the number of arrows. On a bar from 0 to 200
// with size 16, gap 0 and count 2, an arrow is 10 wide and the spacing 30, so arrows start at 115
// and 125; count -2 puts them at 75 and 65. On a bar from 0 to 40 the row starts at 10 instead of
// 35, which leaves one arrow's width free at the end.
void CUiProgressDraw::Arrows(uint32_t layer, int32_t count, float size, float gap) {
    using namespace IUiProgress;
    ASSERT(frame && layer <= 9 && rect.x0 <= rect.x1 && rect.y0 <= rect.y1);
    ASSERT(count != 0 && size > 0 && gap >= 0);
    const float cx = (rect.x0 + rect.x1) / 2, cy = (rect.y0 + rect.y1) / 2;
    // Widened first, as the absolute value of the lowest int32_t does not fit in 32 bits.
    const float k = float(std::abs(int64_t(count)));
    const float aw = size * float(ARROW_CELL.width) / float(ARROW_CELL.height);
    const float spacing = gap > 0 ? gap + 2 * aw : 3 * aw;
    const bool right = count > 0;
    float left = right ? std::min(cx + spacing / 2, rect.x1 - aw * (k + 1))
                       : std::max(cx - spacing / 2, rect.x0 + aw * (k + 1)) - aw;
    for (int64_t i = 0; i < std::abs(int64_t(count)); ++i) {
        const FrRect arrow{left, cy - size / 2, left + aw, cy + size / 2};
        // A row too long for the bar is not drawn at all: two arrows 10 wide on a bar from 0 to 20
        // would start at -10, so the loop ends at once.
        if (arrow.x0 < rect.x0 || arrow.x1 > rect.x1)
            break;
#ifdef OV_DEV
        if (s_arrowHook)
            s_arrowHook({arrow, right ? 1u : 0u});
#endif
        HandleRec * model = nullptr;
        FrDrawImageListEntry(frame, arrow, s_arrows, right ? 1 : 0, layer, &model);
        Drawn(model);
        left += right ? aw : -aw;
    }
}

// An inset above 0 selects the nine-grid, with the same inset on all four sides; otherwise a frame
// border is drawn. The result can be null, and callers duplicate it to keep it beyond this draw.
HandleRec * CUiProgressDraw::Border(uint32_t layer, const FrRect & around, uint32_t file, float textureSide,
                                    float inset, uint32_t blend) {
    using namespace IUiProgress;
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(file, name);
    const float texture[2] = {textureSide, textureSide};
    HandleRec * model = nullptr;
    if (inset > 0) {
        const float insets[4] = {inset, inset, inset, inset};
        FrDrawNineGrid(frame, around, insets, name, texture, blend, BORDER_FLAGS, layer, &model);
    } else {
        FrDrawFrameBorder(frame, around, name, texture, blend, BORDER_FLAGS, layer, &model);
    }
    Drawn(model);
    return model;
}

void CUiProgressDraw::Text(uint32_t layer, const FrRect & at, uint32_t style, uint32_t color, uint32_t layout,
                           uint32_t effects, FrRect * bounds) {
    FrTextResult result{FR_TEXT_WANT_BOUNDS, bounds, nullptr, nullptr, nullptr};
    const FrTextDraw record{text, uint32_t(-1), at, layout, int32_t(style), effects, color, bounds ? &result : nullptr};
    std::vector<HandleRec *> models;
    FrDrawTextToLayer(frame, record, &models);
    for (HandleRec * model : models) {
        Add(layer, model);
        // Add has taken its duplicate, so the handle from the text call is closed here.
        HandleClose(model);
    }
}

// Reaches only the models made so far, so it belongs after the last drawing call. A negative alpha
// leaves their alphas as they are.
void CUiProgressDraw::Finish(int32_t alpha) {
    for (HandleRec * model : m_made) {
        if (vertical)
            CtlProgressTurnUpright(model);
        if (alpha >= 0)
            GrModelSetAlpha(model, uint32_t(alpha));
    }
}

#ifdef OV_DEV
void UiProgressTestSetArrowHook(UiProgressTestArrowHook hook) {
    IUiProgress::s_arrowHook = hook;
}
#endif
