// One simulation step of a 1,000-particle cloth (40 x 25, pinned along its top edge, four
// relaxation passes over its structural and shear constraints, a sphere in the way), and one
// interpolated vertex output of it, in microseconds.
#include "BenchUtil.h"
#include "Engine/Gr/GrClothInt.h"
#include "Engine/Gr/GrMatrix.h"

#include <vector>

int main() {
    constexpr uint32_t WIDTH = 40, HEIGHT = 25, COUNT = WIDTH * HEIGHT;
    // Five floats per particle, on a grid of spacing 1 in the plane y = 0. Particle 45 is column 5
    // of row 1: 5, 0, 1, then 5 / 40 = 0.125 and 0.
    std::vector<float> records;
    for (uint32_t i = 0; i < COUNT; ++i)
        records.insert(records.end(), {float(i % WIDTH), 0, float(i / WIDTH), float(i % WIDTH) / WIDTH, 0});
    std::vector<uint16_t> indices, pairs;
    // Stops one row and one column short, since each cell also uses the particles to its right and
    // below: 39 x 24 = 936 cells. Indices stay under 1,000 and fit 16 bits.
    for (uint32_t y = 0; y + 1 < HEIGHT; ++y)
        for (uint32_t x = 0; x + 1 < WIDTH; ++x) {
            const auto a = uint16_t(y * WIDTH + x), b = uint16_t(a + 1), c = uint16_t(a + WIDTH), d = uint16_t(c + 1);
            indices.insert(indices.end(), {a, b, d, a, d, c});
            // Three constraints per cell, in fixed order: along the row, down the column, then the
            // diagonal. The rest lengths below rely on that order.
            pairs.insert(pairs.end(), {a, b, a, c, a, d});
        }
    std::vector<float> rest(pairs.size() / 2);
    // Every third pair is a cell's diagonal, of length sqrt(2); the other two are sides of length
    // 1. All constraints thus start at rest.
    for (size_t i = 0; i < rest.size(); ++i)
        rest[i] = i % 3 == 2 ? 1.4142135f : 1.0f;
    HGrCloth cloth = GrClothCreate(1, COUNT, records.data(), uint32_t(indices.size()), indices.data(), WIDTH, nullptr,
                                   1, nullptr, 0, nullptr, GR_CLOTH_NORMALIZE);
    GrClothSetConstraints(cloth, 0, uint32_t(rest.size()), pairs.data(), rest.data());
    // Centred near the middle of the sheet (column 20, row 12), 3 units off its starting plane.
    GrClothAddCollider(cloth, GR_CLOTH_SPHERE, 0, {20, 3, 12}, {0, 0, 1}, 5);
    GrMatrix4x3 anchor;
    GrMatrixSetIdentity(&anchor);
    const GrClothPose pose{0, &anchor, 1, &anchor, 1};
    // The cloth is not reset between samples: each step goes on from the last, so the median is
    // taken over about 10 s of simulated motion (301 steps of 1/30 s).
    const double step = BenchMedianSeconds(301, [&] {
        GrClothStep(cloth, 4, 0.033333335f, pose, {0, 0, 9.8f}, 1);
    });
    BenchReportEnv("GrClothStep1000", step * 1e6, nullptr, "us");
    // Sized from the cloth's own vertex count and format, the same values the output call is
    // given.
    std::vector<uint8_t> vertices(size_t(GrClothGetVertexCount(cloth)) * GrFvfGetVertexSize(GrClothGetVertexFormat(cloth)));
    std::vector<uint16_t> out(GrClothGetIndexCount(cloth));
    bool transformed;
    const double output = BenchMedianSeconds(301, [&] {
        GrClothOutputVertices(cloth, GrClothGetVertexCount(cloth), vertices.data(), GrClothGetVertexFormat(cloth),
                              uint32_t(out.size()), out.data(), &anchor, 1, &transformed);
    });
    BenchReportEnv("GrClothOutput1000", output * 1e6, nullptr, "us");
    HandleClose(cloth);
    return 0;
}
