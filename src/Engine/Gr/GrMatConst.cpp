/*
 * Keeps a registry that gives each distinct constant name an id, counting up from 0. Registration
 * looks a name up through a hash table and adds an entry when there is none; entries are not
 * removed, so ids and name pointers stay good until the registry is destroyed at exit.
 */
#include "Engine/Gr/GrMatConst.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace IGrMatConst {

struct Entry {
    std::string name;
    uint32_t    id = 0;
    uint32_t    registers = 0;
    CHashLink   link;
};

struct Registry {
    // Owns the entries. Each is allocated separately, so its address holds while the vector grows;
    // the table links them in place.
    std::vector<std::unique_ptr<Entry>> entries;
    THashTable<Entry>                   table{&Entry::link};  // goes first, unlinking the entries
    uint32_t                            nextId = 0;
};

// Made on first use: modules may register from their static initialisers.
Registry & Get() {
    static Registry registry;
    return registry;
}

} // namespace IGrMatConst

uint32_t GrMatConstRegister(const char name[], uint32_t registers) {
    ASSERT(name);
    IGrMatConst::Registry & registry = IGrMatConst::Get();
    uint32_t hash = StrHashA(name);
    // Different names can share a hash, so the name itself is compared too.
    IGrMatConst::Entry * entry =
        registry.table.Find(hash, [&](const IGrMatConst::Entry & candidate) { return candidate.name == name; });
    if (entry) {
        if (entry->registers != registers) {
            LogPrintA(LOG_LEVEL_ERROR, "Constant %s already specified as %u registers not %u.", name,
                      entry->registers, registers);
            entry->registers = std::min(entry->registers, registers);
        }
        return entry->id;
    }
    entry = registry.entries.emplace_back(std::make_unique<IGrMatConst::Entry>()).get();
    entry->name = name;
    entry->id = registry.nextId++;
    entry->registers = registers;
    HashInsert(&registry.table, entry, hash);
    return entry->id;
}

uint32_t GrMatConstGetRegister(const char name[]) {
    return GrMatConstRegister(name, 1);
}

const char * GrMatConstGetName(uint32_t id) {
    const IGrMatConst::Registry & registry = IGrMatConst::Get();
    // The table is keyed by name, so finding an id means walking all entries.
    for (const IGrMatConst::Entry * entry = registry.table.Head(); entry; entry = registry.table.Next(entry)) {
        if (entry->id == id)
            return entry->name.c_str();
    }
    return "";
}
