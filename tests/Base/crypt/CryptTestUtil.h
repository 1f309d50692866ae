// Hex text to and from big numbers and byte strings, for the crypt tests.
#pragma once
#include "Base/crypt/BigNum.h"

#include <cstdint>
#include <string>
#include <vector>

// Takes the digits in pairs and ignores an odd last one. std::stoul throws if a pair does not
// start with a hex digit.
inline std::vector<uint8_t> HexBytes(const std::string & hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

inline std::string BytesHex(const uint8_t * bytes, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < size; ++i) {
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 15];
    }
    return hex;
}

// Big-endian hex, as Python prints numbers.
inline BigNum BigFromHex(const std::string & hex) {
    // Pads to whole bytes, so "abc" is read as 0a bc; HexBytes would otherwise read ab and drop
    // the c.
    std::string even = hex.size() % 2 ? "0" + hex : hex;
    std::vector<uint8_t> bytes = HexBytes(even);
    // The BigNum constructor is given its bytes least significant first.
    std::vector<uint8_t> little(bytes.rbegin(), bytes.rend());
    return BigNum(little.size(), little.data());
}

// Words are stored lowest first, so the walk starts at the top: {1, 2} gives "200000001". Zero,
// with or without words, gives "0".
inline std::string BigToHex(const BigNum & number) {
    std::string hex;
    for (size_t i = number.words.Count(); i-- > 0;) {
        char word[9];
        std::snprintf(word, sizeof(word), "%08x", number.words[i]);
        hex += word;
    }
    size_t first = hex.find_first_not_of('0');
    return first == std::string::npos ? "0" : hex.substr(first);
}

// The invariant for results: no zero word at the top, and zero has no words.
inline bool BigIsTrimmed(const BigNum & number) {
    return number.words.Empty() || number.words[number.words.Count() - 1] != 0;
}
