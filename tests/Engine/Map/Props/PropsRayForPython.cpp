// Run by tools/prop_ray_check.py with its folder in OV_PROPS_RAY_DIR: rays.txt holds one prop's
// cylinder (x y z radius top bottom scale) and then rays (origin, unit direction, distance); each
// ray's cylinder test goes to rays_out.txt as "hit distance".
#include "Engine/Map/Props.h"
#include "Engine/Map/PropsInt.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

TEST(PropsRayForPython, DISABLED_Cylinder) {
    const char * folder = std::getenv("OV_PROPS_RAY_DIR");
    ASSERT_NE(folder, nullptr);
    std::ifstream in(std::string(folder) + "\\rays.txt");
    float x, y, z, radius, top, bottom, scale;
    ASSERT_TRUE(in >> x >> y >> z >> radius >> top >> bottom >> scale);
    // One prop of the stripped form, bloated as a map's is; then placed as asked.
    std::vector<uint8_t> stripped = {0x92, 0x33, 0x58, 0x39, 17, 0, 1, 0};
    stripped.resize(stripped.size() + sizeof(PropStrippedRecord), 0);
    stripped.insert(stripped.end(), {4, 0, 0, 255});
    TArray<uint8_t> bloated;
    const std::wstring paths(L"ray\0", 5);
    ASSERT_TRUE(PropsBloat(stripped.data(), stripped.size(), paths.c_str(), nullptr, &bloated));
    Props * props = PropsLoad({-100000.0f, -100000.0f, 100000.0f, 100000.0f}, bloated.Data(), bloated.Count(),
                              paths.c_str(), false);
    ASSERT_NE(props, nullptr);
    // The first prop placed as asked, with the bounds its model would give when built.
    IProps::Prop * prop = props->props[0];
    prop->position = {x, y, z};
    prop->scale = scale;
    prop->file->radius = radius;
    prop->file->top = top;
    prop->file->bottom = bottom;
    std::ofstream out(std::string(folder) + "\\rays_out.txt");
    Vec3 origin, direction;
    float distance;
    while (in >> origin.x >> origin.y >> origin.z >> direction.x >> direction.y >> direction.z >> distance) {
        const bool hit = PropsIntersectCylinder(props, 0, origin, direction, &distance);
        char line[64];
        std::snprintf(line, sizeof line, "%d %.9g\n", hit ? 1 : 0, double(distance));
        out << line;
    }
    EXPECT_TRUE(out.good());
    PropsDestroy(props);
}
