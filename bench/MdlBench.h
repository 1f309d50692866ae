// The model catalogue that bench/run packs into an archive (OV_BENCH_MODELS: its folder, with
// models.dat, the ids in load.txt, animation files first, and the names in names.txt), opened as the default archive with
// an interactive property context for the model benchmarks.
#pragma once
#include "Base/rtl/File.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

class CMdlBenchCatalogue {
public:
    // False when the catalogue is missing (printed as the benchmark's empty BENCH line, exit code
    // 0) or does not open (exit code 1).
    bool Open(const char * bench, int * exitCode) {
        const char * folder = std::getenv("OV_BENCH_MODELS");
        *exitCode = 0;
        if (!folder)
            return std::printf("BENCH %s ours=- ref=- unit=- ratio=- (OV_BENCH_MODELS not set)\n", bench), false;
        const std::string base = std::string(folder) + "\\";
        const std::wstring path = std::wstring(base.begin(), base.end()) + L"models.dat";
        uint32_t error = 0;
        m_archive = FileOpenArchive(path.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
        if (!m_archive) {
            *exitCode = 1;
            return std::printf("no archive (%u)\n", error), false;
        }
        FileSetDefaultArchive(m_archive);
        m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropSetContext(m_context);
        // Event states turn the threads' substitute clocks on: this thread's context needs one
        // that has started, or reading the time fails its assertion.
        TimeSetThreadClock(5000, TIME_EPOCH_FILETIME);
        std::ifstream list(base + "load.txt");
        for (uint32_t id = 0; list >> id;)
            ids.push_back(id);
        std::ifstream names(base + "names.txt");
        uint32_t id = 0;
        for (std::string name; names >> id >> name;)
            m_names.emplace_back(id, name);
        return true;
    }
    ~CMdlBenchCatalogue() {
        if (m_context) {
            PropSetContext(nullptr);
            PropContextDestroy(m_context);
        }
        if (m_archive) {
            FileSetDefaultArchive(nullptr);
            HandleClose(m_archive);
        }
    }

    static std::wstring Name(uint32_t id) {
        wchar_t name[FILE_NAME_CHARS];
        FileIdToName(id, name);
        return name;
    }

    // The id of the catalogue model of that name, 0 when there is none.
    uint32_t IdOf(const std::string & name) const {
        for (const auto & [id, n] : m_names)
            if (n == name)
                return id;
        return 0;
    }

    std::vector<uint32_t> ids;

private:
    std::vector<std::pair<uint32_t, std::string>> m_names;
    HArchive      m_archive = nullptr;
    PropContext * m_context = nullptr;
};
