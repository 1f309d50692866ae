/*
 * Creates, numbers, counts and destroys zone definitions, each held in one zeroed allocation.
 * ZnDefCreate expects a source that ZnDefSourceValid accepts, lays out the block and enters it in
 * the table under its id. A new definition has no uses, so ZnDefAddUse has to come before the next
 * ZnDefCollect, which destroys whatever is unused and puts the ids on the free list for
 * ZnDefNextId. Fade starts are computed at creation from the set's detail level, so that has to be
 * set beforehand.
 */
#include "Engine/Terrain/Zones/ZnDef.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <new>

namespace IZnDef {
namespace {

constexpr uint32_t TABLE_GROWTH = 64;
constexpr uint32_t MAX_DISTRIBUTION = 4;
constexpr float    MAX_SCALE_VARIATION = 0.5f;
constexpr float    LEVEL_RADIUS = 9.6f;
// Placement jitters a candidate over 0.4 of its cell less twice the radius: past a fifth of the
// largest cell (1536 units) nothing fits, and the ground check would visit every vertex under it.
constexpr float    MAX_RADIUS = 0.2f * 1536.0f;
constexpr int32_t  VIEW_DISTANCES[] = {1920, 4416, 7296, 12288, 15360};
constexpr int32_t  NEAR_VIEW_DISTANCE = 3840;  // level 0 from detail 2 on, per detail step
constexpr int32_t  FADE_LENGTHS[] = {500, 1000, 2000};

// Rounds up to pointer alignment: with 8-byte pointers 20 becomes 24, and 24 stays.
size_t Align(size_t n) {
    return (n + alignof(void *) - 1) / alignof(void *) * alignof(void *);
}

// The header sits at the start of its block, so this one FREE also releases the entries, the
// per-model arrays and the names. The destructor is called by hand because the object was made
// with placement new.
void Destroy(ZnDefinition * definition) {
    definition->~ZnDefinition();
    FREE(definition);
}

} // namespace
} // namespace IZnDef

// Destroys definitions whatever their use counts, unlike ZnDefSetDestroy, which asserts that none
// is still in use.
ZnDefSet::~ZnDefSet() {
    for (ZnDefinition * definition : table)
        if (definition)
            IZnDef::Destroy(definition);
}

int32_t ZnDefViewDistance(uint32_t level, uint32_t detail) {
    ASSERT(level < std::size(IZnDef::VIEW_DISTANCES));
    // Level 0 changes to a longer base distance here: detail 1 gives 1920 units, detail 2 gives
    // 7680. The other levels grow in proportion to the detail.
    if (level == 0 && detail >= 2)
        return IZnDef::NEAR_VIEW_DISTANCE * int32_t(detail);
    return IZnDef::VIEW_DISTANCES[level] * int32_t(detail);
}

float ZnDefFadeStart(uint32_t level, uint32_t fadeClass, uint32_t detail) {
    const int32_t v = ZnDefViewDistance(level, detail);
    const int32_t length = fadeClass < std::size(IZnDef::FADE_LENGTHS) ? IZnDef::FADE_LENGTHS[fadeClass] : 1000;
    // Fading never starts before half the view distance. At level 0 and detail 1, class 0 starts
    // at 1920 - 500 = 1420, while class 2 would start at -80 and gets 960 instead.
    return float(std::max(v - length, v / 2));
}

// The limits double from 9.6 through 19.2 and 38.4 to 76.8. A radius equal to a limit belongs to
// the next level, and from 76.8 on it is level 4.
uint32_t ZnDefLevel(float radius) {
    float limit = IZnDef::LEVEL_RADIUS;
    for (uint32_t level = 0; level < 4; ++level, limit *= 2)
        if (limit > radius)
            return level;
    return 4;
}

// Only looks at the free id without taking it, so validation and creation see the same one;
// ZnDefCreate removes it.
uint32_t ZnDefNextId(const ZnDefSet * set, uint32_t id) {
    if (id)
        return id;
    return set->freeIds.empty() ? uint32_t(set->table.size()) : set->freeIds.back();
}

bool ZnDefSourceValid(const ZnDefSet * set, const ZnDefSource & source) {
    const uint32_t id = ZnDefNextId(set, source.id);
    if (id > ZN_MAX_DEFINITION_ID || ZnDefFind(set, id))
        return false;
    // Summed in 64 bits so that large model counts cannot wrap round to the expected total.
    uint64_t models = 0;
    for (const ZnDefEntrySource & e : source.entries) {
        // Written as a negated range test so that a NaN is rejected too; the radius test below
        // does the same.
        if (!(e.scaleVariation >= 0 && e.scaleVariation <= IZnDef::MAX_SCALE_VARIATION) ||
            e.distribution > IZnDef::MAX_DISTRIBUTION)
            return false;
        if (!(e.radius >= 0 && e.radius <= IZnDef::MAX_RADIUS)) {
            LogPrintA(LOG_LEVEL_ERROR, "Zones: Zone id #%d has an object radius %g out of range", int32_t(source.id),
                      double(e.radius));
            return false;
        }
        models += e.modelCount;
    }
    return models == source.thresholds.size() && models == source.flags.size() &&
           (source.names.empty() || source.names.size() == models);
}

