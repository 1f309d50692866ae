// File handles: records over the file layer's disk files, archives and archive streams.
#include "Base/rtl/File.h"

#include "Base/rtl/EdError.h"
#include "Exe/ExeFile.h"
#include "Exe/ExeTls.h"
#include "Os/OsPath.h"

#include <atomic>

namespace IFile {

// Decides which CRecord members are in use: Disk has disk, Archive has archive, and Stream has
// archive together with id and stream.
enum class Kind { Disk, Archive, Stream };

// The object behind each handle created here. It owns one reference to its disk file or archive
// and gives it back when destroyed. Since disk is set for Disk records alone, later calls tell a
// disk file from the rest by testing that pointer.
class CRecord : public CRefCounted {
public:
    CRecord(Kind kind, uint32_t flags) : kind(kind), flags(flags) {}

    ~CRecord() override {
        // Each successful FileRead must have been matched by FileFreeData before the record goes.
        ASSERTMSG(reads.load() == 0, "File closed with unfreed reads");
        switch (kind) {
        case Kind::Disk:
            ExeFileDiskRelease(disk);
            break;
        case Kind::Archive:
            ExeFileArchiveRelease(archive);
            break;
        case Kind::Stream:
            // The stream is released before the archive, because that call still works on the
            // archive object.
            ExeFileStreamRelease(archive, id, stream, &streamOpened);
            ExeFileArchiveRelease(archive);
            break;
        }
    }

    const Kind kind;
    const uint32_t flags;
    uint32_t archiveFlags = 0;       // the open flags of the archive (of an archive or a stream)
    CExeDiskFile * disk = nullptr;
    CExeFile * archive = nullptr;    // the archive, or the one the stream lies in (held from open)
    uint32_t id = 0;
    uint8_t stream = 0;
    bool streamOpened = false;       // the file layer holds the stream open for this record
    std::atomic<uint32_t> reads{0};  // reads whose bytes are not freed yet
};

// The default archive's handle; changed only on threads without a property context.
std::atomic<HandleRec *> s_default{nullptr};

CRecord * Record(HandleRec * handle) {
    ASSERT(handle);
    // The cast relies on CRecord being the sole type created under this key.
    return static_cast<CRecord *>(HandleGetObject(handle, FILE_HANDLE_KEY));
}

// Handed to HandleCreate for each handle. It withdraws a default archive that is being closed, so
// that later calls with a null archive do not reach a dead handle.
void Closed(HandleRec * handle) {
    HandleRec * expected = handle;
    if (s_default.load() == handle) {
        ASSERT(!PropGetContext());
        // The exchange clears the default only if it is still this handle, so a different one
        // stored since the check above survives.
        s_default.compare_exchange_strong(expected, nullptr);
    }
}

HandleRec * Create(CRecord * record) {
    return HandleCreate(record, record->kind == Kind::Archive ? "HArchive" : "HFile", FILE_HANDLE_KEY, Closed, nullptr);
}

// The record an archive call means: the archive or stream handle given, else the default.
CRecord * ArchiveOf(HandleRec * handle) {
    if (!handle)
        handle = s_default.load();
    ASSERTMSG(handle, "No default archive");
    CRecord * record = Record(handle);
    // Archive and Stream records both fill archive, which callers take from the result; a Disk
    // record would hand them null.
    ASSERT(record->kind != Kind::Disk);
    return record;
}

// Opens a stream and wraps it in a record of its own. Null means the default archive, and having
// none is reported through *error here, whereas ArchiveOf would assert.
HFile OpenStream(HArchive archive, uint32_t id, uint8_t stream, uint32_t flags, uint32_t * error) {
    if (!archive)
        archive = s_default.load();
    if (!archive) {
        *error = FILE_ERROR_NO_ARCHIVE;
        return nullptr;
    }
    // A stream handle will do as well, since its record carries the archive and that archive's
    // flags. For an archive opened with FILE_OPEN_READ (1), asking for read and write (3) leaves 3
    // & ~1 = 2, which fails the assert.
    CRecord * owner = ArchiveOf(archive);
    // A stream asks no more access than its archive has.
    ASSERT((flags & (FILE_OPEN_READ | FILE_OPEN_WRITE) & ~owner->archiveFlags) == 0);
    bool opened = false;
    if (!ExeFileStreamOpen(owner->archive, id, stream, flags, &opened)) {
        *error = FILE_ERROR_NO_STREAM;
        return nullptr;
    }
    auto * record = new CRecord(Kind::Stream, flags);
    record->archiveFlags = owner->archiveFlags;
    record->archive = owner->archive;
    // The stream holds its own reference, so the archive's handle may be closed first.
    ExeFileArchiveAddRef(record->archive);
    record->id = id;
    record->stream = stream;
    record->streamOpened = opened;
    *error = 0;
    return Create(record);
}

// Makes a name into a full path. On success *error stays untouched, so the caller's next step has
// to set it.
bool FullPath(wchar_t full[OS_PATH_CHARS], const wchar_t name[], uint32_t * error) {
    if (PathGetFullPath(full, name, OS_PATH_CHARS))
        return true;
    *error = FILE_ERROR_BAD_PATH;
    return false;
}

// Common check of the read calls: an archive itself has no bytes to read, and a handle opened with
// FILE_OPEN_WRITE alone does not pass either.
CRecord * Readable(HFile file) {
    CRecord * record = Record(file);
    ASSERT(record->kind != Kind::Archive);
    ASSERTMSG(record->flags & FILE_OPEN_READ, "File not open for reading");
    return record;
}

} // namespace IFile

