// Combining a composite of five parts of 2,000 vertices each (four matrix groups a part, seams
// with the next part), milliseconds per composite, against a floor over the same parts: their
// vertices copied run by run into bone-set order and their indices remapped (target 0.2x: a
// character changing clothes waits for it).
#include "BenchUtil.h"
#include "Engine/Model/MdlCombineFixture.h"

#include <cstring>
#include <vector>

namespace {

constexpr uint32_t PARTS = 5, VERTICES = 2000, GROUPS = 4, SEAMS = 40;

MdlTestPart BenchPart(uint32_t n) {
    MdlTestPartMesh m;
    m.entry = n % 2;
    for (uint32_t i = 0; i < VERTICES; ++i) {
        const float x = float(i % 50), y = float(i / 50) + 40.0f * float(n);
        m.vertices.push_back({{x, y, 0}, i * GROUPS / VERTICES, {0, 0, 1}, {x / 50, y / 200}});
    }
    for (uint32_t g = 0; g < GROUPS; ++g)
        m.groups.push_back({(n * 2 + g) % 12});
    for (uint32_t r = 0; r + 1 < VERTICES / 50; ++r)
        for (uint32_t k = 0; k + 1 < 50; ++k) {
            const uint16_t a = uint16_t(r * 50 + k), up = uint16_t(a + 50);
            m.indices.insert(m.indices.end(), {a, uint16_t(a + 1), up, uint16_t(a + 1), uint16_t(up + 1), up});
        }
    // The first row meets the part before, the last row the part after.
    for (uint32_t k = 0; k < SEAMS && n; ++k)
        m.seams.push_back({k, uint64_t(n) << 32 | k});
    for (uint32_t k = 0; k < SEAMS && n + 1 < PARTS; ++k)
        m.seams.push_back({VERTICES - 50 + k, uint64_t(n + 1) << 32 | k});
    MdlTestPart p;
    p.meshes = {m};
    return p;
}

// The floor: each part's vertices copied by matrix group, the matrix index written, the
// indices remapped.
void Floor(const std::vector<MdlTestPart> & parts, std::vector<uint8_t> * out, std::vector<uint16_t> * indices) {
    out->clear();
    indices->clear();
    std::vector<uint32_t> remap(VERTICES);
    for (const MdlTestPart & p : parts) {
        const MdlTestPartMesh & m = p.meshes[0];
        const uint32_t base = uint32_t(out->size() / sizeof(MdlTestVertex));
        uint32_t written = 0;
        for (uint32_t g = 0; g < GROUPS; ++g)
            for (uint32_t i = 0; i < VERTICES; ++i)
                if (m.vertices[i].matrix == g) {
                    const size_t at = out->size();
                    out->resize(at + sizeof(MdlTestVertex));
                    std::memcpy(out->data() + at, &m.vertices[i], sizeof(MdlTestVertex));
                    std::memcpy(out->data() + at + 12, &g, 4);
                    remap[i] = base + written++;
                }
        for (uint16_t index : m.indices)
            indices->push_back(uint16_t(remap[index]));
    }
}

}  // namespace

int main() {
    MdlTestComposite composite;
    for (uint32_t b = 0; b < 12; ++b)
        composite.parents.push_back(b ? 1 : 0);
    std::vector<MdlTestPart> parts;
    std::vector<std::unique_ptr<ModelGeometry>> geometries;
    std::vector<ModelGeometry *> pointers;
    for (uint32_t n = 0; n < PARTS; ++n) {
        parts.push_back(BenchPart(n));
        geometries.push_back(MdlTestPartGeometry(parts.back()));
        pointers.push_back(geometries.back().get());
    }
    std::vector<uint32_t> words(PARTS);
    std::vector<uint8_t> floorVertices;
    std::vector<uint16_t> floorIndices;
    size_t vertices = 0;
    const std::vector<BenchSide> sides = BenchInterleaved({
        [&] {
            ModelFile file(L"composite");
            MdlTestFillFile(&file, composite);
            ModelGeometry geometry(L"");
            if (!MdlCombine::CombineParts(&geometry, PARTS, pointers.data(), &file, nullptr, words.data()))
                std::printf("the composite did not combine\n");
            vertices = geometry.meshes.size();
        },
        [&] { Floor(parts, &floorVertices, &floorIndices); },
    });
    if (vertices != 2)
        return std::printf("expected two meshes, got %zu\n", vertices), 1;
    BenchPrintBestTimes("MdlCombine", sides[0], sides[1]);
    return 0;
}
