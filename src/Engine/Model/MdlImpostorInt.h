// The impostor manager's records, shared by its files and its tests.
#pragma once
#include "Base/rtl/Hash.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexSheet.h"
#include "Engine/Model/MdlImpostor.h"

#include <array>
#include <memory>
#include <vector>

constexpr uint32_t MODEL_IMPOSTOR_VIEWS = 8;
constexpr uint32_t MODEL_IMPOSTOR_SHEETS = 14;
constexpr uint32_t MODEL_IMPOSTOR_SHEET_SIZE = 256;
constexpr uint32_t MODEL_IMPOSTOR_SMALL = 32;
constexpr uint32_t MODEL_IMPOSTOR_LARGE = 64;
// Device capabilities (option 19): impostor pictures can be rendered; the effect pass can be drawn.
constexpr uint32_t MODEL_IMPOSTOR_CAP = 0x100000;
constexpr uint32_t MODEL_IMPOSTOR_CAP_EFFECT = 0x8000;
// The pictures look at this height above the model's foot (along -z), with the default up.
constexpr float    MODEL_IMPOSTOR_TARGET_HEIGHT = 76.0f;
inline const Vec3  MODEL_IMPOSTOR_UP{0, 0, -1};

// One of an impostor's eight pictures.
struct ModelImpostorView {
    Vec3        camera{};
    int64_t     stamp = -1;  // the clock of the frame that last used it
    uint32_t    uses = 0;    // instances that used it in that frame
    ImgSize     size{};
    HGrMaterial material = nullptr;  // owned
    HGrTexture  texture = nullptr;   // owned: the sheet rectangle
    float       u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // the rectangle in sheet fractions
};

// Shared by the instances of one (geometry, file, sector, flag).
struct ModelImpostor {
    ModelGeometry * geometry = nullptr;
    ModelFile *     file = nullptr;
    uint32_t        sector = 0;
    uint32_t        flag = 0;
    bool            untextured = false;
    uint32_t        index = 0;
    Vec3            position{};  // pictures are taken there
    Vec3            facing{};
    float           rect[4] = {};  // projection window: min x, min y, max x, max y
    float           depth = 0;
    std::array<ModelImpostorView, MODEL_IMPOSTOR_VIEWS> views;
    std::vector<uint32_t> users;  // the uses attached, so that freeing a picture need not scan them all
    CHashLink       link{};

    uint32_t UseCount() const { return uint32_t(users.size()); }
};

// One per enrolled instance.
struct ModelImpostorUse {
    HGrModel    quad = nullptr;  // owned, made on first need
    HGrMaterial shown = nullptr; // the material on the quad
    uint32_t    alpha = ~0u;     // last applied impostor alpha (none yet)
    uint32_t    impostor = 0;
    Vec3        position{};
    int64_t     lastTime = -1;
    int64_t     weight = -1;     // -1 unset
    float       tiltA[4] = {}, tiltB[4] = {};  // quaternions (0, y, 0, w)
    uint32_t    index = 0;
};

struct ModelImpostorManager {
    ModelImpostorManager();
    std::vector<HGrTextureSheet> room, full;
    bool     created = false;
    bool     dirty = false;
    std::vector<std::unique_ptr<ModelImpostorUse>> uses;  // 0 reserved
    std::vector<std::unique_ptr<ModelImpostor>>    impostors;  // 0 reserved
    THashTable<ModelImpostor> hash{&ModelImpostor::link};
    std::vector<uint32_t> freeUses, freeImpostors;
    HGrMaterial placeholder = nullptr;
    uint32_t    allocated = 0;  // pictures holding a sheet rectangle
    uint32_t    flushCount = 0;
    int64_t     lastUpdate = 0;
};

ModelImpostorManager & ModelImpostorState();
ModelImpostorUse &     ModelImpostorUseAt(uint32_t use);
ModelImpostor &        ModelImpostorAt(uint32_t index);
// The sector of a horizontal direction.
uint32_t    ModelImpostorOctant(float x, float y);
// White 4 x 4 stage shown while a picture is missing.
HGrMaterial ModelImpostorPlaceholderCreate();
void        ModelImpostorMakeQuad(ModelImpostorUse * use);
void        ModelImpostorSheetsCreate();
bool        ModelImpostorHasRoom(ImgSize size);
bool        ModelImpostorAllocate(ModelImpostorView * view);
void        ModelImpostorRender(ModelImpostor * impostor, uint32_t k);
void        ModelImpostorFree(ModelImpostor * impostor, uint32_t k);
void        ModelImpostorMoveFullSheets();
void        ModelImpostorMoveRegainedSheets();
// The update that evicts the least used pictures for the wanted ones (clock of the last frame).
void        ModelImpostorsUpdate(int64_t clock);
