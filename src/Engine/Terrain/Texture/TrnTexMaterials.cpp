/*
 * Builds a terrain chunk's material from its pass-1 textures and, for shine, a cube map. The shiny
 * and basic builders read the device's capability word, try their richest form first and drop to a
 * simpler one when it gives null: shiny full, shiny reduced, then the basic material with its own
 * chain of program, stages and plain form. The set carries what outlasts one chunk: the solid
 * textures made on first use and the trial results that close a refused path. Input textures are
 * not closed here, while programs made on the way are closed once the material is built.
 */
#include "Engine/Terrain/Texture/TrnTexMaterials.h"
#include "Engine/Terrain/Texture/TrnPrefs.h"
#include "Engine/Terrain/Texture/TrnTexShaders.h"
#include "Engine/Terrain/Terrain.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrMaterial.h"

#include <algorithm>

namespace {

// The programs address their constants by place in this list.
const char * const CONSTANT_NAMES[] = {
    "grWorldViewProjT0", "grWorldViewProjT1", "grWorldViewProjT2", "grWorldViewProjT3", "grWorldT0",
    "grWorldT1",         "grWorldT2",         "trnShinyHeight",    "trnShinyStep",      "grZhot",
    "trnShinyStrength",  "grCamera",          "trnShinyScale",     "trnConst0",         "trnNScale"};
constexpr uint32_t CONSTANT_COUNT = sizeof(CONSTANT_NAMES) / sizeof(CONSTANT_NAMES[0]);
// Catches a name added or dropped, but not two that change places, which would also point the
// programs at the wrong constants.
static_assert(CONSTANT_COUNT == 15);

constexpr uint32_t PIXEL = 0, VERTEX = 1;
// The widest case fills it exactly: a near chunk's 4 textures in pass 1 and the full shine's 4 in
// pass 2.
constexpr uint32_t MAX_TEXTURES = 8;
constexpr uint32_t PLAIN_FLAGS = 0x62;
constexpr uint32_t DEBUG_STAGE_FLAGS = 0x980;  // the map-wide transform of slot 0
constexpr uint32_t OP_FIRST = 0, OP_BLEND_ALPHA = 7, OP_MODULATE = 13, OP_KEEP_ALPHA = 16;
constexpr uint32_t ARGS_TEXTURE = 0x3;    // the texture for colour and alpha, over the current
constexpr uint32_t BLEND_OPAQUE = 0, BLEND_ADD = 3;  // pass 2's shine is added over pass 1
constexpr uint32_t SHINY_NEAR_ARGB = 0xFF0000FF;     // opaque blue
constexpr uint32_t SHINY_FAR_ARGB = 0xFF8080FF;      // a flat normal
constexpr uint32_t BLANK_ARGB = 0xFFFFFFFF;

// Counts are in 32-bit tokens and the create call takes bytes, hence the 4. The caller closes the
// program.
HandleRec * Program(uint32_t kind, const uint32_t tokens[], uint32_t count) {
    return GrMaterialProgramCreate(kind, count * 4, tokens, CONSTANT_COUNT, CONSTANT_NAMES);
}

HandleRec * PassOneProgram(bool far) {
    return far ? Program(PIXEL, g_trnPsFar, g_trnPsFarCount) : Program(PIXEL, g_trnPsNear, g_trnPsNearCount);
}

// Pass 1 over its textures at their own coordinate sets (near: the three layers and the chunk's;
// far: the chunk's), pass 2 over the next textures at the sets its vertex program writes.
HandleRec * FromPrograms(const TrnTexMatInputs & in, HandleRec * pass2Pixel, HandleRec * pass2Vertex,
                         HandleRec * const pass2[], uint32_t pass2Count) {
    // Takes over the two pass 2 programs and closes them with its own; null ones give a one-pass
    // material. A near chunk with full shine has perPass {4, 4}, its layers and light in slots 0
    // to 3 and pass 2 in slots 4 to 7, with coordinate sets 0, 1, 2, 3, 0, 1, 2, 3.
    HandleRec * pixel[2] = {PassOneProgram(in.far), pass2Pixel};
    HandleRec * vertex[2] = {nullptr, pass2Vertex};
    const uint32_t passes = pass2Pixel ? 2 : 1;
    const uint32_t perPass[2] = {in.pass1Count, pass2Count};
    HandleRec * textures[MAX_TEXTURES] = {};
    int32_t coords[MAX_TEXTURES] = {};
    uint32_t flags[MAX_TEXTURES];
    std::fill(std::begin(flags), std::end(flags), TrnTexGetTextureFlags());
    for (uint32_t i = 0; i < in.pass1Count; ++i) {
        textures[i] = in.pass1[i];
        // Both far textures span the chunk and share set 0; a near texture's set is its slot
        // number.
        coords[i] = in.far ? 0 : int32_t(i);
    }
    for (uint32_t i = 0; i < pass2Count; ++i) {
        textures[in.pass1Count + i] = pass2[i];
        // Pass 2 counts its sets from 0 again although its slots follow on from pass 1's.
        coords[in.pass1Count + i] = int32_t(i);
    }
    const uint32_t blends[2] = {BLEND_OPAQUE, BLEND_ADD};
    HandleRec * material = GrMaterialCreateFromPrograms(passes, pixel, passes == 2 ? vertex : nullptr, perPass,
                                                        textures, flags, coords, nullptr, blends, 0, 0);
    // Runs whether or not a material came back, so a failed build leaks no program. vertex[0] is
    // left out because it is null in both forms.
    for (HandleRec * program : {pixel[0], pixel[1], vertex[1]}) {
        if (program)
            HandleClose(program);
    }
    return material;
}

// The four fixed-function stages of a near chunk: layer 0, layers 1 and 2 laid over it by their
// alpha, then the light texture's shadow colour by its darkness.
HandleRec * NearStages(const TrnTexMatInputs & in) {
    // The stage arrays are fixed at four entries and in.pass1 is handed over whole, so the far
    // pair would not fit.
    ASSERT(!in.far && in.pass1Count == 4);
    const uint32_t blends[1] = {BLEND_OPAQUE}, perPass[1] = {4};
    const uint32_t args[4] = {ARGS_TEXTURE, ARGS_TEXTURE, ARGS_TEXTURE, ARGS_TEXTURE};
    const uint32_t colourOps[4] = {OP_FIRST, OP_BLEND_ALPHA, OP_BLEND_ALPHA, OP_BLEND_ALPHA};
    const uint32_t alphaOps[4] = {OP_FIRST, OP_KEEP_ALPHA, OP_KEEP_ALPHA, OP_KEEP_ALPHA};
    const uint32_t tf = TrnTexGetTextureFlags();
    const uint32_t flags[4] = {tf, tf, tf, tf};
    const int32_t coords[4] = {0, 1, 2, 3};
    return GrMaterialCreateStages(1, blends, perPass, 4, args, in.pass1, colourOps, alphaOps, flags, coords, nullptr,
                                  0, 0);
}

// Near: the three layers at their coordinates; far: the colour texture.
HandleRec * Plain(const TrnTexMatInputs & in) {
    // The light texture, last in pass1, is beyond the count in both cases, so this form shows no
    // shadow: near stops after slot 2, far after slot 0.
    const uint32_t count = in.far ? 1 : 3;
    const uint32_t ops[3] = {OP_FIRST, OP_BLEND_ALPHA, OP_BLEND_ALPHA};
    const uint32_t f = TrnTexGetTextureFlags() | PLAIN_FLAGS;
    const uint32_t flags[3] = {f, f, f};
    const int32_t coords[3] = {0, 1, 2};
    return GrMaterialCreate(count, in.pass1, ops, flags, coords, nullptr, 0, 0);
}

// The textures must stand in the slot order the compiled image was made for; only the first count
// entries are passed.
HandleRec * Compiled(uint32_t size, const uint8_t image[], HandleRec * const textures[], uint32_t count) {
    return GrMaterialCreateFromData(size, image, count, textures, 0, nullptr, 0);
}

// The named shiny texture, or the solid substitute the first full shiny material makes for both
// paths.
HandleRec * ShinyTexture(TrnTexSet * set, bool far) {
    // The handle stays the set's, so callers must not close it. Once made, the substitute keeps
    // the colour of whichever path asked first.
    if (!set->shinyTexture)
        set->shinyTexture = GrBuildSolidTexture(far ? SHINY_FAR_ARGB : SHINY_NEAR_ARGB);
    return set->shinyTexture;
}

// With programs, the shiny texture fills three slots of pass 2 and the cube map the fourth. The
// compiled form takes each once after the pass-1 textures: slots 4 and 5 near, 2 and 3 far.
HandleRec * ShinyFull(TrnTexSet * set, const TrnTexMatInputs & in, uint32_t caps) {
    HandleRec * s = ShinyTexture(set, in.far);
    if (caps & TRN_CAP_PROGRAMS) {
        HandleRec * const pass2[4] = {s, s, s, in.cube};
        return FromPrograms(in, Program(PIXEL, g_trnPsShineFull, g_trnPsShineFullCount),
                            Program(VERTEX, g_trnVsShineFull, g_trnVsShineFullCount), pass2, 4);
    }
    HandleRec * textures[MAX_TEXTURES] = {};
    std::copy(in.pass1, in.pass1 + in.pass1Count, textures);
    textures[in.pass1Count] = s;
    textures[in.pass1Count + 1] = in.cube;
    return in.far ? Compiled(g_trnMatShinyFarSize, g_trnMatShinyFar, textures, in.pass1Count + 2)
                  : Compiled(g_trnMatShinyNearSize, g_trnMatShinyNear, textures, in.pass1Count + 2);
}

// Leaves the shiny texture out and so needs no set: the cube map alone follows pass 1, in slot 4
// near or slot 2 far.
HandleRec * ShinyReduced(const TrnTexMatInputs & in, uint32_t caps) {
    if (caps & TRN_CAP_PROGRAMS) {
        HandleRec * const pass2[1] = {in.cube};
        return FromPrograms(in, Program(PIXEL, g_trnPsShineReduced, g_trnPsShineReducedCount),
                            Program(VERTEX, g_trnVsShineReduced, g_trnVsShineReducedCount), pass2, 1);
    }
    HandleRec * textures[MAX_TEXTURES] = {};
    std::copy(in.pass1, in.pass1 + in.pass1Count, textures);
    textures[in.pass1Count] = in.cube;
    return in.far ? Compiled(g_trnMatShinyFarReducedSize, g_trnMatShinyFarReduced, textures, in.pass1Count + 1)
                  : Compiled(g_trnMatShinyNearReducedSize, g_trnMatShinyNearReduced, textures, in.pass1Count + 1);
}

} // namespace

