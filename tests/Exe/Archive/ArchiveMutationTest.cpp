// Randomly damaged archives: each opens (repaired when needed, then sound) or fails cleanly.
#include "ArchiveDisk.h"

#include "Base/rtl/Crc.h"
#include "Exe/ExeArchiveInternal.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <random>
#include <set>

namespace {

constexpr uint32_t SEED = 20261214;
constexpr int CASES = 5000;

using Versions = std::map<std::pair<uint32_t, uint8_t>, std::set<uint32_t>>;  // CRCs ever written

// A multi-file archive with aliases, deletions and rewrites, so that older tables and data lie
// about the file.
Bytes BuildArchive(Versions * versions) {
    CArchiveDisk disk;
    CExeArchive * archive = disk.Open(true);
    std::mt19937 random(7);
    for (int op = 0; op < 60; ++op) {
        uint32_t id = 1 + random() % 12;
        uint8_t stream = uint8_t(random() % 3);
        if (op % 9 == 8) {
            ExeArchiveAliasId(archive, id | 0x80000000, id);
        } else if (op % 11 == 10) {
            ExeArchiveDeleteId(archive, id);
        } else {
            Bytes data(random() % 3000);
            for (uint8_t & b : data)
                b = uint8_t(random());
            ExeArchiveWriteStream(archive, id, stream, data.data(), uint32_t(data.size()), 0);
            uint32_t crc = data.empty() ? 0 : CrcUpdate(0, data.data(), data.size());
            (*versions)[{id, stream}].insert(crc);
            (*versions)[{id | 0x80000000, stream}].insert(crc);
        }
        disk.CompleteAll();
    }
    disk.Close();
    return disk.File();
}

void Damage(Bytes & file, std::mt19937 & random) {
    int kinds = 1 + random() % 3;
    for (int k = 0; k < kinds && !file.empty(); ++k) {
        switch (random() % 4) {
        case 0:  // flipped bytes
            for (int n = 1 + random() % 8; n > 0; --n)
                file[random() % file.size()] ^= uint8_t(1 + random() % 255);
            break;
        case 1:  // truncated
            file.resize(random() % file.size());
            break;
        case 2: {  // zeroed range
            size_t at = random() % file.size();
            size_t length = std::min<size_t>(file.size() - at, 1 + random() % 2048);
            std::fill(file.begin() + at, file.begin() + at + length, 0);
            break;
        }
        default:  // one flipped byte in a table or header field
            file[(random() % (file.size() / 24 + 1)) * 24 % file.size()] ^= 0x40;
            break;
        }
    }
}

uint32_t Word(const Bytes & file, size_t at) {
    uint32_t value;
    std::memcpy(&value, file.data() + at, 4);
    return value;
}

void SetWord(Bytes & file, size_t at, uint32_t value) {
    std::memcpy(file.data() + at, &value, 4);
}

// Stores the table's CRC in entry 3 (which it leaves out).
void SealTable(Bytes & file, uint64_t table, uint32_t size) {
    uint32_t crc = CrcUpdate(0, file.data() + table, 72);
    crc = CrcUpdate(crc, file.data() + table + 96, size - 96);
    SetWord(file, size_t(table + 72 + 20), crc);
}

// Damage behind valid CRCs: a field of the current table (or of its directory) gets an odd value
// and the CRCs are made to match, so that only the loader's checks of values stand in the way.
void DamageSealed(Bytes & file, std::mt19937 & random) {
    if (file.size() < 32)
        return;
    uint64_t table;
    std::memcpy(&table, file.data() + 16, 8);
    uint32_t size = Word(file, 24);
    if (size < 384 || size % 24 || table > file.size() || size > file.size() - table)
        return;
    const uint32_t n = size / 24;
    const uint32_t odd[] = {0, 1, 2, 3, 15, 16, 17, n - 1, n, n + 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF,
                            uint32_t(file.size()), uint32_t(file.size() - 512), 512, 1024};
    const uint32_t value = random() % 2 ? odd[random() % std::size(odd)] : uint32_t(random());
    const uint64_t dirOffset = [&] { uint64_t v; std::memcpy(&v, file.data() + table + 48, 8); return v; }();
    const uint32_t dirSize = Word(file, size_t(table + 56));
    const bool dirInFile = dirSize && dirOffset <= file.size() && dirSize <= file.size() - dirOffset;
    if (random() % 3 == 0 && dirInFile && dirSize >= 8) {
        size_t slot = size_t(dirOffset) + (random() % (dirSize / 8)) * 8 + (random() % 2) * 4;
        SetWord(file, slot, value);
        SetWord(file, size_t(table + 48 + 20), CrcUpdate(0, file.data() + dirOffset, dirSize));
    } else {
        // Any 32-bit field of any entry but the table's own CRC.
        size_t field = size_t(table) + (random() % n) * 24 + (random() % 6) * 4;
        if (field != table + 72 + 20)
            SetWord(file, field, value);
    }
    SealTable(file, table, size);
}

// Every stream that reads back has one of the contents ever written for it (unless `versions` is
// null: sealed damage may move a stream to another id or number); *unreadable counts those whose
// bytes no longer match their CRC.
std::string CheckContents(CExeArchive * archive, const Versions * versions, int * unreadable) {
    TArray<ArchiveListRecord> records;
    ExeArchiveListEntries(archive, &records);
    *unreadable = 0;
    for (const ArchiveListRecord & r : records) {
        for (uint32_t id : {r.lowestId, r.highestId}) {
            Bytes data;
            if (!ArchiveReadStream(archive, id, r.stream, &data)) {
                ++*unreadable;
                continue;
            }
            if (!versions)
                continue;
            auto known = versions->find({id, r.stream});
            uint32_t crc = data.empty() ? 0 : CrcUpdate(0, data.data(), data.size());
            if (known == versions->end() || !known->second.count(crc))
                return "stream content never written";
        }
    }
    return {};
}

}  // namespace

