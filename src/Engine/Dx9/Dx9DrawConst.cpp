// The draw batch's constants: cached vertex and pixel registers, view matrices with the
// emulated clip plane, lights, textures of a material, stage matrices and the time.
#include "Engine/Dx9/Dx9Draw.h"
#include "Engine/Dx9/Dx9Shader.h"
#include "Base/rtl/EdError.h"
#include "Os/OsTime.h"

#include <d3d9.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace IDx9DrawConst {

using namespace IDx9;

constexpr uint32_t CACHED_REGISTERS = 53;
constexpr uint32_t PIXEL_REGISTERS = 8;
constexpr uint64_t TIME_PERIOD = 288000000000ull;  // eight hours of file time
constexpr uint32_t ITEM_NO_DIRECTIONAL = 0x1000;
// The square of this limit, 1e38, still fits in a float.
constexpr float MAX_RANGE = 1e19f;
const float ZERO[4] = {};

// Registers from PIXEL_REGISTERS upwards have no cache and are written on each call.
void SetPixelRegister(DxDevice * device, uint32_t reg, const float value[4]) {
    if (reg < PIXEL_REGISTERS) {
        if (std::memcmp(device->pixelConstants[reg], value, 16) == 0)
            return;
        std::memcpy(device->pixelConstants[reg], value, 16);
    }
    DX9_CHECK(device->device->SetPixelShaderConstantF(reg, value, 1));
}

// Slot 0 holds the directional light with the highest index, as Dx9DrawSelectLights fills the
// slots from the top bit down. Null when no light was selected or the item refuses directional
// light.
const DxLight * FirstDirectional(const DxDevice * device, const DdiCmdBatchPart * record) {
    const DxDrawState & draw = device->draw;
    if (!draw.directionalCount || (record->materialFlags & ITEM_NO_DIRECTIONAL))
        return nullptr;
    return &device->lights[draw.directional[0]];
}

} // namespace IDx9DrawConst

using namespace IDx9;

void Dx9MatMultiply(IDx9::DxMatrix out, const IDx9::DxMatrix a, const IDx9::DxMatrix b) {
    // Built in a local matrix so that out may be the same as a or b; Dx9DrawSetView relies on this
    // when it changes the projection in place.
    DxMatrix product{};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            product[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j] + a[i][3] * b[3][j];
    }
    std::memcpy(out, product, sizeof(product));
}

void Dx9MatTranspose(IDx9::DxMatrix out, const IDx9::DxMatrix m) {
    DxMatrix t{};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            t[i][j] = m[j][i];
    }
    std::memcpy(out, t, sizeof(t));
}

// Reduces the left half of a 4x8 matrix to the identity, which turns the identity in the right
// half into the inverse. On failure out is left untouched, so the caller has to supply a fallback.
bool Dx9MatInvert(IDx9::DxMatrix out, const IDx9::DxMatrix m) {
    // Gauss-Jordan with partial pivoting, in double precision.
    double a[4][8] = {};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            a[i][j] = m[i][j];
        a[i][4 + i] = 1;
    }
    for (int column = 0; column < 4; ++column) {
        // Taking the largest element as pivot avoids dividing by zero or by a tiny value while a
        // better row exists.
        int pivot = column;
        for (int row = column + 1; row < 4; ++row) {
            if (std::fabs(a[row][column]) > std::fabs(a[pivot][column]))
                pivot = row;
        }
        // No usable pivot remains in this column, so the matrix counts as singular.
        if (std::fabs(a[pivot][column]) < 1e-30)
            return false;
        std::swap(a[pivot], a[column]);
        const double scale = 1 / a[column][column];
        for (double & value : a[column])
            value *= scale;
        for (int row = 0; row < 4; ++row) {
            if (row == column || a[row][column] == 0)
                continue;
            // Copied first, because the loop below changes a[row][column] itself.
            const double factor = a[row][column];
            for (int j = 0; j < 8; ++j)
                a[row][j] -= factor * a[column][j];
        }
    }
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            out[i][j] = float(a[i][4 + j]);
    }
    return true;
}

// For example 0x80FF4000 gives red 1, green 0.251, blue 0 and alpha 0.502.
void Dx9DrawModelColour(uint32_t argb, float out[4]) {
    out[0] = float((argb >> 16) & 0xFF) / 255.0f;
    out[1] = float((argb >> 8) & 0xFF) / 255.0f;
    out[2] = float(argb & 0xFF) / 255.0f;
    out[3] = float(argb >> 24) / 255.0f;
}

