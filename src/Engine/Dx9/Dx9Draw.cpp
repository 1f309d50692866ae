// The draw batch: its entries are walked program by program and pass by pass; every state,
// texture, constant, stream and index binding is filtered against what the device holds.
#include "Engine/Dx9/Dx9Draw.h"
#include "Engine/Dx9/Dx9Shader.h"
#include "Base/rtl/EdError.h"

#include <d3d9.h>

#include <cstring>

namespace IDx9Draw {

using namespace IDx9;

// Program flags.
enum : uint32_t {
    PROGRAM_NO_DEPTH_TEST = 0x80,
    PROGRAM_NO_DEPTH_WRITES = 0x100,
    PROGRAM_FACTOR_ITEM = 0x20000,
    PROGRAM_FACTOR_ZERO = 0x40000,
    PROGRAM_LIGHTING = 0x80000,
    PROGRAM_DEPTH_KEEP = 0x400000,
    // Bits 23, 24 and 25. SetDepth tests them together, so one of them is enough to stop depth
    // writes.
    PROGRAM_DEPTH_OFF = 0x3800000,
    PROGRAM_DEPTH_SORTED = 0x4000000,
    PROGRAM_DEPTH_BIAS = 0x40000000,
};

// Item flags.
enum : uint32_t {
    ITEM_DEPTH_EQUAL = 0x4,
    ITEM_FIRST_LESS_EQUAL = 0x40,
    ITEM_NO_FOG = 0x100,
    ITEM_NO_MULTISAMPLE = 0x200,
    ITEM_NO_DIRECTIONAL = 0x1000,
    // Bits 17 to 19. One of them is enough to stop depth writes, but only under a program with
    // PROGRAM_DEPTH_SORTED.
    ITEM_SORTED = 0xE0000,
};

// Pass flags.
enum : uint32_t {
    PASS_NO_COLOUR = 0x4,
    PASS_ALPHA_ONLY = 0x8,
    PASS_KEEP_LESS_EQUAL = 0x10,
    PASS_NO_DEPTH_TEST = 0x20,
    PASS_NO_DEPTH_WRITES = 0x40,
    PASS_BUMP = 0x400,
    PASS_TEXTURE_MATRICES = 0x800,
};

enum : uint32_t {
    COUNTER_DRAWS = 2,
    COUNTER_PASS0_MATERIALS = 6,
    COUNTER_MATERIALS = 7,
};

// Equal to D3DFVF_DIFFUSE: the vertices carry their own colour, and DrawEntry then leaves lighting
// off.
constexpr uint32_t FVF_DIFFUSE = 0x40;

struct Walk {
    DxDevice *      device;
    DxPassOutputs   pass{};
    DxStreamState   stream{};
    // Set by BeginPass and cleared by the next DrawEntry. It forces a texture bind even for an
    // unchanged material, because another pass can map the same textures to other stages.
    bool            passChanged = false;
    uint32_t        draws = 0;
    uint32_t        materials = 0;
    uint32_t        pass0Materials = 0;
};

// Shared by all calls of Dx9DrawBatch, so two batches must not be built or walked at the same
// time.
DxDrawEntries s_entries;

// Skips the device call when the cached value matches. This holds only while the cache tells the
// truth: code that sets one of these states directly must update the cached value too.
void SetState(DxDevice * device, uint32_t * cached, D3DRENDERSTATETYPE state, uint32_t value) {
    if (*cached == value)
        return;
    DX9_CHECK(device->device->SetRenderState(state, value));
    *cached = value;
}

void SetDepth(DxDevice * device, uint32_t programFlags, uint32_t passFlags, uint32_t itemFlags) {
    DxDrawState & draw = device->draw;
    // Used as they stand when the target has no depth buffer: every pixel passes and nothing is
    // written.
    uint32_t function = D3DCMP_ALWAYS, writes = 0, test = 1;
    if (!device->targetNoDepth) {
        // A later pass draws the same triangles again, so EQUAL limits it to the pixels whose
        // depth the first pass left behind. Either flag keeps LESSEQUAL instead.
        const bool later = draw.pass != 0 && !(passFlags & PASS_KEEP_LESS_EQUAL) && !(itemFlags & ITEM_FIRST_LESS_EQUAL);
        function = later ? D3DCMP_EQUAL : D3DCMP_LESSEQUAL;
        const bool sorted = programFlags & PROGRAM_DEPTH_SORTED;
        // A sorted program writes depth only with PROGRAM_DEPTH_KEEP and an item without sorted
        // bits. Flags 0x4000000 give 0, 0x4400000 give 1, and 0x4400000 with item flag 0x20000
        // gives 0 again.
        writes = !((programFlags & PROGRAM_DEPTH_OFF) || (sorted && !(programFlags & PROGRAM_DEPTH_KEEP)) ||
                   (sorted && (itemFlags & ITEM_SORTED)));
        if ((programFlags & PROGRAM_NO_DEPTH_WRITES) || (passFlags & PASS_NO_DEPTH_WRITES))
            writes = 0;
        if ((programFlags & PROGRAM_NO_DEPTH_TEST) || (passFlags & PASS_NO_DEPTH_TEST))
            test = 0;
        // Comes last so that it overrides the comparison chosen above, in the first pass as well.
        if (itemFlags & ITEM_DEPTH_EQUAL)
            function = D3DCMP_EQUAL;
    }
    SetState(device, &draw.depthFunction, D3DRS_ZFUNC, function);
    SetState(device, &draw.depthWrites, D3DRS_ZWRITEENABLE, writes);
    SetState(device, &draw.depthTest, D3DRS_ZENABLE, test);
}

// Uploads the bones, camera and world matrices of one entry. draw.view, draw.viewProjection and
// draw.camera must already belong to the entry's view, so DrawEntry calls Dx9DrawSetView first.
void SetWorld(DxDevice * device, const DxDrawEntry & entry) {
    DxDrawState & draw = device->draw;
    // Transposed world: the palette matrix's rows, then (0, 0, 0, 1).
    DxMatrix worldT{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // Pretransformed vertices keep the identity as their world matrix and need no palette.
    if (!entry.ranges.pretransformed) {
        uint32_t count = 0;
        const float * palette =
            device->callbacks->modelGetBoneMatrices(entry.record->modelId, entry.record->part, &count);
        ASSERTMSG(palette && count >= 1, "Part without a palette matrix");
        // A palette matrix takes three registers of four floats, so 20 matrices make 60 registers.
        // The first one also serves as the world matrix below.
        Dx9DrawSetKind(device, DX_K_BONES, palette, 3 * count);
        std::memcpy(worldT, palette, 12 * sizeof(float));
    }
    Dx9DrawSetKind(device, DX_K_CAMERA, draw.camera, 1);
    DxMatrix world, product, transposed;
    // The products use row vectors, so the world is turned back before multiplying. Each result is
    // transposed again for upload, which puts a matrix column in each register.
    Dx9MatTranspose(world, worldT);
    Dx9DrawSetKind(device, DX_K_WORLD, &worldT[0][0], 4);
    Dx9MatMultiply(product, world, draw.view);
    Dx9MatTranspose(transposed, product);
    Dx9DrawSetKind(device, DX_K_WORLD_VIEW, &transposed[0][0], 4);
    Dx9MatMultiply(product, world, draw.viewProjection);
    Dx9MatTranspose(transposed, product);
    Dx9DrawSetKind(device, DX_K_WORLD_VIEW_PROJECTION, &transposed[0][0], 4);
}

void Draw(DxDevice * device, DxStreamState * stream, const DxDrawRanges & ranges, uint32_t * draws) {
    uint32_t firstVertex = 0, vertexSlots = 0;
    Dx9BufGetRange(ranges.vertices, &firstVertex, &vertexSlots);
    Dx9BufSetVertexStream(device, stream, ranges.vertices);
    HRESULT result = D3D_OK;
    if (ranges.indices) {
        uint32_t firstIndex = 0, indexCount = 0;
        Dx9BufGetRange(ranges.indices, &firstIndex, &indexCount);
        Dx9BufSetIndices(device, stream, ranges.indices);
        // The indices count from the first vertex of the range, which is passed as the base
        // vertex, so the lowest index is 0. 36 indices make 12 triangles.
        result = device->device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, int32_t(firstVertex), 0, ranges.vertexCount,
                                                      firstIndex, indexCount / 3);
    } else {
        result = device->device->DrawPrimitive(D3DPT_TRIANGLELIST, firstVertex, ranges.vertexCount / 3);
    }
    // The flag ends the loop in Dx9DrawBatch, which then returns DDI_RESET. Other failed results
    // are not acted on here, and the draw is counted in either case.
    if (result == D3DERR_DRIVERINTERNALERROR)
        device->resetRequested = 1;
    ++*draws;
}

// Draws one entry in the current pass. The order matters: the light counts help to choose the
// vertex shader, and the constants follow it because Dx9DrawSetKind looks up their places in
// draw.registers.
void DrawEntry(Walk * walk, const DxDrawEntry & entry) {
    DxDevice * device = walk->device;
    DxDrawState & draw = device->draw;
    const DxPassOutputs & pass = walk->pass;
    const DdiCmdBatchPart * record = entry.record;
    const uint32_t programFlags = entry.program->flags;
    const uint32_t itemFlags = record->materialFlags;
    const uint32_t code = entry.ranges.vertexCode;
    if (walk->passChanged || entry.material != draw.material) {
        Dx9DrawBindMaterialTextures(device, entry.material, pass);
        draw.material = entry.material;
        ++walk->materials;
        if (draw.pass == 0)
            ++walk->pass0Materials;
    }
    walk->passChanged = false;
    // Both counts stay 0 for an unlit entry, which selects the shader accordingly and makes
    // FirstDirectional return null.
    const bool lighting = (programFlags & PROGRAM_LIGHTING) && !(code & FVF_DIFFUSE);
    if (lighting) {
        Dx9DrawSelectLights(device, record->lightMask, itemFlags & ITEM_NO_DIRECTIONAL);
    } else {
        draw.directionalCount = draw.pointCount = 0;
    }
    const auto * keyed = static_cast<const DxKeyedConstant *>(record->constants);
    Dx9ShaderSetVertexShader(device, entry.program->materialObjectId, itemFlags, draw.pass, code,
                             draw.directionalCount, draw.pointCount, keyed, keyed ? record->constantCount : 0,
                             draw.registers);
    if (lighting)
        Dx9DrawSetLightConstants(device);
    // 8 is the alpha bit and 15 all four channels. PASS_NO_COLOUR wins when both flags are set.
    const uint32_t colourWrite = (pass.passFlags & PASS_NO_COLOUR) ? 0 : (pass.passFlags & PASS_ALPHA_ONLY) ? 8 : 15;
    SetState(device, &draw.colourWrite, D3DRS_COLORWRITEENABLE, colourWrite);
    // Zero wins over the item's colour. With neither flag the factor keeps its last value.
    if (programFlags & PROGRAM_FACTOR_ZERO)
        SetState(device, &draw.textureFactor, D3DRS_TEXTUREFACTOR, 0);
    else if (programFlags & PROGRAM_FACTOR_ITEM)
        SetState(device, &draw.textureFactor, D3DRS_TEXTUREFACTOR, record->argb);
    float colour[4];
    Dx9DrawModelColour(record->argb, colour);
    Dx9DrawSetKind(device, DX_K_MODEL_COLOUR, colour, 1);
    // Fog switched off on the device counts as ITEM_NO_FOG on the item. With fogOn 0, item flags 0
    // and draw.switches 0, the changed bits are 0x100 and fog is disabled.
    const uint32_t switches = (itemFlags | (device->fogOn ? 0u : uint32_t(ITEM_NO_FOG))) & (ITEM_NO_FOG | ITEM_NO_MULTISAMPLE);
    const uint32_t changed = switches ^ draw.switches;
    if (changed & ITEM_NO_FOG)
        DX9_CHECK(device->device->SetRenderState(D3DRS_FOGENABLE, !(switches & ITEM_NO_FOG)));
    if ((changed & ITEM_NO_MULTISAMPLE) && device->multiSampleType)
        DX9_CHECK(device->device->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, !(switches & ITEM_NO_MULTISAMPLE)));
    draw.switches = (draw.switches & ~ITEM_NO_FOG) | (switches & ITEM_NO_FOG);
    // The multisample bit is recorded only when the state was really sent, so draw.switches keeps
    // describing the device.
    if (device->multiSampleType)
        draw.switches = (draw.switches & ~ITEM_NO_MULTISAMPLE) | (switches & ITEM_NO_MULTISAMPLE);
    SetDepth(device, programFlags, pass.passFlags, itemFlags);
    // Each later pass moves one more step of 1/65535 towards the viewer: pass 2 gets -2/65535.
    // Pass 0 has no bias.
    const float bias = (draw.pass != 0 && (programFlags & PROGRAM_DEPTH_BIAS)) ? float(draw.pass) * (-1.0f / 65535) : 0;
    if (bias != draw.depthBias) {
        uint32_t bits = 0;
        // SetRenderState takes an integer, so the float is passed as its bit pattern.
        std::memcpy(&bits, &bias, 4);
        DX9_CHECK(device->device->SetRenderState(D3DRS_DEPTHBIAS, bits));
        draw.depthBias = bias;
    }
    Dx9DrawSetKind(device, DX_K_HAZE_COLOUR, device->fogColour, 1);
    Dx9DrawSetKind(device, DX_K_HAZE_HEIGHT, device->fogRange, 1);
    Dx9DrawSetKind(device, DX_K_HAZE_PARAMS, device->fogConstants, 1);
    if (record->viewId != draw.viewId)
        Dx9DrawSetView(device, record->viewId);
    // Runs even when the view is unchanged, since a new vertex shader may want the matrices in
    // other registers. The register cache drops the writes that change nothing.
    Dx9DrawSetViewConstants(device);
    SetWorld(device, entry);
    Dx9DrawSetPixelConstants(device, pass, record);
    Dx9DrawSetTimeConstant(device);
    if (pass.passFlags & PASS_TEXTURE_MATRICES)
        Dx9DrawSetTextureMatrices(device, pass, record->modelId);
    if (pass.passFlags & PASS_BUMP)
        Dx9DrawSetBumpMatrices(device, pass, record->modelId);
    Draw(device, &walk->stream, entry.ranges, &walk->draws);
}