// Made on first use and kept by the set. The handle is borrowed, so a caller that will close it
// must duplicate it first.
HandleRec * TrnTexBlank(TrnTexSet * set) {
    if (!set->blank)
        set->blank = GrBuildSolidTexture(BLANK_ARGB);
    return set->blank;
}

// Leaves out the light texture and asks for no capability. The debug texture is multiplied over
// the blended colours as the last stage; it alone has a transform, slot 0, where -1 marks the
// stages without one.
HandleRec * TrnTexDebugMaterial(TrnTexSet * set, const TrnTexMatInputs & in) {
    ASSERT(set);
    HandleRec * debug = set->debugTexture ? set->debugTexture : TrnTexBlank(set);
    const uint32_t tf = TrnTexGetTextureFlags();
    if (in.far) {
        HandleRec * const textures[2] = {in.pass1[0], debug};
        const uint32_t ops[2] = {OP_FIRST, OP_MODULATE}, flags[2] = {tf, DEBUG_STAGE_FLAGS};
        const int32_t coords[2] = {0, 0}, transforms[2] = {-1, 0};
        return GrMaterialCreate(2, textures, ops, flags, coords, transforms, 0, 0);
    }
    HandleRec * const textures[4] = {in.pass1[0], in.pass1[1], in.pass1[2], debug};
    const uint32_t ops[4] = {OP_FIRST, OP_BLEND_ALPHA, OP_BLEND_ALPHA, OP_MODULATE};
    const uint32_t flags[4] = {tf, tf, tf, DEBUG_STAGE_FLAGS};
    const int32_t coords[4] = {0, 1, 2, 3}, transforms[4] = {-1, -1, -1, 0};
    return GrMaterialCreate(4, textures, ops, flags, coords, transforms, 0, 0);
}

