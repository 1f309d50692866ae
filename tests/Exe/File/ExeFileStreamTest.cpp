// Archive streams: compression with a size trailer, shared expansion, corrupt streams and their
// repair, batching with write-through off, and the handle layer on top.
#include "Base/compress/CmpApi.h"
#include "Base/rtl/Crc.h"
#include "Base/rtl/Profile.h"
#include "FileTestSupport.h"
#include "Support/TestAssert.h"

#include <cstring>
#include <mutex>

namespace {

// Drives archive streams from the raw container up to the public handles. A typical test writes
// through the fixture's helpers, closes the archive, which also waits for the file layer, and
// reopens it so that the reads start from the disk. Damage is made either by storing hand-built
// trailers past the normal write path or by editing the closed file. The last tests use HArchive
// and HFile instead, where a process-wide default archive has to be set and cleared in step with
// its handle.
class Streams : public FileLayerTest {};

// Shared by the hook and the test that reads it; that test zeroes it before installing the hook.
std::atomic<uint32_t> s_barriers;
void CountBarriers(uint32_t op, uint64_t, uint32_t) {
    if (op == EXE_IO_FILE_DONE)
        ++s_barriers;
}

// Stores bytes as they are with the given trailer length, as a foreign writer might.
void StoreWithTrailer(CExeFile * file, uint32_t id, const std::string & bytes, uint16_t trailerLength) {
    // The container is called directly here, so the file layer's lock must be taken by hand.
    COsLock hold(IExeFile::s_lock);
    // Nothing is compressed on this path: `bytes` must already end with the trailer, and
    // trailerLength says how many of its last bytes that is.
    ExeArchiveWriteStream(file->archive, id, 0, bytes.data(), uint32_t(bytes.size()), trailerLength);
}

// Builds one trailer record: a 16-bit length that counts the 4-byte head, a 16-bit type, then the
// body. The length is taken as given and not derived from the body, so that a case can lie:
// Record(16, 0x0005) claims 16 bytes but is 4 long.
std::string Record(uint16_t length, uint16_t type, const std::string & body = "") {
    std::string record(4, '\0');
    std::memcpy(record.data(), &length, 2);
    std::memcpy(record.data() + 2, &type, 2);
    return record + body;
}

std::string U32(uint32_t value) {
    // The explicit count keeps zero bytes: 4000 is A0 0F 00 00 in little-endian order.
    return std::string(reinterpret_cast<const char *>(&value), 4);
}

std::string Compressed(const std::string & plain) {
    // The output has room for plain.size() bytes and no more, so this is meant for text that
    // shrinks.
    std::string out(plain.size(), '\0');
    uint32_t length = 0;
    CmpCompress(out.data(), &length, plain.data(), uint32_t(plain.size()), nullptr, 0, 0);
    out.resize(length);
    return out;
}

TEST_F(Streams, StoredCompressedBehindATrailerOrRaw) {
    CExeFile * file = OpenArchive(L"a.dat");
    const std::string text = Text(10000);
    const uint32_t packed = uint32_t(Compressed(text).size());
    // The expected sizes below hold only if packing pays: the packed bytes and their 8-byte
    // trailer must be shorter than the text, or stream 1000 would be stored raw.
    ASSERT_LT(packed + 8, 10000u);
    WriteStream(file, 1000, 0, text);
    WriteStream(file, 1001, 0, "abc");                         // cannot save 8 bytes: raw
    WriteStream(file, 1002, 3, Noise(5000));                   // does not compress: raw
    WriteStream(file, 1003, 0, text, EXE_FILE_WRITE_RAW);      // asked raw
    WriteStream(file, 1004, 0, "");

    // The sizes are those in the archive, trailer included. A trailer of 8 is one size record, a
    // 4-byte head and a 4-byte length; raw streams have none.
    const struct {
        uint32_t id;
        uint8_t stream;
        StreamInfo info;
    } cases[] = {
        {1000, 0, {true, packed + 8, 8}},
        {1001, 0, {true, 3, 0}},
        {1002, 3, {true, 5000, 0}},
        {1003, 0, {true, 10000, 0}},
        {1004, 0, {true, 0, 0}},
    };
    // The first pass checks the archive that did the writing, the second the same streams after a
    // reopen. Each pass ends with an open archive, which the Close after the loop needs.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto & c : cases) {
            SCOPED_TRACE(testing::Message() << "pass " << pass << " id " << c.id);
            const StreamInfo info = Info(file, c.id, c.stream);
            EXPECT_TRUE(info.exists);
            EXPECT_EQ(info.size, c.info.size);
            EXPECT_EQ(info.trailerLength, c.info.trailerLength);
        }
        EXPECT_EQ(ReadStream(file, 1000), text);
        EXPECT_EQ(ReadStream(file, 1001), "abc");
        EXPECT_EQ(ReadStream(file, 1002, 3), Noise(5000));
        EXPECT_EQ(ReadStream(file, 1003), text);
        EXPECT_EQ(ReadStream(file, 1004), "");
        // Never written, unlike 1004, which exists with no bytes; the two must stay
        // distinguishable.
        EXPECT_EQ(ReadStream(file, 1005), "(missing)");
        // Again from the disk.
        Close(file);
        file = OpenArchive(L"a.dat");
    }
    Close(file);
}

