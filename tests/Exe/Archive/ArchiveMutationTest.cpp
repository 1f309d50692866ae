// Randomly damaged archives: each opens (repaired when needed, then sound) or fails cleanly.
#include "ArchiveDisk.h"

#include "Base/rtl/Crc.h"
#include "Exe/ExeArchiveInternal.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <set>

namespace {

constexpr uint32_t SEED = 20261214;
constexpr int CASES = 3000;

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

// Every stream that reads back has one of the contents ever written for it; *unreadable counts
// those whose bytes no longer match their CRC.
std::string CheckContents(CExeArchive * archive, const Versions & versions, int * unreadable) {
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
            auto known = versions.find({id, r.stream});
            uint32_t crc = data.empty() ? 0 : CrcUpdate(0, data.data(), data.size());
            if (known == versions.end() || !known->second.count(crc))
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
        Damage(file, random);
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
            ASSERT_EQ(CheckContents(disk.Archive(), versions, &unreadable), "");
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
            ASSERT_EQ(CheckContents(disk.Archive(), versions, &unreadable), "");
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
