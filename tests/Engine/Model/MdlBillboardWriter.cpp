// For tools/model_anim_check.py: the catalogue's billboard rig (file id in OV_MODEL_DIR/
// billboard.txt) posed at a few times under cameras from several sides, each case's camera and
// transform-slot matrices written into billboard_out.txt.
#include "Engine/Gr/GrTrans.h"
#include "Engine/Model/MdlAnimBones.h"
#include "Engine/Model/MdlInstance.h"
#include "Engine/Model/MdlLoadForCheck.h"

#include <cstdio>

namespace {

TEST_F(CMdlLoadForCheck, DISABLED_BillboardDump) {
    const uint32_t id = ListedId("billboard.txt");
    if (!id)
        GTEST_SKIP() << "run by tools/model_anim_check.py";
    HModel model = ModelCreateSimple(Name(id).c_str(), {});
    ModelInstance * m = Built(model);
    std::FILE * out = std::fopen((m_base + "billboard_out.txt").c_str(), "w");
    ASSERT_NE(out, nullptr);
    // Camera position and forward: level, from the side, from above at a slant, from below.
    const float cameras[][6] = {{0, -10, 0, 0, 1, 0}, {7, 3, -2, -0.8f, -0.3f, 0.2f},
                                {-4, 5, -9, 0.3f, -0.4f, 0.85f}, {2, 2, 6, -0.2f, -0.1f, -0.9f}};
    // Times whose scales are not 1: a billboard's lengths then lie inside their table intervals.
    const int32_t times[] = {41000, 130000, 170000};
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    for (const auto & c : cameras)
        for (int32_t t : times) {
            ModelViewChanged(c[0], c[1], c[2], c[3], c[4], c[5]);
            m->primary = {0, t, &m->file->sequences[0]};
            ModelAnimateBones(m, 0);
            std::fprintf(out, "case %d %.9g %.9g %.9g %.9g %.9g %.9g\n", t, double(c[0]), double(c[1]), double(c[2]),
                         double(c[3]), double(c[4]), double(c[5]));
            for (uint32_t s = 0; s < m->file->boneTracks.size(); ++s) {
                std::fprintf(out, "slot %u", s);
                for (const auto & row : GrModelObjectGetSlotMatrix(m->renderModel, s)->m)
                    for (float v : row)
                        std::fprintf(out, " %.9g", double(v));
                std::fprintf(out, "\n");
            }
        }
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    std::fclose(out);
    HandleClose(model);
}

}  // namespace