// Only the low half of the word is used here; the number of registers comes from count, which
// Dx9DrawSetKind has already limited.
void Dx9DrawSetVsConstants(IDx9::DxDevice * device, uint32_t word, const float values[], uint32_t count) {
    using namespace IDx9DrawConst;
    const uint32_t reg = word & 0xFFFF;
    if (reg < CACHED_REGISTERS) {
        // A stored shader's constant may run past the cached registers: its cached part is
        // kept, and the whole range written unless it lies inside them unchanged.
        const size_t cached = size_t(std::min(count, CACHED_REGISTERS - reg)) * 16;
        // With register 50 and count 12, 3 registers lie in the cache and 9 beyond it. The sizes
        // then differ, so all 12 are written without a comparison.
        if (cached == size_t(count) * 16 && std::memcmp(device->vertexConstants[reg], values, cached) == 0)
            return;
        std::memcpy(device->vertexConstants[reg], values, cached);
    }
    DX9_CHECK(device->device->SetVertexShaderConstantF(reg, values, count));
}

void Dx9DrawSetVsConstant(IDx9::DxDevice * device, uint32_t word, const float value[4]) {
    Dx9DrawSetVsConstants(device, word, value, 1);
}

// Relies on draw.registers belonging to the current vertex shader. A negative word means that the
// shader does not read the kind, and nothing is sent.
void Dx9DrawSetKind(IDx9::DxDevice * device, uint32_t kind, const float values[], uint32_t count) {
    const int32_t word = device->draw.registers[kind];
    if (word < 0)
        return;
    // A count of 0 in the word sets no limit. Otherwise the smaller number wins: 60 palette
    // registers for a shader that declares 48 are cut to 48, and a shorter source leaves the
    // remaining registers as they were.
    const uint32_t bound = uint32_t(word) >> 16;
    Dx9DrawSetVsConstants(device, uint32_t(word), values, bound ? std::min(bound, count) : count);
}

// The part's own value takes precedence over the device's. The pointer leads into the storage of
// whichever has it, so the caller copies the four floats out.
const float * Dx9DrawKeyedValue(IDx9::DxDevice * device, const DdiCmdBatchPart * record, uint32_t key) {
    const auto * keyed = static_cast<const DxKeyedConstant *>(record->constants);
    // A part without constants gives an empty range, and the search falls through to the device's
    // values.
    const DxKeyedConstant * end = keyed + (keyed ? record->constantCount : 0);
    const DxKeyedConstant * found =
        std::lower_bound(keyed, end, key, [](const DxKeyedConstant & c, uint32_t k) { return c.key < k; });
    if (found != end && found->key == key)
        return found->value;
    uint32_t count = 0;
    const float * shared = nullptr;
    device->callbacks->deviceGetShaderConstants(device->slot, &count, &shared);
    // The device's values are indexed directly by key, four floats each: key 3 starts at float 12.
    return key < count ? shared + 4 * size_t(key) : nullptr;
}

// Stores light indices, not copies, so the slots refer to whatever device->lights holds when the
// constants are written.
void Dx9DrawSelectLights(IDx9::DxDevice * device, uint32_t mask, bool noDirectional) {
    DxDrawState & draw = device->draw;
    draw.directionalCount = draw.pointCount = 0;
    std::fill(std::begin(draw.ambient), std::end(draw.ambient), 0.0f);
    for (uint32_t bits = mask; bits;) {
        // Takes the highest set bit first: mask 0x25 visits lights 5, 2 and 0. When there are more
        // lights than slots, those with lower indices are left out.
        const uint32_t index = 31 - uint32_t(std::countl_zero(bits));
        bits &= ~(1u << index);
        const DxLight & light = device->lights[index];
        if (light.type == 0) {
            if (!noDirectional && draw.directionalCount < DX_LIGHT_SLOTS)
                draw.directional[draw.directionalCount++] = int32_t(index);
        } else if (light.type == 1) {
            if (draw.pointCount < DX_LIGHT_SLOTS)
                draw.points[draw.pointCount++] = int32_t(index);
        } else {
            FATAL("Light of an unknown type");
        }
        // Ambient is added even for a light that got no slot, be it for lack of room or because of
        // noDirectional. The fourth component stays 0.
        for (int c = 0; c < 3; ++c)
            draw.ambient[c] += light.ambient[c];
    }
}

