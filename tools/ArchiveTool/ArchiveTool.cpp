// Puts files into a data archive and takes them out again, through the program's own file
// layer, so that tests and content tools can seed an archive the way the program reads it.
//   OvArchiveTool <archive> import <id>[.<stream>] <file> [<id>[.<stream>] <file> ...]
//   OvArchiveTool <archive> import @<list>
//   OvArchiveTool <archive> export <id>[.<stream>] <file>
// A list holds one "<id>[.<stream>] <file>" pair a line (UTF-8): a command line has room for a
// few hundred pairs only.
// The archive is made when missing. Importing stream 0 of a file drops the file's other streams
// first: they are made from stream 0 (a model's expanded streams), and the program makes them
// again from the new one. Exit code 0 on success, 1 on a failure (printed), 2 on misuse.
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Exe/ExeFile.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

bool ParseId(const wchar_t text[], uint32_t * id, uint8_t * stream) {
    wchar_t * end = nullptr;
    const unsigned long value = std::wcstoul(text, &end, 10);
    unsigned long streamValue = 0;
    if (*end == L'.')
        streamValue = std::wcstoul(end + 1, &end, 10);
    if (*end || value == 0 || value > FILE_MAX_ID || streamValue > 255)
        return false;
    *id = uint32_t(value);
    *stream = uint8_t(streamValue);
    return true;
}

int Fail(const char what[], const wchar_t name[], uint32_t error) {
    std::fprintf(stderr, "%s %ls (error %u)\n", what, name, error);
    return 1;
}

int Import(HArchive archive, const wchar_t idText[], const wchar_t path[]) {
    uint32_t id = 0;
    uint8_t stream = 0;
    if (!ParseId(idText, &id, &stream))
        return Fail("bad file id", idText, 0);
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    if (!in)
        return Fail("cannot read", path, 0);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (stream == 0 && FileArchiveExists(archive, id, 0) && !FileArchiveDelete(archive, id))
        return Fail("cannot replace", idText, 0);
    uint32_t error = 0;
    HFile file = FileOpenStream(archive, id, stream, FILE_OPEN_WRITE, &error);
    if (!file)
        return Fail("cannot open stream", idText, error);
    const bool written = FileWrite(file, bytes.data(), uint32_t(bytes.size()));
    HandleClose(file);
    return written ? 0 : Fail("cannot write stream", idText, 0);
}

int Export(HArchive archive, const wchar_t idText[], const wchar_t path[]) {
    uint32_t id = 0;
    uint8_t stream = 0;
    if (!ParseId(idText, &id, &stream))
        return Fail("bad file id", idText, 0);
    uint32_t error = 0;
    HFile file = FileOpenStream(archive, id, stream, FILE_OPEN_READ | FILE_OPEN_READONLY, &error);
    if (!file)
        return Fail("no stream", idText, error);
    uint32_t size = 0;
    const uint8_t * bytes = FileRead(file, &size);
    int result = 0;
    if (!bytes) {
        result = Fail("cannot read stream", idText, 0);
    } else {
        std::ofstream out(std::filesystem::path(path), std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes), std::streamsize(size));
        if (!out)
            result = Fail("cannot write", path, 0);
        FileFreeData(file, bytes);
    }
    HandleClose(file);
    return result;
}

// The pairs of a list file, flattened as they stand on a command line; false when unreadable or
// a line has no file.
bool ReadList(const wchar_t path[], std::vector<std::wstring> * pairs) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        const size_t gap = line.find_first_of(" \t");
        if (gap == std::string::npos || gap + 1 >= line.size())
            return false;
        const auto id = std::u8string(line.begin(), line.begin() + std::ptrdiff_t(gap));
        const auto file = std::u8string(line.begin() + std::ptrdiff_t(gap) + 1, line.end());
        pairs->push_back(std::filesystem::path(id).wstring());
        pairs->push_back(std::filesystem::path(file).wstring());
    }
    return true;
}

} // namespace

int wmain(int argc, wchar_t * argv[]) {
    const bool listed = argc == 4 && std::wcscmp(argv[2], L"import") == 0 && argv[3][0] == L'@';
    const bool import = listed || (argc >= 5 && argc % 2 == 1 && std::wcscmp(argv[2], L"import") == 0);
    const bool exportOne = argc == 5 && std::wcscmp(argv[2], L"export") == 0;
    if (!import && !exportOne) {
        std::fprintf(stderr, "usage: OvArchiveTool <archive> import <id>[.<stream>] <file> ...\n"
                             "       OvArchiveTool <archive> import @<list of pairs, one a line>\n"
                             "       OvArchiveTool <archive> export <id>[.<stream>] <file>\n");
        return 2;
    }
    std::vector<std::wstring> pairs;
    if (listed && !ReadList(argv[3] + 1, &pairs))
        return Fail("cannot read the list", argv[3] + 1, 0);
    for (int i = 3; !listed && i < argc; ++i)
        pairs.emplace_back(argv[i]);
    const std::wstring full = std::filesystem::absolute(argv[1]).wstring();
    uint32_t error = 0;
    HArchive archive = FileOpenArchive(full.c_str(), import ? FILE_OPEN_READ | FILE_OPEN_WRITE : FILE_OPEN_READ,
                                       &error, nullptr);
    if (!archive)
        return Fail("cannot open archive", full.c_str(), error);
    int result = 0;
    for (size_t i = 0; i + 1 < pairs.size() && result == 0; i += 2)
        result = import ? Import(archive, pairs[i].c_str(), pairs[i + 1].c_str())
                        : Export(archive, pairs[i].c_str(), pairs[i + 1].c_str());
    // Everything on the disk before the process ends.
    if (import && !ExeFileArchiveWaitCommit(static_cast<CExeFile *>(FileGetObject(archive))) && result == 0)
        result = Fail("cannot commit", full.c_str(), 0);
    HandleClose(archive);
    return result;
}
