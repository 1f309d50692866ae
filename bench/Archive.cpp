// Archive streams against plain files: raw stream writes with write-through commits against
// WriteFile and FlushFileBuffers of the same bytes, stream reads against ReadFile, and the
// open time of an archive with 100,000 entries (against the 0.5 s it must stay under). Extra
// lines compare with references doing the same durability (a flush per stream) or checking (a
// CRC per stream), and show the same writes batched into one commit (write-through off). Both
// sides run on the memory file system bench/run provides; one read line on the real disk is
// informative.
#include "BenchUtil.h"
#include "Base/rtl/Crc.h"
#include "Exe/ExeFile.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t STREAMS = 32;
constexpr uint32_t STREAM_BYTES = 2 << 20;
constexpr uint32_t ENTRIES = 100000;
constexpr int REPEATS = 3;

// A folder of our own in the temporary folder, or in the memory file system bench/run names in
// OV_BENCH_MEMORY_DIR (with `memory`): a disk's speed moves more between repeats than the code's.
std::wstring Folder(bool memory) {
    wchar_t base[MAX_PATH];
    if (!memory || !GetEnvironmentVariableW(L"OV_BENCH_MEMORY_DIR", base, MAX_PATH))
        GetTempPathW(MAX_PATH, base);
    std::wstring folder = base;
    if (folder.empty() || folder.back() != L'\\')
        folder += L'\\';
    folder += L"ovbench-archive";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

CExeFile * Open(const std::wstring & path) {
    uint32_t error = 0;
    CExeFile * file = ExeFileOpenArchive(path.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    if (!file) {
        std::printf("archive open failed [%u]\n", error);
        std::exit(1);
    }
    return file;
}

// Releases the archive and waits until its last request has let the file go, closing it (the
// layer's own wait: an extra open of the file to find out would cost more than a plain file's
// close, which is all the reference does).
void Close(CExeFile * file) {
    ExeFileArchiveRelease(file);
    ExeFileWaitIdle();
}

// Deletes the file, once nothing holds it open.
void Delete(const std::wstring & path) {
    while (!DeleteFileW(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
        Sleep(1);
}

void WriteStreams(const std::wstring & path, const std::vector<uint8_t> & data, bool writeThrough = true) {
    Delete(path);
    CExeFile * file = Open(path);
    if (!writeThrough)
        ExeFileSetWriteThrough(file, false);
    for (uint32_t i = 0; i < STREAMS; ++i) {
        bool opened = false;
        ExeFileStreamWrite(file, i + 1, 0, data.data() + size_t(i) * STREAM_BYTES, STREAM_BYTES, EXE_FILE_WRITE_RAW,
                           &opened);
        ExeFileStreamRelease(file, i + 1, 0, &opened);
    }
    if (!writeThrough)
        ExeFileSetWriteThrough(file, true);
    if (!ExeFileArchiveWaitCommit(file))
        std::printf("commit failed\n");
    Close(file);
}

// Write-through makes each stream durable as it is written: the like-for-like reference
// flushes after every stream.
void WritePlain(const std::wstring & path, const std::vector<uint8_t> & data, bool flushEach = false) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    for (uint32_t i = 0; i < STREAMS; ++i) {
        DWORD put = 0;
        WriteFile(file, data.data() + size_t(i) * STREAM_BYTES, STREAM_BYTES, &put, nullptr);
        if (flushEach)
            FlushFileBuffers(file);
    }
    if (!flushEach)
        FlushFileBuffers(file);
    CloseHandle(file);
}

uint64_t ReadStreams(const std::wstring & path) {
    CExeFile * file = Open(path);
    uint64_t sum = 0;
    for (uint32_t i = 0; i < STREAMS; ++i) {
        bool opened = false;
        ExeFileStreamOpen(file, i + 1, 0, FILE_OPEN_READ, &opened);
        uint32_t size = 0;
        const uint8_t * bytes = ExeFileStreamRead(file, i + 1, 0, &size);
        sum += size ? bytes[size - 1] : 0;
        ExeFileFreeData(bytes);
        ExeFileStreamRelease(file, i + 1, 0, &opened);
    }
    Close(file);
    return sum;
}

// The reference's read buffer, made once: the archive keeps its large blocks for reuse, and a
// fresh buffer per run would give the reference page faults the archive does not have.
std::vector<uint8_t> g_readBuffer(STREAM_BYTES);

// Every stream read is checked against its CRC: the like-for-like reference checks one too.
uint64_t ReadPlain(const std::wstring & path, bool checkCrc = false) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    std::vector<uint8_t> & buffer = g_readBuffer;
    uint64_t sum = 0;
    for (uint32_t i = 0; i < STREAMS; ++i) {
        DWORD got = 0;
        ReadFile(file, buffer.data(), STREAM_BYTES, &got, nullptr);
        sum += checkCrc ? CrcUpdate(0, buffer.data(), got) : got ? buffer[got - 1] : 0;
    }
    CloseHandle(file);
    return sum;
}

volatile uint64_t g_sink;

// The read comparison on the real disk (informative): both files written once, then read in turns.
void ReadOnDisk(const std::vector<uint8_t> & data, double megabytes) {
    const std::wstring folder = Folder(false);
    const std::wstring archive = folder + L"\\bench.dat", plain = folder + L"\\plain.dat";
    WriteStreams(archive, data);
    WritePlain(plain, data);
    const std::vector<BenchSide> read = BenchInterleaved({[&] { g_sink = ReadStreams(archive); },
                                                          [&] { g_sink = ReadPlain(plain); }});
    BenchPrintRate("archive_read_raw_disk", megabytes, "MB/s", read[0], read[1]);
    DeleteFileW(archive.c_str());
    DeleteFileW(plain.c_str());
    RemoveDirectoryW(folder.c_str());
}

} // namespace

int main() {
    const std::wstring folder = Folder(true);
    const std::wstring archive = folder + L"\\bench.dat", plain = folder + L"\\plain.dat",
                       large = folder + L"\\entries.dat";
    std::vector<uint8_t> data(size_t(STREAMS) * STREAM_BYTES);
    std::mt19937 random(1);
    for (uint8_t & byte : data)
        byte = uint8_t(random());
    const double megabytes = double(data.size()) / (1 << 20);

    // Candidates take turns, so that a change in the machine's load touches all of them alike.
    const std::vector<BenchSide> write = BenchInterleaved({[&] { WriteStreams(archive, data); },
                                                           [&] { WritePlain(plain, data); },
                                                           [&] { WritePlain(plain, data, true); },
                                                           [&] { WriteStreams(archive, data, false); }});
    BenchPrintRate("archive_write_raw_commit", megabytes, "MB/s", write[0], write[1]);
    BenchPrintRate("archive_write_raw_commit_vs_flush_each", megabytes, "MB/s", write[0], write[2]);
    BenchPrintRate("archive_write_raw_one_commit", megabytes, "MB/s", write[3], write[1]);

    const std::vector<BenchSide> read = BenchInterleaved({[&] { g_sink = ReadStreams(archive); },
                                                          [&] { g_sink = ReadPlain(plain); },
                                                          [&] { g_sink = ReadPlain(plain, true); }});
    BenchPrintRate("archive_read_raw", megabytes, "MB/s", read[0], read[1]);
    BenchPrintRate("archive_read_raw_vs_read_crc", megabytes, "MB/s", read[0], read[2]);

    // An archive of 100,000 small files, written in one batch.
    Delete(large);
    CExeFile * file = Open(large);
    ExeFileSetWriteThrough(file, false);
    for (uint32_t id = 1; id <= ENTRIES; ++id) {
        bool opened = false;
        ExeFileStreamWrite(file, 0x10000 + id, 0, &id, sizeof(id), EXE_FILE_WRITE_RAW, &opened);
        ExeFileStreamRelease(file, 0x10000 + id, 0, &opened);
    }
    ExeFileSetWriteThrough(file, true);
    ExeFileArchiveWaitCommit(file);
    Close(file);
    std::vector<double> opens;
    for (int i = 0; i < REPEATS; ++i) {
        const auto start = std::chrono::steady_clock::now();
        file = Open(large);
        opens.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        Close(file);
    }
    std::sort(opens.begin(), opens.end());
    const double open = opens[opens.size() / 2];
    BenchPrintTimes("archive_open_100k_entries", open, 0.5);

    DeleteFileW(archive.c_str());
    DeleteFileW(plain.c_str());
    DeleteFileW(large.c_str());
    RemoveDirectoryW(folder.c_str());
    ReadOnDisk(data, megabytes);
    return 0;
}
