// The props' frame: the props in view found through the partition and the visibility grids,
// their models built on first sight, animated once per frame key and handed to the passes.
#include "Engine/Map/PropsInt.h"
#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/PostProc.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapVisGrids.h"
#include "Engine/Model/Model.h"

#include <algorithm>
#include <limits>

namespace IPropsFrame {
namespace {

constexpr uint32_t PROP_LAYER = 3;
// Positions in the texture array given to ModelCreate. PropsDraw uses SLOT_POST again to swap the
// texture of a model already built.
constexpr uint32_t SLOT_OVERRIDE = 3, SLOT_CUBE = 4, SLOT_POST = 5;
// Identical props side by side do not sway in step.
constexpr float SPEED[7] = {1.0f, 1.04f, 1.01f, 1.05f, 1.02f, 1.06f, 1.03f};

// A prop can lie in several cells; its stamp for the grid lets the first one list it and turns the
// others away. Each grid has its own stamp, so a prop may be in both lists.
void List(Props * props, IProps::Prop * prop, uint32_t grid) {
    int32_t & stamp = prop->cell.marks[grid];
    if (uint32_t(stamp) == props->queryCounter)
        return;
    stamp = int32_t(props->queryCounter);
    (grid ? props->reflection : props->visible).push_back(prop);
}

// Bounds belong to the file and are read from the first model built of it. They are kept without
// the prop's scale, which the placing in PropBuildModel multiplies in.
void ReadBounds(PropModelFile * file, HandleRec * model) {
    if (file->flags & PROP_FILE_BOUNDS_READ)
        return;
    ModelGetSizeRecord(model, 0, &file->radius, &file->top, &file->bottom);
    file->flags |= PROP_FILE_BOUNDS_READ;
    if (ModelGetFileFlags(model) & 0x40)
        file->flags |= PROP_FILE_NEVER_FADES;
}

} // namespace
} // namespace IPropsFrame

using IProps::Prop;

// Called by both passes when a listed prop has no model yet.
void PropBuildModel(Props * props, Prop * prop) {
    using namespace IPropsFrame;
    // The model takes references of its own; only the loaded override is ours to release.
    HandleRec * slots[MODEL_TEXTURE_SLOTS] = {};
    if (prop->hasOverride)
        slots[SLOT_OVERRIDE] = GrTextureLoad(prop->textureOverride.c_str(), 0);
    if (prop->flags & PROP_CUBE_MAP)
        slots[SLOT_CUBE] = MapFindCubeMap(prop->position);
    if (prop->flags & PROP_POST_TEXTURE)
        slots[SLOT_POST] = props->postTexture;
    prop->model = ModelCreate(prop->file->path.c_str(), prop->position,
                              prop->flags & PROP_POINT_LIGHT ? uint32_t(MODEL_CREATE_IMPOSTOR_FLAG) : 0u, slots);
    ModelPlaySequence(prop->model, prop->sequence[0], prop->sequence[1]);
    PropsApplyLook(props, prop);
    // Keyed props usually arrive here too, since the loader gives them PROP_NEVER_FADES unless
    // they carry PROP_KEYED_FADES.
    if (prop->flags & (PROP_GLOBAL | PROP_NEVER_FADES))
        ModelSetFadeDistance(prop->model, std::numeric_limits<float>::infinity());
    // 6 is the value debugMode starts with, passed as the previous mode because a new model has
    // had none applied.
    PropsApplyDebugMode(prop, props->debugMode, 6);
    if (slots[SLOT_OVERRIDE])
        HandleClose(slots[SLOT_OVERRIDE]);
    // Must come before the placing below, which needs the file's radius.
    ReadBounds(prop->file, prop->model);
    ModelSetPosition(prop->model, prop->position, prop->forward, prop->up);
    if (prop->scale != 1.0f)
        ModelSetScale(prop->model, prop->scale);
    // A global prop is listed every frame already: the partition would list it twice.
    if (!(prop->flags & PROP_GLOBAL))
        PropPlace(props, prop, prop->file->radius * prop->scale);
    ModelSetLayer(prop->model, PROP_LAYER);
}

