// Archives made by tools/archive.py (an independent writer of the format), damaged on purpose:
// what opens, what the repair keeps and drops; and archives written here for it to check.
#include "ArchiveDisk.h"

#include "Base/rtl/Crc.h"
#include "Exe/ExeTestSupport.h"
#include "Support/TestAssert.h"
#include "Support/TestCaseFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Null makes each test skip. Check it before using PathOf or Cases, which build a string from it.
const char * Folder() {
    return TestCaseFilePath("OV_ARCHIVE_FIXTURES");
}

std::string PathOf(const std::string & name) {
    return std::string(Folder()) + "\\" + name;
}

// Field 0 of a case is its kind and field 1 the archive it belongs to; the meaning of the rest
// depends on the kind.
std::vector<TestCase> Cases(std::initializer_list<const char *> kinds) {
    return TestReadCases(PathOf("cases.txt").c_str(), kinds);
}

uint32_t Number(const std::string & text) {
    // Base 0 follows the prefix: "0x10" is 16, "10" is 10 and "010" is 8.
    return uint32_t(std::stoul(text, nullptr, 0));
}

// Depends on size and seed alone, so equal arguments give equal bytes. The shifted term keeps the
// pattern from repeating every 256 bytes: with seed 5, byte 32 is 5 + 416 + 1 = 422, stored as
// 166.
Bytes Content(uint32_t size, uint32_t seed) {
    Bytes data(size);
    for (uint32_t k = 0; k < size; ++k)
        data[k] = uint8_t((seed + k * 13 + (k >> 5)) & 0xFF);
    return data;
}

// "has" expects a stream of the given size and CRC, "gone" expects it not to be found, and "bad"
// expects it to be listed but fail its CRC.
void CheckStreams(CExeArchive * archive, const std::string & name) {
    for (const TestCase & c : Cases({"has", "gone", "bad"})) {
        if (c[1] != name)
            continue;
        uint32_t id = Number(c[2]);
        uint8_t stream = uint8_t(Number(c[3]));
        SCOPED_TRACE(c[0] + " " + c[2] + ":" + c[3]);
        Bytes data;
        uint32_t index;
        if (c[0] == "has") {
            EXPECT_TRUE(ArchiveReadStream(archive, id, stream, &data));
            EXPECT_EQ(data.size(), Number(c[4]));
            // An empty stream is listed with CRC 0.
            EXPECT_EQ(data.empty() ? 0 : CrcUpdate(0, data.data(), data.size()), Number(c[5]));
        } else if (c[0] == "gone") {
            EXPECT_FALSE(ExeArchiveFindStream(archive, id, stream, &index));
        } else {
            EXPECT_TRUE(ExeArchiveFindStream(archive, id, stream, &index));
            EXPECT_FALSE(ArchiveReadStream(archive, id, stream, &data));
        }
    }
}

// The log lines of a repair that lost file 1 and its alias, which it names in either order.
size_t DroppedFileAndAlias(const CExeLogCollector & log) {
    // Widened one character at a time, which holds only while the hint is plain ASCII.
    std::wstring hint;
    for (const char * c = ARCHIVE_LOSS_HINT; *c; ++c)
        hint += wchar_t(*c);
    return log.Count(L"Archive repair dropped damaged files: 2 (ids 0x1, 0x80000001); " + hint) +
           log.Count(L"Archive repair dropped damaged files: 2 (ids 0x80000001, 0x1); " + hint);
}

}  // namespace

// Opens each fixture in the mode its case names and compares the outcome with the case. With write
// access it also commits a change, saves the result as ".out" and reopens it.
TEST(ArchiveFixtures, OpenAndRepair) {
    if (!Folder())
        GTEST_SKIP() << "run by tools/archive.py";
    CTestAssertCatcher catcher;
    for (const TestCase & c : Cases({"open"})) {
        const std::string & name = c[1];
        const bool create = c[2] == "1";
        SCOPED_TRACE(name + (create ? " with write access" : " read-only"));
        CArchiveDisk disk(ArchiveReadFile(PathOf(name)));
        ASSERT_FALSE(disk.File().empty());
        // Must exist before Open, whose messages it collects.
        CExeLogCollector log;
        disk.Open(create);
        ASSERT_EQ(disk.Archive() != nullptr, c[3] == "open");
        if (name == "dangling.dat") {
            EXPECT_EQ(log.Count(L"Entry 17 exists in directory but not mft"), 1u);
            EXPECT_EQ(log.Count(L"exists in mft but not directory"), 1u);
        }
        // A refusal was already checked against the case, so there is nothing further to look at.
        if (!disk.Archive())
            continue;
        disk.CompleteAll();
        // CRCs are left out because "bad" cases expect damaged streams to be still listed.
        EXPECT_EQ(ArchiveCheckInvariants(disk.Archive(), false), "");
        CheckStreams(disk.Archive(), name);
        if (!create)
            continue;
        // A change commits everything the open repaired; the script checks the result.
        ExeArchiveWriteStream(disk.Archive(), 0x7FFFFFF0, 0, "ok", 2, 0);
        disk.CompleteAll();
        EXPECT_FALSE(ExeArchiveIsBusy(disk.Archive()));
        // Closing cuts the file at the end mark, so the saved copy has no stale tail.
        disk.Close();
        ASSERT_TRUE(ArchiveWriteFile(PathOf(name + ".out"), disk.File()));
        // A fresh disk on the same bytes shows that the repair reached the file and not just the
        // container's memory. CRCs are now checked as well.
        CArchiveDisk again(disk.File());
        ASSERT_TRUE(again.Open(false));
        CheckStreams(again.Archive(), name);
        EXPECT_EQ(ArchiveCheckInvariants(again.Archive()), "");
    }
}

