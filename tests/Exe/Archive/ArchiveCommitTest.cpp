// The container's commit order, copy-on-write reuse, aliases and failed commits, driven through
// an in-memory disk whose requests complete when the test says.
#include "ArchiveDisk.h"

#include "Base/rtl/Crc.h"
#include "Exe/ExeTestSupport.h"
#include "Exe/ExeArchiveInternal.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>

using Trace = std::vector<std::string>;

namespace {

Bytes Pattern(size_t size, uint32_t seed) {
    Bytes data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = uint8_t((seed * 131 + i * 7 + (i >> 8)) & 0xFF);
    return data;
}

uint32_t Write(CExeArchive * archive, uint32_t id, uint8_t stream, const Bytes & data) {
    return ExeArchiveWriteStream(archive, id, stream, data.data(), uint32_t(data.size()), 0);
}

// The requests queued since `from`.
Trace Since(CArchiveDisk & disk, size_t from) {
    return Trace(disk.Trace().begin() + from, disk.Trace().end());
}

bool IsFree(CExeArchive * archive, uint64_t offset, uint64_t size) {
    for (const IArchive::Extent & e : archive->space.FreeExtents())
        if (e.offset <= offset && offset + size <= e.offset + e.size)
            return true;
    return false;
}

bool TouchesFree(CExeArchive * archive, uint64_t offset, uint64_t size) {
    for (const IArchive::Extent & e : archive->space.FreeExtents())
        if (e.offset < offset + size && offset < e.offset + e.size)
            return true;
    return false;
}

// A read-only open of the disk's file as it stands.
std::unique_ptr<CArchiveDisk> Snapshot(const CArchiveDisk & disk) {
    auto copy = std::make_unique<CArchiveDisk>(disk.File());
    copy->Open(false);
    return copy;
}

CArchiveDisk & NewDisk(CArchiveDisk & disk) {
    EXPECT_TRUE(disk.Open(true));
    disk.CompleteAll();
    return disk;
}

}  // namespace

TEST(ArchiveCommit, NewArchiveLayout) {
    CArchiveDisk disk;
    CExeArchive * archive = disk.Open(true);
    ASSERT_TRUE(archive);
    EXPECT_EQ(disk.Trace(), (Trace{"C 0 32", "W 512 384", "F"}));
    ASSERT_EQ(disk.File().size(), 32u);
    ArchiveHeader header;
    std::memcpy(&header, disk.File().data(), sizeof header);
    EXPECT_EQ(header.magic, ARCHIVE_MAGIC);
    EXPECT_EQ(header.headerSize, 32u);
    EXPECT_EQ(header.blockSize, 512u);
    EXPECT_EQ(header.crc, CrcUpdate(0, &header, 12));
    EXPECT_EQ(header.flags, ARCHIVE_FLAG_CHANGING);

    // The tail points to the table only once the table's flush has completed.
    disk.CompleteOne();
    EXPECT_EQ(disk.TailSize(), 0u);
    disk.CompleteOne();
    EXPECT_EQ(Since(disk, 3), (Trace{"W 16 16", "F", "B"}));
    EXPECT_EQ(disk.TailSize(), 0u);
    disk.CompleteOne();
    EXPECT_EQ(disk.TailOffset(), 512u);
    EXPECT_EQ(disk.TailSize(), 384u);
    EXPECT_EQ(disk.TailFlags(), ARCHIVE_FLAG_CHANGING);
    EXPECT_TRUE(ExeArchiveIsBusy(archive));
    disk.CompleteAll();
    EXPECT_EQ(disk.TailFlags(), 0u);
    EXPECT_FALSE(ExeArchiveIsBusy(archive));
    EXPECT_EQ(Since(disk, 6), (Trace{"W 16 16"}));

    const auto & mft = archive->mft;
    ASSERT_EQ(mft.size(), 16u);
    EXPECT_EQ(IArchive::Head(archive).sequence, 1u);
    EXPECT_EQ(mft[1].offset, 0u);
    EXPECT_EQ(mft[1].size, 32u);
    EXPECT_EQ(mft[2].size, 0u);
    EXPECT_EQ(mft[3].offset, 512u);
    EXPECT_EQ(disk.Close(), 1024u);
    EXPECT_EQ(disk.File().size(), 1024u);

    // It opens again as it was, without a repair.
    EXPECT_TRUE(disk.Open(false));
    EXPECT_EQ(ArchiveCheckInvariants(disk.Archive()), "");
}