// Fills the visible and reflection lists that PropsDraw walks, so it has to run before the passes
// of a frame. The eye, focus vector and distance kept here serve the fading test.
void PropsUpdate(Props * props, const Vec3 & eye, const Vec3 & focus, float viewDistance) {
    using namespace IPropsFrame;
    ASSERT(props);
    props->eye = eye;
    props->toFocus = {focus.x - eye.x, focus.y - eye.y, focus.z - eye.z};
    // An exact 0 matters: PropsUpdateOpacity checks for it before the blocking test, which asserts
    // on a direction that is not of about unit length.
    props->distance = std::sqrt(Vec3Dot(props->toFocus, props->toFocus));
    // At the focus there is no direction: nothing fades then.
    props->direction = props->distance > 0.0f ? Vec3MulScalar(props->toFocus, 1.0f / props->distance) : Vec3{};
    // An infinite or NaN view distance falls back to the props' own limit.
    const float reach = std::isfinite(viewDistance) ? std::min(viewDistance, props->maxViewDistance)
                                                    : props->maxViewDistance;
    // Rounded up so that a partly covered cell counts: a reach of 250 at 0.01 cells a unit is 2.5,
    // so 3 cells. A negative reach becomes 0.
    props->radiusCells = MathCeilToInt(std::max(reach, 0.0f) * props->partition.scale);
    props->visible.clear();
    props->reflection.clear();

    PartitionQueryBox(&props->partition, {eye.x, eye.y}, props->radiusCells, MapVisPartitionGrids(props->visLevel),
                      &props->seenCells);
    // The stamps start over once the counter wraps, so an old stamp cannot match.
    if (++props->queryCounter == 0xFFFFFFFF) {
        // A mark of -1 reads as 0xFFFFFFFF when unsigned, the one value the counter never keeps
        // during a query, so cleared marks match nothing.
        for (Prop * prop : props->props)
            prop->cell.marks[0] = prop->cell.marks[1] = -1;
        props->queryCounter = 0;
    }
    for (const PartitionSeenCell & seen : props->seenCells) {
        for (void * node = ListNext(&seen.cell->tags, nullptr); node; node = ListNext(&seen.cell->tags, node)) {
            auto * prop = static_cast<Prop *>(static_cast<IPartition::Tag *>(node)->object);
            // Bit 0 is the main view and bit 1 the reflection; a cell with grids 3 lists its props
            // in both.
            for (uint32_t g = 0; g < 2; ++g)
                if (seen.grids >> g & 1)
                    List(props, prop, g);
        }
    }
    // Global props are kept out of the partition, so they need no stamp to be listed once.
    for (Prop * prop : props->globals) {
        props->visible.push_back(prop);
        props->reflection.push_back(prop);
    }
}

void PropsAnimate(Props * props, uint32_t frameKey, float elapsed, std::vector<HandleRec *> * list,
                  std::vector<HandleRec *> * reflectionList) {
    using namespace IPropsFrame;
    // Goes together with emptying frameModels: the new count makes the ranges of props not
    // animated in this pass stale for PropsIntersectModels.
    ++props->frameCounter;
    props->frameModels.clear();
    // Each prop in the list takes the next speed. Frame key 9 starts at entry 2, so the first prop
    // runs at 1.01 and the second at 1.05.
    uint32_t i = frameKey % 7;
    for (Prop * prop : props->visible) {
        if (!prop->model)
            PropBuildModel(props, prop);
        // A model may add any number of render models, so the range is found by taking the size
        // before and after ModelAnimate.
        prop->firstRenderModel = uint32_t(props->frameModels.size());
        // A prop already animated under this key is given a step of 0, so a second pass in the
        // frame does not advance it twice.
        const float step = prop->animationKey == frameKey ? 0.0f : elapsed * SPEED[i];
        ModelAnimate(prop->model, &props->frameModels, step, 0);
        prop->renderModelCount = uint32_t(props->frameModels.size()) - prop->firstRenderModel;
        prop->animationKey = frameKey;
        prop->frameStamp = props->frameCounter;
        // Needs the range just recorded, as its ray test goes through this prop's render models.
        PropsUpdateOpacity(props, prop, elapsed);
        // Taken only after ModelAnimate, whose appending can move the array and spoil earlier
        // iterators.
        const auto first = props->frameModels.begin() + prop->firstRenderModel;
        const auto last = first + prop->renderModelCount;
        list->insert(list->end(), first, last);
        if (reflectionList && (prop->flags & PROP_POST_TEXTURE))
            reflectionList->insert(reflectionList->end(), first, last);
        i = (i + 1) % 7;
    }
}

void PropsDraw(Props * props, bool reflection, uint32_t frameKey, float elapsed, std::vector<HandleRec *> * list,
               std::vector<HandleRec *> * reflectionList) {
    ASSERT(props && list);
    HandleRec * post = PostProcGetTexture(3);
    // Models already built get the new texture here; those built later take it from postTexture,
    // so this must come before either pass.
    if (post != props->postTexture) {
        props->postTexture = post;
        for (Prop * prop : props->props)
            if (prop->model && (prop->flags & PROP_POST_TEXTURE))
                ModelSetTexture(prop->model, IPropsFrame::SLOT_POST, post);
    }
    if (!reflection) {
        PropsAnimate(props, frameKey, elapsed, list, reflectionList);
        return;
    }
    // Appends straight to the caller's list and leaves frameModels, the stamps and the opacity
    // alone, so ray queries still see the main pass.
    for (Prop * prop : props->reflection) {
        if (!prop->model)
            PropBuildModel(props, prop);
        ModelAnimate(prop->model, list, prop->animationKey == frameKey ? 0.0f : elapsed, MODEL_ANIMATE_KEEP_DETAIL);
        prop->animationKey = frameKey;
    }
}
