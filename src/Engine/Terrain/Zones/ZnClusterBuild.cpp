// The cluster models of the level-0 entries in use: their meshes, and their textures copied into
// the ground-cover atlas, with placeholders for models that give no result.
#include "Engine/Terrain/Zones/ZnCluster.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Model/MdlCluster.h"
#include "Engine/Terrain/Zones/ZnZones.h"

#include <set>

namespace IZnClusterBuild {
namespace {

constexpr uint32_t ATLAS_FLAGS = GR_TEXTURE_WRITABLE;
constexpr float    QUAD_HALF = 8.0f;
constexpr uint32_t DXT3_BLOCK = 16;

// The distinct clusters of the level-0 entries of the definitions in use, by index.
std::vector<const ZnCluster *> ClustersInUse(const ZnZones * zones) {
    std::set<uint32_t> seen;
    std::vector<const ZnCluster *> found;
    for (const ZnDefinition * definition : zones->definitions.table) {
        if (!definition || definition->useCount <= 0)
            continue;
        for (uint32_t e = 0; e < definition->entryCount; ++e) {
            const ZnDefEntry & entry = definition->entries[e];
            if (entry.level)
                continue;
            for (uint32_t m = 0; m < entry.modelCount; ++m) {
                // Map data may name a cluster without a record; placement skips such names too.
                const ZnCluster * cluster = ZnClusterFind(&zones->models, entry.names[m]);
                if (cluster && seen.insert(cluster->index).second)
                    found.push_back(cluster);
            }
        }
    }
    return found;
}

// One upright quad standing on the origin, facing along y.
HandleRec * PlaceholderGeoset() {
    struct Vertex {
        float x, y, z, nx, ny, nz, u, v;
    };
    static_assert(sizeof(Vertex) == 32);
    const float h = QUAD_HALF;
    const Vertex vertices[4] = {{-h, 0, -2 * h, 0, -1, 0, 0, 0},
                                {h, 0, -2 * h, 0, -1, 0, 1, 0},
                                {h, 0, 0, 0, -1, 0, 1, 1},
                                {-h, 0, 0, 0, -1, 0, 0, 1}};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    return GrGeosetCreate(4, GR_BUILD_FORMAT, vertices, 6, indices, 0);
}

// Opaque white DXT3 blocks of the size.
HandleRec * PlaceholderTexture(ZnSize size) {
    uint8_t block[DXT3_BLOCK];
    std::fill(block, block + 8, uint8_t(0xFF));    // explicit alpha, all opaque
    const uint8_t colour[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};  // both ends white, index 0
    std::copy(colour, colour + 8, block + 8);
    const size_t blocks = size_t(size.first / 4) * (size.second / 4);
    std::vector<uint8_t> pixels(blocks * DXT3_BLOCK);
    for (size_t i = 0; i < blocks; ++i)
        std::copy(block, block + DXT3_BLOCK, pixels.data() + i * DXT3_BLOCK);
    ImgBuffer table[2] = {pixels.data(), nullptr};
    return GrTextureCreate(table, IMG_DXT3, {size.first, size.second}, 1, 0);
}

} // namespace
} // namespace IZnClusterBuild

void ZnClusterBuild(ZnZones * zones) {
    using namespace IZnClusterBuild;
    ASSERT(zones);
    ZnClusterSet & set = zones->map.clusters;
    ZnClusterRelease(zones);
    // Zones loaded off the interactive thread (a map's conversion) place objects and draw nothing.
    if (!PropIsInteractive())
        return;
    const std::vector<const ZnCluster *> clusters = ClustersInUse(zones);
    const uint32_t n = uint32_t(clusters.size());
    if (!n)
        return;
    std::vector<const wchar_t *> names(n);
    std::vector<ZnSize> sizes(n);
    for (uint32_t i = 0; i < n; ++i) {
        names[i] = clusters[i]->name.c_str();
        sizes[i] = ZnAtlasNormalSize({clusters[i]->width, clusters[i]->height});
    }
    std::vector<HandleRec *> geosets(n, nullptr), textures(n, nullptr);
    std::vector<uint32_t> textureIndex(n, 0), flags(n, 0);
    uint32_t textureCount = 0;
    ModelBuildCluster(n, names.data(), geosets.data(), &textureCount, textureIndex.data(), textures.data(),
                      flags.data());
    // Each cluster's texture slot: its own texture, or a placeholder with a placeholder mesh.
    std::vector<HandleRec *> slots(n), placeholders;
    for (uint32_t i = 0; i < n; ++i) {
        if (geosets[i] && textureIndex[i] < textureCount && textures[textureIndex[i]]) {
            slots[i] = textures[textureIndex[i]];
            continue;
        }
        if (geosets[i])
            HandleClose(geosets[i]);
        geosets[i] = PlaceholderGeoset();
        flags[i] = 0;
        slots[i] = PlaceholderTexture(sizes[i]);
        placeholders.push_back(slots[i]);
    }
    std::vector<uint32_t> x(n), y(n);
    ZnAtlasPack(n, sizes.data(), &set.atlasSize, x.data(), y.data());
    set.atlas = GrTextureCreateEmpty(IMG_DXT3, {set.atlasSize.first, set.atlasSize.second}, 0, ATLAS_FLAGS);
    const float W = float(set.atlasSize.first), H = float(set.atlasSize.second);
    uint32_t largest = 0;
    for (const ZnCluster * cluster : clusters)
        largest = std::max(largest, cluster->index);
    set.table.assign(size_t(largest) + 1, ZnClusterEntry{});
    for (uint32_t i = 0; i < n; ++i) {
        GrTextureBlt(set.atlas, x[i], y[i], slots[i], 0);
        ZnClusterEntry & entry = set.table[clusters[i]->index];
        entry.geoset = geosets[i];
        entry.uRow[0] = float(x[i]) / W;
        entry.uRow[2] = float(sizes[i].first) / W;
        entry.vRow[1] = float(y[i]) / H;
        entry.vRow[2] = float(sizes[i].second) / H;
        entry.flags = flags[i];
    }
    for (uint32_t t = 0; t < textureCount; ++t)
        if (textures[t])
            HandleClose(textures[t]);
    for (HandleRec * texture : placeholders)
        HandleClose(texture);
}

void ZnClusterRelease(ZnZones * zones) {
    ASSERT(zones);
    ZnClusterSet & set = zones->map.clusters;
    for (auto & [block, batch] : set.batches)
        if (batch.model)
            HandleClose(batch.model);
    set.batches.clear();
    for (ZnClusterEntry & entry : set.table)
        if (entry.geoset)
            HandleClose(entry.geoset);
    set.table.clear();
    if (set.plain)
        HandleClose(set.plain);
    set.plain = nullptr;
    if (set.atlas)
        HandleClose(set.atlas);
    set.atlas = nullptr;
    set.atlasSize = {};
}
