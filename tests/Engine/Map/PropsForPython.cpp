// Run by tools/props_check.py with its folder in OV_PROPS_DIR: the generator's map converted by
// the map driver, its bloated Props section written to props.bin for the script to decode.
#include "Engine/Map/MapData.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Services/MsProgress.h"
#include "MapTestImages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

TEST(PropsForPython, DISABLED_BloatedSection) {
    const char * folder = std::getenv("OV_PROPS_DIR");
    ASSERT_NE(folder, nullptr);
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
