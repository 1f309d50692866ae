// Pictures: rectangles of the sheets, rendered from a temporary instance of the model with the
// impostor's frustum and freed again; sheets move between the lists as they fill and empty.
#include "Engine/Model/MdlImpostorInt.h"

#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Model/MdlInstance.h"

#include <algorithm>

// Gives a view its picture and takes it away again. Allocate must come first, as it supplies the
// texture and rectangle that Render draws into; Render then makes the material the quads show, and
// Free closes both. Allocation searches the room list alone, so after a Free the regained sheets
// have to be moved back from the full list before their space can be found. The lists, the count
// of pictures held and the dirty mark live in the shared manager state.
extern const uint8_t  g_mdlMatImpostor[];
extern const uint32_t g_mdlMatImpostorSize;

namespace IMdlImpostorPicture {

// No impostor, no ambient sounds, textures at once, highest detail (0x40 passed on).
constexpr uint32_t PICTURE_FLAGS = 0x36;
constexpr uint32_t PICTURE_SEQUENCE = 0x8985FC36;
constexpr uint32_t PICTURE_EFFECT = 2;
constexpr uint32_t MATERIAL_FLAGS = 0x40;

// Ends the scene as well, so a picture with a second pass is drawn as two scenes.
void Draw(const ModelRenderList & list) {
    GrDeviceRenderModels(nullptr, uint32_t(list.size()), list.data(), 0);
    GrDeviceEndScene(nullptr);
}

} // namespace IMdlImpostorPicture

// The texture handles are needed just for the touch and are closed again; the sheet handles stay
// in the room list. Fourteen sheets of 256 hold at most 224 pictures of 64 or 896 of 32.
void ModelImpostorSheetsCreate() {
    ModelImpostorManager & s = ModelImpostorState();
    std::vector<HandleRec *> textures;
    for (uint32_t i = 0; i < MODEL_IMPOSTOR_SHEETS; ++i) {
        s.room.push_back(GrTextureSheetCreate({MODEL_IMPOSTOR_SHEET_SIZE, MODEL_IMPOSTOR_SHEET_SIZE}));
        textures.push_back(GrTextureSheetGetTexture(s.room.back()));
    }
    GrDeviceTouchTextures(nullptr, uint32_t(textures.size()), textures.data());
    for (HandleRec * texture : textures)
        HandleClose(texture);
}

bool ModelImpostorHasRoom(ImgSize size) {
    const auto & room = ModelImpostorState().room;
    return std::any_of(room.begin(), room.end(), [&](HGrTextureSheet sheet) { return GrTextureSheetHasRoom(sheet, size); });
}

// Takes the first sheet that can fit the size. A rectangle from 64 to 128 becomes the fractions
// 0.25 to 0.5. On failure the view is left as it was.
bool ModelImpostorAllocate(ModelImpostorView * view) {
    ModelImpostorManager & s = ModelImpostorState();
    ASSERT(!view->texture);
    for (HGrTextureSheet sheet : s.room) {
        ImgRect rect{};
        if (HGrTexture texture = GrTextureSheetAlloc(sheet, view->size, &rect)) {
            const float side = float(MODEL_IMPOSTOR_SHEET_SIZE);
            view->u0 = float(rect.left) / side;
            view->v0 = float(rect.top) / side;
            view->u1 = float(rect.right) / side;
            view->v1 = float(rect.bottom) / side;
            view->texture = texture;
            // Tells the next half-second check that a sheet may have filled up.
            s.dirty = true;
            ++s.allocated;
            return true;
        }
    }
    return false;
}

