// The chat word filter over chat lines (MB of UTF-16 text per second) against GNU grep's
// fixed-string search for the same words over the same lines (OV_REF_FILTER, MB/s of the file).
#include "BenchUtil.h"
#include "Const/ConstFilterChat.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

int main() {
    const char * path = std::getenv("OV_FILTER_TEXT");
    const char * ref = std::getenv("OV_REF_FILTER");
    if (!path || !ref)
        return 0;
    std::ifstream file(path);
    std::vector<std::wstring> lines;
    size_t bytes = 0;
    for (std::string line; std::getline(file, line);) {
        lines.emplace_back(line.begin(), line.end());
        bytes += line.size() + 1;
    }
    std::vector<std::wstring> work = lines;
    const double seconds = BenchMedianSeconds(5, [&] {
        for (size_t i = 0; i < lines.size(); ++i) {
            work[i] = lines[i];
            ConstFilterChatText(work[i].data(), 3);
        }
    });
    const double ours = double(bytes) / 1e6 / seconds;
    const double reference = std::atof(ref);
    BenchPrint("chat_filter", ours, reference, "MB/s", reference > 0 ? ours / reference : 0);
    return 0;
}