TEST(ArchiveMutation, DamagedArchivesOpenSoundOrFail) {
    std::printf("archive mutation seed %u, %d cases\n", SEED, CASES);
    Versions versions;
    const Bytes original = BuildArchive(&versions);
    std::mt19937 random(SEED);
    int opened = 0, repairedOnRead = 0;
    CTestAssertCatcher catcher;
    for (int n = 0; n < CASES; ++n) {
        Bytes file = original;
        const bool sealed = n % 3 == 2;
        if (sealed)
            DamageSealed(file, random);
        else
            Damage(file, random);
        const Versions * known = sealed ? nullptr : &versions;
        const bool create = n % 2;
        SCOPED_TRACE("case " + std::to_string(n));
        try {
            CArchiveDisk disk(file);
            if (!disk.Open(create))
                continue;
            ++opened;
            disk.CompleteAll();
            int unreadable;
            ASSERT_EQ(ArchiveCheckInvariants(disk.Archive(), false), "");
            ASSERT_EQ(CheckContents(disk.Archive(), known, &unreadable), "");
            if (!create)
                continue;
            // A stream that fails its CRC asks for a repair, as the file layer does; the next
            // open carries it out and leaves every stream readable.
            if (unreadable) {
                ++repairedOnRead;
                ExeArchiveRequestRepair(disk.Archive());
                disk.CompleteAll();
                disk.Close();
                ASSERT_TRUE(disk.Open(true));
                disk.CompleteAll();
            }
            ASSERT_EQ(ArchiveCheckInvariants(disk.Archive()), "");
            ASSERT_EQ(CheckContents(disk.Archive(), known, &unreadable), "");
            ASSERT_EQ(unreadable, 0);
            disk.Close();
            CArchiveDisk again(disk.File());
            ASSERT_TRUE(again.Open(false));
            ASSERT_EQ(ArchiveCheckInvariants(again.Archive()), "");
        } catch (const TestAssertion & assertion) {
            FAIL() << "assertion at " << assertion.file << ":" << assertion.line;
        }
    }
    std::printf("opened %d of %d, %d repaired after a failed read\n", opened, CASES, repairedOnRead);
}

// The head and the reserved entries belong to no chain: a link from one of them behind a valid
// CRC is refused like any other broken chain, never followed.
TEST(ArchiveMutation, ReservedEntriesLinkNowhere) {
    Versions versions;
    const Bytes original = BuildArchive(&versions);
    uint64_t table;
    std::memcpy(&table, original.data() + 16, 8);
    const uint32_t size = Word(original, 24);
    const uint32_t n = size / 24;
    const struct {
        uint32_t entry;
        uint32_t next;
    } cases[] = {{0, 20}, {4, 0x7FFFFFFF}, {5, n}, {15, 16}, {15, 0xFFFFFFFF}};
    CTestAssertCatcher catcher;
    for (const auto & c : cases) {
        SCOPED_TRACE("entry " + std::to_string(c.entry) + " next " + std::to_string(c.next));
        Bytes file = original;
        const size_t entry = size_t(table) + c.entry * 24;
        if (c.entry)
            file[entry + 14] = 1;  // in use
        SetWord(file, entry + 16, c.next);
        SealTable(file, table, size);
        try {
            for (bool create : {false, true}) {
                CArchiveDisk disk(file);
                if (!disk.Open(create))
                    continue;
                disk.CompleteAll();
                EXPECT_EQ(ArchiveCheckInvariants(disk.Archive(), false), "");
                disk.Close();
            }
        } catch (const TestAssertion & assertion) {
            ADD_FAILURE() << "assertion at " << assertion.file << ":" << assertion.line;
        }
    }
}
