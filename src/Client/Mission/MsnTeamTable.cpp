// The team table's container: built and destroyed with the mission client's context.
#include "Base/rtl/EdError.h"
#include "Client/Mission/MsnTeam.h"

using MissionClient::TeamEntry;

namespace IMsnTeam {

constexpr uint32_t INDEX_GROWTH = 64;
constexpr size_t FIRST_BUCKETS = 8;

} // namespace IMsnTeam

MsnTeamTable * MsnTeamTableInit(MsnTeamTable * table) {
    ASSERT(table);
    table->count = 0;
    table->entries.Free();
    table->entries.SetGrowth(IMsnTeam::INDEX_GROWTH);
    HashInit(&table->byKey);
    // The table links entries through their own link member, so it needs that member's offset
    // before the first insertion.
    HashSetup(&table->byKey, ListMemberOffset(&TeamEntry::link), IMsnTeam::FIRST_BUCKETS);
    return table;
}

void MsnTeamTableClear(MsnTeamTable * table) {
    ASSERT(table);
    // Each entry is unlinked before it is deleted, because its link lies inside it. Taking the
    // head afresh each time avoids stepping from a freed entry.
    while (TeamEntry * entry = table->byKey.Head()) {
        HashRemove(&table->byKey, entry);
        delete entry->nameRecord;
        delete entry->guildRecord;
        delete entry;
    }
    table->entries.Truncate(0);
    table->count = 0;
}

void MsnTeamTableDestroy(MsnTeamTable * table) {
    ASSERT(table);
    // Entries must go while the list can still reach them.
    MsnTeamTableClear(table);
    HashDestroy(&table->byKey);
    table->entries.Free();
}
