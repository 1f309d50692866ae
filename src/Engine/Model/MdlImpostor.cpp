// The impostor manager: its sheets, the instances it enrols and the impostors they share, keyed
// by (geometry, file, sector, flag), with the frustum, picture sizes and quad of each.
#include "Engine/Model/MdlImpostorInt.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Model/MdlRecords.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace IMdlImpostor {

constexpr float    COS_15 = 0.9659258f;
constexpr float    CAMERA_HEIGHT = 205.4f;  // above the model's foot, where the frustum is taken
constexpr float    VIEW_RISE = 129.4f;      // the pictures' cameras above the target
constexpr uint32_t QUAD_LAYER = 3;
constexpr uint32_t QUAD_USER_ID = 0xC0000000;
constexpr uint32_t PLACEHOLDER_STAGE_FLAGS = 0x12;

// The horizontal part of a direction, normalised; (0, 1) when it has none.
Vec3 Horizontal(const Vec3 & forward) {
    // The test for zero keeps a vertical direction from dividing by zero.
    const float length = std::sqrt(forward.x * forward.x + forward.y * forward.y);
    if (length == 0)
        return {0, 1, 0};
    return {forward.x / length, forward.y / length, 0};
}

// The tilt quaternions of an instance whose up axis leans towards its forward direction.
void Tilt(ModelImpostorUse * u, const Vec3 & up, const Vec3 & forward) {
    // A vertical forward leaves f at zero, so c and d below are zero too.
    Vec3 f{forward.x, forward.y, 0};
    const float length = std::sqrt(f.x * f.x + f.y * f.y);
    if (length != 0)
        f = {f.x / length, f.y / length, 0};
    // c is the lean of the up axis across the forward direction, d the lean along it.
    const float c = up.x * f.y - up.y * f.x, d = up.x * f.x + up.y * f.y;
    // Squares that keep their sign, so that leaning to either side gives different tilts.
    const float c2 = c * std::fabs(c), d2 = d * std::fabs(d);
    // These factors bring each quaternion to length 1. Up (0, 0, -1) has c = d = 0, hence a = b =
    // 1, and both tilts become (0, 0, 0, -1).
    const float a = 1 / std::sqrt(1 + c2 * c2), b = 1 / std::sqrt(1 + d2 * d2);
    if (up.z <= 0) {
        const float ta[4] = {0, c2 * a, 0, -a}, tb[4] = {0, d2 * b, 0, -b};
        std::copy(ta, ta + 4, u->tiltA);
        std::copy(tb, tb + 4, u->tiltB);
    } else {
        const float ta[4] = {0, -a, 0, c2 * a}, tb[4] = {0, -b, 0, d2 * b};
        std::copy(ta, ta + 4, u->tiltA);
        std::copy(tb, tb + 4, u->tiltB);
    }
}

// Hashes the two pointer values, not what they point to. Sector and flag are left out, so
// impostors that differ only in these share a hash and the lookup has to compare them.
uint32_t KeyHash(const ModelGeometry * geometry, const ModelFile * file) {
    const uint32_t h = HashBytes(&geometry, sizeof geometry);
    return HashBytesFrom(h, &file, sizeof file);
}

// The projection window and depth that hold the file's first size box, seen from the fade distance.
void Frustum(ModelImpostor * imp) {
    const MdlVec3 & size = imp->file->sizes[0];
    const float r = size.x, t = size.y, b = size.z, distance = imp->file->fadeDistance;
    // The world stack serves as scratch space here; the push and pop keep the caller's transform.
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformLookAt(GR_TRANSFORM_WORLD, {distance * COS_15, 0, -CAMERA_HEIGHT}, {0, 0, -MODEL_IMPOSTOR_TARGET_HEIGHT},
                      MODEL_IMPOSTOR_UP);
    float corners[8][3];
    for (uint32_t i = 0; i < 8; ++i) {
        corners[i][0] = (i & 1) ? r : -r;
        corners[i][1] = (i & 2) ? r : -r;
        // Height grows towards negative z, so the box's top and bottom are negated.
        corners[i][2] = (i & 4) ? -t : -b;
    }
    GrTransformVectors(GR_TRANSFORM_WORLD, false, 8, &corners[0][0]);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    // The window lies at the largest z of the eight corners.
    float depth = -std::numeric_limits<float>::infinity();
    for (const auto & c : corners)
        depth = std::max(depth, c[2]);
    const float inf = std::numeric_limits<float>::infinity();
    float rect[4] = {inf, inf, -inf, -inf};
    for (const auto & c : corners) {
        // Slides each corner along its line of sight onto that plane: x = 10 at z = 200 counts as
        // 20 at depth 400. The rectangle around the results therefore holds the whole box.
        const float x = c[0] * depth / c[2], y = c[1] * depth / c[2];
        rect[0] = std::min(rect[0], x);
        rect[1] = std::min(rect[1], y);
        rect[2] = std::max(rect[2], x);
        rect[3] = std::max(rect[3], y);
    }
    std::copy(rect, rect + 4, imp->rect);
    imp->depth = depth;
}

