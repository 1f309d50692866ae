// Keeps the level-2 log lines written during its life, as 8-bit text; with all levels, every
// line, each after its level and a blank ("0 text").
#pragma once
#include <string>
#include <vector>

class CTestLogLines {
public:
    explicit CTestLogLines(bool allLevels = false);
    ~CTestLogLines();
    CTestLogLines(const CTestLogLines &) = delete;
    CTestLogLines & operator=(const CTestLogLines &) = delete;
    const std::vector<std::string> & Lines() const;
    // Whether a kept line contains `part`.
    bool Has(const std::string & part) const;
};
