// The open-file table: every open disk file and archive by its full path (without regard
// to case), opened once and shared.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Str.h"
#include "Exe/ExeFileInternal.h"

namespace IExeFile {

THashTable<CExeFileObject> s_open{&CExeFileObject::tableLink};

// Takes no reference: the result is good only under the lock unless the caller adds one.
CExeFileObject * FindOpen(const wchar_t fullPath[]) {
    return HashFindByWideName(&s_open, fullPath, [](const CExeFileObject & file) { return file.path.c_str(); });
}

bool AnyOpen(const wchar_t fullPath[]) {
    return FindOpen(fullPath) != nullptr;
}

void EnterOpen(CExeFileObject * file) {
    // The hash ignores case like the lookup, and the path is const, so it stays valid while
    // linked.
    HashInsert(&s_open, file, StrHashIW(file->path.c_str()));
}

void LeaveOpen(CExeFileObject * file) {
    HashRemove(&s_open, file);
}

CExeFileObject * OpenShared(const wchar_t fullPath[], uint32_t flags, CExeFileObject::Kind kind,
                            CExeFileObject * (*make)(const wchar_t fullPath[]), uint32_t * error, bool * isNew) {
    ASSERT(fullPath && fullPath[0] && error);
    *isNew = false;
    if (CExeFileObject * file = FindOpen(fullPath)) {
        if (file->kind != kind) {
            *error = EXE_FILE_ERROR_IN_USE;
            return nullptr;
        }
        // The file is not reopened for a later writer; it gets the error that denied write access
        // at the first open.
        if ((flags & FILE_OPEN_WRITE) && file->writeRefusal) {
            *error = file->writeRefusal;
            return nullptr;
        }
        file->AddRef();
        *error = 0;
        return file;
    }
    uint32_t mode = 0;
    if (flags & FILE_OPEN_READONLY)
        mode |= EXE_IO_OPEN_READONLY;
    if (flags & FILE_OPEN_WRITE)
        mode |= EXE_IO_OPEN_CREATE;
    CExeFileObject * file = make(fullPath);
    uint32_t result = EXE_IO_OK;
    file->io = ExeIoFileOpen(fullPath, Completed, &result, mode, reinterpret_cast<uintptr_t>(file),
                             &file->sizeAtOpen, &file->writeTime);
    if (!file->io) {
        // Deleted directly, since Release would try to unlink an object that was not entered yet.
        delete file;
        *error = result;
        return nullptr;
    }
    // A file can open with a result other than 0, meaning it is open but not for writing.
    file->writeRefusal = result;
    EnterOpen(file);
    *isNew = true;
    *error = 0;
    return file;
}

} // namespace IExeFile

void CExeFileObject::Release() {
    uint32_t count = refs.load();
    ASSERT(count);
    if (--refs == 0) {
        // Unlinked first, so no lookup can find an object being destroyed.
        IExeFile::LeaveOpen(this);
        delete this;
    }
}

void CExeFileObject::BusyUp() {
    // However high the count goes, it holds a single reference, taken on the step from 0 to 1.
    if (busy++ == 0)
        AddRef();
}

void CExeFileObject::BusyDown() {
    ASSERT(busy);
    // May free the object, so nothing may touch it afterwards.
    if (--busy == 0)
        Release();
}
