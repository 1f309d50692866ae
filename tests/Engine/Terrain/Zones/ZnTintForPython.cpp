// Run by tools/zones_tint_check.py with its folder in OV_TRN_DIR: the generator's ground cover
// around the viewer of tint.txt ("viewer x y"), then for each "view" line (eye, target) the view
// matrix and every batch's chunk texture transform, written to tint_out.txt for the script to
// check against numpy.
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "ZnTestWorld.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

std::string Rows(const GrMatrix4x3 & m) {
    std::string out;
    char text[32];
    for (const auto & row : m.m) {
        for (float v : row) {
            std::snprintf(text, sizeof(text), " %.9g", double(v));
            out += text;
        }
    }
    return out;
}

} // namespace

TEST(ZnTintForPython, DISABLED_Transforms) {
    const char * folder = std::getenv("OV_TRN_DIR");
    ASSERT_TRUE(folder);
    std::ifstream in(std::string(folder) + "\\tint.txt");
    std::ofstream out(std::string(folder) + "\\tint_out.txt");
    ASSERT_TRUE(in && out);
    CZnTestWorld world;
    ZnTestZones zones = world.Zones();
    ASSERT_TRUE(zones);
    const RectF & r = world.rect;
    out << "map " << r.minX << " " << r.minY << " " << r.maxX << " " << r.maxY << "\n";
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "viewer") {
            Vec3 viewer{};
            words >> viewer.x >> viewer.y;
            ZnUpdate(zones.get(), viewer, {viewer.x, viewer.y + 100, 0});
            continue;
        }
        ASSERT_EQ(kind, "view");
        Vec3 eye{}, target{};
        words >> eye.x >> eye.y >> eye.z >> target.x >> target.y >> target.z;
        GrTransformPush(GR_TRANSFORM_VIEW);
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
        GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, {0, 0, -1});
        out << "view" << Rows(GrTransformGetTop(GR_TRANSFORM_VIEW)) << "\n";
        for (auto & [block, batch] : zones->map.clusters.batches) {
            ZnBatchTextureTransform(&batch);
            const GrMatrix4x3 * first = nullptr;
            ASSERT_GE(GrModelObjectGetTextureTransforms(batch.model, &first), 1u);
            out << "batch " << batch.centreX << " " << batch.centreY << Rows(first[0]) << "\n";
        }
        GrTransformPop(GR_TRANSFORM_VIEW, 1);
    }
}
