// Meshes with valid indices but degenerate, repeated and non-manifold faces and coincident
// vertices through welding and both reductions: no assertion, no stray access, and every result
// names input vertices only, has no face with two equal vertices and no more faces than the input.
#include "Engine/Gr/MeshReduce.h"

#include <cstddef>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t * data, size_t size) {
    if (size < 8)
        return 0;
    const bool uv = data[0] & 1;
    const uint32_t vertexCount = 1 + data[1] % 48;
    const uint32_t lockedCount = data[2] % 6;
    const float maxError = float(data[3]) / 16;
    const float tolerance = 0.05f + float(data[4] % 8) / 16;
    size_t at = 5;
    auto next = [&]() { return at < size ? data[at++] : uint8_t(0); };
    // Positions on a coarse lattice, so that coincident and near vertices are common.
    std::vector<float> vertices;
    for (uint32_t v = 0; v < vertexCount; ++v) {
        for (int k = 0; k < 3; ++k)
            vertices.push_back(float(int(next() % 16) - 8) * 0.25f + float(next() % 3) * 0.03f);
        if (uv) {
            vertices.push_back(float(next() % 8) / 8);
            vertices.push_back(float(next() % 8) / 8);
        }
    }
    std::vector<uint16_t> locked;
    for (uint32_t i = 0; i < lockedCount; ++i)
        locked.push_back(uint16_t(next() % vertexCount));
    std::vector<uint16_t> indices;
    while (at + 2 < size && indices.size() < 3 * 200)
        for (int k = 0; k < 3; ++k)
            indices.push_back(uint16_t(next() % vertexCount));
    if (indices.empty())
        return 0;
    const GrFvfCode format = uv ? GR_FVF_POSITION | GR_FVF_TEX0 : GR_FVF_POSITION;
    MeshReduceAdjacency adjacency;
    MeshReduceBuildAdjacency(GrFvfGetVertexSize(format), vertexCount, vertices.data(), uint32_t(indices.size()),
                             indices.data(), tolerance, &adjacency);
    MeshReduceInput input{format, vertexCount, vertices.data(), uint32_t(indices.size()), indices.data(),
                          uint32_t(locked.size()), locked.data(), &adjacency, 100.0f, 100.0f};
    for (bool cloth : {false, true}) {
        std::vector<uint16_t> out;
        if (cloth)
            MeshReduceCloth(input, uint32_t(indices.size() / 6), &out);
        else
            MeshReduceModel(input, maxError, &out);
        if (out.size() % 3 || out.size() > indices.size())
            std::abort();
        for (size_t i = 0; i < out.size(); i += 3)
            if (out[i] >= vertexCount || out[i + 1] >= vertexCount || out[i + 2] >= vertexCount ||
                out[i] == out[i + 1] || out[i + 1] == out[i + 2] || out[i] == out[i + 2])
                std::abort();
    }
    return 0;
}
