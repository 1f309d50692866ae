// Zone definitions: what a zone scatters. Each entry is one kind of object (its level, fade
// start, radii, density, scale variation and noise type) with a weighted choice of models;
// definitions are numbered and counted by the zones that use them.
#pragma once
#include <cstdint>
#include <vector>

constexpr uint32_t ZN_MAX_DEFINITION_ID = 65535;

struct ZnDefEntry {
    uint32_t level;           // 0-4: cells of 96 << level units
    uint32_t fadeClass;
    float    fadeStart;
    float    radius;
    float    exclusion;
    float    density;
    float    scaleVariation;  // 0-0.5
    uint32_t distribution;    // noise type 0-4
    uint32_t modelCount;
    const float *    thresholds;
    const uint32_t * flags;
    const wchar_t * const * names;
    void **          modelSlots;  // filled when placement first needs the model
    float *          fadeDistances;
};

// One block: this header, the entries, the per-model arrays and the model names.
struct ZnDefinition {
    uint32_t     id;
    int32_t      useCount;
    uint32_t     entryCount;
    uint32_t     modelCount;
    ZnDefEntry * entries;
};

struct ZnDefEntrySource {
    uint32_t fadeClass;
    float    radius;
    float    exclusion;
    float    density;
    float    scaleVariation;
    uint32_t distribution;
    uint32_t modelCount;
};

// A definition as a section gives it; names may be left out (all empty).
struct ZnDefSource {
    uint32_t id = 0;  // 0: the next free id
    std::vector<ZnDefEntrySource> entries;
    std::vector<float>            thresholds;
    std::vector<uint32_t>         flags;
    std::vector<const wchar_t *>  names;
};

struct ZnDefSet {
    std::vector<ZnDefinition *> table{nullptr};  // by id; slot 0 stays empty
    std::vector<uint32_t>       freeIds;         // taken again last first
    uint32_t                    created = 0;
    uint32_t                    detail = 1;      // the ground-cover detail level of the zones object

    ZnDefSet() = default;
    ~ZnDefSet();
    ZnDefSet(const ZnDefSet &) = delete;
    ZnDefSet & operator=(const ZnDefSet &) = delete;
};

// The id a definition of that source would take (above ZN_MAX_DEFINITION_ID when none is left).
uint32_t ZnDefNextId(const ZnDefSet * set, uint32_t id);
// Whether the source can be created: its id free and at most ZN_MAX_DEFINITION_ID, its values in
// range and its model counts adding up to its models.
bool ZnDefSourceValid(const ZnDefSet * set, const ZnDefSource & source);
ZnDefinition * ZnDefCreate(ZnDefSet * set, const ZnDefSource & source);
ZnDefinition * ZnDefFind(const ZnDefSet * set, uint32_t id);
void ZnDefAddUse(ZnDefinition * definition);
void ZnDefReleaseUse(ZnDefinition * definition);
// Destroys every unused definition; their ids become free.
void ZnDefCollect(ZnDefSet * set);
void ZnDefSetDestroy(ZnDefSet * set);
// View distance of a level at a detail level, and the fade start of an entry there.
int32_t ZnDefViewDistance(uint32_t level, uint32_t detail);
float   ZnDefFadeStart(uint32_t level, uint32_t fadeClass, uint32_t detail);
uint32_t ZnDefLevel(float radius);