// Chooses each side of the picture by the shape of the box. Radius 100 with height 40 gives large
// by small, since 80 < 100; radius 20 with height 100 gives small by large, since 80 < 100 again.
ImgSize PictureSize(const MdlVec3 & size) {
    const float r = size.x, height = std::fabs(size.y - size.z);
    if (!(r > 45 || height > 90))
        return {MODEL_IMPOSTOR_SMALL, MODEL_IMPOSTOR_SMALL};
    if (2 * height < r)
        return {MODEL_IMPOSTOR_LARGE, MODEL_IMPOSTOR_SMALL};
    if (4 * r < height)
        return {MODEL_IMPOSTOR_SMALL, MODEL_IMPOSTOR_LARGE};
    return {MODEL_IMPOSTOR_LARGE, MODEL_IMPOSTOR_LARGE};
}

// The view directions, scaled by cos 15 degrees: angle -22.5 - 45 k.
Vec3 ViewDirection(uint32_t k) {
    // Each angle is the middle of an octant: for k from 0 to 7, view k points into octant (k + 4)
    // mod 8 of ModelImpostorOctant.
    const float angle = float((-22.5 - 45.0 * k) * 3.14159265358979323846 / 180.0);
    return {COS_15 * std::cos(angle), COS_15 * std::sin(angle), 0};
}

// Impostors are named by index, so a freed slot is refilled and the others never shift. The old
// object of a slot is destroyed only here, when the slot is used again.
uint32_t NewImpostor(ModelImpostorManager & s) {
    if (!s.freeImpostors.empty()) {
        const uint32_t index = s.freeImpostors.back();
        s.freeImpostors.pop_back();
        s.impostors[index] = std::make_unique<ModelImpostor>();
        return index;
    }
    s.impostors.push_back(std::make_unique<ModelImpostor>());
    return uint32_t(s.impostors.size() - 1);
}

// Joins the use to the impostor with the same key or makes a new one. The use's index must already
// be set, as it goes into the list of users.
void Attach(ModelImpostorUse * u, ModelGeometry * geometry, ModelFile * file, const Vec3 & position,
            const Vec3 & forward, uint32_t flag) {
    ModelImpostorManager & s = ModelImpostorState();
    const Vec3 direction = Horizontal(forward);
    const uint32_t sector = ModelImpostorOctant(direction.x, direction.y);
    const uint32_t hash = KeyHash(geometry, file);
    ModelImpostor * found = s.hash.Find(hash, [&](const ModelImpostor & i) {
        return i.geometry == geometry && i.file == file && i.sector == sector && i.flag == flag;
    });
    if (found) {
        // Release unhashes an impostor with its last user, so one found here still has some.
        ASSERT(found->UseCount() > 0);
        ASSERT(found->file == file);
        found->users.push_back(u->index);
        u->impostor = found->index;
        return;
    }
    const uint32_t index = NewImpostor(s);
    ModelImpostor * imp = s.impostors[index].get();
    imp->geometry = geometry;
    imp->file = file;
    imp->sector = sector;
    imp->flag = flag;
    imp->users = {u->index};
    // The cameras below are placed around the first user's position; later users share them.
    imp->position = position;
    imp->untextured = geometry->textures.empty();
    imp->facing = direction;
    Frustum(imp);
    const ImgSize size = PictureSize(file->sizes[0]);
    const float distance = file->fadeDistance;
    for (uint32_t k = 0; k < MODEL_IMPOSTOR_VIEWS; ++k) {
        const Vec3 d = ViewDirection(k);
        ModelImpostorView & view = imp->views[k];
        // Subtracting from z raises the camera.
        view.camera = {position.x + distance * d.x, position.y + distance * d.y,
                       position.z - MODEL_IMPOSTOR_TARGET_HEIGHT - VIEW_RISE};
        view.size = size;
    }
    imp->index = index;
    // The key fields are filled by now and must not change while the impostor is hashed, or
    // lookups would miss it.
    HashInsert(&s.hash, imp, hash);
    u->impostor = index;
}