TEST(ArchiveCommit, RewriteReusesSpaceOnlyAfterTheNextBarrier) {
    CArchiveDisk disk;
    CExeArchive * archive = NewDisk(disk).Archive();
    uint32_t index = Write(archive, 100, 0, Pattern(1000, 1));
    disk.CompleteAll();
    const uint64_t first = archive->mft[index].offset;

    // The second write frees the first extent; the commit that follows it is in flight while a
    // third write frees the second extent.
    EXPECT_EQ(Write(archive, 100, 0, Pattern(1000, 2)), index);
    const uint64_t second = archive->mft[index].offset;
    EXPECT_NE(second, first);
    EXPECT_EQ(archive->commitState, 1u);
    Write(archive, 100, 0, Pattern(1000, 3));
    EXPECT_EQ(archive->commitState, 1u);
    while (archive->commitState != 2)
        disk.CompleteOne();
    EXPECT_FALSE(TouchesFree(archive, first, 1000));
    // Up to and including the barrier request.
    while (disk.Queue().back().kind != CArchiveDisk::BARRIER || disk.Queue().size() > 1)
        disk.CompleteOne();
    EXPECT_FALSE(TouchesFree(archive, first, 1000));
    disk.CompleteOne();
    // Free now, or already taken by the tables of the commit that followed at once.
    const MftEntry & dir = archive->mft[IArchive::ENTRY_DIRECTORY];
    const MftEntry & table = archive->mft[IArchive::ENTRY_TABLE];
    EXPECT_TRUE(IsFree(archive, first, 1024) || dir.offset == first || table.offset == first);
    // The second extent waits for the barrier of the commit after that.
    EXPECT_FALSE(TouchesFree(archive, second, 1000));
    EXPECT_EQ(archive->commitState, 1u);
    disk.CompleteAll();
    EXPECT_TRUE(IsFree(archive, second, 1024));
    Bytes data;
    EXPECT_TRUE(ArchiveReadStream(archive, 100, 0, &data));
    EXPECT_EQ(data, Pattern(1000, 3));
    EXPECT_EQ(ArchiveCheckInvariants(archive), "");
}

TEST(ArchiveCommit, EveryRequestLeavesACommittedState) {
    // After each completed request the disk file opens to the state before or after the
    // operation in progress.
    CArchiveDisk disk;
    CExeArchive * archive = NewDisk(disk).Archive();
    using Model = std::map<std::pair<uint32_t, uint8_t>, Bytes>;
    Model before, after;
    auto check = [&](const char * step) {
        auto snap = Snapshot(disk);
        ASSERT_TRUE(snap->Archive()) << step;
        ASSERT_EQ(ArchiveCheckInvariants(snap->Archive()), "") << step;
        Model found;
        for (const auto & [key, bytes] : after) {
            Bytes data;
            if (ArchiveReadStream(snap->Archive(), key.first, key.second, &data))
                found[key] = data;
        }
        for (const auto & [key, bytes] : before) {
            Bytes data;
            if (ArchiveReadStream(snap->Archive(), key.first, key.second, &data))
                found[key] = data;
        }
        EXPECT_TRUE(found == before || found == after) << step;
    };
    for (uint32_t op = 0; op < 40; ++op) {
        before = after;
        uint32_t id = 1 + op % 7;
        uint8_t stream = uint8_t(op % 3);
        if (op % 5 == 4 && ExeArchiveDeleteId(archive, id)) {
            for (auto it = after.begin(); it != after.end();)
                it = it->first.first == id ? after.erase(it) : std::next(it);
        } else {
            Bytes data = Pattern(200 + op * 97, op);
            Write(archive, id, stream, data);
            after[{id, stream}] = data;
        }
        check("queued");
        while (disk.CompleteOne())
            check("completed");
    }
}

