// What the text benchmarks share: one record of a string file as the text system reads it.
#pragma once
#include <string>

inline std::string BenchStringRecord(const std::u16string & text) {
    std::string record;
    const size_t size = 6 + 2 * text.size();
    record += char(size & 0xFF);
    record += char(size >> 8);
    record += std::string{0, 0, 16, 0};
    for (char16_t c : text) {
        record += char(c & 0xFF);
        record += char(c >> 8);
    }
    return record;
}
