// Map overlays: the handles, their creation and the setters the agent views call; the material
// of the layers.
#include "Engine/Map/MapOverlayInt.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"

#include <algorithm>
#include <cmath>

namespace IMapOverlay {
namespace {

// MapOverlay handles are made with this key in Create and looked up with it in From, so both must
// use the same value.
constexpr uint32_t OVERLAY_KEY = HandleKey("ovrl");
// Stage flags: coordinates from the view position through the stage's transform, the
// alternative blend adding the frame-buffer blend of its kind.
constexpr uint32_t STAGE_PLAIN = 0x980, STAGE_ALT_BLEND = 0x99A;
constexpr uint32_t OP_BASE = 7;
constexpr uint32_t MATERIAL_CREATION = 64, MATERIAL_SORT = 4;
// Lower limits that keep the divisors in MakeDisc and MakeRect above zero, so the texture factors
// stay finite.
constexpr float    MIN_RADIUS = 1.0f, MIN_SIDE = 1.0f;

// Non-owning links to the live overlays: Create adds one and the destructor takes it out. The draw
// and the map's close walk the same list through List().
OverlayList s_list;

// The new overlay becomes the head, so the draw goes from newest to oldest. Its prev stays null,
// which is how Unlink recognises the head.
void Link(COverlay * overlay) {
    overlay->next = s_list.first;
    if (s_list.first)
        s_list.first->prev = overlay;
    s_list.first = overlay;
}

void Unlink(COverlay * overlay) {
    (overlay->prev ? overlay->prev->next : s_list.first) = overlay->next;
    if (overlay->next)
        overlay->next->prev = overlay->prev;
    overlay->prev = overlay->next = nullptr;
}

// A layer without a texture leaves the overlay without a material: it is not drawn.
void BuildMaterial(COverlay * overlay) {
    if (overlay->material)
        HandleClose(overlay->material);
    // Must be cleared before the loop, whose early return would otherwise leave a closed handle
    // here.
    overlay->material = nullptr;
    const uint32_t count = uint32_t(overlay->layers.size());
    std::vector<HandleRec *> textures(count);
    std::vector<uint32_t> ops(count), stageFlags(count);
    // The geometry has positions only: coordinates from the view position (-1), which the layer's
    // texture transform takes back to the ground.
    std::vector<int32_t> coords(count, -1), transforms(count);
    for (uint32_t i = 0; i < count; ++i) {
        const Layer & layer = overlay->layers[i];
        // One missing texture is enough: the whole overlay goes without a material, not just this
        // layer.
        if (!layer.texture)
            return;
        textures[i] = layer.texture;
        ops[i] = (layer.flags & MAP_OVERLAY_TEXTURE_FLAG) | OP_BASE;
        stageFlags[i] = layer.flags & MAP_OVERLAY_ALT_BLEND ? STAGE_ALT_BLEND : STAGE_PLAIN;
        // Layer i reads texture transform i, the index under which the draw stores that layer's
        // transform in the model.
        transforms[i] = int32_t(i);
    }
    overlay->material = GrMaterialCreate(count, textures.data(), ops.data(), stageFlags.data(), coords.data(),
                                         transforms.data(), MATERIAL_CREATION, MATERIAL_SORT);
}

// Makes the overlay a disc around its position. The factors map the diameter to one texture width:
// radius 50 gives the rect (-50, -50, 50, 50) and factors of 0.01, and 100 units times 0.01 is 1.
void MakeDisc(COverlay * overlay, float radius) {
    const float r = radius > MIN_RADIUS ? radius : MIN_RADIUS;  // NaN too
    overlay->radius = r;
    overlay->rect[0] = overlay->rect[1] = -r;
    overlay->rect[2] = overlay->rect[3] = r;
    overlay->textureFactors = {0.5f / r, 0.5f / r};
    overlay->flags |= FLAG_DISC | FLAG_REBUILD;
}

// A side shorter than a unit (or empty, or not a number) grows around its middle.
void Widen(float * low, float * high) {
    // A NaN side fails this comparison and so gets widened too. A reversed side does as well: 8 to
    // 4 has the middle 6 and becomes 5.5 to 6.5.
    if (*high - *low >= MIN_SIDE)
        return;
    float middle = 0.5f * (*low + *high);
    if (!std::isfinite(middle))
        middle = 0.0f;
    *low = middle - 0.5f * MIN_SIDE;
    *high = middle + 0.5f * MIN_SIDE;
}

// Makes the overlay a rectangle, given as low x, low y, high x, high y relative to its position.
// An empty one is logged but still used, after Widen has given it sides of at least a unit.
void MakeRect(COverlay * overlay, const float rect[4]) {
    ASSERT(rect);
    // Written as a negated test so that a NaN coordinate is reported as well.
    if (!(rect[0] < rect[2] && rect[1] < rect[3]))
        LogPrintA(LOG_LEVEL_ERROR, "Map overlay rectangle (%g, %g, %g, %g) is empty", double(rect[0]), double(rect[1]),
                  double(rect[2]), double(rect[3]));
    std::copy_n(rect, 4, overlay->rect);
    Widen(&overlay->rect[0], &overlay->rect[2]);
    Widen(&overlay->rect[1], &overlay->rect[3]);
    const float w = overlay->rect[2] - overlay->rect[0], h = overlay->rect[3] - overlay->rect[1];
    // Half the diagonal, the distance from the middle to a corner: a 30 by 40 rectangle gets 25.
    overlay->radius = 0.5f * std::sqrt(w * w + h * h);
    // The texture spans each side once. The negative second factor makes v run against y.
    overlay->textureFactors = {1.0f / w, -1.0f / h};
    // Clearing FLAG_DISC sends Rebuild to its rectangle branch, also when a live disc is given a
    // rectangle.
    overlay->flags = (overlay->flags & ~FLAG_DISC) | FLAG_REBUILD;
}

// Shared end of both creation calls, run after the shape is set. Each texture handle is
// duplicated, so the caller keeps its own and the destructor closes the copies. Null flags mean 0
// for every layer.
HMapOverlay Create(uint32_t count, HandleRec * const textures[], const uint32_t flags[], COverlay * overlay) {
    ASSERT(count && textures);
    overlay->layers.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        overlay->layers[i].texture = textures[i] ? HandleDuplicate(textures[i]) : nullptr;
        overlay->layers[i].flags = flags ? flags[i] : 0;
    }
    // Reads the layers' textures and flags, so it has to follow the loop that fills them.
    BuildMaterial(overlay);
    Link(overlay);
    return HandleCreate(overlay, "HMapOverlay", OVERLAY_KEY, nullptr, nullptr);
}

// Checks only the fields that a layer's flags put to use. The ranges are tested in negated form,
// so a NaN fails them.
bool LayersValid(const COverlay & overlay) {
    const Layer * pulse = nullptr;
    for (const Layer & layer : overlay.layers) {
        const float * f = layer.fields;
        if (layer.flags & MAP_OVERLAY_ALPHA_PULSE) {
            if (!(f[FIELD_ALPHA_DEPTH] > 0.0f && f[FIELD_ALPHA_DEPTH] <= 1.0f && f[FIELD_ALPHA_FREQUENCY] >= 0.0f))
                return false;
            // Compares depth, phase and frequency, the fields before FIELD_SCALE_DEPTH. All
            // alpha-pulsing layers must agree on them because the draw sets a single opacity for
            // the whole model.
            if (pulse && !std::equal(f, f + FIELD_SCALE_DEPTH, pulse->fields))
                return false;
            pulse = &layer;
        }
        // Checked for each layer alone: scale pulses may differ, as every layer has its own
        // texture transform.
        if ((layer.flags & MAP_OVERLAY_SCALE_PULSE) &&
            !(f[FIELD_SCALE_DEPTH] > 0.0f && f[FIELD_SCALE_DEPTH] <= 1.0f && f[FIELD_SCALE_FREQUENCY] >= 0.0f))
            return false;
    }
    return true;
}

// Without a model there is nothing to update yet: Rebuild passes the stored colour to the model it
// creates.
void ApplyColor(COverlay * overlay) {
    if (overlay->model)
        GrModelSetPartColor(overlay->model, 0, overlay->color);
}

} // namespace