TEST(ArchiveCommit, AliasRules) {
    CArchiveDisk disk;
    CExeArchive * archive = NewDisk(disk).Archive();
    Write(archive, 1, 0, Pattern(700, 1));
    uint32_t other = Write(archive, 2, 0, Pattern(900, 2));
    Write(archive, 2, 5, Pattern(300, 3));
    disk.CompleteAll();
    const uint64_t otherOffset = archive->mft[other].offset;

    // Unknown existing id; an alias to itself changes nothing.
    EXPECT_FALSE(ExeArchiveAliasId(archive, 9, 8));
    size_t requests = disk.Trace().size();
    EXPECT_TRUE(ExeArchiveAliasId(archive, 1, 1));
    EXPECT_EQ(disk.Trace().size(), requests);
    EXPECT_FALSE(ExeArchiveIsBusy(archive));

    // Id 2 was the only name of its chain: aliasing it over id 1 frees that chain.
    EXPECT_TRUE(ExeArchiveAliasId(archive, 2, 1));
    EXPECT_FALSE(archive->mft[other].flags);
    uint32_t lowest, highest;
    EXPECT_TRUE(ExeArchiveGetIdRange(archive, 1, &lowest, &highest));
    EXPECT_EQ(lowest, 1u);
    EXPECT_EQ(highest, 2u);
    uint32_t index;
    EXPECT_FALSE(ExeArchiveFindStream(archive, 2, 5, &index));
    disk.CompleteAll();
    EXPECT_TRUE(IsFree(archive, otherOffset, 1024));

    Bytes data;
    EXPECT_TRUE(ArchiveReadStream(archive, 2, 0, &data));
    EXPECT_EQ(data, Pattern(700, 1));
    EXPECT_TRUE(ExeArchiveDeleteId(archive, 1));
    EXPECT_TRUE(ArchiveReadStream(archive, 2, 0, &data));
    EXPECT_FALSE(ExeArchiveDeleteId(archive, 1));
    EXPECT_FALSE(ExeArchiveGetIdRange(archive, 1, &lowest, &highest));
    EXPECT_EQ(lowest, 0u);
    EXPECT_EQ(highest, 0u);
    disk.CompleteAll();
    EXPECT_EQ(ArchiveCheckInvariants(archive), "");

    auto snap = Snapshot(disk);
    EXPECT_TRUE(ArchiveReadStream(snap->Archive(), 2, 0, &data));
    EXPECT_FALSE(ExeArchiveFindStream(snap->Archive(), 1, 0, &index));
}

TEST(ArchiveCommit, EmptyStreamTakesNoSpace) {
    CArchiveDisk disk;
    CExeArchive * archive = NewDisk(disk).Archive();
    uint64_t endMark = archive->space.EndMark();
    size_t requests = disk.Trace().size();
    uint32_t index = ExeArchiveWriteStream(archive, 7, 3, nullptr, 0, 0);
    // Only the batch's tail write and the commit's tables: no data write.
    EXPECT_EQ(Since(disk, requests)[0], "W 16 16");
    const MftEntry & entry = archive->mft[index];
    EXPECT_EQ(entry.offset, 0u);
    EXPECT_EQ(entry.size, 0u);
    EXPECT_EQ(entry.crc, 0u);
    EXPECT_EQ(entry.stream, 3u);
    disk.CompleteAll();
    EXPECT_GE(archive->space.EndMark(), endMark);
    uint32_t size = 1, trailer = 1;
    EXPECT_TRUE(ExeArchiveGetStreamInfo(archive, 7, 3, &index, &size, &trailer));
    EXPECT_EQ(size, 0u);
    auto snap = Snapshot(disk);
    EXPECT_TRUE(ExeArchiveGetStreamInfo(snap->Archive(), 7, 3, &index, &size, &trailer));
    EXPECT_EQ(ArchiveCheckInvariants(snap->Archive()), "");
}

