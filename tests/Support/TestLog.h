// Keeps the level-2 log lines written during its life, as 8-bit text.
#pragma once
#include <string>
#include <vector>

class CTestLogLines {
public:
    CTestLogLines();
    ~CTestLogLines();
    CTestLogLines(const CTestLogLines &) = delete;
    CTestLogLines & operator=(const CTestLogLines &) = delete;
    const std::vector<std::string> & Lines() const;
};
