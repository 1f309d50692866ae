/*
 * Fills a material set with one material for each texture entry and then one for each compiled
 * material of the geometry, the set's key choosing the kind. ModelBuildSetMaterials walks both
 * lists and passes the builders a shared Context plus running start positions into the geometry's
 * flat arrays. Stage materials are gathered by EntryStages and may be tried as glow or simplified
 * forms before the general one. Compiled materials may be replaced through the effects file, whose
 * record AppendConstants then reads. Failed builds end in the fallback material. Slot textures and
 * loaded textures must be in place before a build.
 */
#include "Engine/Model/MdlMatBuild.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Path.h"
#include "Engine/Model/MdlDebug.h"
#include "Engine/Model/MdlGlow.h"
#include "Engine/Model/MdlNames.h"
#include "Engine/Model/MdlRecords.h"

#include <cwctype>

namespace IMdlMatBuild {

constexpr uint32_t SORT_TRANSLUCENT = 15;
constexpr uint32_t SORT_OPAQUE = 11;
// An entry whose first stage has this operation skips the effect lookup in GeosetMaterial.
constexpr uint32_t OP_NO_EFFECTS = 3;
constexpr uint32_t OVERLAY_FLAGS = 0x10;
constexpr uint32_t COMPILED_MODE0 = 0x4000;
constexpr uint32_t MODE1_FLAG = 0x2000;
// Both bits together mark a glossy stage. Tests compare against the whole mask, so a stage with
// 0x2 alone does not count.
constexpr uint32_t GLOSSY = 0x2 | 0x20;
// Creation flags the core's compiled materials refuse (the overlay's 0x10 among them).
constexpr uint32_t COMPILED_REFUSED = 0x718418;

// Everything a set's builders share.
struct Context {
    // Supplies the geometry, effects data, slot textures and build flags, and collects the result
    // flags while the builders run.
    ModelMaterialSet *       set;
    const ModelEffectTable * table;
    // First transform slot for an effect's projection; GeosetMaterial moves one further when the
    // geometry has an identity transform.
    uint32_t                 transformBase;
    const ModelGeometry *    Geometry() const { return set->geometry; }
};

// Texture entries of kinds above 2 draw as plain ones.
uint32_t Kind(const ModelTexture & entry) {
    return entry.kind <= 2 ? entry.kind : 0;
}

// The operation follows the material mode at the time of the call, so a material built earlier
// keeps the choice of the mode it was built under.
uint32_t ModeOp() {
    return ModelGetMaterialMode() == 1 ? 14 : 13;
}

// For materials whose creation or loading failed. Lookups that fail have logged their own reason
// by then and return ModelFallbackMaterial directly.
HGrMaterial Fallback(const ModelGeometry * geometry) {
    LogErrorOnceW(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"Model '%ls': a material could not be built",
                  geometry->name.c_str());
    return ModelFallbackMaterial();
}

// Copies one entry's slice of the geometry's flat stage arrays: with `first` 5 and two stages it
// reads elements 5 and 6. The entry's stage count must fit the fixed arrays, which the callers
// assert. Textures are stored just as ModelResolveStageTexture returns them, without duplicating
// the handle, so closing them is not the builder's business.
ModelStages EntryStages(const Context & c, const ModelTexture & entry, uint32_t first) {
    const ModelGeometry * g = c.Geometry();
    ModelStages st;
    st.count = entry.stageCount;
    for (uint32_t i = 0; i < entry.stageCount; ++i) {
        const uint32_t s = first + i;
        st.textures[i] = ModelResolveStageTexture(g, g->stageNames[s], g->stageSlots[s], c.set->slots);
        st.ops[i] = g->stageOps[s];
        st.flags[i] = ModelStageFlags(g->stageFlags[s]);
        st.sources[i] = g->stageSources[s];
        st.transforms[i] = g->stageValues[s][1];
    }
    return st;
}

// The form the device accepts, or null (closed).
HGrMaterial Validated(HGrMaterial material) {
    // Without a device there is nothing to validate against and the material is kept as created. A
    // refused one is closed here, so callers can treat null as "try the next form" without leaking
    // a handle.
    if (material && GrDeviceExists() && !GrDeviceValidateMaterial(nullptr, material)) {
        HandleClose(material);
        return nullptr;
    }
    return material;
}

// Fixed-function passes over stage records.
struct Passes {
    // Room for three passes and five stages, which is what the largest glow form uses. Pass and
    // Stage do not check these limits, so a new form has to stay within them or enlarge the
    // arrays.
    uint32_t   passes = 0, blends[3] = {}, perPass[3] = {};
    uint32_t   count = 0, args[5] = {}, colourOps[5] = {}, alphaOps[5] = {}, flags[5] = {};
    HandleRec * textures[5] = {};
    int32_t    sources[5] = {}, transforms[5] = {};

