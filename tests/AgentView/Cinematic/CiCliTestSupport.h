// What the cinematic client's tests share: the map's streaming suspension count, scripts sent as
// the server sends them and the named scripts the checks write.
#pragma once
#include "AgentView/Cinematic/CiCli.h"
#include "Engine/Map/Map.h"

#include "Support/TestHex.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

inline int32_t CiCliTestStreaming() {
    int32_t suspended = 0;
    uint32_t update = 0;
    MapDevGetStreaming(&suspended, &update);
    return suspended;
}

// The script as the server sends it: chunks of at most 1,024 bytes, then the empty chunk.
inline void CiCliTestSend(const std::vector<uint8_t> & script) {
    for (size_t at = 0; at < script.size(); at += 1024)
        CiCliOnMsg262(uint32_t(std::min<size_t>(1024, script.size() - at)), script.data() + at);
    CiCliOnMsg262(0, nullptr);
}

// A file of "name hex" lines.
inline std::map<std::string, std::vector<uint8_t>> CiCliTestNamed(const std::filesystem::path & file) {
    std::map<std::string, std::vector<uint8_t>> scripts;
    std::ifstream in(file);
    for (std::string key, hex; in >> key >> hex;)
        scripts[key] = TestFromHex(hex);
    return scripts;
}
