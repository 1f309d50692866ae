/*
 * Compares a text with its stored file byte for byte and, on a mismatch, fails the test with a
 * line diff. The diff is built only then, from both texts split into lines. In rewrite mode the
 * file is replaced and nothing is compared.
 */
#include "Engine/Gr/Support/GrGolden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

std::vector<std::string> SplitLines(const std::string & text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A line diff (longest common subsequence): "-" expected only, "+" actual only.
std::string Diff(const std::vector<std::string> & a, const std::vector<std::string> & b) {
    // common[i][j] is the length of the longest common subsequence of a from i and b from j. The
    // extra row and column stay zero for the empty tails, and filling from the end lets the walk
    // below go forwards.
    std::vector<std::vector<size_t>> common(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = a.size(); i-- > 0;)
        for (size_t j = b.size(); j-- > 0;)
            common[i][j] = a[i] == b[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
    std::string out;
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        if (i < a.size() && j < b.size() && a[i] == b[j]) {
            out += "  " + a[i++] + "\n";
            ++j;
        } else if (i < a.size() && (j == b.size() || common[i + 1][j] >= common[i][j + 1])) {
            // Ties take the expected line first, so {x} against {y} prints "- x" and then "+ y".
            out += "- " + a[i++] + "\n";
        } else {
            out += "+ " + b[j++] + "\n";
        }
    }
    return out;
}

} // namespace

void GrExpectGolden(const std::string & name, const std::string & text) {
    // Under Wine the host's root is drive Z:.
    std::string path = std::string("Z:") + OV_SOURCE_ROOT + "/tests/Engine/Gr/golden/" + name + ".txt";
    const char * rewrite = std::getenv("OV_GOLDEN_REWRITE");
    if (rewrite && std::string(rewrite) == "1") {
        // Binary mode here and in the read below keeps line endings untranslated.
        std::ofstream(path, std::ios::binary) << text;
        return;
    }
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << "no golden dump " << path << " (OV_GOLDEN_REWRITE=1 writes it)";
    std::stringstream expected;
    expected << file.rdbuf();
    if (expected.str() != text)
        ADD_FAILURE() << "stream differs from " << name << ".txt:\n" << Diff(SplitLines(expected.str()), SplitLines(text));
}