    // Stages lie in one flat list and `stages` says how many of them this pass takes, in order.
    // The counts given to Pass therefore have to add up to the number of Stage calls before
    // Create.
    void Pass(uint32_t blend, uint32_t stages) {
        blends[passes] = blend;
        perPass[passes++] = stages;
    }
    // Appends source stage `i` in the next place. The same `i` may be added several times, once
    // for each pass that needs it, and the flags come separately so that a caller can mask or
    // extend them for one use.
    void Stage(const ModelStages & st, uint32_t i, uint32_t arg, uint32_t colourOp, uint32_t alphaOp,
               uint32_t stageFlags) {
        textures[count] = st.textures[i];
        args[count] = arg;
        colourOps[count] = colourOp;
        alphaOps[count] = alphaOp;
        flags[count] = stageFlags;
        sources[count] = st.sources[i];
        transforms[count++] = int32_t(st.transforms[i]);
    }
    HGrMaterial Create(uint32_t materialFlags, uint32_t sortClass) const {
        return Validated(GrMaterialCreateStages(passes, blends, perPass, count, args, textures, colourOps, alphaOps,
                                                flags, sources, transforms, materialFlags, sortClass));
    }
};

// Stage 0 is not drawn by any of these forms. `v` is the blend of the first pass, which draws
// stage 1 alone; each further stage gets a pass of its own, paired with stage 1 again. With
// operations {0, 14, 3} and `v` 7 the result is a pass of blend 7 with one stage, then a pass of
// blend 4 with two. Fewer than two stages give null, and stages after the fourth are ignored.
HGrMaterial FixedGlow(const ModelStages & st, uint32_t materialFlags, uint32_t sortClass, bool tint, uint32_t v) {
    constexpr uint32_t LATER = 0x80000;
    const uint32_t m = ModeOp();
    const auto alphaFor = [&](uint32_t i) { return st.ops[i] == 7 ? 21u : 16u; };
    // Operation 3 becomes blend 4 here; other stage operations serve as the pass blend unchanged.
    const auto passFor = [&](uint32_t i) { return st.ops[i] == 3 ? 4u : st.ops[i]; };
    Passes p;
    if (st.count == 2) {
        p.Pass(v, 1);
        p.Stage(st, 1, 0x603, 14, 14, st.flags[1]);
    } else if (st.count == 3) {
        p.Pass(v, 1);
        p.Pass(passFor(2), 2);
        p.Stage(st, 1, 0xC03, m, 14, st.flags[1]);
        p.Stage(st, 2, tint ? 0x303 : 0x3, tint ? 13 : 0, alphaFor(2), st.flags[2] | LATER);
        p.Stage(st, 1, 2, 16, 14, st.flags[1] | LATER);
    } else if (st.count >= 4) {
        // One stage plus two pairs, five in all, fills the arrays of Passes completely. The tint
        // reaches only the last pair, through stage 3, while stage 2 is drawn untinted.
        p.Pass(v, 1);
        p.Pass(passFor(2), 2);
        p.Pass(passFor(3), 2);
        p.Stage(st, 1, 0xC03, m, 14, st.flags[1]);
        p.Stage(st, 2, 0x3, 0, alphaFor(2), st.flags[2] | LATER);
        p.Stage(st, 1, 2, 16, 14, st.flags[1] | LATER);
        p.Stage(st, 3, tint ? 0x303 : 0x3, tint ? 13 : 0, alphaFor(3), st.flags[3] | LATER);
        p.Stage(st, 1, 2, 16, 14, st.flags[1] | LATER);
    } else {
        return nullptr;
    }
    return p.Create(materialFlags, sortClass);
}

// Takes one to four stages where the first operation is 0, 1, 2, 7 or 8 and the later ones are 13
// or 14, and draws them in a single pass of blend 7. Null means the stages do not fit or the
// device refused the result.
HGrMaterial TranslucentFormA(const ModelStages & st, const ModelTexture & entry, uint32_t materialFlags) {
    // Drops bits 0x7B and 0x40000 from the stage flags, among them both glossy bits, whose effect
    // is carried by the argument and alpha operation instead.
    constexpr uint32_t KEEP = 0xFFFBFF84;
    const uint32_t first = st.ops[0];
    if (st.count == 0 || st.count > 4 || !(first <= 2 || first == 7 || first == 8))
        return nullptr;
    bool glossy = false;
    for (uint32_t i = 0; i < st.count; ++i) {
        if (i > 0 && st.ops[i] != 13 && st.ops[i] != 14)
            return nullptr;
        // One glossy stage anywhere is enough to switch the first stage to the glossy argument and
        // operation.
        glossy |= (st.flags[i] & GLOSSY) == GLOSSY;
    }
    Passes p;
    // A glossy material gets 0x603, or 0x621 when the first operation is 0; a plain one gets 0x203
    // or 0x221.
    const uint32_t arg = (glossy ? 0x601 : 0x201) | (first != 0 ? 0x2 : 0x20);
    p.Stage(st, 0, arg, 13, glossy ? ModeOp() : 0, st.flags[0] & KEEP);
    for (uint32_t i = 1; i < st.count; ++i)
        if ((st.flags[i] & 0x200022) != 0x200022)
            p.Stage(st, i, 1, 16, st.ops[i], st.flags[i] & KEEP);
    // Added last because stages with all of 0x200022 set are left out above, so the pass length is
    // known only now.
    p.Pass(7, p.count);
    return p.Create(materialFlags, ModelSortClass(entry.sortOrder, first));
}

// Fits exactly two stages with operations 0 and 5, the second one glossy. Form A refuses this
// pair, since 5 is not among the later operations it takes. The stages are added in reverse order,
// the glossy one first.
HGrMaterial TranslucentFormB(const ModelStages & st, const ModelTexture & entry, uint32_t materialFlags) {
    if (st.count != 2 || st.ops[0] != 0 || st.ops[1] != 5 || (st.flags[1] & GLOSSY) != GLOSSY)
        return nullptr;
    // Keeps only 0x84 of the low byte and all higher bits, so unlike the mask of form A it lets
    // 0x40000 through.
    const auto keep = [](uint32_t f) { return (f & ~0xFFu) | (f & 0x84); };
    Passes p;
    p.Stage(st, 1, 0xC03, ModeOp(), 0, keep(st.flags[1]));
    p.Stage(st, 0, 9, 19, 0, keep(st.flags[0]));
    p.Pass(7, 2);
    return p.Create(materialFlags, ModelSortClass(entry.sortOrder, 0));
}

// Takes stages that all have operation 3 and none of the low three flag bits. They are rewritten
// to operation 4 with flags 0x12 added; `st` is passed by value so that the caller's stages stay
// as they were for the next attempt.
HGrMaterial TranslucentFormC(ModelStages st, const ModelTexture & entry, uint32_t materialFlags) {
    if (st.count == 0)
        return nullptr;
    for (uint32_t i = 0; i < st.count; ++i)
        if (st.ops[i] != 3 || (st.flags[i] & 0x7))
            return nullptr;
    for (uint32_t i = 0; i < st.count; ++i) {
        st.ops[i] = 4;
        st.flags[i] |= 0x12;
    }
    return GrMaterialCreate(st.count, st.textures, st.ops, st.flags, st.sources, st.Transforms(), materialFlags,
                            ModelSortClass(entry.sortOrder, 3));
}

// Key 0 asks for the plain material. TranslucentMaterial uses that as its last resort, after its
// own forms have failed.
HGrMaterial GeosetMaterial(const Context & c, const ModelTexture & entry, uint32_t first, int32_t key) {
    const ModelGeometry * g = c.Geometry();
    ASSERT(entry.stageCount < MDL_EFFECT_MAX_STAGES);
    ModelStages st = EntryStages(c, entry, first);
    const uint8_t * effect = nullptr;
    if (key != 0 && entry.sortOrder != SORT_OPAQUE && (st.count == 0 || st.ops[0] != OP_NO_EFFECTS)) {
        // The slot must agree with the one ModelSetProjectedTransform writes, or a projected stage
        // would read another transform.
        const uint32_t projection = c.transformBase + ((g->recordFlags & MDL_GEO_IDENTITY_XFORM) ? 1 : 0);
        // The stages and their count go in by pointer, so the count is read again afterwards and
        // not taken from the entry.
        if (!ModelLookupEffect(c.table, uint32_t(key), &st.count, &st, projection, &c.set->resultFlags, &effect)) {
            LogPrintA(LOG_LEVEL_INFO, "no effect found for 0x%x", uint32_t(key));
            return ModelFallbackMaterial();
        }
    }
    const uint32_t materialFlags = c.set->buildFlags | entry.flags;
    if (Kind(entry) != 0)
        if (HGrMaterial glow = ModelBuildGlowMaterial(st, materialFlags, entry.sortOrder, effect, false))
            return glow;
    HGrMaterial material = ModelCreateStageMaterial(st, materialFlags, entry.sortOrder);
    return material ? material : Fallback(g);
}

// Tries the glow form, then A, B and C, then the plain geoset material. The conditions of A, B and
// C exclude one another by stage operations, so at most one of them can fit a given entry.
HGrMaterial TranslucentMaterial(const Context & c, const ModelTexture & entry, uint32_t first) {
    ASSERT(entry.stageCount < MDL_EFFECT_MAX_STAGES);
    const ModelStages st = EntryStages(c, entry, first);
    const uint32_t materialFlags = c.set->buildFlags | entry.flags;
    HGrMaterial material = nullptr;
    if (Kind(entry) != 0)
        material = ModelBuildGlowMaterial(st, materialFlags, SORT_TRANSLUCENT, nullptr, true);
    if (!material)
        material = TranslucentFormA(st, entry, materialFlags);
    if (!material)
        material = TranslucentFormB(st, entry, materialFlags);
    if (!material)
        material = TranslucentFormC(st, entry, materialFlags);
    return material ? material : GeosetMaterial(c, entry, first, 0);
}

// Adds a clear stage after the entry's own, which is why the count must be strictly below the
// limit. The entry's flags are left out; only the set's build flags and the overlay flag apply.
// That flag is one compiled glow images refuse, so an overlay glow always goes through FixedGlow.
HGrMaterial OverlayMaterial(const Context & c, const ModelTexture & entry, uint32_t first) {
    ASSERT(entry.stageCount < MDL_EFFECT_MAX_STAGES);
    ModelStages st = EntryStages(c, entry, first);
    const uint32_t extra = st.count++;
    st.textures[extra] = ModelDefaultTexture(MDL_TEX_CLEAR);
    st.ops[extra] = 1;
    st.flags[extra] = 0;
    st.sources[extra] = -1;
    st.transforms[extra] = 0;
    const uint32_t materialFlags = c.set->buildFlags | OVERLAY_FLAGS;
    if (Kind(entry) != 0)
        if (HGrMaterial glow = ModelBuildGlowMaterial(st, materialFlags, entry.sortOrder, nullptr, false))
            return glow;
    // When the entry's own first stage has operation 0, that stage alone is drawn, with white in
    // place of its texture, and the clear stage is dropped. This waits until after the glow
    // attempt, which needs the full list. An entry without stages keeps just the clear one.
    if (extra > 0 && st.ops[0] == 0) {
        st.count = 1;
        st.textures[0] = ModelDefaultTexture(MDL_TEX_WHITE);
    }
    HGrMaterial material = ModelCreateStageMaterial(st, materialFlags, 0);
    return material ? material : Fallback(c.Geometry());
}

std::wstring Lower(std::wstring text) {
    for (wchar_t & ch : text)
        ch = wchar_t(std::towlower(ch));
    return text;
}

// Reads 16-bit units up to a zero unit, so the string in the file has to be terminated.
std::wstring QmetName(const uint8_t * data, size_t pos) {
    std::wstring name;
    for (size_t at = QmetTarget(data, pos); QmetGet<uint16_t>(data, at); at += 2)
        name += wchar_t(QmetGet<uint16_t>(data, at));
    return name;
}

// The index of `key` in the file's ascending key list, or -1.
int32_t FindKey(const uint8_t * data, uint32_t key) {
    return QmetFindWord(data, QmetTarget(data, offsetof(QmetHeader, keys)),
                        QmetGet<uint32_t>(data, offsetof(QmetHeader, keyCount)), key);
}

// `keyIndex` must come from a successful FindKey; -1 would turn into a huge offset. The entry is
// reached through a list of references, four bytes apiece, and its first word is returned.
uint32_t EntryFlags(const uint8_t * data, int32_t keyIndex) {
    const size_t entries = QmetTarget(data, offsetof(QmetHeader, entries));
    return QmetGet<uint32_t>(data, QmetTarget(data, entries + 4 * size_t(keyIndex)));
}

// The material's position in the file's sorted list, or -1 (logged); `shown` is the name the
// file knows it by.
int32_t FindMaterial(const Context & c, const std::wstring & name, uint32_t key, std::wstring * shown) {
    const uint8_t * d = c.set->effectsData;
    const auto count = QmetGet<uint32_t>(d, offsetof(QmetHeader, materialCount));
    const size_t list = QmetTarget(d, offsetof(QmetHeader, materials));
    if (QmetGet<uint32_t>(d, offsetof(QmetHeader, flags)) & QMET_FLAG_BY_ID) {
        const uint32_t id = FileNameToId(name.c_str());
        // An id of 0 counts as not found, whatever the search returned.
        if (const int32_t index = QmetFindWord(d, list, count, id); id && index >= 0)
            return index;
        LogPrintA(LOG_LEVEL_INFO, "binary material 0x%x lacks effect entry for for 0x%x", id, key);
        return -1;
    }
    std::wstring path;
    // Lower-cased because resolved paths are, and the prefix test compares exactly. A file that
    // resolves to an archive id name has no such prefix and ends here as well.
    const std::wstring root = Lower(ModelEffectsArtRoot());
    if (!ModelResolveTexturePath(c.Geometry()->name.c_str(), name.c_str(), &path) || path.rfind(root, 0) != 0) {
        LogPrintW(LOG_LEVEL_INFO, L"unable to create effect key for model %ls", c.Geometry()->name.c_str());
        return -1;
    }
    const std::wstring relative = path.substr(root.size());
    *shown = relative;
    // Narrows to the first name not below `relative`. With five names and the third wanted, the
    // middle is 2, then 1, and the search ends with `low` 2. If every name is smaller, `low` ends
    // at `count`, so the range test must precede the read.
    uint32_t low = 0, high = count;
    while (low < high) {
        const uint32_t middle = low + (high - low) / 2;
        if (Lower(QmetName(d, list + 4 * middle)) < relative)
            low = middle + 1;
        else
            high = middle;
    }
    if (low < count && QmetName(d, list + 4 * low) == relative)
        return int32_t(low);
    LogPrintW(LOG_LEVEL_INFO, L"binary material '%ls' lacks effect entry for 0x%x", relative.c_str(), key);
    return -1;
}

void Lacks(const Context & c, const std::wstring & name, uint32_t key) {
    if (QmetGet<uint32_t>(c.set->effectsData, offsetof(QmetHeader, flags)) & QMET_FLAG_BY_ID)
        LogPrintA(LOG_LEVEL_INFO, "binary material 0x%x lacks effect entry for for 0x%x", FileNameToId(name.c_str()),
                  key);
    else
        LogPrintW(LOG_LEVEL_INFO, L"binary material '%ls' lacks effect entry for 0x%x", name.c_str(), key);
}

// The record is non-null only when the effects file replaced the material. It points into the
// set's effects data and is usable only as long as that data.
struct CompiledResult {
    HGrMaterial     material = nullptr;
    const uint8_t * record = nullptr;
};

// `firstRef` and `firstVector` are where this material's references and vectors begin in the
// geometry's arrays. Without a key or effects data the material's own file and textures are used;
// otherwise both come from the record for this key and material.
CompiledResult CompiledMaterial(const Context & c, const ModelMaterial & m, uint32_t firstRef, uint32_t firstVector,
                                int32_t key) {
    const ModelGeometry * g = c.Geometry();
    const std::wstring & own = g->materialNames[m.nameIndex];
    HandleRec * textures[MDL_EFFECT_MAX_STAGES] = {};
    uint32_t textureCount = 0;
    std::wstring name;
    CompiledResult result;
    const uint8_t * d = c.set->effectsData;
    if (key == 0 || !d) {
        if (!ModelResolveTexturePath(g->name.c_str(), own.c_str(), &name))
            return {ModelFallbackMaterial(), nullptr};
        textureCount = std::min(m.stageRefCount, MDL_EFFECT_MAX_STAGES);
        for (uint32_t i = 0; i < textureCount; ++i) {
            const ModelStageRef & ref = g->stageRefs[firstRef + i];
            textures[i] = ModelResolveStageTexture(g, ref.reference, ref.slot, c.set->slots);
        }
    } else {
        const int32_t k = FindKey(d, uint32_t(key));
        if (k < 0) {
            LogPrintA(LOG_LEVEL_ERROR, "no effect found for 0x%x", uint32_t(key));
            return {ModelFallbackMaterial(), nullptr};
        }
        std::wstring shown = own;
        const int32_t index = FindMaterial(c, own, uint32_t(key), &shown);
        if (index < 0)
            return {ModelFallbackMaterial(), nullptr};
        const size_t records = QmetTarget(d, offsetof(QmetHeader, records));
        // Each key has its own array of records, in the order of the sorted material list.
        // Material 5 under key index 2 is thus five records past the start that entry 2 of the
        // list refers to.
        const size_t at = QmetTarget(d, records + 4 * size_t(k)) + sizeof(QmetMaterialRecord) * size_t(index);
        const bool byId = QmetGet<uint32_t>(d, offsetof(QmetHeader, flags)) & QMET_FLAG_BY_ID;
        const auto reference = QmetGet<uint32_t>(d, at + offsetof(QmetMaterialRecord, material));
        // The name is read only when the reference is nonzero, as zero means there is no
        // replacement to follow.
        const std::wstring replacement = byId || !reference ? std::wstring() : QmetName(d, at);
        if (!reference || (!byId && replacement.empty())) {
            Lacks(c, shown, uint32_t(key));
            return {ModelFallbackMaterial(), nullptr};
        }
        if (byId) {
            wchar_t idName[FILE_NAME_CHARS];
            FileIdToName(reference, idName);
            name = idName;
        } else {
            wchar_t path[MDL_ART_ROOT_CHARS];
            PathCombine(path, ModelEffectsArtRoot(), replacement.c_str(), MDL_ART_ROOT_CHARS);
            name = path;
        }
        textureCount = QmetGet<uint32_t>(d, at + offsetof(QmetMaterialRecord, textureCount));
        const size_t kinds = QmetTarget(d, at + offsetof(QmetMaterialRecord, textureKinds));
        const size_t indexes = QmetTarget(d, at + offsetof(QmetMaterialRecord, textureIndexes));
        // A texture comes either from the effects table's files or from one of this material's own
        // stage references. A kind or index that fits neither abandons the whole replacement, so
        // no texture place is left unfilled.
        for (uint32_t i = 0; i < textureCount && i < MDL_EFFECT_MAX_STAGES; ++i) {
            const auto source = QmetGet<uint32_t>(d, indexes + 4 * i);
            const auto kind = QmetGet<uint32_t>(d, kinds + 4 * i);
            if (kind == QMET_SOURCE_FILE_TEXTURE && source < c.table->fileTextures.size()) {
                textures[i] = c.table->fileTextures[source];
            } else if (kind == QMET_SOURCE_STAGE && source < m.stageRefCount) {
                const ModelStageRef & ref = g->stageRefs[firstRef + source];
                textures[i] = ModelResolveStageTexture(g, ref.reference, ref.slot, c.set->slots);
            } else {
                Lacks(c, shown, uint32_t(key));
                return {ModelFallbackMaterial(), nullptr};
            }
        }
        textureCount = std::min(textureCount, MDL_EFFECT_MAX_STAGES);
        result.record = d + at;
    }
    std::vector<uint32_t> constants;
    for (uint32_t i = 0; i < m.vectorCount && firstVector + i < g->vectors.size(); ++i)
        constants.push_back(g->vectors[firstVector + i].second);
    result.material = ModelLoadCompiledMaterial(name.c_str(), textureCount, textures, uint32_t(constants.size()),
                                                constants.data(), c.set->buildFlags | m.flags);
    // The record is dropped together with the failed material, so its constants are not applied to
    // the fallback.
    if (!result.material)
        return {Fallback(g), nullptr};
    return result;
}

// The named constants the material's part animates.
void AppendConstants(const Context & c, const ModelMaterial & m, const uint8_t * record, uint32_t index) {
    ModelMaterialSet * set = c.set;
    const uint32_t known = uint32_t(c.Geometry()->constants.size());
    set->constantStarts[index] = uint32_t(set->constants.size());
    if (set->key != MDL_KEY_OVERLAY) {
        if (record) {
            const uint8_t * d = set->effectsData;
            const size_t at = size_t(record - d);
            const auto count = QmetGet<uint32_t>(d, at + offsetof(QmetMaterialRecord, constantCount));
            const size_t kinds = QmetTarget(d, at + offsetof(QmetMaterialRecord, constantKinds));
            const size_t values = QmetTarget(d, at + offsetof(QmetMaterialRecord, constantValues));
            for (uint32_t i = 0; i < count; ++i) {
                if (QmetGet<uint32_t>(d, kinds + 4 * i) != QMET_SOURCE_NAMED)
                    continue;
                // The record's value is relative to the material's first constant. With first
                // constant 4, value 2 and five known constants the sum is 6, out of range: index 0
                // is stored instead, or nothing in a translucent set.
                const uint32_t sum = m.firstConstant + QmetGet<uint32_t>(d, values + 4 * i);
                if (sum < known)
                    set->constants.push_back(sum);
                else if (set->key != MDL_KEY_TRANSLUCENT)
                    set->constants.push_back(0);
            }
        } else if (set->key != MDL_KEY_TRANSLUCENT) {
            for (uint32_t i = m.firstConstant; i < m.endConstant && i < known; ++i)
                set->constants.push_back(i);
        }
    }
    set->constantEnds[index] = uint32_t(set->constants.size());
}

}  // namespace IMdlMatBuild