ZnDefinition * ZnDefFind(const ZnDefSet * set, uint32_t id) {
    return id < set->table.size() ? set->table[id] : nullptr;
}

ZnDefinition * ZnDefCreate(ZnDefSet * set, const ZnDefSource & source) {
    using namespace IZnDef;
    ASSERT(set);
    const size_t n = source.entries.size(), m = source.thresholds.size();
    ASSERT(ZnDefSourceValid(set, source));
    if (!m)
        LogPrintA(LOG_LEVEL_INFO, "Zones: Zone id #%d has zero models", int32_t(source.id));

    size_t nameChars = 0;
    for (const wchar_t * name : source.names)
        nameChars += std::wcslen(name) + 1;
    const size_t entriesAt = Align(sizeof(ZnDefinition));
    const size_t thresholdsAt = Align(entriesAt + n * sizeof(ZnDefEntry));
    const size_t flagsAt = Align(thresholdsAt + m * sizeof(float));
    const size_t namesAt = Align(flagsAt + m * sizeof(uint32_t));
    const size_t slotsAt = Align(namesAt + m * sizeof(wchar_t *));
    const size_t fadesAt = Align(slotsAt + m * sizeof(void *));
    const size_t charsAt = Align(fadesAt + m * sizeof(float));
    // Without names each model still needs one terminator, hence at least m characters.
    const size_t total = charsAt + std::max<size_t>(nameChars, m) * sizeof(wchar_t);
    auto * block = static_cast<uint8_t *>(ALLOC(total, MEM_FLAG_ZERO));

    auto * thresholds = reinterpret_cast<float *>(block + thresholdsAt);
    auto * flags = reinterpret_cast<uint32_t *>(block + flagsAt);
    auto * names = reinterpret_cast<const wchar_t **>(block + namesAt);
    auto * slots = reinterpret_cast<void **>(block + slotsAt);
    auto * fades = reinterpret_cast<float *>(block + fadesAt);
    auto * chars = reinterpret_cast<wchar_t *>(block + charsAt);
    std::copy(source.thresholds.begin(), source.thresholds.end(), thresholds);
    std::copy(source.flags.begin(), source.flags.end(), flags);
    for (size_t i = 0; i < m; ++i) {
        // Without names every model has the empty one.
        const wchar_t * name = source.names.empty() ? L"" : source.names[i];
        const size_t length = std::wcslen(name) + 1;
        std::memcpy(chars, name, length * sizeof(wchar_t));
        names[i] = chars;
        chars += length;
    }

    const uint32_t id = ZnDefNextId(set, source.id);
    // Pops the very id that ZnDefNextId has just read from the back of the list, so nothing may
    // change the list in between.
    if (!source.id && !set->freeIds.empty())
        set->freeIds.pop_back();
    if (id >= set->table.size()) {
        // Capacity grows in steps of 64 (id 70 reserves 128 slots), but the size is only id + 1,
        // because ZnDefNextId takes the size as the next fresh id.
        set->table.reserve((id / TABLE_GROWTH + 1) * TABLE_GROWTH);
        set->table.resize(id + 1, nullptr);
    }
    ASSERT(!set->table[id]);

    auto * definition = new (block) ZnDefinition{id, 0, uint32_t(n), uint32_t(m),
                                                 reinterpret_cast<ZnDefEntry *>(block + entriesAt)};
    // Each entry points at its own slice of the shared per-model arrays. With model counts 2 and 3
    // the slices start at 0 and 2; validation has made sure that the counts add up to m.
    size_t first = 0;
    for (size_t i = 0; i < n; ++i) {
        const ZnDefEntrySource & e = source.entries[i];
        const uint32_t level = ZnDefLevel(e.radius);
        new (&definition->entries[i]) ZnDefEntry{level, e.fadeClass, ZnDefFadeStart(level, e.fadeClass, set->detail),
                                                 e.radius, e.exclusion, e.density, e.scaleVariation, e.distribution,
                                                 e.modelCount, thresholds + first, flags + first, names + first,
                                                 slots + first, fades + first};
        first += e.modelCount;
    }
    set->table[id] = definition;
    ++set->created;
    return definition;
}

void ZnDefAddUse(ZnDefinition * definition) {
    ASSERT(definition);
    ++definition->useCount;
}

void ZnDefReleaseUse(ZnDefinition * definition) {
    ASSERT(definition && definition->useCount > 0);
    --definition->useCount;
}

void ZnDefCollect(ZnDefSet * set) {
    ASSERT(set);
    // Starts at 1 because slot 0 is kept empty. Ids are freed in ascending order and reused from
    // the back, so after 3 and 5 are freed, 5 is handed out first.
    for (size_t id = 1; id < set->table.size(); ++id) {
        ZnDefinition * definition = set->table[id];
        if (!definition || definition->useCount)
            continue;
        IZnDef::Destroy(definition);
        set->table[id] = nullptr;
        set->freeIds.push_back(uint32_t(id));
    }
}

void ZnDefSetDestroy(ZnDefSet * set) {
    ASSERT(set);
    ZnDefCollect(set);
    for (const ZnDefinition * definition : set->table)
        ASSERT(!definition);
}
