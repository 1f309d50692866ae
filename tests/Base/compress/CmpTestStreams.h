// Hand-built streams: a bit-level builder and the decoder's edge cases with their outcomes
// (shared by the decoder tests and the dump that the independent decoder checks).
#pragma once
#include "CmpCorpus.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// Code lengths of an alphabet of n symbols: the listed (symbol, length) pairs, the rest 0.
std::vector<uint8_t> CmpLengths(unsigned n, std::initializer_list<std::pair<unsigned, uint8_t>> used);

class CCmpTestStream {
public:
    CCmpTestStream & Bits(uint32_t value, unsigned bits);
    // N and the run bytes of a code table.
    CCmpTestStream & Table(const std::vector<uint8_t> & lengths);
    // A symbol coded with the table of these lengths.
    CCmpTestStream & Symbol(const std::vector<uint8_t> & lengths, unsigned symbol);
    // The stream so far, the last word padded.
    CmpBytes Bytes() const;

private:
    std::vector<std::pair<uint32_t, unsigned>> m_fields;
};

struct CmpEdgeCase {
    std::string name;
    CmpBytes stream;
    CmpBytes reference;
    bool nullReference;  // pass no reference at all
    size_t outSize;
    bool ok;
    CmpBytes expected;  // the output when ok
};

std::vector<CmpEdgeCase> CmpEdgeCases();