// The set's arrays must already be sized for textures plus materials, since results are stored by
// index. Texture entries come first and compiled materials follow; ModelMaterialsReady relies on
// that order.
void ModelBuildSetMaterials(ModelMaterialSet * set, const ModelEffectTable * table, uint32_t transformBase) {
    using namespace IMdlMatBuild;
    const Context c{set, table, transformBase};
    const ModelGeometry * g = set->geometry;
    if (set->key == MDL_KEY_MIP_TINT)
        ModelGeometryTintTextures(set->geometry);
    uint32_t index = 0, stage = 0;
    for (const ModelTexture & entry : g->textures) {
        HGrMaterial & material = set->materials[index++];
        if (set->key == MDL_KEY_MIP_TINT)
            material = ModelMipTintStageMaterial(set, entry, stage);
        else if (set->key == MDL_KEY_COMPLEXITY)
            material = HandleDuplicate(ModelDefaultMaterial(MDL_MAT_COMPLEXITY));
        else if (set->key == MDL_KEY_TRANSLUCENT)
            material = TranslucentMaterial(c, entry, stage);
        else if (set->key == MDL_KEY_OVERLAY)
            material = OverlayMaterial(c, entry, stage);
        else
            material = GeosetMaterial(c, entry, stage, set->key);
        // Advances whichever kind was built. Stage counts 2, 1 and 3 give starting stages 0, 2 and
        // 3; a skipped step would shift the stages of each later entry.
        stage += entry.stageCount;
    }
    uint32_t ref = 0, vector = 0;
    const bool effectKey = set->key >= 3;
    for (const ModelMaterial & m : g->materials) {
        CompiledResult built;
        if (set->key == MDL_KEY_MIP_TINT)
            built.material = ModelMipTintCompiledMaterial(set, m, ref, vector);
        else if (set->key == MDL_KEY_COMPLEXITY)
            built.material = HandleDuplicate(ModelDefaultMaterial(MDL_MAT_COMPLEXITY));
        else
            built = CompiledMaterial(c, m, ref, vector, set->key);
        set->materials[index] = built.material;
        set->effectRecords[index] = built.record;
        AppendConstants(c, m, built.record, index);
        // The tint flag belongs to the key and not to one material, so repeating this for further
        // materials changes nothing.
        if (effectKey && set->effectsData) {
            const int32_t k = FindKey(set->effectsData, uint32_t(set->key));
            if (k >= 0 && (EntryFlags(set->effectsData, k) & QMET_ENTRY_TINT))
                set->resultFlags |= MDL_RESULT_TINT;
        }
        ++index;
        ref += m.stageRefCount;
        vector += m.vectorCount;
    }
    if (set->key == MDL_KEY_TRANSLUCENT)
        set->resultFlags |= MDL_RESULT_TRANSLUCENT;
}