HFile FileOpen(const wchar_t name[], uint32_t flags, uint32_t * error) {
    ASSERT(name && error);
    uint8_t stream;
    // A nonzero id marks an encoded name, which is looked up in the default archive. With 0 the
    // name is a disk path and stream is not used.
    if (uint32_t id = FileNameToIdStream(name, &stream))
        return IFile::OpenStream(nullptr, id, stream, flags, error);
    // The file layer keeps one disk object per full path, so a relative name has to be completed
    // before it is handed over.
    wchar_t full[OS_PATH_CHARS];
    if (!IFile::FullPath(full, name, error))
        return nullptr;
    CExeDiskFile * disk = ExeFileDiskOpen(full, flags, error);
    if (!disk)
        return nullptr;
    auto * record = new IFile::CRecord(IFile::Kind::Disk, flags);
    // The record takes over the reference that the open returned; its destructor gives it back.
    record->disk = disk;
    return IFile::Create(record);
}

HFile FileOpenId(uint32_t id, uint32_t flags, uint32_t * error) {
    ASSERT(error);
    return IFile::OpenStream(nullptr, id, 0, flags, error);
}

HFile FileOpenStream(HArchive archive, uint32_t id, uint8_t stream, uint32_t flags, uint32_t * error) {
    ASSERT(error);
    return IFile::OpenStream(archive, id, stream, flags, error);
}

HArchive FileOpenArchive(const wchar_t path[], uint32_t flags, uint32_t * error, FileProgressProc progress) {
    ASSERT(path && error);
    // An archive has to be a disk file, so an encoded name is refused before any path is built
    // from it.
    if (FileNameToId(path)) {
        *error = FILE_ERROR_NO_ARCHIVE;
        return nullptr;
    }
    wchar_t full[OS_PATH_CHARS];
    if (!IFile::FullPath(full, path, error))
        return nullptr;
    CExeFile * archive = ExeFileOpenArchive(full, flags, error, progress);
    if (!archive)
        return nullptr;
    auto * record = new IFile::CRecord(IFile::Kind::Archive, flags);
    // Stored a second time because OpenStream checks requests against this field and copies it
    // into each stream's record.
    record->archiveFlags = flags;
    record->archive = archive;
    return IFile::Create(record);
}

void FileSetDefaultArchive(HArchive archive) {
    ASSERT(!PropGetContext());
    if (archive)
        ASSERT(IFile::Record(archive)->kind == IFile::Kind::Archive);
    // The bare handle is stored without a reference, so being the default does not keep an archive
    // open; Closed clears the entry instead. Null leaves no default.
    IFile::s_default = archive;
}

bool FileHasDefaultArchive() {
    return IFile::s_default.load() != nullptr;
}

bool FileDelete(const wchar_t name[], uint32_t * error) {
    ASSERT(name && error);
    // An encoded name is deleted by id alone; no stream number is passed on.
    if (uint32_t id = FileNameToId(name)) {
        HandleRec * archive = IFile::s_default.load();
        if (!archive) {
            *error = FILE_ERROR_NO_ARCHIVE;
            return false;
        }
        bool deleted = ExeFileDeleteId(IFile::ArchiveOf(archive)->archive, id);
        *error = deleted ? 0u : uint32_t(FILE_ERROR_NO_STREAM);
        return deleted;
    }
    wchar_t full[OS_PATH_CHARS];
    // A bad path ends the expression early, so FILE_ERROR_BAD_PATH stays in *error and nothing is
    // deleted.
    return IFile::FullPath(full, name, error) && ExeFileDiskDelete(full, error);
}

