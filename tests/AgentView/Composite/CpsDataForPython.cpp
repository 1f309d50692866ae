// Driven by tools/content/composites.py (OV_CPS_DIR): the dump of every file it wrote, the edge
// cases as one table, and the damaged copies parsed from blocks that end at a guarded page.
#include "AgentView/Composite/Cps.h"
#include "AgentView/Composite/CpsData.h"
#include "Os/OsMemGuard.h"
#include "Support/TestFolder.h"
#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Ids = std::vector<uint32_t>;

std::filesystem::path Folder() {
    const char * folder = std::getenv("OV_CPS_DIR");
    return folder ? std::filesystem::path(folder) : std::filesystem::path();
}

bool ParseGuarded(const std::string & bytes) {
    void * block = OsGuardedAlloc(bytes.size());
    std::memcpy(block, bytes.data(), bytes.size());
    const bool parsed = CpsDataParse(static_cast<const uint8_t *>(block), bytes.size());
    OsGuardedFree(block);
    return parsed;
}

std::string Joined(const Ids & ids) {
    std::string out;
    for (uint32_t id : ids) {
        out += ' ';
        out += std::to_string(id);
    }
    return out;
}

// Every list of every race (one beyond the count too) and every record, as composites.py writes
// its expectation.
std::string Dump(const std::string & name, bool parsed) {
    std::ostringstream out;
    out << "file " << name << "\nparsed " << parsed << "\n";
    if (!parsed)
        return out.str();
    uint32_t count = 0;
    const CpsRecord * records = CpsDataGetRecords(&count);
    out << "races " << CpsDataGetRaceCount() << " records " << count << "\n";
    for (uint32_t race = 0; race <= CpsDataGetRaceCount(); ++race)
        for (uint32_t profession = 0; profession < CPS_PROFESSIONS; ++profession)
            for (uint32_t list = 0; list < CPS_LISTS; ++list) {
                uint32_t length = 0;
                const uint16_t * ids = CpsDataGetChoiceList(list, race, profession, &length);
                if (!ids)
                    continue;
                out << "list " << race << " " << profession << " " << list << ":";
                for (uint32_t i = 0; i < length; ++i)
                    out << " " << ids[i];
                out << "\n";
            }
    for (uint32_t id = 0; id < count; ++id) {
        out << "record " << id << " 0x" << std::hex << records[id].header << std::dec;
        for (uint32_t field : records[id].fields)
            out << " " << field;
        out << "\n";
    }
    Ids all, exact, asked;
    CpsPreloadAllComposites(&all);
    for (uint32_t id = 1; id < count; ++id)
        asked.push_back(id);
    CpsPreloadComposites(uint32_t(asked.size()), asked.data(), &exact);
    out << "manifest1" << Joined(all) << "\nmanifest0" << Joined(exact) << "\n";
    return out.str();
}

TEST(CpsDataForPython, DISABLED_Dump) {
    const std::filesystem::path folder = Folder();
    ASSERT_FALSE(folder.empty());
    std::ifstream names(folder / "files.txt");
    std::ofstream dump(folder / "dump.txt", std::ios::binary);
    std::string name;
    while (names >> name) {
        const std::string bytes = TestReadFile(folder / (name + ".bin"));
        dump << Dump(name, ParseGuarded(bytes)) << "\n";
    }
    ASSERT_TRUE(dump.good());
}

struct CEdgeCase {
    const char * file;
    bool         parsed;
    uint32_t     records;
    // A list lookup: list, race, profession and the ids found (empty: none).
    uint32_t list, race, profession;
    Ids      found;
};

TEST(CpsDataForPython, DISABLED_EdgeCases) {
    const std::filesystem::path folder = Folder();
    ASSERT_FALSE(folder.empty());
    const CEdgeCase cases[] = {
        // No races: no list is found, the records are read.
        {"no_races", true, 3, 3, 0, 0, {}},
        // Profession 0 (chapter 0) of race 2 falls back to race 0.
        {"fallback", true, 3, 3, 2, 0, {1}},
        // Profession 9 (chapter 3) of race 2 falls back to race 2 itself: empty.
        {"fallback", true, 3, 3, 2, 9, {}},
        {"fallback", true, 3, 3, 0, 9, {2}},
        // Mask 0x401: field 0, then field 10.
        {"mask_401", true, 2, 3, 0, 0, {}},
        // A header cut after one to three bytes ends the records; missing fields fail.
        {"partial_header_1", true, 2, 3, 0, 0, {}},
        {"partial_header_2", true, 2, 3, 0, 0, {}},
        {"partial_header_3", true, 2, 3, 0, 0, {}},
        {"missing_fields", false, 0, 3, 0, 0, {}},
        {"texture_1000", true, 2, 3, 0, 0, {}},
    };
    for (const CEdgeCase & c : cases) {
        SCOPED_TRACE(c.file);
        const std::string bytes = TestReadFile(folder / (std::string(c.file) + ".bin"));
        ASSERT_FALSE(bytes.empty());
        CTestLogLines log;
        EXPECT_EQ(ParseGuarded(bytes), c.parsed);
        EXPECT_EQ(log.Lines().size(), c.parsed ? 0u : 1u);
        uint32_t count = 0;
        CpsDataGetRecords(&count);
        EXPECT_EQ(count, c.records);
        uint32_t length = 7;
        const uint16_t * ids = CpsDataGetList(c.list, c.race, c.profession, &length);
        EXPECT_EQ(Ids(ids, ids + length), c.found);
        EXPECT_EQ(ids == nullptr, c.found.empty());
    }
    ASSERT_TRUE(ParseGuarded(TestReadFile(folder / "mask_401.bin")));
    const CpsRecord * record = CpsDataGetRecord(1);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->fields[0], 700u);
    EXPECT_EQ(record->fields[10], 710u);
    EXPECT_EQ(Ids(record->fields + 1, record->fields + 10), Ids(9, 0));

    ASSERT_TRUE(ParseGuarded(TestReadFile(folder / "texture_1000.bin")));
    Ids low, exact;
    CpsManifestReserve(CpsDataGetRecord(1), CPS_MANIFEST_LOW_TEXTURES, &low);
    CpsManifestReserve(CpsDataGetRecord(1), CPS_MANIFEST_EXACT, &exact);
    EXPECT_EQ(low, Ids{1001});
    EXPECT_EQ(exact, Ids{1000});
}

// Each damaged file loads, and then answers every query, or fails with its line.
TEST(CpsDataForPython, DISABLED_Mutants) {
    const std::filesystem::path folder = Folder();
    ASSERT_FALSE(folder.empty());
    const std::string blob = TestReadFile(folder / "mutants.bin");
    std::ofstream outcomes(folder / "mutants.txt");
    size_t at = 0;
    while (at + 4 <= blob.size()) {
        uint32_t size = 0;
        std::memcpy(&size, blob.data() + at, 4);
        ASSERT_LE(at + 4 + size, blob.size());
        const std::string bytes = blob.substr(at + 4, size);
        at += 4 + size;
        CTestLogLines log;
        const bool parsed = ParseGuarded(bytes);
        EXPECT_EQ(log.Lines().size(), parsed ? 0u : 1u);
        outcomes << (parsed ? "ok" : "fail") << "\n";
        if (parsed)
            Dump("mutant", true);
    }
    ASSERT_TRUE(outcomes.good());
}

} // namespace
