// Copying entries between archives: only what the destination lacks, renamed into place once
// a file's streams are all there, with progress and cancel.
#include "FileTestSupport.h"

namespace {

class CopyEntries : public FileLayerTest {
protected:
    struct Progress {
        std::vector<std::pair<uint64_t, uint64_t>> calls;
        size_t cancelAt = ~size_t(0);
    };
    static int OnProgress(void * userData, uint64_t done, uint64_t total) {
        auto * progress = static_cast<Progress *>(userData);
        progress->calls.emplace_back(done, total);
        return progress->calls.size() == progress->cancelAt ? 0 : 1;
    }

    // A source with three files, one of them with two streams and an alias.
    void MakeSource() {
        CExeFile * source = OpenArchive(L"src.dat");
        WriteStream(source, 100, 0, Text(5000, 1));
        WriteStream(source, 100, 1, Noise(700, 2));
        EXPECT_TRUE(ExeFileAliasId(source, 150, 100));  // lowest 100, highest 150
        WriteStream(source, 200, 0, Text(3000, 3));
        WriteStream(source, 300, 0, Noise(900, 4));
        Close(source);
    }

    // Copies every entry of the source into the destination, commits, and reopens it.
    CExeFile * CopyAllAndReopen(CExeFile * destination) {
        CExeFile * source = OpenArchive(L"src.dat", FILE_OPEN_READ);
        TArray<ArchiveListRecord> listing;
        ExeFileListEntries(source, &listing);
        bool cancelled = true;
        ExeFileCopyEntries(source, destination, &listing, nullptr, nullptr, &cancelled);
        EXPECT_FALSE(cancelled);
        Close(source);
        EXPECT_TRUE(ExeFileArchiveWaitCommit(destination));
        Close(destination);
        return OpenArchive(L"dst.dat");
    }
};

TEST_F(CopyEntries, CopiesWhatIsMissingWithProgress) {
    MakeSource();
    CExeFile * destination = OpenArchive(L"dst.dat");
    WriteStream(destination, 200, 0, "kept");  // already there: not copied
    CExeFile * source = OpenArchive(L"src.dat", FILE_OPEN_READ);
    TArray<ArchiveListRecord> listing;
    ExeFileListEntries(source, &listing);
    ASSERT_EQ(listing.Count(), 4u);

    Progress progress;
    bool cancelled = true;
    ExeFileCopyEntries(source, destination, &listing, OnProgress, &progress, &cancelled);
    EXPECT_FALSE(cancelled);
    ASSERT_EQ(progress.calls.size(), 3u);
    EXPECT_EQ(progress.calls.back().first, progress.calls.back().second);
    for (size_t i = 1; i < progress.calls.size(); ++i)
        EXPECT_GT(progress.calls[i].first, progress.calls[i - 1].first);
    Close(source);
    EXPECT_TRUE(ExeFileArchiveWaitCommit(destination));
    Close(destination);

    destination = OpenArchive(L"dst.dat");
    EXPECT_EQ(ReadStream(destination, 100, 0), Text(5000, 1));
    EXPECT_EQ(ReadStream(destination, 150, 1), Noise(700, 2));
    EXPECT_EQ(ReadStream(destination, 300, 0), Noise(900, 4));
    EXPECT_EQ(ReadStream(destination, 200, 0), "kept");
    uint32_t lowest = 0, highest = 0;
    EXPECT_TRUE(ExeFileGetIdRange(destination, 100, &lowest, &highest));
    EXPECT_EQ(lowest, 100u);
    EXPECT_EQ(highest, 150u);
    // No temporary ids are left.
    EXPECT_FALSE(ExeFileStreamExists(destination, 150 | 0x80000000, 0));
    EXPECT_FALSE(ExeFileStreamExists(destination, 300 | 0x80000000, 0));
    Close(destination);
}

TEST_F(CopyEntries, CancelStopsTheWalk) {
    MakeSource();
    CExeFile * destination = OpenArchive(L"dst.dat");
    CExeFile * source = OpenArchive(L"src.dat", FILE_OPEN_READ);
    TArray<ArchiveListRecord> listing;
    ExeFileListEntries(source, &listing);
    Progress progress;
    progress.cancelAt = 1;
    bool cancelled = false;
    ExeFileCopyEntries(source, destination, &listing, OnProgress, &progress, &cancelled);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(progress.calls.size(), 1u);
    Close(source);
    EXPECT_TRUE(ExeFileArchiveWaitCommit(destination));
    // Nothing of a half-copied file appears under its own ids.
    size_t present = 0;
    for (uint32_t id : {100u, 150u, 200u, 300u})
        present += ExeFileStreamExists(destination, id, 0);
    EXPECT_LE(present, 1u);
    Close(destination);
}

// A file the destination holds in the same version with fewer streams gains the missing ones.
TEST_F(CopyEntries, PartlyPresentFileKeepsItsStreams) {
    MakeSource();
    CExeFile * destination = OpenArchive(L"dst.dat");
    WriteStream(destination, 100, 0, Text(5000, 1));
    EXPECT_TRUE(ExeFileAliasId(destination, 150, 100));
    destination = CopyAllAndReopen(destination);
    EXPECT_EQ(ReadStream(destination, 150, 0), Text(5000, 1));
    EXPECT_EQ(ReadStream(destination, 100, 1), Noise(700, 2));
    EXPECT_EQ(ReadStream(destination, 200, 0), Text(3000, 3));
    uint32_t lowest = 0, highest = 0;
    EXPECT_TRUE(ExeFileGetIdRange(destination, 150, &lowest, &highest));
    EXPECT_EQ(lowest, 100u);
    EXPECT_EQ(highest, 150u);
    for (uint32_t id : {150u, 200u, 300u})
        EXPECT_FALSE(ExeFileStreamExists(destination, id | 0x80000000, 0)) << id;
    EXPECT_FALSE(ExeFileStreamExists(destination, 150 | 0x80000000, 1));
    Close(destination);
}

// A file the destination holds in an older version is replaced by the newer one with all its
// streams, including those the older version also had.
TEST_F(CopyEntries, OlderVersionIsReplacedWhole) {
    MakeSource();
    CExeFile * destination = OpenArchive(L"dst.dat");
    WriteStream(destination, 100, 0, "old");
    EXPECT_TRUE(ExeFileAliasId(destination, 120, 100));  // lowest 100, highest 120
    destination = CopyAllAndReopen(destination);
    EXPECT_EQ(ReadStream(destination, 100, 0), Text(5000, 1));
    EXPECT_EQ(ReadStream(destination, 150, 1), Noise(700, 2));
    EXPECT_FALSE(ExeFileStreamExists(destination, 120, 0));
    uint32_t lowest = 0, highest = 0;
    EXPECT_TRUE(ExeFileGetIdRange(destination, 100, &lowest, &highest));
    EXPECT_EQ(lowest, 100u);
    EXPECT_EQ(highest, 150u);
    EXPECT_FALSE(ExeFileStreamExists(destination, 150 | 0x80000000, 0));
    Close(destination);
}

} // namespace