TEST_F(Streams, ReadersShareOneExpansion) {
    CExeFile * file = OpenArchive(L"a.dat");
    const std::string text = Text(20000, 7);
    WriteStream(file, 77, 0, text);
    Close(file);

    // Reopened so that the reads below have to expand the stored bytes.
    file = OpenArchive(L"a.dat");
    bool first = false, second = false;
    ASSERT_TRUE(ExeFileStreamOpen(file, 77, 0, FILE_OPEN_READ, &first));
    ASSERT_TRUE(ExeFileStreamOpen(file, 77, 0, FILE_OPEN_READ, &second));
    uint32_t sizeA = 0, sizeB = 0;
    const uint8_t * a = ExeFileStreamRead(file, 77, 0, &sizeA);
    const uint8_t * b = ExeFileStreamRead(file, 77, 0, &sizeB);
    // Equal pointers, not just equal bytes, show that the second read got the expansion made for
    // the first.
    EXPECT_EQ(a, b);
    EXPECT_EQ(sizeA, 20000u);
    EXPECT_EQ(sizeB, 20000u);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(a), sizeA), text);
    EXPECT_TRUE(ExeFileStreamIsComplete(file, 77, 0));
    // One free for each read, even though both returned the same pointer.
    ExeFileFreeData(a);
    ExeFileFreeData(b);
    ExeFileStreamRelease(file, 77, 0, &first);
    ExeFileStreamRelease(file, 77, 0, &second);
    // The release clears the caller's flag.
    EXPECT_FALSE(first);
    Close(file);
}