TEST(ArchiveCommit, WriteThroughOffBatchesIntoOneCommit) {
    CArchiveDisk disk;
    CExeArchive * archive = NewDisk(disk).Archive();
    ExeArchiveSetWriteThrough(archive, false);
    size_t requests = disk.Trace().size();
    for (uint32_t id = 1; id <= 3; ++id)
        Write(archive, id, 0, Pattern(600, id));
    EXPECT_EQ(Since(disk, requests), (Trace{"W 16 16", "W 1024 600", "W 2048 600", "W 3072 600"}));
    disk.CompleteAll();
    EXPECT_TRUE(ExeArchiveIsBusy(archive));
    EXPECT_EQ(Snapshot(disk)->Archive()->slots.size(), 0u);

    // Turning it off again still commits what is pending.
    ExeArchiveSetWriteThrough(archive, false);
    EXPECT_EQ(disk.Trace().back(), "F");
    disk.CompleteAll();
    EXPECT_FALSE(ExeArchiveIsBusy(archive));
    auto snap = Snapshot(disk);
    for (uint32_t id = 1; id <= 3; ++id) {
        Bytes data;
        EXPECT_TRUE(ArchiveReadStream(snap->Archive(), id, 0, &data));
        EXPECT_EQ(data, Pattern(600, id));
    }
}

TEST(ArchiveCommit, WriteDuringCommitFollowsWhenWritingThrough) {
    CArchiveDisk disk;
    CExeArchive * archive = NewDisk(disk).Archive();
    Write(archive, 1, 0, Pattern(100, 1));
    Write(archive, 2, 0, Pattern(100, 2));  // while the first commit is in flight
    disk.CompleteAll();
    EXPECT_FALSE(ExeArchiveIsBusy(archive));
    EXPECT_EQ(IArchive::Head(archive).sequence, 3u);
    EXPECT_EQ(Snapshot(disk)->Archive()->slots.size(), 2u);
}

TEST(ArchiveCommit, SequenceWrapsToOne) {
    CArchiveDisk disk;
    CExeArchive * archive = NewDisk(disk).Archive();
    IArchive::Head(archive).sequence = 0xFFFFFFFE;
    Write(archive, 1, 0, Pattern(100, 1));
    disk.CompleteAll();
    EXPECT_EQ(Snapshot(disk)->Archive()->mft.size(), 17u);
    EXPECT_EQ(IArchive::Head(Snapshot(disk)->Archive()).sequence, 0xFFFFFFFFu);
    Write(archive, 2, 0, Pattern(100, 2));
    disk.CompleteAll();
    EXPECT_EQ(IArchive::Head(Snapshot(disk)->Archive()).sequence, 1u);

    // With the header gone the search must take the table with 1 over the one with 0xFFFFFFFF
    // (the first table, also numbered 1, is wiped as reused space would be).
    CArchiveDisk copy(disk.File());
    std::memset(copy.File().data(), 0, 32);
    std::memset(copy.File().data() + 512, 0, 512);
    ASSERT_TRUE(copy.Open(false));
    EXPECT_EQ(IArchive::Head(copy.Archive()).sequence, 1u);
    uint32_t index;
    EXPECT_TRUE(ExeArchiveFindStream(copy.Archive(), 2, 0, &index));
}

// A failed write, flush or barrier of a commit: the header stays on the previous table, the
// changes stay pending and what they freed stays unusable; the next commit succeeds.
TEST(ArchiveCommit, FailedCommit) {
    for (uint32_t failAt : {1u, 2u, 3u}) {  // flush after the tables, the tail's write, the last flush
        SCOPED_TRACE(failAt);
        CArchiveDisk disk;
        CExeArchive * archive = NewDisk(disk).Archive();
        uint32_t index = Write(archive, 1, 0, Pattern(2000, 1));
        disk.CompleteAll();
        const uint64_t tableOffset = disk.TailOffset();
        const uint64_t oldData = archive->mft[index].offset;

        Write(archive, 1, 0, Pattern(2000, 2));
        if (failAt == 1)
            disk.FailNextFlush();
        while (failAt > 1 && archive->commitState != 2)
            disk.CompleteOne();
        if (failAt == 2)
            disk.FailWrites(1);
        if (failAt == 3)
            disk.FailNextFlush();
        {
            CExeLogCollector log;
            disk.CompleteAll();
            EXPECT_EQ(log.Count(L"Archive commit failed"), 1u);
        }
        EXPECT_TRUE(ExeArchiveCommitFailed(archive));
        EXPECT_TRUE(ExeArchiveIsBusy(archive));
        EXPECT_FALSE(TouchesFree(archive, oldData, 2000));
        if (failAt == 1) {
            EXPECT_EQ(disk.TailOffset(), tableOffset);
            Bytes data;
            EXPECT_TRUE(ArchiveReadStream(Snapshot(disk)->Archive(), 1, 0, &data));
            EXPECT_EQ(data, Pattern(2000, 1));
        }
        ExeArchiveSetWriteThrough(archive, true);
        disk.CompleteAll();
        EXPECT_FALSE(ExeArchiveCommitFailed(archive));
        EXPECT_FALSE(ExeArchiveIsBusy(archive));
        EXPECT_TRUE(IsFree(archive, oldData, 2048));
        Bytes data;
        auto snap = Snapshot(disk);
        EXPECT_TRUE(ArchiveReadStream(snap->Archive(), 1, 0, &data));
        EXPECT_EQ(data, Pattern(2000, 2));
        EXPECT_EQ(ArchiveCheckInvariants(snap->Archive()), "");
    }
}

