// comparetool: the natural text compare's answers for checks against the Python reference
// (tools/natural_compare.py).
//   comparetool IN OUT   IN holds one pair a line, "A:B", each text as hexadecimal UTF-16 units
//                        (four digits each); OUT gets the compare's -1, 0 or 1 a line
#include "Engine/Controls/Lists/CtlCompareText.h"
#include "../ToolHexText.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char ** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: comparetool IN OUT\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    std::FILE *   out = std::fopen(argv[2], "wb");
    if (!in || !out) {
        std::fprintf(stderr, "comparetool: cannot open the files\n");
        return 2;
    }
    std::string line;
    while (std::getline(in, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) {
            std::fprintf(stderr, "comparetool: a line without ':'\n");
            std::fclose(out);
            return 2;
        }
        const std::wstring a = ToolTextFromHex(line.substr(0, colon)), b = ToolTextFromHex(line.substr(colon + 1));
        std::fprintf(out, "%d\n", CtlCompareText(a.c_str(), b.c_str()));
    }
    std::fclose(out);
    return 0;
}