// The first open does not notice the damage; a read does. The request must be completed before
// closing, so that the next open finds it in the file and repairs.
TEST(ArchiveFixtures, UnflaggedCorruptStreamIsRepairedOnRequest) {
    if (!Folder())
        GTEST_SKIP() << "run by tools/archive.py";
    CArchiveDisk disk(ArchiveReadFile(PathOf("flipped_unflagged.dat")));
    ASSERT_TRUE(disk.Open(true));
    Bytes data;
    EXPECT_FALSE(ArchiveReadStream(disk.Archive(), 1, 1, &data));
    ExeArchiveRequestRepair(disk.Archive());
    disk.CompleteAll();
    disk.Close();
    // Created after the first session, so only the repairing open is counted.
    CExeLogCollector log;
    ASSERT_TRUE(disk.Open(true));
    disk.CompleteAll();
    CheckStreams(disk.Archive(), "flipped.dat");  // as if it had been flagged from the start
    // What the repair lost is said: file 1 and its alias.
    EXPECT_EQ(DroppedFileAndAlias(log), 1u);
    EXPECT_EQ(ArchiveCheckInvariants(disk.Archive()), "");
}

// Asked to check, an open walks every stream though nothing asked for a repair.
TEST(ArchiveFixtures, UnflaggedCorruptStreamIsDroppedByACheckedOpen) {
    if (!Folder())
        GTEST_SKIP() << "run by tools/archive.py";
    CArchiveDisk disk(ArchiveReadFile(PathOf("flipped_unflagged.dat")));
    {
        // The inner scope ends this collector before the second open, which works on the file just
        // repaired and should find nothing to drop.
        CExeLogCollector log;
        ASSERT_TRUE(disk.Open(true, nullptr, true));
        disk.CompleteAll();
        CheckStreams(disk.Archive(), "flipped.dat");
        EXPECT_EQ(DroppedFileAndAlias(log), 1u);
        EXPECT_EQ(ArchiveCheckInvariants(disk.Archive()), "");
        disk.Close();
    }
    // A whole archive checked says so.
    CExeLogCollector whole;
    ASSERT_TRUE(disk.Open(true, nullptr, true));
    disk.CompleteAll();
    EXPECT_EQ(whole.Count(L"Archive checked: every stored file is whole"), 1u);
}

// Builds each "make" archive from an empty disk by replaying its put, alias and delete cases in
// the order Cases returns them.
TEST(ArchiveFixtures, WriteForTheScript) {
    if (!Folder())
        GTEST_SKIP() << "run by tools/archive.py";
    for (const TestCase & make : Cases({"make"})) {
        const std::string & name = make[1];
        CArchiveDisk disk;
        ASSERT_TRUE(disk.Open(true));
        disk.CompleteAll();
        for (const TestCase & c : Cases({"put", "alias", "delete"})) {
            if (c[1] != name)
                continue;
            if (c[0] == "put") {
                Bytes data = Content(Number(c[4]), Number(c[5]));
                ExeArchiveWriteStream(disk.Archive(), Number(c[2]), uint8_t(Number(c[3])), data.data(),
                                      uint32_t(data.size()), 0);
            } else if (c[0] == "alias") {
                // The new id comes first, the existing one second.
                EXPECT_TRUE(ExeArchiveAliasId(disk.Archive(), Number(c[2]), Number(c[3])));
            } else {
                EXPECT_TRUE(ExeArchiveDeleteId(disk.Archive(), Number(c[2])));
            }
            // Completing after each step lets its requests finish before the next change, so no
            // step runs on top of pending writes.
            disk.CompleteAll();
        }
        disk.Close();
        ASSERT_TRUE(ArchiveWriteFile(PathOf(name), disk.File()));
    }
}