namespace {
std::vector<std::pair<uint32_t, uint32_t>> g_progress;
void Progress(uint32_t step, uint32_t total) {
    g_progress.push_back({step, total});
}

// Steps rise by one from the first to the total, which is reported last.
void ExpectProgress(uint32_t total) {
    ASSERT_FALSE(g_progress.empty());
    for (size_t i = 0; i < g_progress.size(); ++i) {
        EXPECT_EQ(g_progress[i].second, total);
        EXPECT_EQ(g_progress[i].first, i == g_progress.size() - 1 ? total : i);
    }
    EXPECT_EQ(g_progress.size(), total + 1);
}
}  // namespace

TEST(ArchiveCommit, RepairProgress) {
    CArchiveDisk disk;
    CExeArchive * archive = NewDisk(disk).Archive();
    for (uint32_t id = 1; id <= 40; ++id)
        Write(archive, id, 0, Pattern(100, id));
    disk.CompleteAll();
    disk.Close();
    // A loaded archive only checks: at least ten steps for a small file.
    CArchiveDisk flagged(disk.File());
    flagged.File()[28] = ARCHIVE_FLAG_REPAIR;
    g_progress.clear();
    ASSERT_TRUE(flagged.Open(false, Progress));
    ExpectProgress(10);
    // Without a header the one piece of the file is searched first.
    CArchiveDisk headless(disk.File());
    headless.File()[0] ^= 1;
    g_progress.clear();
    ASSERT_TRUE(headless.Open(false, Progress));
    ExpectProgress(11);
    EXPECT_EQ(ArchiveCheckInvariants(headless.Archive()), "");
}

TEST(ArchiveCommit, NothingRecoverable) {
    CExeLogCollector log;
    CArchiveDisk garbage(Pattern(5000, 3));
    EXPECT_FALSE(garbage.Open(false));
    ASSERT_TRUE(garbage.Open(true));
    EXPECT_EQ(log.Count(L"Archive has no recoverable table; making it new: its 5000 bytes and every file in them "
                        L"are lost; files the program fetches come again from the file servers, files imported "
                        L"into it must be imported again"), 1u);
    garbage.CompleteAll();
    EXPECT_EQ(garbage.TailOffset(), 512u);
    // An empty file is simply new.
    CArchiveDisk empty;
    ASSERT_TRUE(empty.Open(true));
    EXPECT_EQ(log.Count(L"making it new"), 1u);
    EXPECT_EQ(log.Count(L"Repairing"), 2u);  // the two opens of the garbage only
}

TEST(ArchiveCommit, RepairRequestRidesWithTheTail) {
    CArchiveDisk disk;
    CExeArchive * archive = NewDisk(disk).Archive();
    Write(archive, 1, 0, Pattern(100, 1));
    ExeArchiveRequestRepair(archive);  // commit in flight: no write of its own
    EXPECT_EQ(disk.TailFlags() & ARCHIVE_FLAG_REPAIR, 0u);
    disk.CompleteAll();
    EXPECT_EQ(disk.TailFlags(), ARCHIVE_FLAG_REPAIR);
    disk.Close();

    // The next open repairs and writes the tail back without the bit.
    CExeLogCollector log;
    ASSERT_TRUE(disk.Open(true));
    EXPECT_EQ(log.Count(L"Repairing corrupt archive"), 1u);
    disk.CompleteAll();
    EXPECT_EQ(disk.TailFlags(), 0u);
    Bytes data;
    EXPECT_TRUE(ArchiveReadStream(disk.Archive(), 1, 0, &data));
}

