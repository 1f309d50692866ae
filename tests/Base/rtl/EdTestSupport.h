// Shared by the crash-reporter tests: the data folder and a report to write into.
#pragma once
#include "Base/rtl/EdReport.h"

#include <gtest/gtest.h>

#include "Exe/ExeThread.h"

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

// The data folder of this test program (a temporary folder), set on first use.
std::filesystem::path EdTestDataFolder();
// The whole crash log, or empty.
std::string EdTestReadCrashLog();

// How often `part` occurs in `text`.
size_t EdTestCount(const std::string & text, const std::string & part);

// A report released at the end of the scope.
class CTestReport {
public:
    CTestReport() : m_report((EdTestDataFolder(), EdReportBegin())) {}
    ~CTestReport() { EdReportEnd(m_report); }
    CTestReport(const CTestReport &) = delete;
    CTestReport & operator=(const CTestReport &) = delete;
    EdReport * operator->() const { return m_report; }
    EdReport * Get() const { return m_report; }
    std::string Text() const { return std::string(m_report->text, m_report->length); }
private:
    EdReport * m_report;
};

// A named thread that counts until it is destroyed.
class CBusyThread {
public:
    explicit CBusyThread(const wchar_t name[]);
    ~CBusyThread();
    CBusyThread(const CBusyThread &) = delete;
    CBusyThread & operator=(const CBusyThread &) = delete;
    ExeThreadRec * Record() { return &m_record; }
    uint64_t Count() const { return m_count; }
private:
    ExeThreadRec m_record{};
    std::atomic<bool> m_ready{false};
    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_count{0};
    std::thread m_thread;
};
