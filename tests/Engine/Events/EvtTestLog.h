// Event logs built by tests, and scratch files to play them from.
#pragma once
#include "Base/rtl/Path.h"
#include "Engine/Events/EvtRec.h"

#include <cstdint>
#include <string>
#include <vector>

// A log holding only its header.
std::vector<uint8_t> TestLogHeader(uint32_t build = AppGetBuild());
// Appends a record: the type byte (live mark included), the length for variable types, the payload.
void TestLogAppendBytes(std::vector<uint8_t> & log, uint8_t typeByte, const void * payload, size_t size);

template <typename T>
void TestLogAppend(std::vector<uint8_t> & log, uint8_t typeByte, const T & payload) {
    TestLogAppendBytes(log, typeByte, &payload, sizeof(T));
}

// A file in the temporary folder, removed at the end of its life.
class CTestLogFile {
public:
    explicit CTestLogFile(const std::wstring & name);
    ~CTestLogFile();
    CTestLogFile(const CTestLogFile &) = delete;
    CTestLogFile & operator=(const CTestLogFile &) = delete;
    void Write(const std::vector<uint8_t> & bytes) const;
    std::vector<uint8_t> Read() const;
    bool Exists() const;
    const wchar_t * Path() const { return m_path.c_str(); }

private:
    std::wstring m_path;
};
