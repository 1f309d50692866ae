// Composite data files for tests, packed as the program reads them.
#pragma once
#include "AgentView/Composite/CpsData.h"

#include <algorithm>
#include <array>
#include <map>
#include <tuple>
#include <vector>

// The face and hair lists of sex 0 and sex 1.
constexpr uint32_t LIST_FACES[2] = {11, 10}, LIST_HAIR[2] = {13, 12};

// A composite data file as the program reads it.
class CCpsFileBuilder {
public:
    // Pack writes the race count as a single byte, so it has to stay below 256.
    explicit CCpsFileBuilder(uint32_t races) : m_races(races) {}
    // Stores a record and returns its id for use in List. Ids begin at 1, because m_records starts
    // with the empty record 0. The mask is worked out from the fields that are not zero, so a
    // field of 0 is left out of the file; with field 10 alone set it is 0x400.
    uint16_t Add(uint32_t kind, uint32_t profession, const std::array<uint32_t, CPS_FIELDS> & fields,
                 uint32_t flags = 0) {
        uint32_t presence = 0;
        for (uint32_t f = 0; f < CPS_FIELDS; ++f)
            if (fields[f])
                presence |= 1u << f;
        CpsRecord record{kind << CPS_HEADER_KIND_SHIFT | profession << CPS_HEADER_PROFESSION_SHIFT | flags | presence, {}};
        std::copy(fields.begin(), fields.end(), record.fields);
        m_records.push_back(record);
        return uint16_t(m_records.size() - 1);
    }
    // A second call for the same race, profession and list replaces the first. The ids are not
    // checked, so a test may name records that do not exist.
    void List(uint32_t race, uint32_t profession, uint32_t list, std::vector<uint16_t> ids) {
        m_lists[{race, profession, list}] = std::move(ids);
    }
    // Writes the race count, every list of every race and then the records. Lists carry no label
    // in the file, so their place in this order is what identifies them.
    std::vector<uint8_t> Pack() const {
        std::vector<uint8_t> out{uint8_t(m_races)};
        // Low byte first, and put32 below sends the low half first, so the bytes do not depend on
        // the machine.
        auto put16 = [&](uint32_t v) { out.push_back(uint8_t(v)), out.push_back(uint8_t(v >> 8)); };
        auto put32 = [&](uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
        for (uint32_t r = 0; r < m_races; ++r)
            for (uint32_t p = 0; p < CPS_PROFESSIONS; ++p)
                for (uint32_t t = 0; t < CPS_LISTS; ++t) {
                    // A list that was never given must still be written, as length 0; leaving it
                    // out would shift all the lists after it.
                    const auto found = m_lists.find({r, p, t});
                    const std::vector<uint16_t> ids = found == m_lists.end() ? std::vector<uint16_t>{} : found->second;
                    put16(uint32_t(ids.size()));
                    for (uint16_t id : ids)
                        put16(id);
                }
        for (const CpsRecord & record : m_records) {
            put32(record.header);
            // The shift binds tighter than the &, so this tests bit f. Only fields named in the
            // mask are written, in rising order, which is how a reader knows which value is which.
            for (uint32_t f = 0; f < CPS_FIELDS; ++f)
                if (record.header >> f & 1)
                    put32(record.fields[f]);
        }
        return out;
    }

private:
    uint32_t                                                               m_races;
    std::map<std::tuple<uint32_t, uint32_t, uint32_t>, std::vector<uint16_t>> m_lists;
    std::vector<CpsRecord>                                                 m_records{CpsRecord{}};
};

// One record in every list a player composite of the profession needs, in each race: the
// skeleton file for the skeleton and the part file for every piece, without textures.
inline void CpsTestPlayerLists(CCpsFileBuilder & file, uint32_t races, uint32_t profession, uint32_t skeleton,
                               uint32_t part) {
    // Field 10 alone is filled, so these records name a model file and no textures.
    std::array<uint32_t, CPS_FIELDS> shared{};
    shared[10] = part;
    for (uint32_t race = 0; race < races; ++race) {
        std::array<uint32_t, CPS_FIELDS> bones{};
        bones[10] = skeleton;
        // The skeleton goes into list 1 with kind 0; for the pieces below, list number and kind
        // are the same. Each race adds nine records: one skeleton, two faces, two hair pieces and
        // kinds 3 to 6.
        file.List(race, profession, 1, {file.Add(0, profession, bones)});
        for (uint32_t sex = 0; sex < 2; ++sex) {
            file.List(race, profession, LIST_FACES[sex], {file.Add(LIST_FACES[sex], profession, shared)});
            file.List(race, profession, LIST_HAIR[sex], {file.Add(LIST_HAIR[sex], profession, shared)});
        }
        for (uint32_t kind = 3; kind <= 6; ++kind)
            file.List(race, profession, kind, {file.Add(kind, profession, shared)});
    }
}