TEST(ArchiveCommit, ListingAndIdRange) {
    CArchiveDisk disk;
    CExeArchive * archive = NewDisk(disk).Archive();
    Write(archive, 0x80000005, 0, Pattern(100, 1));
    ExeArchiveWriteStream(archive, 0x80000005, 2, Pattern(50, 2).data(), 50, 8);
    EXPECT_TRUE(ExeArchiveAliasId(archive, 5, 0x80000005));
    Write(archive, 9, 1, Pattern(10, 3));
    disk.CompleteAll();
    TArray<ArchiveListRecord> records;
    ExeArchiveListEntries(archive, &records);
    ASSERT_EQ(records.Count(), 3u);
    std::map<std::pair<uint32_t, uint8_t>, ArchiveListRecord> byStream;
    for (const ArchiveListRecord & r : records) {
        EXPECT_EQ(r.mark, 0u);
        byStream[{r.highestId, r.stream}] = r;
    }
    const ArchiveListRecord & trailer = byStream[{0x80000005, 2}];
    EXPECT_EQ(trailer.lowestId, 5u);
    EXPECT_EQ(trailer.weight, 58u);
    const ArchiveListRecord & plain = byStream[{9, 1}];
    EXPECT_EQ(plain.lowestId, 9u);
    EXPECT_EQ(plain.weight, 10u);
}

TEST(ArchiveSpace, BestFitAndEndMark) {
    IArchive::CSpace space;
    space.Reset(512);
    uint64_t a = space.Allocate(512), b = space.Allocate(1000), c = space.Allocate(100), d = space.Allocate(2048);
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 512u);
    EXPECT_EQ(c, 1536u);
    EXPECT_EQ(d, 2048u);
    EXPECT_EQ(space.EndMark(), 4096u);
    space.Free(a, 512);
    space.Free(c, 100);
    EXPECT_EQ(space.Allocate(512), 4096u);  // pending space is not reusable
    space.StartCommit();
    EXPECT_EQ(space.Allocate(512), 4608u);
    space.FinishCommit();
    // Exact fits: the lowest offset first.
    EXPECT_EQ(space.Allocate(300), 0u);
    EXPECT_EQ(space.Allocate(512), 1536u);

    // Freeing what ends at the end mark lowers it, and further over a free extent ending there.
    space.Free(4608, 512);
    space.Free(4096, 512);
    space.Free(2048, 2048);
    space.StartCommit();
    space.FinishCommit();
    EXPECT_EQ(space.EndMark(), 2048u);
    EXPECT_TRUE(space.FreeExtents().empty());
    space.Free(512, 1000);
    space.Free(1536, 512);
    space.StartCommit();
    space.FinishCommit();
    EXPECT_EQ(space.EndMark(), 512u);

    // Merging with both neighbours.
    space.Reset(512);
    for (int i = 0; i < 5; ++i)
        space.Allocate(512);
    space.Free(512, 512);
    space.Free(1536, 512);
    space.StartCommit();
    space.FinishCommit();
    space.Free(1024, 512);
    space.StartCommit();
    space.FinishCommit();
    auto free = space.FreeExtents();
    ASSERT_EQ(free.size(), 1u);
    EXPECT_EQ(free[0].offset, 512u);
    EXPECT_EQ(free[0].size, 1536u);
    EXPECT_EQ(space.Allocate(1024), 512u);  // no exact fit: the smallest larger extent
    free = space.FreeExtents();
    ASSERT_EQ(free.size(), 1u);
    EXPECT_EQ(free[0].offset, 1536u);
}

TEST(ArchiveCommit, ProgrammingErrorsAssert) {
    CArchiveDisk disk;
    CExeArchive * archive = NewDisk(disk).Archive();
    EXPECT_ASSERTS(ExeArchiveWriteStream(archive, 0, 0, nullptr, 0, 0));
    CArchiveDisk readOnly(disk.File());
    ASSERT_TRUE(readOnly.Open(false));
    EXPECT_ASSERTS(ExeArchiveWriteStream(readOnly.Archive(), 1, 0, nullptr, 0, 0));
}
