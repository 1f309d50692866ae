/*
 * Gives the crash-reporter tests a data folder, the log written there, and a spinning thread whose
 * record can be handed to the reporter.
 */
#include "EdTestSupport.h"
#include "Exe/ExeThread.h"

#include <pthread.h>

#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <sstream>

std::filesystem::path EdTestDataFolder() {
    static const std::filesystem::path s_folder = [] {
        // Children started by the host-side checks are told where to write.
        const char * given = std::getenv("OV_TEST_DATA_FOLDER");
        std::filesystem::path folder =
            given ? std::filesystem::path(given) : std::filesystem::temp_directory_path() / "ov-test-Base_rtl";
        std::filesystem::create_directories(folder);
        ExeSetDataFolder(folder.wstring().c_str());
        return folder;
    }();
    return s_folder;
}

std::string EdTestReadCrashLog() {
    std::ifstream in(EdTestDataFolder() / "Tallomer.log", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t EdTestCount(const std::string & text, const std::string & part) {
    size_t count = 0;
    // Moving on by one character also counts overlapping matches: "aa" occurs twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

CBusyThread::CBusyThread(const wchar_t name[]) {
    m_record.id = uint32_t(-1);
    std::wcsncpy(m_record.name, name, 15);
    m_thread = std::thread([this] {
        m_record.id = OsCrashCurrentThreadId();
        m_ready = true;
        while (!m_stop)
            ++m_count;
    });
    // The thread sets m_ready after storing its id, so once this wait ends the record no longer
    // holds the placeholder -1.
    while (!m_ready)
        std::this_thread::yield();
    m_record.handle = pthread_gethandle(m_thread.native_handle());
}

CBusyThread::~CBusyThread() {
    // Has to come before the join, which would otherwise wait forever on the counting loop.
    m_stop = true;
    m_thread.join();
}