// Prefers a ready-made compiled image when the device supports it and no refused flag is set. With
// no matching image, or if creating from it fails, it goes on to the fixed-function passes.
HGrMaterial ModelBuildGlowMaterial(const ModelStages & st, uint32_t materialFlags, uint32_t sortClass,
                                   const uint8_t * effectEntry, bool translucent) {
    using namespace IMdlMatBuild;
    constexpr uint32_t CAP_COMPILED = 0x8000;
    const bool opaqueGlow = sortClass == 2 && !translucent;
    // Without a device the capabilities read as none, which leads to the fixed-function form.
    const uint32_t caps = GrDeviceExists() ? GrDeviceGetOption(nullptr, GR_OPT_CAPS) : 0;
    if ((caps & CAP_COMPILED) && !(materialFlags & COMPILED_REFUSED)) {
        const bool mode1 = ModelGetMaterialMode() == 1;
        const MdlGlowImage * image = nullptr;
        if (st.count == 2)
            image = &MdlGlowMaterial(opaqueGlow ? (mode1 ? MDL_GLOW_B1 : MDL_GLOW_B) : (mode1 ? MDL_GLOW_A1 : MDL_GLOW_A));
        else if (st.count == 3 && st.ops[2] == 14 && mode1)
            image = &MdlGlowMaterial(MDL_GLOW_C1);
        if (image)
            if (HGrMaterial material = GrMaterialCreateFromData(image->size, image->data, st.count, st.textures, 0,
                                                                nullptr, materialFlags))
                return material;
    }
    const bool tint = effectEntry && (QmetGet<uint32_t>(effectEntry, offsetof(QmetEntry, flags)) & QMET_ENTRY_TINT);
    // Blend 0 is for sort class 2 outside the translucent set; everything else is drawn with blend
    // 7.
    return FixedGlow(st, materialFlags, sortClass, tint, opaqueGlow ? 0 : 7);
}

