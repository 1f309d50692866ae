// Transform slots of a skinned render model: 60 slot matrices set and the combiner run for 200
// vertex groups of 1-4 slots each, against a plain loop copying the same 60 matrices and
// averaging each group's slots into the same 200 outputs.
#include "BenchUtil.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr uint32_t SLOTS = 60;
constexpr uint32_t GROUPS = 200;
constexpr int      ROUNDS = 2000;  // per timing

// Passed raw with format code 0x3, so field order and the 16-byte size have to match that format;
// group is the index of the vertex's matrix group.
struct Vertex {
    float    p[3];
    uint32_t group;
};

// Volatile, so the compiler has to keep each store and the value that feeds it.
volatile float g_sink;

} // namespace

int main() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> value(-1, 1);
    // Group g has 1 + g % 4 slots; every slot is used.
    std::vector<uint32_t> sizes(GROUPS), slots;
    // The flat list gets 500 entries. Its first 60 are 0 to 59 in order, used up by the first 24
    // groups (six runs of 1 + 2 + 3 + 4); later entries are random, so a slot may repeat, even
    // within a group.
    for (uint32_t g = 0; g < GROUPS; ++g) {
        sizes[g] = 1 + g % 4;
        for (uint32_t k = 0; k < sizes[g]; ++k)
            slots.push_back(uint32_t(slots.size() < SLOTS ? slots.size() : rng() % SLOTS));
    }
    std::vector<Vertex> vertices(GROUPS);
    for (uint32_t g = 0; g < GROUPS; ++g)
        vertices[g] = {{value(rng), value(rng), value(rng)}, g};
    // Nothing here draws the geometry, so one triangle over the first three vertices will do.
    const uint16_t triangle[3] = {0, 1, 2};
    HandleRec * geoset = GrGeosetCreateEx(GROUPS, 0x3, vertices.data(), 3, triangle, GROUPS, sizes.data(),
                                          uint32_t(slots.size()), slots.data(), 0);
    HandleRec * texture = GrTextureCreateEmpty(IMG_ARGB_8888, {4, 4}, 1, GR_TEXTURE_LEVEL_COUNT);
    const uint32_t op = 0;
    HandleRec * material = GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, 0, 2);
    HGrModel model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);

    // Rotations with translations, as bones are.
    std::vector<GrMatrix4x3> source(SLOTS);
    for (GrMatrix4x3 & m : source) {
        const float a = value(rng) * 3, c = std::cos(a), s = std::sin(a);
        m = {{{c, -s, 0, value(rng) * 10}, {s, c, 0, value(rng) * 10}, {0, 0, 1, value(rng) * 10}}, GR_MATRIX_ROTATION};
    }

    // The slots are set again in every round before part 0's matrices are fetched, so both steps
    // fall inside the timing.
    auto ours = [&] {
        for (int r = 0; r < ROUNDS; ++r) {
            GrModelSetTransforms(model, 0, SLOTS, source.data());
            const GrMatrix4x3 * out = nullptr;
            GrModelObjectGetPartMatrices(model, 0, &out);
            g_sink = out[GROUPS - 1].m[0][3];
        }
    };
    std::vector<GrMatrix4x3> slotCopies(SLOTS), outputs(GROUPS);
    auto ref = [&] {
        for (int r = 0; r < ROUNDS; ++r) {
            for (uint32_t s = 0; s < SLOTS; ++s)
                slotCopies[s] = source[s];
            // Walks the flat slot list and moves on by sizes[g] after each group, so the groups
            // have to be visited in order.
            const uint32_t * slot = slots.data();
            for (uint32_t g = 0; g < GROUPS; ++g) {
                GrMatrix4x3 sum{};
                for (uint32_t k = 0; k < sizes[g]; ++k) {
                    const GrMatrix4x3 & m = slotCopies[slot[k]];
                    for (int i = 0; i < 3; ++i)
                        for (int j = 0; j < 4; ++j)
                            sum.m[i][j] += m.m[i][j];
                    sum.flags |= m.flags;
                }
                // A plain mean: group 3 has four slots, so each summed element is multiplied by
                // 0.25. The flags are ORed together, not scaled.
                const float factor = 1.0f / float(sizes[g]);
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 4; ++j)
                        sum.m[i][j] *= factor;
                outputs[g] = sum;
                slot += sizes[g];
            }
            g_sink = outputs[GROUPS - 1].m[0][3];
        }
    };
    // Matrices per microsecond: the slots set and the group matrices made.
    BenchCompareRate("GrModelCombiner", double(ROUNDS) * (SLOTS + GROUPS) / 1e6, "matrices/us", ours, ref);

    // Closed in the reverse order of creation, the model before what it was built from.
    HandleClose(model);
    HandleClose(material);
    HandleClose(texture);
    HandleClose(geoset);
    return 0;
}
