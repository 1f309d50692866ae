/*
 * Creates files and folders as install steps that can be taken back, each working from the path it
 * was built with. The two kinds that write a file undo only when marked done, so rolling back a
 * failed install leaves alone a file whose write did not succeed. Folders and delete patterns do
 * not look at that mark. Callers get the actions through the factory functions at the end and see
 * only the InAction interface.
 */
#include "App/InstAction.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Str.h"
#include "Os/OsFileSave.h"
#include "Os/OsInstall.h"
#include "Os/OsPath.h"

#include <vector>

namespace IInstActionFile {

// A file that is gone, or never was, counts as deleted.
bool DeleteFile(const wchar_t path[]) {
    // The attributes are asked for only after a failed delete: a file that is still there has
    // them, which gives false.
    return PathDeleteFile(path) || OsGetFileAttributes(path) == OS_INVALID_FILE_ATTRIBUTES;
}

bool IsRunningProgram(const wchar_t path[]) {
    wchar_t running[OS_PATH_CHARS];
    // If the running path cannot be found, the answer is no, and CProgramFile::Undo then reports a
    // failure instead of scheduling the script.
    return PathGetExeFile(running, OS_PATH_CHARS) && StrCmpIW(running, path) == 0;
}

class CFolder : public InAction {
public:
    CFolder(const wchar_t path[], uint32_t scope, InActionKind kind) : InAction(scope), m_path(path), m_kind(kind) {}
    bool Do() override { return PathCreateDirectory(m_path.c_str(), PATH_CREATE_PARENTS) == PATH_CREATE_OK; }
    bool Undo() override {
        // FolderKept matches neither branch and is left alone. The list is undone backwards, so
        // files listed after their folder have had their turn before the folder is tried.
        if (m_kind == InActionKind::Folder)
            PathRemoveDirectory(m_path.c_str(), PATH_REMOVE_PARENTS);
        else if (m_kind == InActionKind::FolderOwn)
            PathRemoveDirectory(m_path.c_str(), 0);
        return true;  // a folder the player filled stays, and is no failure
    }
    InActionInfo Info() const override { return {m_kind, m_path, {}, {}}; }

private:
    std::wstring m_path;
    InActionKind m_kind;
};

class CWriteFile : public InAction {
public:
    CWriteFile(const wchar_t path[], uint32_t scope, const void * bytes, size_t size)
        : InAction(scope), m_path(path), m_bytes(static_cast<const uint8_t *>(bytes),
                                                 static_cast<const uint8_t *>(bytes) + size) {}
    bool Do() override {
        OsFilePiece piece{m_bytes.data(), m_bytes.size()};
        return OsSaveFile(m_path.c_str(), &piece, 1);
    }
    // A write that was not done counts as undone without touching the path.
    bool Undo() override { return !Done() || DeleteFile(m_path.c_str()); }
    InActionInfo Info() const override { return {InActionKind::WriteFile, m_path, {}, {}}; }

private:
    std::wstring m_path;
    std::vector<uint8_t> m_bytes;
};

class CProgramFile : public InAction {
public:
    CProgramFile(const wchar_t path[], uint32_t scope, const void * bytes, size_t size)
        : InAction(scope), m_path(path), m_bytes(bytes), m_size(size) {}
    bool Do() override {
        if (!OsInstallWriteProgram(m_path.c_str(), m_bytes, m_size))
            return false;
        // The installing user may update the program later; nobody else gains any access.
        OsSetFileUserAccess(m_path.c_str(), true);
        return true;
    }
    // The plain delete comes first; the script is only for the running program. True can thus mean
    // that the file is still there and its removal has been scheduled, while any other file that
    // cannot be deleted gives false.
    bool Undo() override {
        if (!Done() || DeleteFile(m_path.c_str()))
            return true;
        // The running program cannot delete itself: a script does once the process has ended.
        return IsRunningProgram(m_path.c_str()) && InScheduleSelfDelete(m_path.c_str());
    }
    InActionInfo Info() const override { return {InActionKind::ProgramFile, m_path, {}, {}}; }

private:
    std::wstring m_path;
    // Borrowed from the caller and read only by Do. Undo needs just the path, so a list built for
    // uninstalling can do without the bytes.
    const void * m_bytes;
    size_t m_size;
};

class CDeleteFiles : public InAction {
public:
    CDeleteFiles(const wchar_t pattern[], uint32_t scope) : InAction(scope), m_pattern(pattern) {}
    // Nothing to do when installing: the action stands in the list so that its Undo clears
    // matching files.
    bool Do() override { return true; }
    bool Undo() override {
        TArray<PathFindEntry> found;
        PathFindFiles(found, m_pattern.c_str(), PATH_FILE);
        bool ok = true;
        // The delete stands before "&& ok" so that it runs for each file even after a failure.
        // With three files and the second one locked, the third is still deleted and the result is
        // false. No match at all gives true.
        for (const PathFindEntry & entry : found)
            ok = DeleteFile(entry.path) && ok;
        return ok;
    }
    InActionInfo Info() const override { return {InActionKind::DeleteFiles, m_pattern, {}, {}}; }

private:
    std::wstring m_pattern;
};

} // namespace IInstActionFile

std::unique_ptr<InAction> InNewFolder(const wchar_t path[], uint32_t scope, InActionKind kind) {
    return std::make_unique<IInstActionFile::CFolder>(path, scope, kind);
}

std::unique_ptr<InAction> InNewWriteFile(const wchar_t path[], uint32_t scope, const void * bytes, size_t size) {
    return std::make_unique<IInstActionFile::CWriteFile>(path, scope, bytes, size);
}

std::unique_ptr<InAction> InNewProgramFile(const wchar_t path[], uint32_t scope, const void * bytes, size_t size) {
    return std::make_unique<IInstActionFile::CProgramFile>(path, scope, bytes, size);
}

std::unique_ptr<InAction> InNewDeleteFiles(const wchar_t pattern[], uint32_t scope) {
    return std::make_unique<IInstActionFile::CDeleteFiles>(pattern, scope);
}
