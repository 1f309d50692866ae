// Materials from texture operations, stage tables and programs.
#include "Engine/Gr/GrMaterialInt.h"
#include "Base/rtl/Prop.h"

#include <algorithm>
#include <bit>

namespace IGrMat {

// Builds materials from three kinds of description: a list of texture operations, a table of
// stages grouped into passes, or programs for each pass. Each route normalises its arguments, so
// that requests differing only in values their flags switch off come out the same, forms an
// identity key that opens with the kind, and derives summary flags and ranges. MakeMaterial then
// interns the collage and the object, so the object must be complete before it is handed over.
// Stages refer to textures by position, which ties the order of the collage to the order of the
// stages.
enum : uint8_t { KIND_OPS = 1, KIND_TABLE = 2, KIND_PROGRAMS = 3 };

// A missing array reads as zeros, which means coordinate set 0 and no flags for each stage.
template <class T>
T At(const T values[], uint32_t i) {
    return values ? values[i] : T(0);
}

bool OpIn(uint32_t op, std::initializer_list<uint32_t> list) {
    return std::find(list.begin(), list.end(), op) != list.end();
}

// One more than the highest coordinate set and transform the stages use.
void CountRanges(CGrMaterialObject * object, const int32_t coordSets[], const int32_t transforms[], size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (coordSets[i] >= 0)
            object->texArrayRange = std::max<uint32_t>(object->texArrayRange, uint32_t(coordSets[i]) + 1);
        if (transforms[i] >= 0)
            object->texTransformRange = std::max<uint32_t>(object->texTransformRange, uint32_t(transforms[i]) + 1);
    }
}

// Adds to both results and never clears them, so the caller starts them at false and passes the
// same pair for each stage.
void CheckStageFlags(uint32_t flags, bool * readsA, bool * blendsKind7) {
    const uint32_t fb = 0x7;
    const uint32_t sources = 0x78;
    ASSERT(!(flags & GR_STAGE_SECONDARY) || (flags & fb));
    // Bits of 0x7 and of 0x78 come together or not at all: 0x9 meets this, 0x1 alone does not.
    ASSERT(!(flags & fb) == !(flags & sources));
    ASSERT((flags & 0x28) != 0x28 && (flags & 0x50) != 0x50);
    ASSERT(!((flags & GR_STAGE_FB_KIND7) && (flags & fb)));
    *readsA = *readsA || (flags & 0x18);
    *blendsKind7 = *blendsKind7 || (flags & GR_STAGE_FB_KIND7);
}

// Pass ends of stage tables and programs.
GrStageRecord PassEnd(int32_t blend, int32_t flags, int32_t pixel, int32_t vertex) {
    // The blend sits in the colourOp field, and GR_OP_NONE in alphaOp marks the record as an end.
    // Readers must test that mark before using the coordinate set or transform, as 0x7FFFFFFF
    // would pass for a real index.
    return {0x7FFFFFFF, blend, GR_OP_NONE, flags, -1, 0x7FFFFFFF, 0x7FFFFFFF, pixel, vertex};
}

// InternObject takes the creation reference and may answer an equal older object, so callers must
// not touch theirs afterwards.
CGrMaterial * MakeMaterial(uint32_t count, CIGrTextureRef * const textures[], CGrMaterialObject * object,
                           uint32_t creationFlags, uint32_t sortOrder) {
    CGrCollage * collage = InternCollage(count, textures);
    return InternMaterial(collage, InternObject(object), creationFlags, sortOrder);
}

} // namespace IGrMat