TEST_F(Streams, TrailersAreCheckedBeforeUse) {
    const std::string text = Text(4000, 3);
    const std::string packed = Compressed(text);
    // Each trailer follows the same packed bytes. Types 0x0005 and 0x0007 are passed over, and
    // without a size record the packed bytes come back unexpanded. The reserved type 0x8002 makes
    // the stream corrupt, as does a record whose length is below its 4-byte head, runs past the
    // trailer, or is not 8 for a size record. The last three cases are well formed but carry a
    // wrong size: 10 is less than the packed data, 0xF0000000 more than it could expand to, and
    // 3999 one short of the real 4000.
    const struct {
        const char * name;
        std::string trailer;
        std::string result;  // "" = corrupt
    } cases[] = {
        {"size record", Record(8, 0x8001, U32(4000)), text},
        {"other record first", Record(6, 0x0005, "xy") + Record(8, 0x8001, U32(4000)), text},
        {"no size record", Record(4, 0x0007), packed},
        {"reserved type", Record(8, 0x8002, U32(4000)), ""},
        {"size record of 12", Record(12, 0x8001, U32(4000) + U32(0)), ""},
        {"record past the end", Record(16, 0x0005), ""},
        {"record shorter than its head", Record(2, 0x0005), ""},
        {"size below the packed bytes", Record(8, 0x8001, U32(10)), ""},
        {"size beyond any expansion", Record(8, 0x8001, U32(0xF0000000)), ""},
        {"size that does not decode", Record(8, 0x8001, U32(3999)), ""},
    };
    CExeFile * file = OpenArchive(L"a.dat");
    uint32_t id = 500;
    for (const auto & c : cases) {
        SCOPED_TRACE(c.name);
        // One collector per case, so the count below covers that case alone.
        CExeLogCollector log;
        // A fresh id each time, from 501 on, ties the log line to its case.
        StoreWithTrailer(file, ++id, packed + c.trailer, uint16_t(c.trailer.size()));
        EXPECT_EQ(ReadStream(file, id), c.result);
        char line[64];
        std::snprintf(line, sizeof(line), "File 0x%x stream 0x0 is corrupt", id);
        // Widening char by char is enough because the line is plain ASCII.
        EXPECT_EQ(log.Count(std::wstring(line, line + std::strlen(line))), c.result.empty() ? 1u : 0u);
    }
    Close(file);
}

TEST_F(Streams, AFlippedByteIsRepairedAtTheNextOpen) {
    CExeFile * file = OpenArchive(L"a.dat");
    // Noise is stored raw, so its bytes can be found as they are in the archive's image;
    // compressed text could not be.
    const std::string keep = Noise(3000, 1), lose = Noise(3000, 2);
    WriteStream(file, 10, 0, keep);
    WriteStream(file, 11, 0, lose);
    WriteStream(file, 11, 1, keep);
    Close(file);

    // Flip one byte of stream 11:0 on the disk.
    std::string image = Get(L"a.dat");
    const size_t at = image.find(lose.substr(0, 64));
    ASSERT_NE(at, std::string::npos);
    // Offset 100 lies well inside the 3000 bytes, so the data changes while its length and place
    // do not.
    image[at + 100] ^= 0x40;
    Put(L"a.dat", image);

    CExeLogCollector log;
    file = OpenArchive(L"a.dat");
    // The open still succeeds; the damage shows when the stream is read, as no bytes and one log
    // line. Id 11 is 0xb there.
    EXPECT_EQ(ReadStream(file, 11), "");
    EXPECT_EQ(log.Count(L"File 0xb stream 0x0 is corrupt"), 1u);
    EXPECT_EQ(ReadStream(file, 10), keep);
    Close(file);

    // The repair is left to this open, after the bad read of the previous session.
    file = OpenArchive(L"a.dat");
    EXPECT_EQ(log.Count(L"Repairing corrupt archive"), 1u);
    // The whole file of the bad stream is gone; the other one stays.
    EXPECT_FALSE(ExeFileStreamExists(file, 11, 0));
    // Stream 1 was intact, but the repair drops the id as a whole.
    EXPECT_FALSE(ExeFileStreamExists(file, 11, 1));
    EXPECT_EQ(ReadStream(file, 10), keep);
    Close(file);
    file = OpenArchive(L"a.dat");
    // The collector has lived through all these opens, so a count still at 1 means the repaired
    // archive was not repaired again.
    EXPECT_EQ(log.Count(L"Repairing corrupt archive"), 1u);
    Close(file);
}