// Needs the slots from Dx9DrawSelectLights and the registers of the vertex shader chosen with
// these counts.
void Dx9DrawSetLightConstants(IDx9::DxDevice * device) {
    using namespace IDx9DrawConst;
    const DxDrawState & draw = device->draw;
    Dx9DrawSetKind(device, DX_K_AMBIENT, draw.ambient, 1);
    for (uint32_t i = 0; i < draw.directionalCount; ++i) {
        const DxLight & light = device->lights[draw.directional[i]];
        const float direction[4] = {light.vector[0], light.vector[1], light.vector[2], 0};
        Dx9DrawSetKind(device, DX_K_DIR_DIFFUSE + i, light.diffuse, 1);
        Dx9DrawSetKind(device, DX_K_DIR_DIRECTION + i, direction, 1);
    }
    // Clears the first slot, so a shader that still reads it does not get the directional light of
    // an earlier item.
    if (!draw.directionalCount) {
        Dx9DrawSetKind(device, DX_K_DIR_DIFFUSE, ZERO, 1);
        Dx9DrawSetKind(device, DX_K_DIR_DIRECTION, ZERO, 1);
    }
    for (uint32_t i = 0; i < draw.pointCount; ++i) {
        const DxLight & light = device->lights[draw.points[i]];
        // The unused fourth components carry the range: a light with range 640 sends 640 with its
        // colour and 20 with its position.
        const float colour[4] = {light.diffuse[0], light.diffuse[1], light.diffuse[2], light.range};
        const float position[4] = {light.vector[0], light.vector[1], light.vector[2], light.range / 32};
        Dx9DrawSetKind(device, DX_K_POINT_DIFFUSE + i, colour, 1);
        Dx9DrawSetKind(device, DX_K_POINT_POSITION + i, position, 1);
    }
}

// Only stores the light; the registers change when a later draw selects it.
DdiResult Dx9DrawSetLight(IDx9::DxDevice * device, const DdiCmdSetLight * command) {
    using namespace IDx9DrawConst;
    if (!device)
        return DDI_OK;
    ASSERTMSG(command->slot < DX_LIGHTS, "Light index out of range");
    DxLight & light = device->lights[command->slot];
    light.type = int32_t(command->lightType);
    // The command has its colour components in the opposite order, so they are swapped end for end
    // here.
    light.diffuse[0] = command->colour[2];
    light.diffuse[1] = command->colour[1];
    light.diffuse[2] = command->colour[0];
    light.diffuse[3] = 0;
    light.ambient[0] = command->colour2[2];
    light.ambient[1] = command->colour2[1];
    light.ambient[2] = command->colour2[0];
    light.ambient[3] = 0;
    std::copy(command->vector, command->vector + 3, light.vector);
    light.range = std::min(command->farRange, MAX_RANGE);
    // A range of 64 gives 0.5. Zero or a negative range gives 0 and avoids the division.
    light.rangeScale = light.range > 0 ? 32 / light.range : 0;
    return DDI_OK;
}

void Dx9DrawBindMaterialTextures(IDx9::DxDevice * device, const DdiCmdBatchTextures * material,
                                 const IDx9::DxPassOutputs & pass) {
    const uint32_t * ids = nullptr;
    const uint32_t count = device->callbacks->materialGetTextures(material->collageId, &ids);
    uint32_t stages[DX_MAX_STAGES];
    const uint32_t stageCount = std::min(pass.stageCount, DX_MAX_STAGES);
    for (uint32_t stage = 0; stage < stageCount; ++stage) {
        // The pass's map turns a stage into an index in the material's texture list. With map {1,
        // -1} and two textures, stage 0 gets the second texture and stage 1 gets none. An index
        // beyond the list also gives DX_NO_ID.
        const int32_t index = pass.textures ? pass.textures[stage] : -1;
        stages[stage] = index >= 0 && uint32_t(index) < count ? ids[index] : DX_NO_ID;
    }
    Dx9TexBindStages(device, stageCount, stages, material->depth);
}

