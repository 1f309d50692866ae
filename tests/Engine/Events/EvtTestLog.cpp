/*
 * Builds event logs byte by byte in memory and keeps scratch files for playing them. A log starts
 * with the raw bytes of an EvtLogHeader, and TestLogAppendBytes then adds records at its end.
 * CTestLogFile takes such a vector through Write and gives the file's bytes back through Read.
 */
#include "EvtTestLog.h"

#include <filesystem>
#include <fstream>
#include <iterator>

std::vector<uint8_t> TestLogHeader(uint32_t build) {
    const EvtLogHeader header{EVT_LOG_MAGIC, build};
    const auto * bytes = reinterpret_cast<const uint8_t *>(&header);
    return std::vector<uint8_t>(bytes, bytes + sizeof(header));
}

void TestLogAppendBytes(std::vector<uint8_t> & log, uint8_t typeByte, const void * payload, size_t size) {
    log.push_back(typeByte);
    // The live mark is masked off to look up the type's size, but stays in the byte written.
    if (EvtTypeSize(typeByte & 0x7F) == EVT_SIZE_VARIABLE) {
        const uint16_t length = uint16_t(size);
        // Low byte first: a size of 300 (0x012C) is stored as 2C 01. The size must fit 16 bits.
        log.push_back(uint8_t(length));
        log.push_back(uint8_t(length >> 8));
    }
    const auto * bytes = static_cast<const uint8_t *>(payload);
    log.insert(log.end(), bytes, bytes + size);
}

CTestLogFile::CTestLogFile(const std::wstring & name)
    : m_path((std::filesystem::temp_directory_path() / (L"ov_evt_" + name)).wstring()) {
    // Removes a leftover of the same name, so Exists is false until Write.
    std::filesystem::remove(m_path);
}

CTestLogFile::~CTestLogFile() {
    // The overload taking an error code does not throw, which a destructor must not do.
    std::error_code ignored;
    std::filesystem::remove(m_path, ignored);
}

void CTestLogFile::Write(const std::vector<uint8_t> & bytes) const {
    std::ofstream out(std::filesystem::path(m_path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> CTestLogFile::Read() const {
    std::ifstream in(std::filesystem::path(m_path), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool CTestLogFile::Exists() const {
    return std::filesystem::exists(m_path);
}