TEST_F(Streams, WriteThroughOffBatchesWritesIntoOneCommit) {
    CExeFile * file = OpenArchive(L"a.dat");
    // Lets the commit of the new archive finish first, so that its barrier is not counted below.
    EXPECT_TRUE(ExeFileArchiveWaitCommit(file));
    ExeFileWaitIdle();
    s_barriers = 0;
    ExeFileTestSetIssueHook(CountBarriers);
    ExeFileSetWriteThrough(file, false);
    for (uint32_t id = 1; id <= 50; ++id)
        WriteStream(file, 2000 + id, 0, Text(100 + id, id));
    ExeFileWaitIdle();
    // Even with the layer idle no barrier was issued: the writes are waiting for a commit.
    EXPECT_EQ(s_barriers.load(), 0u);
    ExeFileSetWriteThrough(file, true);
    EXPECT_TRUE(ExeFileArchiveWaitCommit(file));
    ExeFileWaitIdle();
    // Fifty streams, one barrier.
    EXPECT_EQ(s_barriers.load(), 1u);
    // The hook is global and would go on counting in later tests.
    ExeFileTestSetIssueHook(nullptr);
    Close(file);

    file = OpenArchive(L"a.dat");
    for (uint32_t id = 1; id <= 50; ++id)
        EXPECT_EQ(ReadStream(file, 2000 + id), Text(100 + id, id));
    Close(file);
}

TEST_F(Streams, AFailedWriteFailsItsCommitAtOnce) {
    CExeFile * file = OpenArchive(L"a.dat");
    WriteStream(file, 1, 0, "one");
    // Stream 1 has to be committed before the failure, as it is what the reopened archive must
    // still show.
    EXPECT_TRUE(ExeFileArchiveWaitCommit(file));
    CExeLogCollector log;
    ExeFileTestFailArchiveWrites(true);
    WriteStream(file, 2, 0, "two");
    EXPECT_FALSE(ExeFileArchiveWaitCommit(file));
    // Writes work again before the close, yet stream 2 is still expected to be lost: closing does
    // not retry the failed commit.
    ExeFileTestFailArchiveWrites(false);
    EXPECT_EQ(log.Count(L"Archive commit failed"), 1u);
    Close(file);
    // The header still names the table before the failed commit.
    file = OpenArchive(L"a.dat");
    EXPECT_EQ(ReadStream(file, 1), "one");
    EXPECT_FALSE(ExeFileStreamExists(file, 2, 0));

    // Pending changes go out with the next commit once writes succeed again.
    ExeFileTestFailArchiveWrites(true);
    WriteStream(file, 3, 0, "three");
    EXPECT_FALSE(ExeFileArchiveWaitCommit(file));
    ExeFileTestFailArchiveWrites(false);
    // Here the archive stays open, and turning write-through on starts the commit that carries
    // stream 3.
    ExeFileSetWriteThrough(file, true);
    EXPECT_TRUE(ExeFileArchiveWaitCommit(file));
    Close(file);
    file = OpenArchive(L"a.dat");
    EXPECT_EQ(ReadStream(file, 3), "three");
    Close(file);
}

TEST_F(Streams, AliasesDeletesAndIdRanges) {
    CExeFile * file = OpenArchive(L"a.dat");
    WriteStream(file, 30, 0, "thirty");
    EXPECT_TRUE(ExeFileAliasId(file, 35, 30));
    EXPECT_TRUE(ExeFileAliasId(file, 33, 30));
    // An alias needs an existing id, and 99 has none.
    EXPECT_FALSE(ExeFileAliasId(file, 36, 99));
    uint32_t lowest = 0, highest = 0;
    // Asked through 33, the range spans the ids that share the file: 30, 33 and 35.
    EXPECT_TRUE(ExeFileGetIdRange(file, 33, &lowest, &highest));
    EXPECT_EQ(lowest, 30u);
    EXPECT_EQ(highest, 35u);
    EXPECT_EQ(ReadStream(file, 35), "thirty");
    // Deleting the id the aliases were made from takes away that name only; the bytes remain
    // readable through 33 and 35.
    EXPECT_TRUE(ExeFileDeleteId(file, 30));
    EXPECT_EQ(ReadStream(file, 33), "thirty");
    EXPECT_TRUE(ExeFileDeleteId(file, 33));
    EXPECT_TRUE(ExeFileDeleteId(file, 35));
    EXPECT_FALSE(ExeFileDeleteId(file, 35));
    EXPECT_FALSE(ExeFileStreamExists(file, 35, 0));
    Close(file);
}

