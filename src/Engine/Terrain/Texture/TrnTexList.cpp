// The texture set's list of terrain textures: one record per distinct name, the colour table, and
// the files opened for writing only where the archive holds them.
#include "Engine/Terrain/Texture/TrnTexBlend.h"
#include "Engine/Terrain/Terrain.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"

#include <algorithm>

namespace {

// Only names that encode archive ids may be written back (bloated); any other name comes from a
// downloaded map and is read only, so map content never makes the program rewrite other files.
HFile OpenTextureFile(const wchar_t * name) {
    uint32_t error = 0;
    const bool archived = FileNameToId(name) != 0;
    HFile file = FileOpen(name, archived ? FILE_OPEN_READ : uint32_t(FILE_OPEN_READ | FILE_OPEN_READONLY), &error);
    if (!file || !archived)
        return file;
    if (HFile writable = FileOpen(name, FILE_OPEN_READ | FILE_OPEN_WRITE, &error)) {
        HandleClose(file);
        return writable;
    }
    return file;
}

TrnTexture * Record(TrnTexSet * set, const wchar_t * name) {
    auto nameOf = [](const TrnTexture & t) { return t.name.c_str(); };
    if (TrnTexture * known = HashFindByWideName(&set->byName, name, nameOf))
        return known;
    HFile file = OpenTextureFile(name);
    auto * record = new TrnTexture(name, file);
    if (file)
        HandleClose(file);
    HashInsert(&set->byName, record, StrHashIW(record->name.c_str()));
    return record;
}

// The record's full-size image into the next atlas tile; a record listed again keeps its tile, and
// records beyond the atlas's last tile take the transparent one, so that near cells draw without them.
void Place(TrnBlendAtlas * atlas, TrnTexture * record, uint32_t * placed) {
    if (!record->high)
        return;
    if (*placed == TRN_ATLAS_MAX_TILES) {
        record->atlasU = atlas->clear[0];
        record->atlasV = atlas->clear[1];
        return;
    }
    record->atlasU = atlas->next[0];
    record->atlasV = atlas->next[1];
    TrnBlendAtlasAddTile(atlas, record->high);
    record->high = nullptr;
    TrnBlendAtlasAdvance(atlas);
    ++*placed;
}

} // namespace

void TrnTexDestroyRecords(TrnTexSet * set) {
    ASSERT(set);
    while (TrnTexture * record = set->byName.Head()) {
        HashRemove(&set->byName, record);
        delete record;
    }
    set->textures.clear();
    set->colours.clear();
}

void TrnTexLoadList(TrnTexSet * set, uint32_t count, const wchar_t * const * names) {
    ASSERT(set && (names || !count));
    set->names.assign(names, names + count);
    if (!set->interactive)
        return;
    TrnTexDestroyRecords(set);
    if (count > TRN_ATLAS_MAX_TILES)
        LogPrintA(2, "Terrain: %u textures; near cells draw only the first %u", count, TRN_ATLAS_MAX_TILES);
    TrnBlendAtlasSetup(&set->atlas, std::min(std::max(count, 1u), TRN_ATLAS_MAX_TILES));
    uint32_t placed = 0;
    if (!count) {
        auto * solid = new TrnTexture();
        HashInsert(&set->byName, solid, StrHashIW(solid->name.c_str()));
        set->textures.push_back(solid);
        Place(&set->atlas, solid, &placed);
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        TrnTexture * record = Record(set, names[i]);
        set->textures.push_back(record);
        set->colours.push_back(record->colour);
        Place(&set->atlas, record, &placed);
    }
}
