/*
 * Shares built materials between model instances and frees them some time after their last user
 * lets go. ModelMaterialSetAcquire looks through the geometry's sets for a match or builds one,
 * and Take swaps it into the caller's pointer. ModelMaterialSetRelease drops a use, and a set
 * without users waits on the shared released list until ModelMaterialSetsAge or a flush destroys
 * it. A set on that list has a use count of zero and is still on its geometry, so an acquire can
 * bring it back. Slot textures are resolved separately, from tables the geometry owns.
 */
#include "Engine/Model/MdlMatSet.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Model/MdlMatBuild.h"
#include "Engine/Model/MdlRecords.h"
#include "Engine/Model/MdlTex.h"

#include <algorithm>
#include <list>
#include <utility>

namespace IMdlMatSet {

constexpr int32_t  UNUSED_LIFETIME = 1000000;  // 10 s of model time
constexpr uint32_t LOAD_AUX_0X20 = 0x20;
constexpr uint32_t LOAD_SLOT = 0x40;
constexpr uint32_t LOAD_SECOND_TABLE = 0x80;
constexpr uint32_t AUX_LOAD_0X20 = 0x8;
constexpr uint32_t SLOT_MASK = 0x1f;
constexpr uint32_t SLOT_HAS_SECOND = 0x20;
constexpr uint32_t REF_INDEX = 0x7f;
constexpr uint32_t REF_CUBE = 0x80;

struct DefaultMaterial {
    MdlDefaultTexId     texture;
    uint32_t            op;
    uint32_t            stageFlags;
    uint32_t            materialFlags;
};

constexpr uint32_t TEXTURE_COLOURS[MDL_TEX_COUNT] = {
    0x00000000, 0xFF300000, 0xFFFF0000, 0xFF00FF00, 0xFFFFFFFF, 0x60FF0000, 0x6000FF00, 0x600000FF,
};

// Rows follow the order of MdlDefaultMatId, since creation indexes both by the same number:
// MDL_MAT_RED_HALF is 5, and row 5 takes MDL_TEX_RED_HALF, whose colour is 0x60FF0000.
constexpr DefaultMaterial MATERIALS[MDL_MAT_COUNT] = {
    {MDL_TEX_RED, 0, 0, 0x80},
    {MDL_TEX_GREEN, 0, 0, 0x80},
    {MDL_TEX_WHITE, 0, 0, 0x80},
    {MDL_TEX_WHITE, 0, 0x400000, 0x80},
    {MDL_TEX_WHITE, 0, 0x400062, 0x80},
    {MDL_TEX_RED_HALF, 7, 0, 0x80},
    {MDL_TEX_GREEN_HALF, 7, 0, 0x80},
    {MDL_TEX_BLUE_HALF, 7, 0, 0x80},
    {MDL_TEX_WHITE, 7, 0x1a, 0},
};

struct State {
    int32_t     materialMode = 0;
    int32_t     textureWait = 0;
    int32_t     clock = 0;
    bool        defaults = false;
    HGrTexture  textures[MDL_TEX_COUNT] = {};
    HGrMaterial materials[MDL_MAT_COUNT] = {};
    std::list<ModelMaterialSet *> released;  // oldest first
};

State & S() {
    static State s_state;
    return s_state;
}

// Takes the set off both lists that point to it before deleting it, so neither keeps a dangling
// pointer. The caller must hold no use of it.
void Destroy(ModelMaterialSet * set) {
    ASSERT(set->useCount == 0);
    for (HGrMaterial material : set->materials)
        if (material)
            HandleClose(material);
    auto & sets = set->geometry->materialSets;
    sets.erase(std::find(sets.begin(), sets.end(), set));
    S().released.remove(set);
    delete set;
}

// The result is compared when sets are looked up, so instances that differ here get separate sets.
// Instance flags 0x80 with a zero wait count give 0x2 | 0x100 = 0x102.
uint32_t BuildFlags(uint32_t flags) {
    uint32_t build = 0;
    if (!(flags & MDL_INSTANCE_TEXTURES_READY) && S().textureWait == 0)
        build |= MDL_BUILD_WAIT_READY;
    if (flags & MDL_INSTANCE_0X40)
        build |= MDL_BUILD_0X1000;
    if (flags & MDL_INSTANCE_SECOND_SLOTS)
        build |= MDL_BUILD_0X100;
    if (flags & MDL_INSTANCE_0X100)
        build |= MDL_BUILD_0X800;
    return build;
}

// Hands the reference over from the set it held to `set`.
uint32_t Take(ModelMaterialSet * set, ModelMaterialSet ** held, uint32_t * flags) {
    // The old set's bits go before the new set's are added, so a bit both share survives. If both
    // are the same set, the acquire has already raised its count, so this release cannot bring it
    // to zero.
    if (*held) {
        *flags &= ~(*held)->resultFlags;
        ModelMaterialSetRelease(*held);
    }
    *held = set;
    *flags |= set->resultFlags;
    return set->resultFlags;
}

// The geometry's texture of a texture name, loaded on first use.
void LoadGeometryTexture(ModelGeometry * geometry, uint32_t index, bool cube, uint32_t loadFlags,
                         HandleRec ** into) {
    if (!*into)
        *into = ModelLoadTexture(geometry->name.c_str(), geometry->textureNames[index].c_str(), cube, loadFlags);
}

void ResolveStage(ModelGeometry * geometry, uint32_t reference, uint32_t slotWord, uint32_t auxLoad,
                  bool secondTable, ModelSlotTextures * slots, uint32_t flags) {
    // A reference of 0x83 means texture name 3, loaded as a cube.
    const uint32_t index = reference & REF_INDEX;
    const bool cube = reference & REF_CUBE;
    if (index >= geometry->textureNames.size())
        return;
    // Growing keeps the handles already loaded and fills the rest with null, which marks them as
    // not loaded yet.
    geometry->loadedTextures.resize(geometry->textureNames.size());
    const uint32_t slot = slotWord & SLOT_MASK;
    // A number past the last slot means no instance can replace this texture, so it is kept per
    // name on the geometry.
    if (slot >= MODEL_TEXTURE_SLOTS) {
        LoadGeometryTexture(geometry, index, cube, auxLoad, &geometry->loadedTextures[index]);
        return;
    }
    // A slot that is already filled wins, whether the caller or an earlier stage filled it.
    if ((*slots)[slot])
        return;
    // With auxLoad 0x20 and the second table, a plain texture loads with 0x20 | 0x40 | 0x80 = 0xE0
    // and a cube with 0xA0.
    const uint32_t loadFlags = auxLoad | (cube ? 0 : LOAD_SLOT) | (secondTable ? LOAD_SECOND_TABLE : 0);
    HandleRec *& first = geometry->slotTables[0][slot];
    if (!first && !(flags & MDL_INSTANCE_NO_SLOT_LOAD))
        LoadGeometryTexture(geometry, index, cube, loadFlags, &first);
    // The second table's texture is the next name in the list, so that index needs its own range
    // check.
    if ((slotWord & SLOT_HAS_SECOND) && index + 1 < geometry->textureNames.size())
        LoadGeometryTexture(geometry, index + 1, cube, 0, &geometry->slotTables[1][slot]);
    // The instance slot takes the handle returned here, not the table's own, which
    // ModelGeometryFreeTextures closes.
    if (first)
        (*slots)[slot] = GrTextureAddHandle(first);
}

}  // namespace IMdlMatSet