// Needs a view with a texture and no material; a caller drawing a picture again closes the old
// material first. The transforms, fog and debug mode are put back afterwards, and the render
// target and viewport return to the defaults.
void ModelImpostorRender(ModelImpostor * imp, uint32_t k) {
    using namespace IMdlImpostorPicture;
    ModelImpostorView & view = imp->views[k];
    ASSERT(view.texture);
    const uint32_t flags = PICTURE_FLAGS | (imp->flag ? 0x40u : 0u);
    HModel model = ModelCreateInstance(imp->file, imp->geometry, flags, imp->position, nullptr);
    ModelSetPosition(model, imp->position, imp->facing, MODEL_IMPOSTOR_UP);
    ModelPlaySequence(model, PICTURE_SEQUENCE, MODEL_PLAY_NO_FADE);

    const Vec3 target{imp->position.x, imp->position.y, imp->position.z - MODEL_IMPOSTOR_TARGET_HEIGHT};
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformFrustum(GR_TRANSFORM_PROJECTION, {imp->rect[0], imp->rect[1], imp->rect[2], imp->rect[3]}, imp->depth);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, view.camera, target, MODEL_IMPOSTOR_UP);

    ModelRenderList list;
    GrTransformPush(GR_TRANSFORM_WORLD);
    ModelAnimate(model, &list, 0, 0);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    ASSERT(!list.empty());
    GrModelsBindView(uint32_t(list.size()), list.data());

    GrDeviceSetRenderTarget(nullptr, view.texture, true);
    GrDevicePushFog(nullptr);
    GrDeviceSetFog(nullptr, 0, 0, 0);
    const uint32_t debugMode = GrDeviceGetDebugMode(nullptr);
    // Debug mode 1 also applies to pictures; the others are switched off while drawing and
    // restored below.
    if (debugMode != 1)
        GrDeviceSetDebugMode(nullptr, 0);
    // Other pictures share this sheet, so the viewport is narrowed to the rectangle before
    // anything is cleared or drawn.
    GrDeviceSetViewport(nullptr, {view.u0, view.v0, view.u1, view.v1});
    GrDeviceClear(nullptr, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, 0);
    const bool effect = (GrDeviceGetOption(nullptr, GR_OPT_CAPS) & MODEL_IMPOSTOR_CAP_EFFECT) != 0;
    // An untextured model gets the effect in its single pass. A textured one is drawn plain first
    // and then again with the effect, without a clear between, so the second pass lands on the
    // first.
    if (imp->untextured) {
        if (effect)
            ModelAddMaterialEffect(model, PICTURE_EFFECT);
        Draw(list);
    } else {
        Draw(list);
        if (effect) {
            ModelAddMaterialEffect(model, PICTURE_EFFECT);
            Draw(list);
        }
    }
    GrDeviceSetRenderTarget(nullptr, nullptr, true);
    GrDeviceSetViewport(nullptr, {0, 0, 1, 1});
    GrDevicePopFog(nullptr);
    GrDeviceSetDebugMode(nullptr, debugMode);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
    // The render list was filled from this instance, so it is closed only after the last draw.
    HandleClose(model);

    ASSERT(!view.material);
    // The picture's rectangle comes from the quad's texture transform slot 0.
    const uint32_t transform = 0;
    view.material = GrMaterialCreateFromData(g_mdlMatImpostorSize, g_mdlMatImpostor, 1, &view.texture, 1, &transform,
                                             MATERIAL_FLAGS);
}

void ModelImpostorFree(ModelImpostor * imp, uint32_t k) {
    ModelImpostorManager & s = ModelImpostorState();
    ModelImpostorView & view = imp->views[k];
    ASSERT(view.texture);
    ASSERT(s.allocated > 0);
    ASSERT(s.placeholder);
    // Every user is switched to the placeholder, even one showing another of the eight views; its
    // next Select sees that shown differs and puts its own picture back. This comes before the
    // handles close, so that no use remembers a closed material.
    for (uint32_t index : imp->users) {
        ModelImpostorUse & u = *s.uses[index];
        if (u.quad && u.shown != s.placeholder) {
            GrModelSetMaterial(u.quad, s.placeholder);
            u.shown = s.placeholder;
        }
    }
    // A view that was allocated but not yet rendered has no material.
    if (view.material)
        HandleClose(view.material);
    HandleClose(view.texture);
    view.material = nullptr;
    view.texture = nullptr;
    view.uses = 0;
    --s.allocated;
}

// The partition keeps sheets with space in front, in their old order, and the full tail is copied
// over before it is erased.
void ModelImpostorMoveFullSheets() {
    ModelImpostorManager & s = ModelImpostorState();
    const auto full = std::stable_partition(s.room.begin(), s.room.end(),
                                            [](HGrTextureSheet sheet) { return !GrTextureSheetIsFull(sheet); });
    s.full.insert(s.full.end(), full, s.room.end());
    s.room.erase(full, s.room.end());
}

// The reverse move, needed after Free because Free itself leaves the lists alone.
void ModelImpostorMoveRegainedSheets() {
    ModelImpostorManager & s = ModelImpostorState();
    const auto regained = std::stable_partition(s.full.begin(), s.full.end(),
                                                [](HGrTextureSheet sheet) { return GrTextureSheetIsFull(sheet); });
    s.room.insert(s.room.end(), regained, s.full.end());
    s.full.erase(regained, s.full.end());
}