TEST_F(Streams, DiskFileAndArchiveExcludeEachOther) {
    CExeFile * file = OpenArchive(L"a.dat");
    uint32_t error = 0;
    EXPECT_EQ(ExeFileDiskOpen(Path(L"a.dat").c_str(), FILE_OPEN_READ, &error), nullptr);
    EXPECT_EQ(error, uint32_t(EXE_FILE_ERROR_IN_USE));
    // The other spelling, A.dat for a.dat, must hit the same open archive: names are matched
    // without regard to case.
    EXPECT_FALSE(ExeFileDiskDelete(Path(L"A.dat").c_str(), &error));
    EXPECT_EQ(error, uint32_t(EXE_FILE_ERROR_IN_USE));
    // A second open shares the archive.
    CExeFile * again = OpenArchive(L"A.DAT");
    EXPECT_EQ(again, file);
    // The second open returned the same pointer but needs its own release; Close gives back the
    // first.
    ExeFileArchiveRelease(again);
    Close(file);

    // Not an archive and no right to make it one.
    Put(L"b.dat", std::string(100, 'x'));
    EXPECT_EQ(ExeFileOpenArchive(Path(L"b.dat").c_str(), FILE_OPEN_READ, &error, nullptr), nullptr);
    EXPECT_EQ(error, uint32_t(EXE_FILE_ERROR_ARCHIVE));
    // Without the write flag a missing file is reported, not created.
    EXPECT_EQ(ExeFileOpenArchive(Path(L"c.dat").c_str(), FILE_OPEN_READ, &error, nullptr), nullptr);
    EXPECT_EQ(error, uint32_t(EXE_IO_NOT_FOUND));
}

TEST_F(Streams, ReadOnlyArchivesAreRead) {
    CExeFile * file = OpenArchive(L"a.dat");
    WriteStream(file, 1, 0, "one");
    Close(file);
    file = OpenArchive(L"a.dat", FILE_OPEN_READ | FILE_OPEN_READONLY);
    EXPECT_EQ(ReadStream(file, 1), "one");
    // Writing here is a caller's mistake, caught by an assertion instead of an error code.
    EXPECT_ASSERTS(WriteStream(file, 2, 0, "two"));
    Close(file);
}

// The handle layer over archive streams.
TEST_F(Streams, HandlesOpenStreamsByIdAndEncodedName) {
    uint32_t error = 99;
    HArchive archive = FileOpenArchive(Path(L"h.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    ASSERT_NE(archive, nullptr);
    // From here a null archive, FileOpenId and encoded names refer to this archive. It is cleared
    // again before the handle is closed.
    FileSetDefaultArchive(archive);

    HFile out = FileOpenId(65281, FILE_OPEN_WRITE, &error);
    ASSERT_NE(out, nullptr);
    // A byte order mark, then "ab" in UTF-16: six bytes, with the length given because of the
    // zeros. The literal is split since \xFE would otherwise swallow the "a" as another hex digit.
    EXPECT_TRUE(FileWrite(out, "\xFF\xFE" "a\0b\0", 6));
    HandleClose(out);
    HFile stream = FileOpenStream(archive, 65281, 4, FILE_OPEN_READ | FILE_OPEN_WRITE, &error);
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(FileWrite(stream, "four", 4));
    HandleClose(stream);

    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(65281, name);
    EXPECT_TRUE(FileArchiveExistsName(nullptr, name));
    HFile in = FileOpen(name, FILE_OPEN_READ, &error);
    ASSERT_NE(in, nullptr);
    uint32_t size = 0;
    const wchar_t * text = FileReadText(in, &size);
    ASSERT_EQ(size, 6u);
    // The size counts bytes, so 6 is three units; the byte order mark is part of the returned
    // text.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(text), 3), u"\xFEFF" u"ab");
    FileFreeData(in, text);
    HandleClose(in);

    FileIdStreamToName(65281, 4, name);
    in = FileOpen(name, FILE_OPEN_READ, &error);
    ASSERT_NE(in, nullptr);
    const uint8_t * bytes = FileRead(in, &size);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(bytes), size), "four");
    // Data is given back through the handle it was read from, so before that handle is closed.
    FileFreeData(in, bytes);
    HandleClose(in);

    EXPECT_EQ(FileOpenStream(nullptr, 12345, 0, FILE_OPEN_READ, &error), nullptr);
    EXPECT_EQ(error, uint32_t(FILE_ERROR_NO_STREAM));
    FileIdToName(65281, name);
    // The name encodes the id alone, and deleting it takes stream 4 along.
    EXPECT_TRUE(FileDelete(name, &error));
    EXPECT_FALSE(FileArchiveExists(nullptr, 65281, 4));
    FileSetDefaultArchive(nullptr);
    HandleClose(archive);
}