// Returns the stored handle itself, which ModelMaterialDefaultsFree closes, so the caller must not
// close it.
HGrTexture ModelDefaultTexture(MdlDefaultTexId which) {
    ASSERT(IMdlMatSet::S().defaults && which < MDL_TEX_COUNT);
    return IMdlMatSet::S().textures[which];
}

HGrMaterial ModelDefaultMaterial(MdlDefaultMatId which) {
    ASSERT(IMdlMatSet::S().defaults && which < MDL_MAT_COUNT);
    return IMdlMatSet::S().materials[which];
}

HGrMaterial ModelFallbackMaterial() {
    return HandleDuplicate(ModelDefaultMaterial(MDL_MAT_FALLBACK));
}

bool ModelMaterialDefaultsExist() {
    return IMdlMatSet::S().defaults;
}

void ModelMaterialDefaultsCreate() {
    using namespace IMdlMatSet;
    State & s = S();
    ASSERT(!s.defaults);
    for (uint32_t i = 0; i < MDL_TEX_COUNT; ++i)
        s.textures[i] = GrBuildSolidTexture(TEXTURE_COLOURS[i]);
    for (uint32_t i = 0; i < MDL_MAT_COUNT; ++i) {
        const DefaultMaterial & m = MATERIALS[i];
        HandleRec * texture = s.textures[m.texture];
        s.materials[i] = GrMaterialCreate(1, &texture, &m.op, &m.stageFlags, nullptr, nullptr, m.materialFlags, 0);
        ASSERT(s.materials[i]);
    }
    s.defaults = true;
}

// Clearing the flag at the end lets the next acquire create the defaults again; a second call in
// between does nothing.
void ModelMaterialDefaultsFree() {
    using namespace IMdlMatSet;
    State & s = S();
    if (!s.defaults)
        return;
    for (HGrMaterial & material : s.materials)
        HandleClose(std::exchange(material, nullptr));
    for (HGrTexture & texture : s.textures)
        HandleClose(std::exchange(texture, nullptr));
    s.defaults = false;
}

