// A chunk's waiting geoset, material and index list swapped into its draw model, geometry and
// texture of one form together, so that a chunk never draws one form's texture on the other's geometry.
#include "Engine/Terrain/Mesh/TrnMesh.h"

#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"

using ITerrain::CTerrain;
using ITerrain::Chunk;

namespace {

constexpr uint32_t TERRAIN_LAYER = 5;

#ifdef OV_DEV
bool s_solid = true;
#endif

// The waiting handle becomes the committed one.
void Take(HandleRec ** committed, HandleRec ** waiting) {
    HandleCloseClear(committed);
    *committed = *waiting;
    *waiting = nullptr;
}

bool ModelNear(const Chunk * chunk) {
    return chunk->flags & TRN_CHUNK_MODEL_NEAR;
}

void Rebuild(Chunk * chunk) {
    HandleCloseClear(&chunk->model);
    Take(&chunk->geoset, &chunk->newGeoset);
    Take(&chunk->material, &chunk->newMaterial);
    chunk->model = GrModelCreate(1, &chunk->geoset, &chunk->material, nullptr, nullptr);
    ASSERT(chunk->model);
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(chunk->model, 0);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    GrModelSetLayer(chunk->model, TERRAIN_LAYER);
    chunk->flags = chunk->flags & TRN_CHUNK_GEO_NEAR ? chunk->flags | TRN_CHUNK_MODEL_NEAR
                                                     : chunk->flags & ~TRN_CHUNK_MODEL_NEAR;
}

// The geoset the pending index list belongs on: the drawn one of the normal form, else a waiting
// normal-form one that a later commit will draw; none for the near form.
HandleRec * IndexTarget(const Chunk * chunk) {
    if (chunk->flags & TRN_CHUNK_NEAR)
        return nullptr;
    if (chunk->model)
        return ModelNear(chunk) ? nullptr : chunk->geoset;
    return chunk->newGeoset && !(chunk->flags & TRN_CHUNK_GEO_NEAR) ? chunk->newGeoset : nullptr;
}

// With one texture over the whole map, the chunk's corner of it: its texture coordinates (0 to 1
// over the chunk) scaled down to its share and moved to its place.
void SetMapTextureTransform(const CTerrain * terrain, const Chunk * chunk) {
    ASSERT(terrain->texSet.mode == TRN_TEX_MODE_DEBUG);
    const float w = float(terrain->chunks.w), h = float(terrain->chunks.h);
    constexpr float INSET = 1.0f / 64;
    GrTransformPush(GR_TRANSFORM_TEXTURE);
    GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
    GrTransformScaleTranslate(GR_TRANSFORM_TEXTURE, {1 / w, 1 / h, 0},
                              {(float(chunk->x) - INSET) / w, (float(chunk->y) - INSET) / h, 0});
    GrModelSetTextureTransform(chunk->model, 0);
    GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
}

} // namespace

HandleRec * TrnMeshSolidMaterial(uint32_t argb, uint32_t materialFlags, uint32_t sortOrder) {
    HandleRec * texture = GrBuildSolidTexture(argb);
    const uint32_t op = 7;
    HandleRec * material = GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, materialFlags, sortOrder);
    ASSERT(material);
    HandleClose(texture);
    return material;
}

void TrnMeshCommit(const CTerrain * terrain, Chunk * chunk) {
    ASSERT(terrain && chunk && (chunk->flags & TRN_CHUNK_PRESENT));
    if (chunk->newGeoset) {
        HandleCloseClear(&chunk->border);
        if (chunk->model && ModelNear(chunk) == bool(chunk->flags & TRN_CHUNK_GEO_NEAR)) {
            // The vertex numbering of a form never changes: the drawn triangles stay until a new list comes.
            CIGrGeoset * drawn = GrGeosetFromHandle(chunk->geoset);
            if (!ModelNear(chunk) && !chunk->pending.indices && drawn->data->indexCount)
                GrGeosetSetIndices(chunk->newGeoset, drawn->data->indexCount, drawn->data->indices.get(),
                                   drawn->data->vertexCount, 0);
            Take(&chunk->geoset, &chunk->newGeoset);
            GrModelSetPartGeoset(chunk->model, 0, chunk->geoset);
        }
    }
    if (chunk->newMaterial && chunk->model && ModelNear(chunk) == bool(chunk->flags & TRN_CHUNK_TEX_NEAR)) {
        Take(&chunk->material, &chunk->newMaterial);
        GrModelSetPartMaterial(chunk->model, 0, chunk->material);
    }
    if (chunk->newGeoset && chunk->newMaterial &&
        bool(chunk->flags & TRN_CHUNK_GEO_NEAR) == bool(chunk->flags & TRN_CHUNK_TEX_NEAR))
        Rebuild(chunk);
    if (chunk->pending.indices) {
        if (HandleRec * target = IndexTarget(chunk)) {
            GrGeosetSetIndices(target, chunk->pending.count, chunk->pending.indices, chunk->pending.highest,
                               GR_GEOSET_OWN_INDICES);
            chunk->pending.indices = nullptr;
            chunk->triangles = chunk->pending.count / 3;
        }
    }
    TrnChunkDropPending(chunk);
    chunk->flags &= ~(TRN_CHUNK_NEAR_PENDING | TRN_CHUNK_IN_COMMIT_LIST);
    if (chunk->model && terrain->texSet.mode == TRN_TEX_MODE_DEBUG)
        SetMapTextureTransform(terrain, chunk);
}

#ifdef OV_DEV
void TrnDevSetSolidMaterials(bool on) {
    s_solid = on;
}

void TrnDevSolidMaterial(Chunk * chunk) {
    if (!s_solid)
        return;
    // One colour a form, so that a form mismatch shows.
    const bool near = chunk->flags & TRN_CHUNK_GEO_NEAR;
    HandleRec * material =
        TrnMeshSolidMaterial(near ? TRN_DEV_SOLID_NEAR : TRN_DEV_SOLID_NORMAL, GR_MATERIAL_DISABLE_CULLING);
    TrnChunkSetNewMaterial(chunk, material);
    chunk->flags = near ? chunk->flags | TRN_CHUNK_TEX_NEAR : chunk->flags & ~TRN_CHUNK_TEX_NEAR;
    HandleClose(material);
}
#endif