// Needs at least one stage, since the first and last operations are read without a check.
CGrMaterialObject * IGrMat::CreateOpsObject(uint32_t count, const uint32_t ops[], const uint32_t stageFlags[],
                                            const int32_t coordSets[], const int32_t transforms[],
                                            uint32_t creationFlags, uint32_t sortOrder) {
    auto * object = new CGrMatObjOps;
    bool readsA = false;
    bool kind7 = false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t op = ops[i];
        uint32_t flags = At(stageFlags, i);
        int32_t coord = At(coordSets, i);
        int32_t transform = At(transforms, i);
        CheckStageFlags(flags, &readsA, &kind7);
        // Only these operations can keep 0x40000; a stage with another one makes lacks40000 true
        // further down.
        if (!OpIn(op, {1, 2, 4, 5, 7, 8}))
            flags &= ~0x40000u;
        if (coord < 0)
            flags |= 0x1000000;
        else
            flags &= ~0x1000u;
        // The transform index counts only with 0x800. Forcing -1 otherwise lets stages that differ
        // in an unused index share a key, and keeps that index out of texTransformRange.
        if (!(flags & 0x800))
            transform = -1;
        object->ops.push_back(op);
        object->stageFlags.push_back(flags);
        object->coordSets.push_back(coord);
        object->transforms.push_back(transform);
    }
    ASSERT(!(readsA && kind7));
    uint32_t flags = TranslateCreation(creationFlags, sortOrder);
    // Each stage adds four 4-byte values, so the key for two stages is 1 + 4 + 32 = 37 bytes and
    // its length fixes the stage count.
    object->key.push_back(char(KIND_OPS));
    GrKeyAppend(&object->key, flags);
    GrKeyAppend(&object->key, object->ops.data(), count);
    GrKeyAppend(&object->key, object->stageFlags.data(), count);
    GrKeyAppend(&object->key, object->coordSets.data(), count);
    GrKeyAppend(&object->key, object->transforms.data(), count);

    CountRanges(object, object->coordSets.data(), object->transforms.data(), count);
    bool lacks40000 = false;
    bool sameOps = true;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t stage = object->stageFlags[i];
        int32_t coord = object->coordSets[i];
        if (coord == -2 || coord == -3)
            flags |= 0x100000;
        if (stage & 0x60)
            flags |= 0x80000;
        if (stage & GR_STAGE_NEW_PASS)
            flags |= 0x40000000;
        lacks40000 = lacks40000 || !(stage & 0x40000);
        sameOps = sameOps && object->ops[i] == object->ops[0];
    }
    flags |= kind7 ? 0x40000 : readsA ? 0x20000 : 0;
    uint32_t first = object->ops[0];
    if (first != 0)
        flags |= 0x8000000;
    // This needs a first operation above 2, a last one other than 1 or 2, and a stage without
    // 0x40000. {3} qualifies; {4, 1} does not, nor does {4} with 0x40000 set. {3, 4} also gets
    // 0x400000, because its operations differ.
    if (!OpIn(first, {0, 1, 2}) && !OpIn(object->ops[count - 1], {1, 2}) && lacks40000) {
        flags |= GR_MATERIAL_TRANSLUCENT;
        if (!OpIn(first, {3, 13}) || !sameOps)
            flags |= 0x400000;
    }
    object->flags = flags;
    return object;
}

CGrMaterial * GrMaterialObjectCreate(uint32_t count, CIGrTextureRef * const textures[], const uint32_t ops[],
                                     const uint32_t stageFlags[], const int32_t coordSets[],
                                     const int32_t transforms[], uint32_t creationFlags, uint32_t sortOrder) {
    ASSERT(count >= 1 && textures && ops);
    for (uint32_t i = count - 1; i >= 1; --i)
        ASSERT(ops[i] <= 15);
    ASSERT(ops[0] <= 15);
    // The highest stage above the first with operation 0 replaces everything before it.
    uint32_t start = 0;
    // The search runs downwards and stops at the first hit: {3, 0, 5, 0, 7} gives start 3 and
    // keeps {0, 7}. With no hit, start stays 0 and all stages are kept.
    for (uint32_t i = count - 1; i >= 1 && !start; --i)
        if (ops[i] == 0)
            start = i;
    // An absent array has to stay null, because At recognises it by that.
    auto skip = [start](const auto * values) { return values ? values + start : nullptr; };
    uint32_t kept = count - start;
    CGrMaterialObject * object = IGrMat::CreateOpsObject(kept, ops + start, skip(stageFlags), skip(coordSets),
                                                         skip(transforms), creationFlags, sortOrder);
    return IGrMat::MakeMaterial(kept, textures + start, object, creationFlags, sortOrder);
}

