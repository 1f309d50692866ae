// Compresses files with the program's own coder, so that test servers can send what the real
// file servers send: whole files compressed, or deltas against a previous version.
//   OvCmpTool <input> <reference|-> <output> [<input> <reference|-> <output> ...]
// A reference ("-" for none) of similar size selects the delta mode. One run handles many
// files, since starting the program is the slow part. Exit code 0 on success, 1 on a failure
// (printed), 2 on misuse.
#include "Base/compress/CmpApi.h"

#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

bool ReadAll(const wchar_t path[], std::string * bytes) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    if (!in)
        return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

int Fail(const char what[], const wchar_t name[]) {
    std::fprintf(stderr, "%s %ls\n", what, name);
    return 1;
}

int CompressOne(const wchar_t inputPath[], const wchar_t referencePath[], const wchar_t outputPath[]) {
    std::string input, reference;
    if (!ReadAll(inputPath, &input))
        return Fail("cannot read", inputPath);
    if (std::wcscmp(referencePath, L"-") != 0 && !ReadAll(referencePath, &reference))
        return Fail("cannot read", referencePath);
    if (input.empty() || input.size() > 0x40000000u || reference.size() > 0x40000000u)
        return Fail("unsupported size of", inputPath);
    std::vector<char> output(input.size());
    uint32_t length = 0;
    CmpCompress(output.data(), &length, input.data(), uint32_t(input.size()),
                reference.empty() ? nullptr : reference.data(), uint32_t(reference.size()), 0);
    std::ofstream out(std::filesystem::path(outputPath), std::ios::binary);
    out.write(output.data(), std::streamsize(length));
    return out ? 0 : Fail("cannot write", outputPath);
}

} // namespace

int wmain(int argc, wchar_t * argv[]) {
    if (argc < 4 || (argc - 1) % 3 != 0) {
        std::fprintf(stderr, "usage: OvCmpTool <input> <reference|-> <output> ...\n");
        return 2;
    }
    int result = 0;
    for (int i = 1; i + 2 < argc && result == 0; i += 3)
        result = CompressOne(argv[i], argv[i + 1], argv[i + 2]);
    return result;
}
