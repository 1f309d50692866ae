// Level-0 ground cover: the cluster models' meshes and their textures packed into one atlas, and
// the batch models that draw each 4 x 4 block of level-0 cells in one part.
#pragma once
#include "Base/rtl/Handle.h"
#include "Engine/Terrain/Texture/TrnTexTrial.h"
#include "Engine/Terrain/Zones/ZnModel.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

struct ZnZones;

constexpr uint32_t ZN_ATLAS_BUCKETS = 16;      // 8 x 8 up to 2048 x 1024
constexpr uint32_t ZN_CLUSTER_ANIMATED = 0x1;  // the cluster sways under the batch vertex program
constexpr int32_t  ZN_BLOCK_CELLS = 4;         // a batch covers 4 x 4 level-0 cells

// One cluster model: its mesh, where its texture lies in the atlas, and its flags.
struct ZnClusterEntry {
    HandleRec * geoset = nullptr;
    float       uRow[3] = {};  // x / W, 0, w / W
    float       vRow[3] = {};  // 0, y / H, h / H
    uint32_t    flags = 0;
};

// Batch flags.
constexpr uint8_t ZN_BATCH_ANIMATED = 0x1;
constexpr uint8_t ZN_BATCH_TINTED = 0x2;

struct ZnBatch {
    int32_t     bx = 0, by = 0;  // the block, in blocks of level-0 cells
    float       centreX = 0, centreY = 0;
    float       height = 0;      // mean of the objects' z
    float       tx = 0, ty = 0;  // the negated west and south edges of the terrain chunk under it
    HandleRec * model = nullptr;
    uint8_t     alpha = 255;
    uint8_t     flags = 0;
};

struct ZnClusterSet {
    std::vector<ZnClusterEntry> table;  // by cluster index; entry 0 unused
    HandleRec * atlas = nullptr;
    ZnSize      atlasSize{};
    std::map<std::pair<int32_t, int32_t>, ZnBatch> batches;  // by block
    uint8_t     programTrial = TRN_TRIAL_UNTRIED;  // the program path's (TrnTexTrial.h)
    bool        constantsSet = false;   // the wind's series constants, set with the first tinted material
    HandleRec * plain = nullptr;        // the plain material over the atlas, made once
};

// A declared texture size as packed: kept when 8 <= h <= w <= 512 and 2 h >= w (powers of two),
// else 8 x 8.
ZnSize   ZnAtlasNormalSize(ZnSize declared);
// The bucket of a normalised size: log2(w h) - 6.
uint32_t ZnAtlasBucket(ZnSize size);
// Places normalised sizes (slot i at x[i], y[i]) by buddy blocks in the smallest atlas that holds
// them; false, every texture at (0, 0) of a 2048 x 1024 atlas, when they exceed it.
bool ZnAtlasPack(uint32_t count, const ZnSize sizes[], ZnSize * atlas, uint32_t x[], uint32_t y[]);

// After loading: the cluster meshes and the atlas (placeholders for clusters without a result).
void ZnClusterBuild(ZnZones * zones);
// Every batch, the cluster meshes and the atlas closed.
void ZnClusterRelease(ZnZones * zones);

// The batch of the block of level-0 cells (bx, by) (cells 4 bx .. 4 bx + 3); none when the block
// holds no level-0 object.
void ZnBatchBuild(ZnZones * zones, int32_t bx, int32_t by);
void ZnBatchRelease(ZnZones * zones, int32_t bx, int32_t by);
// Alpha by the viewer's horizontal distance to the batch's centre, pushed as the part colour on a
// change.
void ZnBatchFade(ZnZones * zones, ZnBatch * batch);
// The batch material over the chunk light texture (may be null) and the atlas by the device's
// capabilities; *flags gets the tinted and animated marks of what it is.
HandleRec * ZnBatchMaterial(ZnClusterSet * set, HandleRec * chunkTexture, bool wantsSway, bool alternate,
                            uint8_t * flags);
// The constants of the swaying program's sine series, and no wind until the first draw; once.
void ZnBatchSetSwayConstants(ZnClusterSet * set);
// The texture transform from view space to the chunk light texture's coordinates.
void ZnBatchTextureTransform(ZnBatch * batch);