uint32_t ModelMaterialSetAcquire(ModelGeometry * geometry, int32_t key, const ModelSlotTextures & slots,
                                 uint32_t transformBase, ModelMaterialSet ** held, uint32_t * flags) {
    using namespace IMdlMatSet;
    State & s = S();
    if (!s.defaults)
        ModelMaterialDefaultsCreate();
    const uint32_t build = BuildFlags(*flags);
    for (ModelMaterialSet * set : geometry->materialSets) {
        if (set->key != key || set->slots != slots || set->buildFlags != build)
            continue;
        // A set coming back into use must leave the released list, or ageing would destroy it
        // under its new user.
        if (set->useCount++ == 0)
            s.released.remove(set);
        // Take may reorder this vector through a release, so the loop must not go on after it.
        return Take(set, held, flags);
    }
    const ModelEffectTable * table =
        (geometry->recordFlags & MDL_GEO_LOOSE_FILE) ? ModelEffectsNamedTable() : ModelEffectsArchiveTable();
    auto * set = new ModelMaterialSet;
    set->geometry = geometry;
    set->key = key;
    set->slots = slots;
    set->buildFlags = build;
    const size_t count = geometry->EntryCount();
    set->materials.assign(count, nullptr);
    set->constantStarts.assign(count, 0);
    set->constantEnds.assign(count, 0);
    set->effectRecords.assign(count, nullptr);
    if (key != MDL_KEY_MIP_TINT && key != MDL_KEY_COMPLEXITY)
        set->effectsData = table->header;
    // The set joins the geometry only once built. Its use count starts at 1, which is the caller's
    // use.
    ModelBuildSetMaterials(set, table, transformBase);
    geometry->materialSets.push_back(set);
    return Take(set, held, flags);
}

void ModelMaterialSetRelease(ModelMaterialSet * set) {
    using namespace IMdlMatSet;
    ASSERT(set->useCount > 0);
    auto & sets = set->geometry->materialSets;
    // Moving the set to the front makes the next search meet recently released sets first.
    sets.erase(std::find(sets.begin(), sets.end(), set));
    sets.insert(sets.begin(), set);
    if (--set->useCount == 0) {
        // The stamp is the current clock and the set goes to the back, which keeps the list in
        // order of release time.
        set->releaseTime = S().clock;
        S().released.push_back(set);
    }
}

void ModelMaterialSetsAge(int32_t step) {
    using namespace IMdlMatSet;
    State & s = S();
    // Added as unsigned because signed overflow is undefined. A wrapped clock turns negative; it
    // then restarts at 0 and all unused sets go, as their stamps belong to the old count.
    s.clock = int32_t(uint32_t(s.clock) + uint32_t(step));
    if (s.clock < 0) {
        s.clock = 0;
        ModelMaterialSetsFlush();
        return;
    }
    // A set released at 500 stays at clock 1000499 and goes at 1000500. The oldest is in front, so
    // the first one too young ends the loop.
    while (!s.released.empty() && s.clock - s.released.front()->releaseTime >= UNUSED_LIFETIME)
        Destroy(s.released.front());
}

void ModelMaterialSetsFlush() {
    using namespace IMdlMatSet;
    while (!S().released.empty())
        Destroy(S().released.front());
}

size_t ModelMaterialSetsUnused() {
    return IMdlMatSet::S().released.size();
}

int32_t ModelMaterialClock() {
    return IMdlMatSet::S().clock;
}

void ModelSkipTextureWait(uint32_t flag) {
    // A count, so that skips can nest: BuildFlags asks for the wait only while it is exactly zero.
    IMdlMatSet::S().textureWait += flag ? 1 : -1;
}

int32_t ModelGetTextureWait() {
    return IMdlMatSet::S().textureWait;
}

int32_t ModelGetMaterialMode() {
    return IMdlMatSet::S().materialMode;
}

void ModelSetMaterialMode(int32_t mode) {
    // The mode is not among the values an acquire compares, so unused sets built under the old
    // mode must go before they can be matched again.
    if (mode != IMdlMatSet::S().materialMode)
        ModelMaterialSetsFlush();
    IMdlMatSet::S().materialMode = mode;
}

void ModelResolveSlotTextures(ModelGeometry * geometry, bool secondTable, ModelSlotTextures * slots,
                              uint32_t flags) {
    using namespace IMdlMatSet;
    // Runs on across entries because the stage arrays are flat: entries with 2 and 3 stages use 0
    // to 1 and 2 to 4.
    uint32_t stage = 0;
    for (const ModelTexture & entry : geometry->textures) {
        const uint32_t aux = (entry.aux & AUX_LOAD_0X20) ? LOAD_AUX_0X20 : 0;
        for (uint32_t i = 0; i < entry.stageCount; ++i, ++stage)
            ResolveStage(geometry, geometry->stageNames[stage], geometry->stageSlots[stage], aux, secondTable, slots,
                         flags);
    }
    for (const ModelStageRef & ref : geometry->stageRefs)
        ResolveStage(geometry, ref.reference, ref.slot, 0, secondTable, slots, flags);
}

void ModelGeometryFreeTextures(ModelGeometry * geometry) {
    // Its unused sets go with it; a set still in use here is a programming error.
    while (!geometry->materialSets.empty())
        IMdlMatSet::Destroy(geometry->materialSets.front());
    for (HandleRec * texture : geometry->loadedTextures)
        if (texture)
            HandleClose(texture);
    geometry->loadedTextures.clear();
    // Emptied slots are set to null so that a later resolve loads them again.
    for (auto & table : geometry->slotTables)
        for (HandleRec *& texture : table)
            if (texture)
                HandleClose(std::exchange(texture, nullptr));
}