// A file may mark a stage secondary without a blend with the frame; the core takes the mark only
// with one.
uint32_t ModelStageFlags(uint32_t flags) {
    // For example 0x200020 has no blend bit and becomes 0x20, while 0x200022 has one and stays as
    // it is.
    constexpr uint32_t BLEND = 0x7, SECONDARY = 0x200000;
    return (flags & BLEND) ? flags : flags & ~SECONDARY;
}

HGrMaterial ModelCreateStageMaterial(const ModelStages & stages, uint32_t materialFlags, uint32_t sortClass) {
    using namespace IMdlMatBuild;
    ModelStages st = stages;
    if (ModelGetMaterialMode() != 0) {
        for (uint32_t i = 0; i < st.count; ++i) {
            if ((st.flags[i] & GLOSSY) == GLOSSY) {
                // Glossy flags 0x22 become 0x24 here: blend bit 0x2 is exchanged for 0x4, and the
                // material flag set below goes with it. The change is made on a copy, as the
                // caller may still need its stages.
                st.flags[i] = (st.flags[i] & ~0x2u) | 0x4;
                materialFlags |= MODE1_FLAG;
            }
        }
    }
    return GrMaterialCreate(st.count, st.textures, st.ops, st.flags, st.sources, st.Transforms(), materialFlags,
                            sortClass);
}