HandleRec * TrnTexBasicMaterial(TrnTexSet * set, const TrnTexMatInputs & in) {
    // The counts are fixed because the compiled images below are given exactly 2 or 4 textures.
    ASSERT(set && in.pass1Count == (in.far ? 2u : 4u));
    const uint32_t caps = TrnDeviceCaps();
    if (!(caps & TRN_CAP_PROGRAMS)) {
        if (in.far)
            return set->variant ? Compiled(g_trnMatFarAltSize, g_trnMatFarAlt, in.pass1, 2)
                                : Compiled(g_trnMatFarSize, g_trnMatFar, in.pass1, 2);
        return set->variant ? Compiled(g_trnMatNearAltSize, g_trnMatNearAlt, in.pass1, 4)
                            : Compiled(g_trnMatNearSize, g_trnMatNear, in.pass1, 4);
    }
    // Near and far programs are tried separately, so a refusal of one leaves the other open.
    const uint32_t programTrial = in.far ? TRN_TRIAL_FAR_PROGRAM : TRN_TRIAL_NEAR_PROGRAM;
    // A refused trial is 0, so this test also spares building programs that would only be thrown
    // away. Untried and accepted paths both go on.
    if (set->trials[programTrial] && TrnCapsHave(caps, TRN_CAP_PROGRAM_PATH | TRN_CAP_TERRAIN)) {
        // Null here means the trial was refused or an accepted path's build failed; either way the
        // next simpler form is taken.
        if (HandleRec * material = TrnTrialMaterial(&set->trials[programTrial], FromPrograms(in, nullptr, nullptr, nullptr, 0)))
            return material;
    }
    if (!in.far && set->trials[TRN_TRIAL_NEAR_STAGES]) {
        if (HandleRec * material = TrnTrialMaterial(&set->trials[TRN_TRIAL_NEAR_STAGES], NearStages(in)))
            return material;
    }
    // The last resort has no trial: its result goes back as it is, null included.
    return Plain(in);
}

HandleRec * TrnTexShinyMaterial(TrnTexSet * set, const TrnTexMatInputs & in) {
    ASSERT(set && in.cube);
    const uint32_t caps = TrnDeviceCaps();
    // Both bits are needed; with either one absent the cube map goes unused and the chunk gets the
    // basic material.
    if (!TrnCapsHave(caps, TRN_CAP_PROGRAM_PATH | TRN_CAP_SHINE))
        return TrnTexBasicMaterial(set, in);
    // A full form that cannot be built is not remembered, so the next shiny chunk tries it again.
    if (set->quality >= 3) {
        if (HandleRec * material = ShinyFull(set, in, caps))
            return material;
    }
    if (HandleRec * material = ShinyReduced(in, caps))
        return material;
    return TrnTexBasicMaterial(set, in);
}