HGrMaterial GrMaterialCreate(uint32_t count, HandleRec * const textures[], const uint32_t ops[],
                             const uint32_t stageFlags[], const int32_t coordSets[], const int32_t transforms[],
                             uint32_t creationFlags, uint32_t sortOrder) {
    ASSERT(PropIsInteractive());
    ASSERT(textures);
    std::vector<CIGrTextureRef *> objects = IGrMat::Textures(count, textures);
    return IGrMat::MakeHandle(GrMaterialObjectCreate(count, objects.data(), ops, stageFlags, coordSets, transforms,
                                                     creationFlags, sortOrder));
}

// The stage arrays run on across passes: stagesPerPass {2, 1} uses stages 0 and 1, then 2, and
// yields five records with passCounts {3, 2}, pass ends included.
HGrMaterial GrMaterialCreateStages(uint32_t passCount, const uint32_t blends[], const uint32_t stagesPerPass[],
                                   uint32_t stageCount, const uint32_t argSources[], HandleRec * const textures[],
                                   const uint32_t colourOps[], const uint32_t alphaOps[], const uint32_t stageFlags[],
                                   const int32_t coordSets[], const int32_t transforms[], uint32_t creationFlags,
                                   uint32_t sortOrder) {
    using IGrMat::At;
    ASSERT(PropIsInteractive());
    ASSERT(passCount >= 1 && blends && stagesPerPass && argSources && colourOps && alphaOps);
    // The collage holds the stages' textures in order, without the empty ones.
    std::vector<CIGrTextureRef *> collage;
    auto * object = new CGrMatObjPasses;
    uint32_t flags = IGrMat::TranslateCreation(creationFlags, sortOrder);
    uint32_t stage = 0;
    bool sameBlend = true;
    uint32_t firstBlend = 0;
    for (uint32_t pass = 0; pass < passCount; ++pass) {
        // Carried bits go from a stage to the later ones of its pass and to the pass end, and
        // start afresh with the next pass.
        uint32_t carried = 0;
        for (uint32_t s = 0; s < stagesPerPass[pass]; ++s, ++stage) {
            ASSERT(stage < stageCount);
            ASSERT(colourOps[stage] <= 23 && alphaOps[stage] <= 23);
            uint32_t stageFlag = At(stageFlags, stage) | carried;
            int32_t coord = At(coordSets, stage);
            int32_t texture = -1;
            if (CIGrTextureRef * found = IGrMat::TextureOrNull(textures ? textures[stage] : nullptr)) {
                // Textures {A, none, B} become indices 0, -1 and 1, so the index can lag behind
                // the stage number.
                texture = int32_t(collage.size());
                collage.push_back(found);
            }
            if (coord < 0)
                stageFlag |= 0x1000000;
            else
                stageFlag &= ~0x1000u;
            if (colourOps[stage] == 23 || alphaOps[stage] == 23)
                stageFlag |= 0x800000;
            int32_t transform = (stageFlag & 0x800) ? At(transforms, stage) : -1;
            carried |= stageFlag & GR_STAGE_CARRIED;
            object->records.push_back({int32_t(argSources[stage]), int32_t(colourOps[stage]), int32_t(alphaOps[stage]),
                                       int32_t(stageFlag), texture, coord, transform, -1, -1});
        }
        uint32_t blend = blends[pass];
        ASSERT(blend <= 23);
        const uint32_t rewrite[] = {1, 2, 4, 5, 7, 8};
        // Blend 19 becomes rewrite[2] = 4. This happens before the comparison and the pass end, so
        // 19 and 4 count as the same blend and give the same key.
        if (blend >= 17 && blend <= 22)
            blend = rewrite[blend - 17];
        if (pass == 0)
            firstBlend = blend;
        sameBlend = sameBlend && blend == firstBlend;
        object->records.push_back(IGrMat::PassEnd(int32_t(blend), int32_t(carried), -1, -1));
        object->passCounts.push_back(stagesPerPass[pass] + 1);
    }
    ASSERT(stage == stageCount);
    object->key.push_back(char(IGrMat::KIND_TABLE));
    // The bits added to flags below follow from the records, which the key holds in full, so they
    // need no place in it.
    GrKeyAppend(&object->key, flags);
    GrKeyAppend(&object->key, object->passCounts.data(), object->passCounts.size());
    GrKeyAppend(&object->key, object->records.data(), object->records.size());

    uint32_t coordMask = 0;
    bool endsWithZero = false;
    // Cleared at the first pass with blend 0. Later passes then no longer touch the translucent
    // flag, but their stages still count for the ranges and other flags.
    bool walking = true;
    uint32_t b = 0;
    for (const GrStageRecord & r : object->records) {
        if (r.alphaOp == GR_OP_NONE) {
            endsWithZero = endsWithZero || r.colourOp == 0;
            if (!walking)
                continue;
            if (r.colourOp == 0) {
                flags &= ~GR_MATERIAL_TRANSLUCENT;
                walking = false;
            } else if (!IGrMat::OpIn(uint32_t(r.colourOp), {1, 2, 16, 17, 18})) {
                // Here b is the 0x40000 bit of the pass's last stage whose alphaOp is not
                // GR_ALPHA_NOP. A pass with blend 4 sets the flag when that bit is clear and
                // leaves it alone otherwise.
                if (b == 0)
                    flags |= GR_MATERIAL_TRANSLUCENT;
            }
            b = 0;
            continue;
        }
        // The upper limit keeps the shift inside the 32-bit mask.
        if (r.coordSet >= 0 && r.coordSet < 32)
            coordMask |= 1u << r.coordSet;
        if (r.transform >= 0)
            object->texTransformRange = std::max<uint32_t>(object->texTransformRange, uint32_t(r.transform) + 1);
        if (r.colourOp == 23 || r.alphaOp == 23)
            flags |= 0x4000;
        if (r.coordSet == -2 || r.coordSet == -3)
            flags |= 0x100000;
        if (r.argSources & 0x30C)
            flags |= 0x20000;
        if (r.argSources & 0xC30)
            flags |= 0x80000;
        if (r.stageFlags & GR_STAGE_NEW_PASS)
            flags |= 0x40000000;
        if (walking && r.alphaOp != GR_ALPHA_NOP)
            b = uint32_t(r.stageFlags) & 0x40000;
    }
    // Sets 0 and 1 give mask 3, and 3 & 4 is 0; sets 0 and 2 give 5, and 5 & 6 is 4, which fails.
    // Without gaps, the bit count below is one more than the highest set.
    ASSERT((coordMask & (coordMask + 1)) == 0);  // sets 0, 1, ... without gaps
    object->texArrayRange = uint32_t(std::popcount(coordMask));
    if (!endsWithZero)
        flags |= 0x8000000;
    // For a translucent material, blends {3, 3} do not add 0x400000, while {3, 13} do.
    if ((flags & GR_MATERIAL_TRANSLUCENT) && !(sameBlend && (firstBlend == 3 || firstBlend == 13)))
        flags |= 0x400000;
    object->flags = flags;
    return IGrMat::MakeHandle(IGrMat::MakeMaterial(uint32_t(collage.size()), collage.data(), object, creationFlags,
                                                   sortOrder));
}