COverlay::~COverlay() {
    Unlink(this);
    ReleaseGeometry();
    if (material)
        HandleClose(material);
    for (Layer & layer : layers) {
        if (layer.texture)
            HandleClose(layer.texture);
    }
}

// Used by the destructor and by the map's close. After a close the overlay lives on, so the
// handles and the key are cleared and FLAG_REBUILD asks a later draw for new geometry.
void COverlay::ReleaseGeometry() {
    if (model)
        HandleClose(model);
    if (geometry)
        HandleClose(geometry);
    model = geometry = nullptr;
    geometryKey = 0;
    flags |= FLAG_REBUILD;
}

OverlayList & List() {
    return s_list;
}

// Asserts that the handle yields an object under OVERLAY_KEY. The pointer is borrowed and needs no
// release by the caller.
COverlay * From(HMapOverlay handle) {
    auto * overlay = static_cast<COverlay *>(HandleGetObject(handle, OVERLAY_KEY));
    ASSERT(overlay);
    return overlay;
}

} // namespace IMapOverlay

using namespace IMapOverlay;

HMapOverlay MapOverlayCreate(uint32_t layers, HandleRec * const textures[], float radius, const uint32_t flags[]) {
    auto * overlay = new COverlay;
    MakeDisc(overlay, radius);
    return Create(layers, textures, flags, overlay);
}

