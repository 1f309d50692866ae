// Bytes written as hexadecimal text, two digits each, as the Python tools hand them over.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

inline std::vector<uint8_t> TestFromHex(const std::string & hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}