bool FileArchiveDelete(HArchive archive, uint32_t id) {
    return ExeFileDeleteId(IFile::ArchiveOf(archive)->archive, id);
}

bool FileArchiveExists(HArchive archive, uint32_t id, uint8_t stream) {
    return ExeFileStreamExists(IFile::ArchiveOf(archive)->archive, id, stream);
}

bool FileArchiveExistsName(HArchive archive, const wchar_t name[]) {
    uint8_t stream;
    uint32_t id = FileNameToIdStream(name, &stream);
    // A disk path yields id 0 and returns false at once, without needing a default archive.
    return id && FileArchiveExists(archive, id, stream);
}

bool FileArchiveGetIdRange(HArchive archive, uint32_t id, uint32_t * lowest, uint32_t * highest) {
    ASSERT(lowest && highest);
    *lowest = *highest = 0;
    return ExeFileGetIdRange(IFile::ArchiveOf(archive)->archive, id, lowest, highest);
}

void FileArchiveSetWriteThrough(HArchive archive, bool on) {
    ExeFileSetWriteThrough(IFile::ArchiveOf(archive)->archive, on);
}

uint64_t FileGetWriteTime(HandleRec * handle) {
    IFile::CRecord * record = IFile::Record(handle);
    // A stream has no time of its own here and gives that of its archive.
    return record->disk ? ExeFileDiskGetWriteTime(record->disk) : ExeFileArchiveGetWriteTime(record->archive);
}

void * FileGetObject(HandleRec * handle) {
    IFile::CRecord * record = IFile::Record(handle);
    // The pointer comes without a reference and is good only while the handle's record lives. Its
    // type depends on the handle: a CExeDiskFile for a disk file, a CExeFile for an archive or a
    // stream.
    return record->disk ? static_cast<void *>(record->disk) : static_cast<void *>(record->archive);
}

bool FileIsComplete(HFile file) {
    IFile::CRecord * record = IFile::Readable(file);
    if (record->disk)
        return ExeFileDiskIsComplete(record->disk);
    return ExeFileStreamIsComplete(record->archive, record->id, record->stream);
}

const uint8_t * FileRead(HFile file, uint32_t * size) {
    ASSERT(size);
    IFile::CRecord * record = IFile::Readable(file);
    const uint8_t * bytes = record->disk ? ExeFileDiskRead(record->disk, size)
                                         : ExeFileStreamRead(record->archive, record->id, record->stream, size);
    // Only a successful read counts, so a null result must not be followed by FileFreeData.
    if (bytes)
        ++record->reads;
    return bytes;
}

const wchar_t * FileReadText(HFile file, uint32_t * size) {
    ASSERT(size);
    uint32_t bytes = 0;
    // Going through FileRead raises the count once, so the returned text is given to FileFreeData
    // once, on this same handle.
    const uint8_t * data = FileRead(file, &bytes);
    if (!data) {
        *size = 0;
        return nullptr;
    }
    // The text is the same use as the bytes it came from.
    return ExeFileDecodeText(data, bytes, size);
}

void FileFreeData(HFile file, const void * bytes) {
    ASSERT(bytes);
    IFile::CRecord * record = IFile::Readable(file);
    // Checked before the decrement because the count is unsigned: from 0 it would wrap to
    // 4294967295 and later trip the destructor's assert.
    ASSERT(record->reads.load() > 0);
    --record->reads;
    ExeFileFreeData(bytes);
}

bool FileIsWritable(HFile file) {
    // Takes any kind of handle, archives included, since it does not go through Readable.
    return (IFile::Record(file)->flags & FILE_OPEN_WRITE) != 0;
}

bool FileWrite(HFile file, const void * bytes, uint32_t size) {
    IFile::CRecord * record = IFile::Record(file);
    ASSERT(record->kind != IFile::Kind::Archive);
    ASSERTMSG(record->flags & FILE_OPEN_WRITE, "File not open for writing");
    if (record->disk)
        return ExeFileDiskWrite(record->disk, bytes, size, record->flags & FILE_OPEN_ORDERED);
    // The opened flag is passed by address so that the file layer can update it; the destructor
    // later hands over whatever state the last write left. This call returns no result, so false
    // can come only from disk writes.
    ExeFileStreamWrite(record->archive, record->id, record->stream, bytes, size, 0, &record->streamOpened);
    return true;
}