// A stream handle keeps its archive open after the archive's own handle is closed.
TEST_F(Streams, StreamHandleHoldsItsArchive) {
    uint32_t error = 99;
    HArchive archive = FileOpenArchive(Path(L"k.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    ASSERT_NE(archive, nullptr);
    HFile out = FileOpenStream(archive, 7, 0, FILE_OPEN_WRITE, &error);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(FileWrite(out, "early", 5));
    HandleClose(out);
    // Neither handle has touched its stream yet when the archive's handle goes.
    HFile probe = FileOpenStream(archive, 7, 0, 0, &error);
    ASSERT_NE(probe, nullptr);
    out = FileOpenStream(archive, 8, 0, FILE_OPEN_WRITE, &error);
    ASSERT_NE(out, nullptr);
    ExeFileWaitIdle();  // no write in flight holds the archive either
    HandleClose(archive);
    // A stream handle serves as the archive argument here, though the archive's own handle is
    // closed.
    EXPECT_TRUE(FileArchiveExists(probe, 7, 0));
    // The first use of this handle comes after the close, so the archive must have been held since
    // the open.
    EXPECT_TRUE(FileWrite(out, "late", 4));
    HandleClose(probe);
    HandleClose(out);

    // Both stream handles are gone by now, so "late" has to come from the saved archive.
    archive = FileOpenArchive(Path(L"k.dat").c_str(), FILE_OPEN_READ, &error, nullptr);
    ASSERT_NE(archive, nullptr);
    HFile in = FileOpenStream(archive, 8, 0, FILE_OPEN_READ, &error);
    ASSERT_NE(in, nullptr);
    uint32_t size = 0;
    const uint8_t * bytes = FileRead(in, &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(bytes), size), "late");
    FileFreeData(in, bytes);
    HandleClose(in);
    HandleClose(archive);
}

// Profiles name archive files as they name disk files.
TEST_F(Streams, ProfilesLoadAndSaveByEncodedName) {
    uint32_t error = 99;
    HArchive archive = FileOpenArchive(Path(L"p.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    ASSERT_NE(archive, nullptr);
    FileSetDefaultArchive(archive);
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(3, name);
    HProfile saved = ProfileCreate();
    ProfileSetString(saved, L"Prefs", L"Email", L"a@example.invalid", 0);
    ProfileSetInt(saved, L"Prefs", L"Width", 1024, 0);
    EXPECT_TRUE(ProfileSaveFile(saved, name));
    HandleClose(saved);

    HProfile loaded = ProfileCreate();
    ASSERT_TRUE(ProfileLoadFile(loaded, name));
    EXPECT_STREQ(ProfileGetString(loaded, L"Prefs", L"Email", L"", 0), L"a@example.invalid");
    EXPECT_EQ(ProfileGetInt(loaded, L"Prefs", L"Width", 0, 0), 1024);
    // Nothing was saved under id 4, so the load must fail.
    FileIdToName(4, name);
    EXPECT_FALSE(ProfileLoadFile(loaded, name));
    HandleClose(loaded);
    FileSetDefaultArchive(nullptr);
    HandleClose(archive);
}

} // namespace