HGrMaterial ModelLoadCompiledMaterial(const wchar_t * name, uint32_t textureCount, HandleRec * const textures[],
                                      uint32_t constantCount, const uint32_t constants[], uint32_t materialFlags) {
    if (ModelGetMaterialMode() == 0)
        materialFlags |= IMdlMatBuild::COMPILED_MODE0;
    return GrMaterialLoad(name, textureCount, textures, constantCount, constants, materialFlags);
}

// The low seven bits of the reference select the texture and the low five of the slot word select
// a slot, so reference 0x83 means texture 3. A slot texture wins over the loaded one, but only
// after the index has passed the range test. The handle returned is not a new one.
HGrTexture ModelResolveStageTexture(const ModelGeometry * geometry, uint32_t reference, uint32_t slotWord,
                                    const ModelSlotTextures & slots) {
    const uint32_t index = reference & 0x7f;
    if (index >= geometry->textureNames.size())
        return ModelDefaultTexture(MDL_TEX_MISSING);
    const uint32_t slot = slotWord & 0x1f;
    if (slot < MODEL_TEXTURE_SLOTS && slots[slot])
        return slots[slot];
    ASSERT(index < geometry->loadedTextures.size() && geometry->loadedTextures[index]);
    return geometry->loadedTextures[index];
}

