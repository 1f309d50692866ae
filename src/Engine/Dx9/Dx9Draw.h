// Inside the Direct3D 9 back end: the draw batch's entries and the constants it uploads.
#pragma once
#include "Engine/Dx9/Dx9Buffer.h"
#include "Engine/Dx9/Dx9Int.h"

#include <cstdint>
#include <vector>

namespace IDx9 {

struct DxPassOutputs;

// One drawable item of a batch with its ranges, linked in drawing order.
struct DxDrawEntry {
    const DdiCmdBatchPart *     record;
    const DdiCmdBatchTextures * material;
    const DdiCmdBatchMaterial * program;
    DxDrawRanges                ranges;
    int32_t                     next;
};

struct DxDrawEntries {
    std::vector<DxDrawEntry> entries;
    int32_t first = -1;
};

// Well-known constant kinds the draw code fills.
enum : uint32_t {
    DX_K_PROJECTION = 0,
    DX_K_VIEW = 1,
    DX_K_VIEW_PROJECTION = 2,
    DX_K_WORLD = 3,
    DX_K_WORLD_VIEW = 4,
    DX_K_WORLD_VIEW_PROJECTION = 5,
    DX_K_AMBIENT = 6,
    DX_K_DIR_DIFFUSE = 7,
    DX_K_DIR_DIRECTION = 15,
    DX_K_POINT_DIFFUSE = 23,
    DX_K_POINT_POSITION = 31,
    DX_K_TEXTURE_MATRIX = 39,
    DX_K_CAMERA = 47,
    DX_K_MODEL_COLOUR = 48,
    DX_K_TIME = 49,
    DX_K_HAZE_COLOUR = 50,
    DX_K_HAZE_HEIGHT = 51,
    DX_K_HAZE_PARAMS = 52,
    DX_K_BONES = 53,
};

using DxMatrix = float[4][4];

} // namespace IDx9

// Fills the entry chain of a batch: layer by layer, grouped by vertex code within a layer.
void Dx9DrawBuildEntries(IDx9::DxDevice * device, const DdiCmdDrawBatch * command, IDx9::DxDrawEntries * out);

// Lights of an item's mask into the draw state's slots and its ambient sum.
void Dx9DrawSelectLights(IDx9::DxDevice * device, uint32_t mask, bool noDirectional);
// Textures of a material record through the pass's stage map.
void Dx9DrawBindMaterialTextures(IDx9::DxDevice * device, const DdiCmdBatchTextures * material,
                                 const IDx9::DxPassOutputs & pass);
void Dx9DrawSetPixelConstants(IDx9::DxDevice * device, const IDx9::DxPassOutputs & pass,
                              const DdiCmdBatchPart * record);
void Dx9DrawSetBumpMatrices(IDx9::DxDevice * device, const IDx9::DxPassOutputs & pass, uint32_t model);
void Dx9DrawSetTextureMatrices(IDx9::DxDevice * device, const IDx9::DxPassOutputs & pass, uint32_t model);
void Dx9DrawSetTimeConstant(IDx9::DxDevice * device);
// Register word: first register in the low 16 bits, count in the high 16. Registers 0-52 are
// cached and written only when one of them differs.
void Dx9DrawSetVsConstant(IDx9::DxDevice * device, uint32_t word, const float value[4]);
void Dx9DrawSetVsConstants(IDx9::DxDevice * device, uint32_t word, const float values[], uint32_t count);
// A kind's value from `values` (count registers) when the pass reads that kind.
void Dx9DrawSetKind(IDx9::DxDevice * device, uint32_t kind, const float values[], uint32_t count);
// The matrices of a view (with the emulated clip plane when the adapter needs one), and
// kinds 0-2 from them.
void Dx9DrawSetView(IDx9::DxDevice * device, uint32_t viewId);
void Dx9DrawSetViewConstants(IDx9::DxDevice * device);
// Item colour bytes scaled by 1/255 (red, green, blue, alpha).
void Dx9DrawModelColour(uint32_t argb, float out[4]);
// The light constants of the selected lights.
void Dx9DrawSetLightConstants(IDx9::DxDevice * device);
// Keyed constant of a part (sorted by key), else the device's; null when neither has it.
const float * Dx9DrawKeyedValue(IDx9::DxDevice * device, const DdiCmdBatchPart * record, uint32_t key);

// Row-vector 4x4 matrices.
void Dx9MatMultiply(IDx9::DxMatrix out, const IDx9::DxMatrix a, const IDx9::DxMatrix b);
void Dx9MatTranspose(IDx9::DxMatrix out, const IDx9::DxMatrix m);
// False when singular.
bool Dx9MatInvert(IDx9::DxMatrix out, const IDx9::DxMatrix m);
