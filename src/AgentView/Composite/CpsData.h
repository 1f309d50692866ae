// The composite data file: the choice lists (composite ids per race, profession and list number)
// and the composite records (kind, profession, flags and up to eleven archive file ids each).
// Loaded once at start-up, read-only afterwards.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint32_t CPS_DATA_FILE = 13290;
constexpr uint32_t CPS_FIELDS = 11;          // file-id fields 0-10 of a record
constexpr uint32_t CPS_PROFESSIONS = 11;
constexpr uint32_t CPS_LISTS = 20;           // list numbers 0-19
constexpr uint32_t CPS_KIND_FIRST_ITEM = 14; // kinds from here on are item composites
constexpr uint32_t CPS_SLOT_NONE = 20;       // CpsDataGetSlot of an id without a record

// Header word bits.
constexpr uint32_t CPS_HEADER_PRESENCE = 0x7FF;
constexpr uint32_t CPS_HEADER_DYE_SECOND_PAIR = 0x800;
constexpr uint32_t CPS_HEADER_KEEP_BASE = 0x4000;
constexpr uint32_t CPS_HEADER_DEVELOPMENT = 0x20000;
constexpr uint32_t CPS_HEADER_PROFESSION_SHIFT = 18;
constexpr uint32_t CPS_HEADER_PROFESSION_MASK = 0xF;
constexpr uint32_t CPS_HEADER_KIND_SHIFT = 22;

// A record as kept: the header word, then the file-id fields (0 where the file gives none).
struct CpsRecord {
    uint32_t header;
    uint32_t fields[CPS_FIELDS];
};
static_assert(sizeof(CpsRecord) == 48);

inline uint32_t CpsRecordKind(const CpsRecord & record) {
    return record.header >> CPS_HEADER_KIND_SHIFT;
}
inline uint32_t CpsRecordProfession(const CpsRecord & record) {
    return record.header >> CPS_HEADER_PROFESSION_SHIFT & CPS_HEADER_PROFESSION_MASK;
}

enum class CpsLoadResult { Ok, NotFound, Unreadable, Corrupt };

// Frees the previous tables, then opens, reads and parses the archive file. A corrupt file is
// deleted from the default archive with write-through, so that the next start fetches it again.
CpsLoadResult CpsDataLoad(uint32_t fileId);
// Parses a whole file's bytes into the tables; false (and no tables) when the data ends inside a
// list, a header word's fields or before the race count.
bool CpsDataParse(const uint8_t * data, size_t size);
// Race count of the loaded file.
uint32_t CpsDataGetRaceCount();

// The ids of a choice list and their number, null with 0 when there is none. An empty list of
// the race falls back to the race of the profession's chapter.
const uint16_t * CpsDataGetList(uint32_t list, uint32_t race, uint32_t profession, uint32_t * count);
const uint16_t * CpsDataGetChoiceList(uint32_t list, uint32_t race, uint32_t profession, uint32_t * count);
// Null (with a warning) for id 0 and ids beyond the table.
const CpsRecord * CpsDataGetRecord(uint32_t id);
const CpsRecord * CpsDataGetRecords(uint32_t * count);
// The archive name of a file id; false (with a warning) for 0 and ids with the top bit set.
bool     CpsDataFileName(uint32_t fileId, wchar_t name[], uint32_t chars);
// Warns about 0 and ids with the top bit set; always 0.
uint32_t CpsDataCheckFileId(uint32_t fileId);
// 1 for the texture fields 1-4 and 6-9, 0 for the geometry fields 0, 5 and 10.
uint32_t CpsDataIsTextureField(uint32_t field);
uint32_t CpsDataGetSlot(uint32_t id);
uint32_t CpsDataIsItem(uint32_t id);
uint32_t CpsDataHasKindAndProfession(uint32_t id, uint32_t profession, uint32_t kind);
// The header's flag bits of a record (between its presence mask and its profession); 0 for id 0,
// and with a warning for an id without a record.
uint32_t CpsDataGetFlags(uint32_t id);
// The geometry file (field 0) of a record of the kind and profession; 0 otherwise.
uint32_t CpsDataGetValue(uint32_t id, uint32_t kind, uint32_t profession);

// Preload manifests: mode 1 adds a texture field's low-resolution companion (id + 1) instead of
// the id itself; a development record adds nothing. Ids are appended, duplicates kept.
constexpr uint32_t CPS_MANIFEST_EXACT = 0;
constexpr uint32_t CPS_MANIFEST_LOW_TEXTURES = 1;
void CpsManifestReserve(const CpsRecord * record, uint32_t mode, std::vector<uint32_t> * files);