void Release(uint32_t index, uint32_t use) {
    ModelImpostorManager & s = ModelImpostorState();
    ModelImpostor & imp = ModelImpostorAt(index);
    // The last user takes the place of the one removed, so the order of users is not kept.
    const auto user = std::find(imp.users.begin(), imp.users.end(), use);
    ASSERT(user != imp.users.end());
    *user = imp.users.back();
    imp.users.pop_back();
    if (imp.UseCount())
        return;
    for (uint32_t k = 0; k < MODEL_IMPOSTOR_VIEWS; ++k)
        if (imp.views[k].texture)
            ModelImpostorFree(&imp, k);
    ModelImpostorMoveRegainedSheets();
    // Unhashed before its index is offered for reuse: NewImpostor destroys the object in that
    // slot, and an entry left behind would dangle.
    HashRemove(&s.hash, &imp);
    s.freeImpostors.push_back(index);
}

} // namespace IMdlImpostor

// Needs an attached impostor, and overwrites the quad handle without closing an earlier one.
void ModelImpostorMakeQuad(ModelImpostorUse * u) {
    using namespace IMdlImpostor;
    ModelImpostorManager & s = ModelImpostorState();
    const ModelImpostor & imp = ModelImpostorAt(u->impostor);
    const MdlVec3 & size = imp.file->sizes[0];
    // Brings the window from its own depth to the cameras' horizontal distance. With fade distance
    // 1000 and depth 1200 the scale is about 0.805, so an edge at 60 lands at about 48.3.
    const float scale = imp.file->fadeDistance * COS_15 / imp.depth;
    const float x1 = scale * imp.rect[0], x2 = scale * imp.rect[2];
    // m is the middle of the box in negated height: top 100 and bottom 0 give -50. h is half the
    // height of the scaled window.
    const float m = -(size.y + size.z) / 2, h = scale * (imp.rect[3] - imp.rect[1]) / 2;
    const float vertices[4][5] = {{x1, 0, m - h, 1, 1}, {x2, 0, m - h, 0, 1}, {x1, 0, m + h, 1, 0}, {x2, 0, m + h, 0, 0}};
    const uint16_t indices[6] = {0, 2, 1, 1, 2, 3};
    HandleRec * geoset = GrGeosetCreate(4, GrFvfCode(GR_FVF_POSITION | GR_FVF_TEX0), vertices, 6, indices, 0);
    // Without the shared placeholder the quad gets one of its own, whose handle is closed below;
    // the shared one stays open for the manager.
    HGrMaterial material = s.placeholder ? s.placeholder : ModelImpostorPlaceholderCreate();
    u->quad = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    ASSERT(u->quad);
    if (!s.placeholder)
        HandleClose(material);
    // The new quad starts with the placeholder, so nothing remembered of an earlier picture or
    // opacity may carry over.
    u->shown = nullptr;
    u->alpha = ~0u;
    GrModelSetLayer(u->quad, QUAD_LAYER);
    GrModelSetUserId(u->quad, FileNameToId(imp.file->name.c_str()) | QUAD_USER_ID);
    HandleClose(geoset);
}

// Slot 0 of both lists is filled with a dummy, which leaves index 0 free to mean none.
ModelImpostorManager::ModelImpostorManager() {
    uses.push_back(std::make_unique<ModelImpostorUse>());
    impostors.push_back(std::make_unique<ModelImpostor>());
}

ModelImpostorManager & ModelImpostorState() {
    static ModelImpostorManager s_manager;
    return s_manager;
}

ModelImpostorUse & ModelImpostorUseAt(uint32_t use) {
    ModelImpostorManager & s = ModelImpostorState();
    ASSERT(use > 0 && use < s.uses.size());
    return *s.uses[use];
}

// The reference must not be kept past the release of the index, since the slot may then receive
// another object.
ModelImpostor & ModelImpostorAt(uint32_t index) {
    ModelImpostorManager & s = ModelImpostorState();
    ASSERT(index > 0 && index < s.impostors.size());
    return *s.impostors[index];
}

// Sectors 0 to 3 run from -x to +x where y > 0, and 4 to 7 back from +x to -x for the rest. (0, 1)
// gives 2, (1, 0) gives 4 and (-1, 0) gives 7; equal sizes of x and y count as mostly y.
uint32_t ModelImpostorOctant(float x, float y) {
    if (std::fabs(x) > std::fabs(y))
        return y > 0 ? (x >= 0 ? 3 : 0) : (x >= 0 ? 4 : 7);
    return y > 0 ? (x >= 0 ? 2 : 1) : (x >= 0 ? 5 : 6);
}

// The caller owns the returned handle and closes it.
HGrMaterial ModelImpostorPlaceholderCreate() {
    HGrTexture white = GrBuildSolidTexture(0xFFFFFFFF);
    const uint32_t op = 0, flags = IMdlImpostor::PLACEHOLDER_STAGE_FLAGS;
    HGrMaterial material = GrMaterialCreate(1, &white, &op, &flags, nullptr, nullptr, 0, 0);
    HandleClose(white);
    return material;
}

