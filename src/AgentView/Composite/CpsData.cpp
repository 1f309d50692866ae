/*
 * Reads the composite data file into one shared set of tables and answers lookups from them: lists
 * of composite ids by race, profession and list number, and records by composite id. CpsLoadData
 * runs CpsDataLoad, which hands the file's bytes to CpsDataParse; the queries then read only the
 * tables. Until a load succeeds, and after one fails, the tables are empty and lookups find
 * nothing. Returned list and record pointers point into the tables, so they must not be kept
 * across another load or parse.
 */
#include "AgentView/Composite/CpsData.h"
#include "AgentView/Composite/Cps.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Const/ConstChar.h"

#include <array>

namespace ICpsData {

constexpr uint32_t LISTS_PER_RACE = CPS_PROFESSIONS * CPS_LISTS;

// An offset rather than a pointer, because the pool may move while later lists are still being
// appended.
struct CListRef {
    uint16_t length;
    uint32_t offset;  // into the pool
};

// Replaced whole by the next load; never freed before exit.
struct CTables {
    uint32_t              races = 0;
    std::vector<CListRef> lists;  // LISTS_PER_RACE per race, at profession * 20 + list
    std::vector<uint16_t> pool;
    std::vector<CpsRecord> records;
};

CTables s_tables;

// Drops the tables; their storage stays for the next load, and grows by doubling.
void Clear(CTables & t) {
    // With races at 0, CpsDataGetList returns before it indexes the emptied lists.
    t.races = 0;
    t.lists.clear();
    t.pool.clear();
    t.records.clear();
}

// Fields a presence mask announces (the baseline processor has no population count).
constexpr auto FIELD_COUNTS = [] {
    std::array<uint8_t, CPS_HEADER_PRESENCE + 1> counts{};
    // mask & (mask - 1) drops the lowest set bit and so names a smaller mask, already counted:
    // 1011 binary leads to 1010, whose count 2 gives 3.
    for (uint32_t mask = 1; mask <= CPS_HEADER_PRESENCE; ++mask)
        counts[mask] = uint8_t(counts[mask & (mask - 1)] + 1);
    return counts;
}();

// Assembled byte by byte, low byte first, so the data needs no alignment.
uint32_t Read16(const uint8_t * at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8;
}

uint32_t Read32(const uint8_t * at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// Reads the file into the tables in one pass, checking every length against the data first;
// null, or the part of the file inside which the data ends (*end: where that part begins).
const char * Parse(const uint8_t * data, size_t size, CTables & t, size_t * end) {
    if (!size)
        return "the race count";
    t.races = data[0];
    // Sized once from the race count; the file holds the lists in index order, so the loop below
    // fills them in sequence.
    t.lists.resize(size_t(t.races) * LISTS_PER_RACE);
    size_t at = 1;
    for (CListRef & ref : t.lists) {
        *end = at;
        // at never passes size, because each advance follows a length check; the unsigned
        // subtraction therefore cannot wrap.
        if (size - at < 2)
            return "a list length";
        const uint32_t length = Read16(data + at);
        at += 2;
        if (size - at < 2 * size_t(length))
            return "a list";
        ref.length = uint16_t(length);
        ref.offset = uint32_t(t.pool.size());
        // The pool grows before ids is taken, since growing may move it; the offset above is the
        // old size, where this list begins.
        t.pool.resize(t.pool.size() + length);
        uint16_t * ids = t.pool.data() + ref.offset;
        for (uint32_t i = 0; i < length; ++i, at += 2)
            ids[i] = uint16_t(Read16(data + at));
    }
    // One to three bytes after the last record end the section.
    while (size - at >= 4) {
        *end = at;
        // A record's id is its position in the file, so every record is stored, even the first,
        // whose id 0 Find refuses.
        CpsRecord & record = t.records.emplace_back();
        record.header = Read32(data + at);
        at += 4;
        const uint32_t presence = record.header & CPS_HEADER_PRESENCE;
        const size_t count = FIELD_COUNTS[presence];
        if (size - at < 4 * count)
            return "the fields of a record";
        // The loop below may read one word past the fields present, so it runs only where a full
        // set of words remains; records near the end of the data take the other branch.
        if (size - at >= 4 * size_t(CPS_FIELDS)) {
            // Every field's word is readable here: no branch per field, whose mask changes from
            // one record to the next.
            const uint8_t * word = data + at;
            for (uint32_t field = 0; field < CPS_FIELDS; ++field) {
                // For presence 101 binary, field 0 takes the first word; field 1 reads the second,
                // masks it to 0 and does not advance; field 2 then takes that second word.
                const uint32_t present = presence >> field & 1;
                record.fields[field] = Read32(word) & (0u - present);
                word += 4 * present;
            }
        } else {
            const uint8_t * word = data + at;
            // Each round takes the lowest bit left as the field index and clears it: 10010 binary
            // fills field 1, then field 4. The test on rest keeps zero, for which __builtin_ctz is
            // undefined, out of the call.
            for (uint32_t rest = presence; rest; rest &= rest - 1, word += 4)
                record.fields[__builtin_ctz(rest)] = Read32(word);
        }
        at += 4 * count;
    }
    return nullptr;
}

// Id 0 means no composite. Nothing is logged here; CpsDataGetRecord adds the log line for callers
// that expect a record.
const CpsRecord * Find(uint32_t id) {
    return id && id < s_tables.records.size() ? &s_tables.records[id] : nullptr;
}

bool ValidFileId(uint32_t fileId) {
    return fileId && !(fileId & 0x80000000u);
}

} // namespace ICpsData

bool CpsDataParse(const uint8_t * data, size_t size) {
    using namespace ICpsData;
    Clear(s_tables);
    size_t end = 0;
    if (const char * cut = Parse(data, size, s_tables, &end)) {
        // Drops what was read before the cut, so no lookup sees half a file.
        Clear(s_tables);
        LogPrintA(LOG_LEVEL_ERROR, "Composite data ends inside %s (byte %zu of %zu)", cut, end, size);
        return false;
    }
    return true;
}

CpsLoadResult CpsDataLoad(uint32_t fileId) {
    // Cleared before the open, so a file that cannot be opened or read leaves empty tables and not
    // the previous ones.
    ICpsData::Clear(ICpsData::s_tables);
    uint32_t error = 0;
    HFile file = FileOpenId(fileId, FILE_OPEN_READ, &error);
    if (!file) {
        LogPrintA(LOG_LEVEL_ERROR, "Composite data file %#08x cannot be opened (error %u)", fileId, error);
        return CpsLoadResult::NotFound;
    }
    uint32_t size = 0;
    const uint8_t * data = FileRead(file, &size);
    if (!data) {
        LogPrintA(LOG_LEVEL_ERROR, "Composite data file %#08x cannot be read", fileId);
        HandleClose(file);
        return CpsLoadResult::Unreadable;
    }
    const bool parsed = CpsDataParse(data, size);
    // The tables hold copies, so the data can go now; it is released through its file, which must
    // still be open.
    FileFreeData(file, data);
    HandleClose(file);
    if (!parsed) {
        LogPrintA(LOG_LEVEL_ERROR, "Composite data file %#08x is corrupt: removed from the archive", fileId);
        // Committed at once, so that the next start fetches a fresh copy.
        FileArchiveDelete(nullptr, fileId);
        FileArchiveSetWriteThrough(nullptr, true);
        return CpsLoadResult::Corrupt;
    }
    LogPrintA(LOG_LEVEL_INFO, "Composite data: %u races, %u records", ICpsData::s_tables.races,
              uint32_t(ICpsData::s_tables.records.size()));
    return CpsLoadResult::Ok;
}

const char * CpsLoadData() {
    switch (CpsDataLoad(CPS_DATA_FILE)) {
    case CpsLoadResult::Ok:
        return nullptr;
    case CpsLoadResult::Corrupt:
        return "Failed to parse composite data file (corrupt)";
    case CpsLoadResult::NotFound:
    case CpsLoadResult::Unreadable:
        break;
    }
    return "Failed to open composite data file";
}

uint32_t CpsDataGetRaceCount() {
    return ICpsData::s_tables.races;
}

const uint16_t * CpsDataGetList(uint32_t list, uint32_t race, uint32_t profession, uint32_t * count) {
    using namespace ICpsData;
    ASSERT(list < CPS_LISTS && count);
    *count = 0;
    // A character's profession comes from the server.
    if (profession >= CPS_PROFESSIONS) {
        LogPrintA(LOG_LEVEL_ERROR, "Composite list %u asked for profession %u", list, profession);
        return nullptr;
    }
    const CTables & t = s_tables;
    if (race >= t.races)
        return nullptr;
    // The race's block comes first, then the profession's, then the list: race 1, profession 2,
    // list 3 lies 2 * 20 + 3 = 43 entries into the second block.
    const uint32_t index = profession * CPS_LISTS + list;
    const CListRef * ref = &t.lists[size_t(race) * LISTS_PER_RACE + index];
    // An empty list falls back to the race numbered one below the profession's chapter: chapter 3
    // gives race 2, or race 0 if the file has only two races. Race 0 exists here, as the check
    // above has passed.
    if (!ref->length) {
        const uint32_t chapter = ConstGetProfessionChapter(profession);
        uint32_t fallback = chapter ? chapter - 1 : 0;
        if (fallback >= t.races)
            fallback = 0;
        ref = &t.lists[size_t(fallback) * LISTS_PER_RACE + index];
        if (!ref->length)
            return nullptr;
    }
    const uint16_t * ids = t.pool.data() + ref->offset;
    // One id beyond the records rejects the whole list, so a caller never gets a partly usable
    // one; *count is still 0 then.
    for (uint32_t i = 0; i < ref->length; ++i)
        if (ids[i] >= t.records.size()) {
            LogPrintA(LOG_LEVEL_ERROR, "Composite list %u of race %u, profession %u names composite %u of %u", list,
                      race, profession, ids[i], uint32_t(t.records.size()));
            return nullptr;
        }
    *count = ref->length;
    return ids;
}

const uint16_t * CpsDataGetChoiceList(uint32_t list, uint32_t race, uint32_t profession, uint32_t * count) {
    return CpsDataGetList(list, race, profession, count);
}

const CpsRecord * CpsDataGetRecord(uint32_t id) {
    const CpsRecord * record = ICpsData::Find(id);
    if (!record)
        LogPrintA(LOG_LEVEL_ERROR, "Composite %u has no record (%u records)", id,
                  uint32_t(ICpsData::s_tables.records.size()));
    return record;
}

// The array starts with record 0, so an index into it is the composite id; the count is one more
// than the highest id.
const CpsRecord * CpsDataGetRecords(uint32_t * count) {
    ASSERT(count);
    *count = uint32_t(ICpsData::s_tables.records.size());
    return ICpsData::s_tables.records.data();
}

bool CpsDataFileName(uint32_t fileId, wchar_t name[], uint32_t chars) {
    ASSERT(name && chars >= FILE_NAME_CHARS);
    // A refused id still leaves a terminated, empty name in the buffer.
    if (!ICpsData::ValidFileId(fileId)) {
        LogPrintA(LOG_LEVEL_ERROR, "Composite file id %#08x is not a file", fileId);
        name[0] = 0;
        return false;
    }
    FileIdToName(fileId, name);
    return true;
}

uint32_t CpsDataCheckFileId(uint32_t fileId) {
    if (!ICpsData::ValidFileId(fileId))
        LogPrintA(LOG_LEVEL_ERROR, "Composite file id %#08x is not a file", fileId);
    return 0;
}

uint32_t CpsDataIsTextureField(uint32_t field) {
    static const uint8_t TEXTURE_FIELDS[CPS_FIELDS] = {0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0};
    ASSERT(field < CPS_FIELDS);
    return TEXTURE_FIELDS[field];
}

// An unknown id gives CPS_SLOT_NONE without a log line, so this can be used to probe an id.
uint32_t CpsDataGetSlot(uint32_t id) {
    const CpsRecord * record = ICpsData::Find(id);
    return record ? CpsRecordKind(*record) : CPS_SLOT_NONE;
}

uint32_t CpsDataIsItem(uint32_t id) {
    const CpsRecord * record = ICpsData::Find(id);
    // Kinds from CPS_KIND_FIRST_ITEM upwards count as items; an unknown id gives 0.
    return record && CpsRecordKind(*record) >= CPS_KIND_FIRST_ITEM;
}

uint32_t CpsDataHasKindAndProfession(uint32_t id, uint32_t profession, uint32_t kind) {
    const CpsRecord * record = ICpsData::Find(id);
    return record && CpsRecordKind(*record) == kind && CpsRecordProfession(*record) == profession;
}