// A new overlay has position zero and no turn, so the rectangle is in map coordinates until
// MapOverlaySetPosition moves it.
HMapOverlay MapOverlayCreateAt(const float rect[4], uint32_t layers, HandleRec * const textures[],
                               const uint32_t flags[]) {
    auto * overlay = new COverlay;
    MakeRect(overlay, rect);
    return Create(layers, textures, flags, overlay);
}

void MapOverlayDestroy(HMapOverlay overlay) {
    // Called for its assertion only: a handle of another kind stops here and is not closed as an
    // overlay.
    From(overlay);
    HandleClose(overlay);
}

// Returns a duplicate that the caller must close, or null for a layer without a texture.
HandleRec * MapOverlayGetTexture(HMapOverlay handle, uint32_t layer) {
    COverlay * overlay = From(handle);
    ASSERT(layer < overlay->layers.size());
    HandleRec * texture = overlay->layers[layer].texture;
    return texture ? HandleDuplicate(texture) : nullptr;
}

void MapOverlaySetLayerTexture(HMapOverlay handle, uint32_t layer, HandleRec * texture) {
    COverlay * overlay = From(handle);
    ASSERT(layer < overlay->layers.size());
    HandleRec *& slot = overlay->layers[layer].texture;
    HandleRec * old = slot;
    // Duplicated before the old handle is closed, so setting the texture the layer already has
    // does not drop its last reference.
    slot = texture ? HandleDuplicate(texture) : nullptr;
    if (old)
        HandleClose(old);
    BuildMaterial(overlay);
    // An existing model takes the new material in place. If a layer now lacks its texture there is
    // no material, and the model is dropped so that the draw skips the overlay.
    if (overlay->model && overlay->material) {
        GrModelSetMaterial(overlay->model, overlay->material);
    } else if (overlay->model) {
        HandleClose(overlay->model);
        overlay->model = nullptr;
    }
    overlay->flags |= FLAG_REBUILD;
}