// The pass lists its constants as pairs of kind and register word. Directional light comes from
// the selected slots, so Dx9DrawSelectLights, or the clearing of the counts, must come first.
void Dx9DrawSetPixelConstants(IDx9::DxDevice * device, const IDx9::DxPassOutputs & pass,
                              const DdiCmdBatchPart * record) {
    using namespace IDx9DrawConst;
    if (!pass.pixelConstants)
        return;
    const std::vector<uint32_t> & pairs = *pass.pixelConstants;
    const DxLight * light = FirstDirectional(device, record);
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
        const uint32_t kind = pairs[i], reg = pairs[i + 1] & 0xFFFF;
        // Starts at zero, so a missing light or keyed value overwrites the register with zeros
        // instead of leaving the previous item's value there.
        float value[4] = {};
        switch (kind) {
        case DX_K_AMBIENT:
            std::copy(device->draw.ambient, device->draw.ambient + 4, value);
            break;
        case DX_K_DIR_DIFFUSE:
            if (light)
                std::copy(light->diffuse, light->diffuse + 4, value);
            break;
        case DX_K_DIR_DIRECTION:
            if (light)
                std::copy(light->vector, light->vector + 3, value);
            break;
        case DX_K_MODEL_COLOUR:
            Dx9DrawModelColour(record->argb, value);
            break;
        case DX_K_HAZE_COLOUR:
            std::copy(device->fogColour, device->fogColour + 4, value);
            break;
        default:
            // Other well-known kinds are not provided to pixel shaders here, and their register is
            // left alone.
            if (kind < DX_FIRST_KEYED_CONSTANT)
                continue;
            // Keyed kinds are numbered from DX_FIRST_KEYED_CONSTANT; the difference is the key.
            if (const float * keyed = Dx9DrawKeyedValue(device, record, kind - DX_FIRST_KEYED_CONSTANT))
                std::copy(keyed, keyed + 4, value);
            break;
        }
        SetPixelRegister(device, reg, value);
    }
}

void Dx9DrawSetTextureMatrices(IDx9::DxDevice * device, const IDx9::DxPassOutputs & pass, uint32_t model) {
    const uint32_t stages = pass.stageCount;
    ASSERTMSG(stages <= DX_MAX_STAGES, "Too many stages with texture matrices");
    int32_t codes[DX_MAX_STAGES] = {};
    uint32_t threeD[DX_MAX_STAGES] = {};
    for (uint32_t stage = 0; stage < stages; ++stage) {
        const int32_t word = pass.transforms ? pass.transforms[stage] : -1;
        // The code is the low byte of the word; -1 marks a stage without a transform.
        codes[stage] = word < 0 ? -1 : word & 0xFF;
        // Bit 16 of the coordinate source sets the flag. The value -1 has that bit set as well, so
        // it is excluded by name.
        threeD[stage] = pass.coordSources && stage < pass.coordCount &&
                        (uint32_t(pass.coordSources[stage]) & 0x10000) && pass.coordSources[stage] != -1;
    }
    const float * matrices = device->callbacks->modelGetStageTextureMatrices(model, stages, codes, threeD);
    for (uint32_t stage = 0; stage < stages; ++stage) {
        // Skips stages without a transform and those whose matrix the vertex shader does not read.
        if (codes[stage] < 0 || device->draw.registers[DX_K_TEXTURE_MATRIX + stage] < 0)
            continue;
        DxMatrix transposed;
        Dx9MatTranspose(transposed, reinterpret_cast<const float (*)[4]>(matrices + 16 * size_t(stage)));
        Dx9DrawSetKind(device, DX_K_TEXTURE_MATRIX + stage, &transposed[0][0], 4);
    }
}

// Bump matrices go to texture stage states, not to shader registers, and are filtered through the
// device's stage cache. The whole transform word is passed as the code here, since bit 8 is needed
// below.
void Dx9DrawSetBumpMatrices(IDx9::DxDevice * device, const IDx9::DxPassOutputs & pass, uint32_t model) {
    const uint32_t stages = std::min(pass.stageCount, DX_MAX_STAGES);
    int32_t codes[DX_MAX_STAGES] = {};
    for (uint32_t stage = 0; stage < stages; ++stage)
        codes[stage] = pass.transforms ? pass.transforms[stage] : -1;
    const float * matrices = device->callbacks->modelGetStageBumpMatrices(model, stages, codes);
    static const uint32_t STATES[] = {D3DTSS_BUMPENVMAT00, D3DTSS_BUMPENVMAT01, D3DTSS_BUMPENVMAT10,
                                      D3DTSS_BUMPENVMAT11};
    for (uint32_t stage = 0; stage < stages; ++stage) {
        // The sign is tested first because -1 also has bit 0x100 set.
        if (codes[stage] < 0 || !(codes[stage] & 0x100))
            continue;
        for (uint32_t e = 0; e < 4; ++e) {
            const float value = matrices[4 * stage + e];
            ASSERTMSG(value >= -1 && value <= 1, "Bump matrix element out of range");
            uint32_t bits = 0;
            std::memcpy(&bits, &value, 4);
            const uint32_t state = STATES[e];
            const uint32_t bit = 1u << state;
            // The mask bit tells whether the cached value was ever set. Without it a matching
            // number in the cache proves nothing, and the state is sent.
            if ((device->stageMask[stage] & bit) && device->stageCache[stage][state] == bits)
                continue;
            DX9_CHECK(device->device->SetTextureStageState(stage, D3DTEXTURESTAGESTATETYPE(state), bits));
            device->stageMask[stage] |= bit;
            device->stageCache[stage][state] = bits;
        }
    }
}