// The pass of a program on the device; false when the program has no such pass.
bool BeginPass(Walk * walk, const DdiCmdBatchMaterial * program, uint32_t pass, bool * last) {
    // draw.pass is set even if the pass turns out not to exist. The caller must then skip the
    // entries until another program begins.
    walk->device->draw.pass = pass;
    walk->passChanged = true;
    return Dx9ShaderGetPass(walk->device, program->materialObjectId, pass, &walk->pass, last) != nullptr;
}

// Unbinds the buffers, textures and shaders, so the device holds no reference to them between
// batches. Material, view and program are forgotten too, which makes the next batch bind them
// afresh; the cached render states stay, as the device still has them.
void EndBatch(DxDevice * device) {
    DX9_CHECK(device->device->SetStreamSource(0, nullptr, 0, 0));
    DX9_CHECK(device->device->SetIndices(nullptr));
    device->inDrawBatch = 0;
    Dx9TexUnbindAll(device);
    DX9_CHECK(device->device->SetPixelShader(nullptr));
    DX9_CHECK(device->device->SetVertexShader(nullptr));
    device->pixelShaderSet = 0;
    device->pixelShader = nullptr;
    device->vertexShader = nullptr;
    DxDrawState & draw = device->draw;
    draw.material = nullptr;
    draw.viewId = DX_NO_ID;
    draw.program = nullptr;
    draw.pass = 0;
}

} // namespace IDx9Draw

