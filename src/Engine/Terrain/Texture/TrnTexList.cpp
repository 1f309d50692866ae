// The texture set's list of terrain textures: one record per distinct name, the colour table, and
// the files opened for writing only where the archive holds them.
#include "Engine/Terrain/Terrain.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Str.h"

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
    if (!count) {
        auto * solid = new TrnTexture();
        HashInsert(&set->byName, solid, StrHashIW(solid->name.c_str()));
        set->textures.push_back(solid);
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        TrnTexture * record = Record(set, names[i]);
        set->textures.push_back(record);
        set->colours.push_back(record->colour);
    }
}