void Dx9DrawSetTimeConstant(IDx9::DxDevice * device) {
    using namespace IDx9DrawConst;
    // Spares the clock call when the shader does not use the time.
    if (device->draw.registers[DX_K_TIME] < 0)
        return;
    // File time counts units of 100 ns, so a remainder of 15000000 becomes 1.5 seconds. The
    // remainder is taken while still an integer: up to 28800 seconds a float keeps steps of about
    // 2 ms, which the full file time would lose. The value falls back to 0 every eight hours.
    const float seconds = float(double(OsTimeGetFileTime() % TIME_PERIOD) * 1e-7);
    const float value[4] = {seconds, seconds, seconds, seconds};
    Dx9DrawSetKind(device, DX_K_TIME, value, 1);
}

// Loads the view afresh from the callback, so a projection changed for clipping below is not
// changed twice.
void Dx9DrawSetView(IDx9::DxDevice * device, uint32_t viewId) {
    DxDrawState & draw = device->draw;
    draw.viewId = viewId;
    float camera[3] = {};
    device->callbacks->viewGetMatrices(viewId, &draw.view[0][0], &draw.projection[0][0], camera);
    std::copy(camera, camera + 3, draw.camera);
    draw.camera[3] = 1;
    Dx9MatMultiply(draw.viewProjection, draw.view, draw.projection);
    if (device->clipCount) {
        DxMatrix inverse{}, inverseTransposed{};
        // With a zero inverse the emulated plane becomes zero as well; z is then 0 everywhere and
        // the plane cuts nothing.
        if (!Dx9MatInvert(inverse, draw.viewProjection))
            std::memset(inverse, 0, sizeof(inverse));
        Dx9MatTranspose(inverseTransposed, inverse);
        if (device->adapter.compat & DX_COMPAT_CLIP_EMULATED) {
            ASSERTMSG(device->clipCount == 1, "More than one emulated clip plane");
            const std::array<float, 4> & plane = device->clipPlanes[0];
            float r[4];
            // Carries the plane from world space to clip space. For a point p and its clip
            // position c, the dot product of c and r equals that of p and the plane.
            for (int column = 0; column < 4; ++column) {
                r[column] = plane[0] * inverseTransposed[0][column] + plane[1] * inverseTransposed[1][column] +
                            plane[2] * inverseTransposed[2][column] + plane[3] * inverseTransposed[3][column];
            }
            DxMatrix clip{};
            clip[0][0] = clip[1][1] = clip[3][3] = 1;
            // The third column makes the new z the distance term from r, while x, y and w stay as
            // they are. Direct3D clips where z is below 0, which removes the side behind the
            // plane. The depth written is then based on that term too.
            for (int row = 0; row < 4; ++row)
                clip[row][2] = r[row];
            Dx9MatMultiply(draw.projection, draw.projection, clip);
            // Has to be computed again, as the first product lacks the clip matrix.
            Dx9MatMultiply(draw.viewProjection, draw.view, draw.projection);
        } else if (device->clipTransform != viewId) {
            // Real clip planes need the transform of the current view, so it is sent again only
            // when another view's is in place.
            Dx9DevSetClipTransform(device, inverseTransposed, viewId);
        }
    }
}

// Uses the matrices left by Dx9DrawSetView, including a projection with the clip plane in it, and
// transposes them as SetWorld does.
void Dx9DrawSetViewConstants(IDx9::DxDevice * device) {
    const DxDrawState & draw = device->draw;
    DxMatrix transposed;
    Dx9MatTranspose(transposed, draw.projection);
    Dx9DrawSetKind(device, DX_K_PROJECTION, &transposed[0][0], 4);
    Dx9MatTranspose(transposed, draw.view);
    Dx9DrawSetKind(device, DX_K_VIEW, &transposed[0][0], 4);
    Dx9MatTranspose(transposed, draw.viewProjection);
    Dx9DrawSetKind(device, DX_K_VIEW_PROJECTION, &transposed[0][0], 4);
}
