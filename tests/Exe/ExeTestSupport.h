// Helpers of the platform-layer tests: a thread-safe log collector and a bounded wait.
#pragma once
#include "Base/rtl/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Collects every line logged on any thread for the life of the object.
class CExeLogCollector {
public:
    CExeLogCollector() {
        std::lock_guard<std::mutex> lock(Mutex());
        Lines().clear();
        LogAddHandler(Collect);
    }
    ~CExeLogCollector() { LogRemoveHandler(Collect); }

    // How many collected lines contain the text.
    size_t Count(const std::wstring & text) const {
        std::lock_guard<std::mutex> lock(Mutex());
        size_t count = 0;
        for (const std::wstring & line : Lines())
            count += line.find(text) != std::wstring::npos;
        return count;
    }

private:
    static std::mutex & Mutex() {
        static std::mutex s_mutex;
        return s_mutex;
    }
    static std::vector<std::wstring> & Lines() {
        static std::vector<std::wstring> s_lines;
        return s_lines;
    }
    static void Collect(uint32_t, const wchar_t text[]) {
        std::lock_guard<std::mutex> lock(Mutex());
        Lines().emplace_back(text);
    }
};

// Waits until the condition holds; a generous bound turns a hang into a failure.
template <class F>
bool ExeTestWaitFor(F condition) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