// After this SetState skips values equal to the defaults of DxDrawState, so the device itself must
// be in that state.
void Dx9DrawResetState(IDx9::DxDevice * device) {
    device->draw = IDx9::DxDrawState{};
}

DdiResult Dx9DrawBatch(IDx9::DxDevice * device, const DdiCmdDrawBatch * command) {
    using namespace IDx9Draw;
    if (!device)
        return DDI_NO_DEVICE;
    const DdiResult opened = Dx9DevBeginScene(device);
    if (opened != DDI_OK)
        return opened;
    if (device->lost)
        return DDI_LOST;
    DxDrawState & draw = device->draw;
    if (command->ambient != draw.ambientArgb) {
        DX9_CHECK(device->device->SetRenderState(D3DRS_AMBIENT, command->ambient));
        draw.ambientArgb = command->ambient;
    }
    DxDrawEntries & entries = s_entries;
    Dx9DrawBuildEntries(device, command, &entries);
    // An empty batch ends here, after the ambient state has been set.
    if (entries.first < 0)
        return DDI_OK;
    if (device->resetRequested)
        return DDI_RESET;
    device->inDrawBatch = 1;
    Walk walk{device};
    bool skip = false, last = true;
    int32_t runStart = -1;
    // Walks runs of neighbouring entries with the same program. A run is repeated from its start
    // for each further pass before the next one begins: entries A1, A2, B1 with two passes for A
    // are drawn as A1, A2, A1, A2, B1.
    for (int32_t i = entries.first; i >= 0 && !device->lost && !device->resetRequested;) {
        const DxDrawEntry & entry = entries.entries[size_t(i)];
        // EndBatch leaves draw.program null, so the first entry of a batch opens a run and sets
        // runStart.
        if (entry.program != draw.program) {
            draw.program = entry.program;
            runStart = i;
            skip = !BeginPass(&walk, entry.program, 0, &last);
        }
        if (!skip)
            DrawEntry(&walk, entry);
        int32_t next = entry.next;
        const bool runEnds = next < 0 || entries.entries[size_t(next)].program != entry.program;
        if (runEnds && !skip && !last) {
            // If the pass does not exist, next still points past the run, and the program change
            // there sets skip anew.
            skip = !BeginPass(&walk, entry.program, draw.pass + 1, &last);
            if (!skip)
                next = runStart;
        }
        i = next;
    }
    // Also reached when the walk stops early, so the bindings are cleared after a lost device or a
    // reset request.
    EndBatch(device);
    if (const auto add = device->callbacks->perfAddCounter) {
        add(COUNTER_DRAWS, walk.draws);
        add(COUNTER_PASS0_MATERIALS, walk.pass0Materials);
        add(COUNTER_MATERIALS, walk.materials);
    }
    return device->resetRequested ? DDI_RESET : DDI_OK;
}