HGrMaterial GrMaterialCreateFromPrograms(uint32_t passCount, HGrMaterialProgram const pixel[],
                                         HGrMaterialProgram const vertex[], const uint32_t texturesPerPass[],
                                         HandleRec * const textures[], const uint32_t stageFlags[],
                                         const int32_t coordSets[], const int32_t transforms[],
                                         const uint32_t blends[], uint32_t creationFlags, uint32_t sortOrder) {
    using IGrMat::At;
    ASSERT(PropIsInteractive());
    ASSERT(passCount >= 1 && pixel && texturesPerPass && blends);
    uint32_t textureCount = 0;
    for (uint32_t pass = 0; pass < passCount; ++pass)
        textureCount += texturesPerPass[pass];
    std::vector<CIGrTextureRef *> collage = IGrMat::Textures(textureCount, textures);
    auto * object = new CGrMatObjPasses;
    uint32_t flags = IGrMat::TranslateCreation(creationFlags, sortOrder) | 0x10000000;
    // Records made here have argSources 3, which meets neither 0x30C nor 0xC30, so the caller
    // states these two properties in the creation flags.
    if (creationFlags & 0x800000)
        flags |= 0x20000;
    if (creationFlags & 0x1000000)
        flags |= 0x80000;
    if (vertex)
        flags |= 0x20000000;
    uint32_t stage = 0;
    for (uint32_t pass = 0; pass < passCount; ++pass) {
        for (uint32_t t = 0; t < texturesPerPass[pass]; ++t, ++stage) {
            uint32_t stageFlag = At(stageFlags, stage);
            int32_t coord = At(coordSets, stage);
            if (coord < 0)
                stageFlag |= 0x1000000;
            int32_t transform = (stageFlag & 0x800) ? At(transforms, stage) : -1;
            if (stageFlag & 0x800000)
                flags |= 0x4000;
            object->records.push_back({3, 0, GR_ALPHA_NOP, int32_t(stageFlag), int32_t(stage), coord, transform, -1, -1});
        }
        ASSERT(blends[pass] <= 23);
        // Both kinds of program share one handle key, so the kind check is what tells a pixel
        // program from a vertex program.
        auto * pixelProgram = static_cast<GrIdObject *>(HandleGetObject(pixel[pass], HandleKey("grmp")));
        ASSERT(pixelProgram && pixelProgram->Kind() == GR_KIND_PIXEL_PROGRAM);
        GrIdObject * vertexProgram = nullptr;
        if (vertex && vertex[pass]) {
            vertexProgram = static_cast<GrIdObject *>(HandleGetObject(vertex[pass], HandleKey("grmp")));
            ASSERT(vertexProgram && vertexProgram->Kind() == GR_KIND_VERTEX_PROGRAM);
        }
        // Each pass takes two slots, pixel then vertex, with null for a missing vertex program, so
        // pass 2 starts at slot 4. The references also keep the addresses in the key from being
        // reused.
        for (GrIdObject * program : {pixelProgram, vertexProgram}) {
            if (program)
                program->AddRef();
            object->programs.push_back(program);
        }
        object->records.push_back(IGrMat::PassEnd(int32_t(blends[pass]), 0, int32_t(pixelProgram->Id()),
                                                  vertexProgram ? int32_t(vertexProgram->Id()) : -1));
        object->passCounts.push_back(texturesPerPass[pass] + 1);
        if (!IGrMat::OpIn(blends[pass], {3, 13}))
            flags |= 0x400000;
    }
    // The first pass decides: {0, 4} ends without 0x400000, {4} adds both flags, and {3, 13} adds
    // GR_MATERIAL_TRANSLUCENT alone.
    if (IGrMat::OpIn(blends[0], {0, 1, 2}))
        flags &= ~0x400000u;
    else
        flags |= GR_MATERIAL_TRANSLUCENT;
    object->key.push_back(char(IGrMat::KIND_PROGRAMS));
    GrKeyAppend(&object->key, flags);
    GrKeyAppend(&object->key, object->passCounts.data(), object->passCounts.size());
    GrKeyAppend(&object->key, object->programs.data(), object->programs.size());
    // The key leaves out argSources, which is constant, and the texture index, which is the
    // stage's running number.
    for (const GrStageRecord & r : object->records) {
        GrKeyAppend(&object->key, r.colourOp);
        GrKeyAppend(&object->key, r.stageFlags);
        GrKeyAppend(&object->key, r.coordSet);
        GrKeyAppend(&object->key, r.transform);
        // A pass end would otherwise give a range of 0x7FFFFFFF + 1 = 0x80000000.
        if (r.alphaOp != GR_OP_NONE) {
            if (r.coordSet >= 0)
                object->texArrayRange = std::max<uint32_t>(object->texArrayRange, uint32_t(r.coordSet) + 1);
            if (r.transform >= 0)
                object->texTransformRange = std::max<uint32_t>(object->texTransformRange, uint32_t(r.transform) + 1);
        }
    }
    object->flags = flags;
    return IGrMat::MakeHandle(IGrMat::MakeMaterial(uint32_t(collage.size()), collage.data(), object, creationFlags,
                                                   sortOrder));
}