// A file the destination holds in a newer version stays as it is, whichever of its streams it
// holds: nothing of the older one is copied, not even under a temporary id.
TEST_F(CopyEntries, NewerVersionIsLeftAlone) {
    for (uint8_t held : {uint8_t(0), uint8_t(2)}) {
        SCOPED_TRACE(held);
        MakeSource();
        CExeFile * destination = OpenArchive(L"dst.dat");
        WriteStream(destination, 100, held, "newer");
        EXPECT_TRUE(ExeFileAliasId(destination, 180, 100));  // lowest 100, highest 180
        destination = CopyAllAndReopen(destination);
        EXPECT_EQ(ReadStream(destination, 180, held), "newer");
        uint32_t lowest = 0, highest = 0;
        EXPECT_TRUE(ExeFileGetIdRange(destination, 100, &lowest, &highest));
        EXPECT_EQ(lowest, 100u);
        EXPECT_EQ(highest, 180u);
        for (uint8_t stream : {0, 1, 2}) {
            EXPECT_FALSE(ExeFileStreamExists(destination, 150 | 0x80000000, stream)) << int(stream);
            EXPECT_FALSE(ExeFileStreamExists(destination, 150, stream)) << int(stream);
            if (stream != held) {
                EXPECT_FALSE(ExeFileStreamExists(destination, 180, stream)) << int(stream);
            }
        }
        // The other files arrive as usual.
        EXPECT_EQ(ReadStream(destination, 200, 0), Text(3000, 3));
        EXPECT_EQ(ReadStream(destination, 300, 0), Noise(900, 4));
        Close(destination);
        std::filesystem::remove(std::filesystem::path(Path(L"dst.dat")));
    }
}