uint32_t ModelImpostorsEnabled() {
    return ModelImpostorState().created ? 1 : 0;
}

void ModelImpostorsCreate() {
    ModelImpostorManager & s = ModelImpostorState();
    ASSERT(s.room.empty() && s.full.empty());
    // Without the device capability `created` stays false, and the frame code then passes
    // impostors by.
    if (!(GrDeviceGetOption(nullptr, GR_OPT_CAPS) & MODEL_IMPOSTOR_CAP))
        return;
    s.created = true;
    s.dirty = true;
    ModelImpostorSheetsCreate();
    s.placeholder = ModelImpostorPlaceholderCreate();
}

// Drops the graphics resources but keeps uses, impostors and their indices, so instances may still
// hold and destroy their uses.
void ModelImpostorsDestroy() {
    ModelImpostorManager & s = ModelImpostorState();
    for (auto & imp : s.impostors)
        for (ModelImpostorView & view : imp->views) {
            // The cleared texture handle also tells a later Release that this view has nothing to
            // free.
            for (HandleRec ** handle : {&view.material, &view.texture})
                if (*handle) {
                    HandleClose(*handle);
                    *handle = nullptr;
                }
            view.uses = 0;
        }
    for (auto & u : s.uses) {
        if (u->quad)
            HandleClose(u->quad);
        // From here ModelImpostorModel returns null for the use until a quad is made again.
        u->quad = nullptr;
        u->shown = nullptr;
    }
    for (auto * list : {&s.room, &s.full}) {
        for (HGrTextureSheet sheet : *list)
            HandleClose(sheet);
        list->clear();
    }
    s.allocated = 0;
    s.created = false;
    if (s.placeholder)
        HandleClose(s.placeholder);
    s.placeholder = nullptr;
}

uint32_t ModelImpostorUseCreate(ModelGeometry * geometry, ModelFile * file, const Vec3 & position,
                                const Vec3 & forward, const Vec3 & up, uint32_t flag) {
    ModelImpostorManager & s = ModelImpostorState();
    uint32_t index;
    if (!s.freeUses.empty()) {
        index = s.freeUses.back();
        s.freeUses.pop_back();
    } else {
        s.uses.push_back(std::make_unique<ModelImpostorUse>());
        index = uint32_t(s.uses.size() - 1);
    }
    ModelImpostorUse & u = *s.uses[index];
    // A reused slot still holds its former user's state, which must not leak into the new one.
    u = ModelImpostorUse{};
    u.position = position;
    u.index = index;
    IMdlImpostor::Tilt(&u, up, forward);
    // Comes after the index is set, and before the quad, whose shape is read from the impostor.
    IMdlImpostor::Attach(&u, geometry, file, position, forward, flag);
    ModelImpostorMakeQuad(&u);
    return index;
}

// Returns 0 for the null use, otherwise 1; the index may be handed out again afterwards.
uint32_t ModelImpostorUseDestroy(uint32_t use) {
    if (!use)
        return 0;
    ModelImpostorUse & u = ModelImpostorUseAt(use);
    if (u.impostor)
        IMdlImpostor::Release(u.impostor, use);
    u.impostor = 0;
    // The quad can be null already if the manager was destroyed first.
    if (u.quad)
        HandleClose(u.quad);
    u.quad = nullptr;
    ASSERT(u.index == use);
    ModelImpostorState().freeUses.push_back(use);
    return 1;
}

void ModelImpostorUsePlace(uint32_t use, const Vec3 & position, const Vec3 & forward, const Vec3 & up) {
    if (!use)
        return;
    ModelImpostorUse & u = ModelImpostorUseAt(use);
    u.position = position;
    const Vec3 direction = IMdlImpostor::Horizontal(forward);
    ModelImpostor & imp = ModelImpostorAt(u.impostor);
    // An impostor serves a whole sector, so turning within it keeps the present one.
    if (ModelImpostorOctant(direction.x, direction.y) == imp.sector)
        return;
    // Copied out before the release: if this was the last user, Attach may refill the same slot
    // and destroy `imp`.
    ModelGeometry * geometry = imp.geometry;
    ModelFile * file = imp.file;
    const uint32_t flag = imp.flag;
    IMdlImpostor::Release(u.impostor, use);
    IMdlImpostor::Attach(&u, geometry, file, position, forward, flag);
    // The pictures now come from another impostor. The quad itself still fits, because its shape
    // depends on the file alone.
    u.shown = nullptr;
    IMdlImpostor::Tilt(&u, up, forward);
}

// The handle stays the property of the use.
HGrModel ModelImpostorModel(uint32_t use) {
    return ModelImpostorUseAt(use).quad;
}

int64_t ModelImpostorWeight(uint32_t use) {
    return ModelImpostorUseAt(use).weight;
}
