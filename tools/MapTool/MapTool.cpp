// Bloats a stored map file with the program's own map driver, as the client does when the file
// arrives, so that checks can seed an archive's cache stream the way the program writes it.
//   OvMapTool <stored map> <bloated map>
// Exit code 0 on success, 1 on a failure (printed, with the driver's log line), 2 on misuse.
#include "Engine/Map/MapData.h"
#include "Engine/Services/MsProgress.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

int wmain(int argc, wchar_t * argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: OvMapTool <stored map> <bloated map>\n");
        return 2;
    }
    std::ifstream in(std::filesystem::path(argv[1]), std::ios::binary);
    const std::string stored = in ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())
                                  : std::string();
    if (stored.empty()) {
        std::fprintf(stderr, "cannot read %ls\n", argv[1]);
        return 1;
    }
    MsProgress progress;
    MsProgressInit(&progress, nullptr, nullptr);
    TArray<uint8_t> bloated;
    const std::wstring name = std::filesystem::path(argv[1]).filename().wstring();
    if (!MapDataBloat(name.c_str(), stored.size(), reinterpret_cast<const uint8_t *>(stored.data()), MAP_KIND_CLIENT,
                      MAP_VARIANT_BLOATED, &progress, &bloated)) {
        std::fprintf(stderr, "the map driver does not bloat %ls\n", argv[1]);
        return 1;
    }
    std::ofstream out(std::filesystem::path(argv[2]), std::ios::binary);
    out.write(reinterpret_cast<const char *>(bloated.Data()), std::streamsize(bloated.Count()));
    if (!out) {
        std::fprintf(stderr, "cannot write %ls\n", argv[2]);
        return 1;
    }
    return 0;
}
