// Material effects: the two effect tables (the archive's, for models from the archive; the named
// one, for loose model files), their loading, and the lookup of the stages an effect key appends.
#pragma once
#include "Engine/Gr/GrTexture.h"
#include "Engine/Model/Qmet.h"

#include <cstdint>
#include <vector>

constexpr uint32_t MDL_EFFECTS_FILE_ID = 206255;
constexpr uint32_t MDL_EFFECT_MAX_STAGES = 16;
constexpr size_t   MDL_ART_ROOT_CHARS = 260;

// Result flags of a lookup.
enum : uint32_t {
    MDL_EFFECT_PROJECTED = 0x800,
    MDL_EFFECT_TINT      = 0x1000,
};

struct ModelEffectTable {
    explicit ModelEffectTable(bool idsOnly = false) : byIdOnly(idsOnly) {}
    ~ModelEffectTable();
    ModelEffectTable(const ModelEffectTable &) = delete;
    ModelEffectTable & operator=(const ModelEffectTable &) = delete;

    const bool              byIdOnly;        // a downloaded file may name only archive files
    std::vector<uint8_t>    data;            // the file as read
    uint8_t *               header = nullptr;  // the data once accepted
    std::vector<HGrTexture> fileTextures;    // owned
    std::vector<HGrTexture> colourTextures;  // owned, 4 x 4 solid
};

// The stages a lookup appends, each array indexed by stage.
struct ModelEffectStages {
    HGrTexture textures[MDL_EFFECT_MAX_STAGES];
    uint32_t   ops[MDL_EFFECT_MAX_STAGES];
    uint32_t   flags[MDL_EFFECT_MAX_STAGES];
    int32_t    sources[MDL_EFFECT_MAX_STAGES];
    uint32_t   transforms[MDL_EFFECT_MAX_STAGES];
};

ModelEffectTable * ModelEffectsArchiveTable();
ModelEffectTable * ModelEffectsNamedTable();
// The folder effect files' names are relative to ("ArtRoot" in development builds).
const wchar_t *    ModelEffectsArtRoot();

// Resets both tables, then loads the archive table from the file id (0: none) and the named
// table from the file name (null: none).
void ModelEffectsLoad(uint32_t fileId, const wchar_t * name);
// Reads and accepts the file, converts its stage codes, loads its textures and colours; a
// refused file is logged and leaves the table empty.
void ModelEffectsInitialize(ModelEffectTable * table, const wchar_t * name);
// The acceptance of bytes read as `name` (logged when refused), and their conversion.
bool ModelEffectsAccept(const wchar_t * name, uint8_t * data, size_t size, bool byIdOnly);
void ModelEffectTableReset(ModelEffectTable * table);
// Appends the key's stages behind `*stageCount` (up to 16) with the projection slot as transform
// where the effect projects; ORs the result flags; hands out the entry. False when not found.
bool ModelLookupEffect(const ModelEffectTable * table, uint32_t key, uint32_t * stageCount, ModelEffectStages * stages,
                       uint32_t projectionSlot, uint32_t * resultFlags, const uint8_t ** entry);