// On failure `path` is left untouched.
bool ModelResolveTexturePath(const wchar_t * modelName, const wchar_t * name, std::wstring * path) {
    MdlNamedFile file;
    if (!MdlResolveName(modelName, name, &file))
        return false;
    if (file.id) {
        wchar_t idName[FILE_NAME_CHARS];
        FileIdToName(file.id, idName);
        *path = idName;
    } else {
        *path = IMdlMatBuild::Lower(file.path);
    }
    return true;
}

HGrTexture ModelLoadTexture(const wchar_t * modelName, const wchar_t * textureName, bool cube, uint32_t loadFlags) {
    (void)cube;  // the core loads cube maps by the same call
    std::wstring path;
    if (!ModelResolveTexturePath(modelName, textureName, &path))
        return HandleDuplicate(ModelDefaultTexture(MDL_TEX_MISSING));
    return GrTextureLoad(path.c_str(), loadFlags);
}

// The result is always 15 or 11, not the class passed in: (2, 0) gives 11, while (2, 7) and (11,
// 0) give 15.
uint32_t ModelSortClass(uint32_t sortClass, uint32_t firstOp) {
    const bool translucent = sortClass == 11 || firstOp == 1 || firstOp == 2 || firstOp == 7 || firstOp == 8;
    return translucent ? 15 : 11;
}