// The fields need no rebuild, since LayerTransform reads them at each draw.
void MapOverlaySetLayerParams(HMapOverlay handle, uint32_t count, const MapOverlayParam params[]) {
    COverlay * overlay = From(handle);
    ASSERT(count == 0 || params);
    for (uint32_t i = 0; i < count; ++i) {
        ASSERT(params[i].layer < overlay->layers.size() && params[i].field < FIELD_COUNT);
        overlay->layers[params[i].layer].fields[params[i].field] = params[i].value;
    }
    // Checked after the whole batch, so pulsing layers may disagree in between. To take two of
    // them from depth 0.5 to 0.8, pass both entries in one call.
    ASSERT(LayersValid(*overlay));
}

void MapOverlaySetColor(HMapOverlay handle, uint32_t color) {
    COverlay * overlay = From(handle);
    if (overlay->color == color)
        return;
    overlay->color = color;
    ApplyColor(overlay);
}

void MapOverlaySetOpacity(HMapOverlay handle, uint8_t alpha) {
    COverlay * overlay = From(handle);
    // Replaces the top byte only: alpha 0x80 turns 0xFF336699 into 0x80336699.
    overlay->color = (overlay->color & 0x00FFFFFF) | uint32_t(alpha) << 24;
    ApplyColor(overlay);
}

void MapOverlaySetTextureScale(HMapOverlay handle, float factor) {
    COverlay * overlay = From(handle);
    ASSERT(factor <= 1.0f);
    // Kept as a divisor that multiplies the texture factors: factor 0.5 gives 2, which doubles the
    // coordinates and halves the picture on the ground.
    overlay->scaleDivisor = 1.0f / factor;
    overlay->flags |= FLAG_REBUILD;
}

// Also turns a rectangle overlay into a disc, just as MapOverlaySetRect turns a disc into a
// rectangle.
void MapOverlaySetRadius(HMapOverlay handle, float radius) {
    MakeDisc(From(handle), radius);
}

void MapOverlaySetRect(HMapOverlay handle, const float rect[4]) {
    MakeRect(From(handle), rect);
}

// Keeps the layers, the model and a pending FLAG_REBUILD: the draw skips a hidden overlay before
// it looks at them.
void MapOverlayHide(HMapOverlay handle) {
    From(handle)->flags |= FLAG_HIDDEN;
}

void MapOverlayShow(HMapOverlay handle) {
    From(handle)->flags &= ~FLAG_HIDDEN;
}

void MapOverlaySetPosition(HMapOverlay handle, const MapPosition & position, const Vec2 & rotation) {
    COverlay * overlay = From(handle);
    const MapPosition & p = overlay->position;
    // Exact comparison, so a caller may repeat the same position every frame without causing a
    // rebuild.
    if (p.x == position.x && p.y == position.y && p.plane == position.plane && p.reserved == position.reserved &&
        overlay->direction.x == rotation.x && overlay->direction.y == rotation.y)
        return;
    overlay->position = position;
    overlay->direction = rotation;
    overlay->flags |= FLAG_REBUILD;
}

#ifdef OV_DEV
// The texture of layer 0 is handed out without a duplicate, so the caller must not close it.
MapDevOverlayState MapDevGetOverlay(HMapOverlay handle) {
    const COverlay & o = *From(handle);
    MapDevOverlayState state = {uint32_t(o.layers.size()), o.radius, o.color, o.position, o.direction, {},
                                1.0f / o.scaleDivisor, 0, (o.flags & FLAG_HIDDEN) != 0, (o.flags & FLAG_DISC) != 0,
                                (o.flags & FLAG_REBUILD) != 0, o.model != nullptr,
                                o.layers.empty() ? nullptr : o.layers[0].texture};
    std::copy_n(o.rect, 4, state.rect);
    for (const Layer & layer : o.layers)
        state.textureCount += layer.texture != nullptr;
    return state;
}

// Walks the list itself, so hidden overlays and those without a model count too.
uint32_t MapDevLiveOverlays() {
    uint32_t count = 0;
    for (const COverlay * o = s_list.first; o; o = o->next)
        ++count;
    return count;
}
#endif
