// The sound names the agent sounds choose from: the agent sound table by kind and variant bit
// (hashed at start-up), the crowd and fallback sounds by kind, the footsteps and the fixed sounds.
#include "AgentView/Sound/AvSound.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Hash.h"

#include <memory>

namespace IAvSoundTable {

constexpr uint32_t ROW_KINDS = 7;  // kinds 1-7
constexpr uint32_t SECOND_0101 = 0x0101;

// First units of kinds 1-7 by variant bit index; the second unit is 0x0101 unless listed below.
constexpr uint16_t TABLE[ROW_KINDS][AV_SOUND_VARIANTS] = {
    {0x39C6, 0x56E4, 0x39CD, 0x39D3, 0xAF5D, 0x6080, 0x39DE, 0x39DF, 0xAF63, 0x39DE},
    {0x33E5, 0xB6EE, 0x33FB, 0x3406, 0xAF69, 0xB6EE, 0x3411, 0x34B9, 0xAF6D, 0x3411},
    {0x366E, 0x3679, 0x3684, 0x3689, 0xAF73, 0xB6EF, 0x369F, 0x36AA, 0xAF74, 0x369F},
    {0xAF85, 0xAF90, 0xAF9B, 0xAFA6, 0xAFA7, 0xAFB2, 0xAFBD, 0xAFC3, 0xAFCE, 0xAFBD},
    {0x26F3, 0x26FE, 0x2709, 0x2714, 0x2715, 0x2720, 0x272B, 0x2736, 0x2741, 0x272B},
    {0x274C, 0x2757, 0x2762, 0x276D, 0x276E, 0x2779, 0x2784, 0x278F, 0x279A, 0x2784},
    {0x3C14, 0x36C0, 0x36C9, 0x388F, 0xAFD3, 0xB6F0, 0x36EC, 0x36F7, 0xAFD7, 0x36EC},
};

// The second unit of a row: kind 4 lives in 0x0102, kinds 5 and 6 in 0x0103; in the other rows
// the variants 0x10 and 0x100 are in 0x0102.
uint16_t SecondUnit(uint32_t kind, uint32_t index) {
    if (kind == 4)
        return 0x0102;
    if (kind == 5 || kind == 6)
        return 0x0103;
    return index == 4 || index == 8 ? 0x0102 : SECOND_0101;
}

struct Entry {
    CHashLink link;
    uint32_t  key;  // kind << 16 | variant bit
    wchar_t   name[3];
};

struct Table {
    THashTable<Entry> hash{&Entry::link, 256};
    Entry             entries[ROW_KINDS * AV_SOUND_VARIANTS];
};

std::unique_ptr<Table> s_table;

constexpr wchar_t CROWD[AV_SOUND_KINDS][3] = {
    {}, {}, {0x3667, 0x0101}, {0x3668, 0x0101}, {0xAF7A, 0x0102}, {0x26E8, 0x0103}, {}, {0x89D2, 0x0100},
};
constexpr wchar_t FALLBACK[AV_SOUND_KINDS][3] = {
    {}, {}, {}, {}, {}, {}, {}, {}, {0xB6F1, 0x0101}, {0xA6E1, 0x0101}, {0xB6F2, 0x0101}, {0xA6D9, 0x0101},
    {0xB6F4, 0x0101}, {0xA6DD, 0x0101}, {0xB6F3, 0x0101},
};

constexpr uint32_t GROUND_BITS[4] = {0x20, 0x2, 0x200, 0x40};
constexpr wchar_t FOOTSTEPS[2][4][3] = {
    {{0x86FA, 0x0103}, {0x8697, 0x0103}, {0x86D9, 0x0103}, {0x86B8, 0x0103}},
    {{0x86EF, 0x0103}, {0x868C, 0x0103}, {0x86CE, 0x0103}, {0x86AD, 0x0103}},
};

const wchar_t * NameOrNull(const wchar_t (&name)[3]) {
    return name[0] ? name : nullptr;
}

} // namespace IAvSoundTable

const wchar_t AV_SOUND_SWING[3] = {0x9D39, 0x0104, 0};
const wchar_t AV_SOUND_FIXED[3] = {0x8731, 0x0103, 0};
const wchar_t AV_SOUND_PARAMS[3] = {0x3E45, 0x0104, 0};

void AvSoundTableBuild() {
    using namespace IAvSoundTable;
    ASSERT(!s_table);
    s_table = std::make_unique<Table>();
    Entry * entry = s_table->entries;
    for (uint32_t kind = 1; kind <= ROW_KINDS; ++kind) {
        for (uint32_t i = 0; i < AV_SOUND_VARIANTS; ++i, ++entry) {
            entry->key = kind << 16 | 1u << i;
            entry->name[0] = TABLE[kind - 1][i];
            entry->name[1] = SecondUnit(kind, i);
            entry->name[2] = 0;
            HashInsert(&s_table->hash, entry, HashKey32(entry->key));
        }
    }
}

void AvSoundTableFree() {
    IAvSoundTable::s_table.reset();
}

const wchar_t * AvSoundTableName(uint32_t kind, uint32_t bit) {
    using namespace IAvSoundTable;
    if (!s_table)
        return nullptr;
    const Entry * entry = HashFindKey4(&s_table->hash, kind << 16 | bit, &Entry::key);
    return entry ? entry->name : nullptr;
}

const wchar_t * AvSoundCrowdName(uint32_t kind) {
    return kind < AV_SOUND_KINDS ? IAvSoundTable::NameOrNull(IAvSoundTable::CROWD[kind]) : nullptr;
}

const wchar_t * AvSoundFallbackName(uint32_t kind) {
    return kind < AV_SOUND_KINDS ? IAvSoundTable::NameOrNull(IAvSoundTable::FALLBACK[kind]) : nullptr;
}

const wchar_t * AvSoundFootstepName(uint32_t step, uint32_t ground) {
    using namespace IAvSoundTable;
    if (step > 1)
        return nullptr;
    for (uint32_t i = 0; i < 4; ++i) {
        if (ground & GROUND_BITS[i])
            return FOOTSTEPS[step][i];
    }
    return nullptr;
}
