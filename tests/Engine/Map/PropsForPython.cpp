// Run by tools/props_check.py and tools/prop_path_check.py with their folder in OV_PROPS_DIR: the
// generator's map converted by the map driver, the catalogue's models in the archive, its bloated
// Props section written to props.bin for the scripts to decode.
#include "Engine/Map/MapData.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Services/MsProgress.h"
#include "MapTestImages.h"
#include "Support/TestDefaultArchive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

TEST(PropsForPython, DISABLED_BloatedSection) {
    const char * folder = std::getenv("OV_PROPS_DIR");
    ASSERT_NE(folder, nullptr);
    CTestDefaultArchive archive("props_python");
    const std::filesystem::path models = std::string("Z:") + OV_CONTENT_ROOT + "/models";
    for (const auto & entry : std::filesystem::directory_iterator(models))
        if (entry.path().extension() == ".mdl")
            archive.Put(uint32_t(std::stoul(entry.path().stem().string())), TestReadFile(entry.path()));
    const Bytes stored = Generated();
    ASSERT_FALSE(stored.empty());
    MsProgress progress;
    MsProgressInit(&progress, nullptr, nullptr);
    TArray<uint8_t> out;
    ASSERT_TRUE(MapDataBloat(L"m", stored.size(), stored.data(), MAP_KIND_CLIENT, MAP_VARIANT_BLOATED, &progress, &out));
    const Chunks chunks = Read(Bytes(out.begin(), out.end()));
    const auto props = chunks.find(Data(MAP_SECTION_PROPS));
    ASSERT_NE(props, chunks.end());
    std::ofstream file(std::string(folder) + "\\props.bin", std::ios::binary);
    file.write(reinterpret_cast<const char *>(props->second.data()), std::streamsize(props->second.size()));
    EXPECT_TRUE(file.good());
}
