// The water object: the section's Create and Load, texture and quality changes, the frame's
// level, tier choice and render state, and its two draws.
#include "Engine/Map/Water/MapWaterInt.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTrans.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace IMapWater {
namespace {

constexpr float TWO_PI = 6.2831855f;
// Time for one full cycle of each of the four bobbing waves, in the unit of dt. The cycles have no
// short common multiple, so the sum does not visibly repeat.
constexpr float PERIODS[4] = {21.96f, 6.73f, 2.7f, 1.37f};
// Share of each wave in the level. The fourth weighs nothing, though its phase still advances; the
// others add up to 1.5, so the surface strays at most 3 * waveHeight from rest.
constexpr float WEIGHTS[4] = {0.75f, 0.5f, 0.25f, 0.0f};
constexpr float BASE_SCROLL = 0.01f, BASE_SCALE = 0.00025f;
constexpr float BUMP_SCROLL = 0.02f, BUMP_SCALE = 0.0005f, BUMP_SCALE2 = 0.04f, FRAME_BUMP_SCALE = 0.001f;
constexpr float FRAMES_PER_SECOND = 10.666667f;
constexpr float GLINT_DISTANCE = 33941.0f;
constexpr uint32_t CLEAR_DEPTH = 2;

// Shared by every water object: the bobbing phases, the scrolls and the frame clock.
float s_phases[4];
// Scroll distances in texture coordinates, added after the scaling in WorldScroll. The bump offset
// moves only on tiers 2 to 4.
Vec2  s_baseOffset, s_bumpOffset;
float s_frameClock;

// What the frame's draw sets as texture transforms: computed at the update, applied under the
// pass's view.
struct FrameState {
    float   baseScale = 0, bumpScale = 0, bumpScale2 = 0, glintScale = 0;
    Vec2    camera{};
    Vec3    sunPoint{};
    bool    glint = false;
};
// Holds the last visible update's values. sunPoint and glintScale are refreshed only while glint
// is true and must not be read otherwise.
FrameState s_frame;

// Picks the tier from the settings alone, whatever the device can do. Fresnel 0.5 with specular 0
// gives tier 3; fresnel 0 with bumpScale2 0 gives tier 1. Tier 0 is never wanted: Build falls back
// to it.
uint32_t Wanted(const MapWaterParams & p) {
    if (p.fresnel > 0.0f)
        return p.specular != 0.0f ? WATER_TIER_GLINT : WATER_TIER_FRESNEL;
    return p.bumpScale2 > 0.0f ? WATER_TIER_BUMP : WATER_TIER_FRAMES;
}

// Leaves the object without a model and with no tier, which makes the next MapWaterUpdate go
// through Build. The target and the programs survive.
void ReleaseAll(MapWater * water) {
    WaterReleaseModel(water);
    WaterReleaseTextures(water);
}

// Releases even when the name stays the same, so a repeated call still costs a rebuild. A null
// name is stored as an empty one.
void SetName(MapWater * water, std::wstring * slot, const wchar_t name[]) {
    ReleaseAll(water);
    *slot = name ? name : L"";
}

bool UsesColour(uint32_t tier) {
    return tier == WATER_TIER_FRAMES || tier == WATER_TIER_BUMP;
}

// Drops what the chosen tier does not read.
void KeepTierTextures(MapWater * w) {
    // Runs once the tier is settled. Until then Build may still fall to a lower tier, which needs
    // textures the higher one does without.
    const uint32_t t = w->tier;
    if (!UsesColour(t) && w->colour)
        HandleCloseClear(&w->colour);
    if (t != WATER_TIER_FRAMES)
        for (HandleRec *& frame : w->frames)
            if (frame)
                HandleCloseClear(&frame);
    if (t != WATER_TIER_FRESNEL && t != WATER_TIER_GLINT && w->fresnel)
        HandleCloseClear(&w->fresnel);
    // The program tiers read bump, target, fresnel and glint, so the base texture serves tiers 0
    // to 2 only.
    if ((t == WATER_TIER_FRESNEL || t == WATER_TIER_GLINT) && w->base)
        HandleCloseClear(&w->base);
    if (t < WATER_TIER_BUMP && w->bump)
        HandleCloseClear(&w->bump);
    if (t != WATER_TIER_GLINT && w->glint)
        HandleCloseClear(&w->glint);
    if (!WaterTierUsesTarget(t) && w->target) {
        HandleCloseClear(&w->target);
        // The size is cleared with the handle, so that it never describes a target that is gone.
        w->targetWidth = w->targetHeight = 0;
    }
}

// The device validates materials between scenes; a preview rendered inside the interface's frame
// has one open.
void BetweenScenes() {
    if (GrDeviceExists())
        GrDeviceEndScene(nullptr);
}

// Tries the tiers from the wanted one downwards and keeps the first whose material the device
// takes. Textures and programs come first because the materials are made from their handles.
void Build(MapWater * w, uint32_t wanted, const MapWaterParams & params) {
    WaterBuildTextures(w, params);
    WaterBuildPrograms(w);
    // Without a device the capabilities count as none, which leaves only tier 0.
    const uint32_t caps = GrDeviceExists() ? GrDeviceGetOption(nullptr, GR_OPT_CAPS) : 0;
    // Tiers 1 to 4 all show the reflection, so without render targets they are struck out
    // together.
    if (!(caps & WATER_CAP_TARGETS))
        std::fill(w->allowed + WATER_TIER_FRAMES, w->allowed + WATER_TIERS, 0);
    if (!(caps & WATER_CAP_PIXEL) || !(caps & WATER_CAP_VERTEX))
        w->allowed[WATER_TIER_FRESNEL] = w->allowed[WATER_TIER_GLINT] = 0;
    BetweenScenes();
    w->tier = WATER_TIER_BASE;
    // The lower bound of 1 ends the unsigned countdown at 0, before it could wrap. Wanted 4 with
    // tiers 4 and 3 refused ends on tier 2 if its material is taken.
    for (uint32_t tier = std::max<uint32_t>(wanted, WATER_TIER_FRAMES); tier >= WATER_TIER_FRAMES; --tier) {
        if (!w->allowed[tier])
            continue;
        w->materials[0] = WaterBuildMaterial(w, tier);
        if (w->materials[0]) {
            w->tier = tier;
            break;
        }
        // Remembered for the object's life. MapWaterUpdate checks this before it releases a lower
        // tier, so a refused tier is not tried anew every frame.
        w->allowed[tier] = 0;
    }
    if (w->tier == WATER_TIER_BASE)
        w->materials[0] = WaterBuildMaterial(w, WATER_TIER_BASE);
    else if (w->tier == WATER_TIER_FRAMES)
        WaterBuildFrameMaterials(w);
    ASSERT(w->materials[0]);
    KeepTierTextures(w);
    WaterBuildModel(w);
    LogPrintA(0, "trace water tier %u wanted %u target %u %u", w->tier, wanted, w->targetWidth, w->targetHeight);
}

// For a target that was recreated at another size: the materials hold the old handle and the model
// holds the materials, so both are made again. The other textures stay.
void Rebuild(MapWater * w) {
    const uint32_t tier = w->tier;
    BetweenScenes();
    WaterReleaseMaterials(w);
    // Closed directly, since WaterReleaseModel would also reset the tier. WaterBuildModel asserts
    // that no model is left.
    HandleCloseClear(&w->model);
    w->materials[0] = WaterBuildMaterial(w, tier);
    if (!w->materials[0])  // the device took it once: build the last resort instead
        w->materials[0] = WaterBuildMaterial(w, WATER_TIER_BASE);
    if (tier == WATER_TIER_FRAMES)
        WaterBuildFrameMaterials(w);
    WaterBuildModel(w);
    w->tier = tier;
}

void SetConstant(uint32_t reg, const float v[4]) {
    if (GrDeviceExists())
        GrDeviceSetShaderConstant(nullptr, reg, v);
}

// Turns blue, green, red, alpha bytes into a red, green, blue, alpha constant of 0 to 1. Bytes 0,
// 51, 255, 255 become 1.0, 0.2, 0.0 and 254/255, as the adjustment lowers a full alpha by one.
void ColourConstant(uint32_t reg, const uint8_t bgra[4]) {
    uint8_t c[4];
    WaterAdjustedColour(bgra, c);
    const float v[4] = {c[2] / 255.0f, c[1] / 255.0f, c[0] / 255.0f, c[3] / 255.0f};
    SetConstant(reg, v);
}

// Does the part of a frame that needs no view: model colour and position, scrolls, colours and the
// animation frame. What depends on the view is only stored in s_frame for SetTextureTransforms.
// The model must exist.
void RenderState(MapWater * w, float dt, const Vec3 & camera, const Vec3 & sunDirection, const uint8_t sun[3],
                 const MapWaterParams & p) {
    GrModelSetPartColor(w->model, 0, WaterArgb(p.color2));
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    // Only the height is set. Horizontally the drawing space has the camera at its origin, so the
    // disc follows the camera by itself.
    GrTransformTranslate(GR_TRANSFORM_WORLD, {0.0f, 0.0f, w->surface});
    GrModelSetTransform(w->model, 0);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);

    s_baseOffset.x += p.windX * dt * p.baseScroll * BASE_SCROLL;
    s_baseOffset.y += p.windY * dt * p.baseScroll * BASE_SCROLL;
    s_frame.baseScale = p.baseScale * BASE_SCALE;
    s_frame.camera = {camera.x, camera.y};
    if (w->tier >= WATER_TIER_BUMP) {
        // The bumps scroll against the sign of the base texture's offset, so the two layers slide
        // over each other.
        s_bumpOffset.x -= p.windX * dt * p.bumpScroll * BUMP_SCROLL;
        s_bumpOffset.y -= p.windY * dt * p.bumpScroll * BUMP_SCROLL;
        s_frame.bumpScale = p.bumpScale * BUMP_SCALE;
    } else {
        s_frame.bumpScale = p.bumpScale * FRAME_BUMP_SCALE;
    }
    s_frame.bumpScale2 = p.bumpScale2 * BUMP_SCALE2;
    s_frame.glint = w->tier == WATER_TIER_GLINT;
    if (s_frame.glint) {
        // The sun's point far beyond the camera, mirrored in the surface.
        Vec3 s = {camera.x - GLINT_DISTANCE * sunDirection.x, camera.y - GLINT_DISTANCE * sunDirection.y,
                  camera.z - GLINT_DISTANCE * sunDirection.z};
        // Reflects the height about the surface: with the surface at -100, a point at -24100 lands
        // at 23900. x and y stay as they are.
        s.z = w->surface - (s.z - w->surface);
        s_frame.sunPoint = s;
        // Makes the glint texture span glintSize to either side of its centre in clip units. Size
        // 0.25 gives scale 2, so -0.25 to 0.25 maps to a width of 1. Size 0 gives scale 0 instead
        // of a division by zero.
        s_frame.glintScale = p.glintSize > 0.0f ? 1.0f / (2.0f * p.glintSize) : 0.0f;
    }
    // Tiers 1 and 2 take color1 through a small texture, tiers 3 and 4 through the shader
    // constants below.
    if (UsesColour(w->tier))
        WaterRefreshColour(w, p.color1);
    if (w->tier == WATER_TIER_FRESNEL || w->tier == WATER_TIER_GLINT) {
        ColourConstant(w->absorptionReg, p.color1);
        ColourConstant(w->patternReg, p.color2);
        const float fresnel[4] = {p.fresnel, p.fresnel, p.fresnel, p.fresnel};
        SetConstant(w->fresnelReg, fresnel);
        if (w->tier == WATER_TIER_GLINT) {
            const float k = p.specular / 255.0f;
            // The sun's bytes are reversed like the other colours. A byte of 255 with specular 0.5
            // gives 0.5.
            const float specular[4] = {sun[2] * k, sun[1] * k, sun[0] * k, 1.0f};
            SetConstant(w->specularReg, specular);
        }
    }
    if (w->tier == WATER_TIER_FRAMES && p.bumpScale != 0.0f) {
        // The clock wraps at 32 frames, one loop in 3 units of dt: 31.5 plus 1 becomes 0.5, which
        // is frame 0. A bumpScale of 0 stops the animation where it is.
        s_frameClock = std::fmod(s_frameClock + dt * FRAMES_PER_SECOND, float(MAP_WATER_FRAMES));
        const uint32_t frame = uint32_t(std::floor(s_frameClock)) % MAP_WATER_FRAMES;
        // A frame whose material the device refused is passed over, and the one before it stays on
        // the model.
        if (frame != w->frame && w->materials[frame]) {
            w->frame = frame;
            GrModelSetMaterial(w->model, w->materials[frame]);
        }
    }
}

// Texture coordinates come from view-space positions: back to the world, then scrolled and scaled.
void WorldScroll(const Vec2 & offset, float scale) {
    // The calls act on a position from last to first: out of view space, plus the camera, scaled,
    // then shifted. The result is world position * scale + offset, so the pattern stays fixed to
    // the world while the camera moves.
    GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
    GrTransformTranslate(GR_TRANSFORM_TEXTURE, {offset.x, offset.y, 0.0f});
    GrTransformScale(GR_TRANSFORM_TEXTURE, {scale, scale, 1.0f});
    GrTransformTranslate(GR_TRANSFORM_TEXTURE, {s_frame.camera.x, s_frame.camera.y, 0.0f});
    GrTransformMultInverseView(GR_TRANSFORM_TEXTURE);
}

// View-space positions to the reflection target: the projection's x, y and w, biased to 0..1.
GrMatrix4x3 ScreenProjection(float centreX = 0.5f, float centreY = 0.5f, float scale = 0.5f) {
    float m[16];
    GrTransformConvertProjection(GrTransformGetTop(GR_TRANSFORM_PROJECTION), m);
    GrMatrix4x3 out{};
    for (int i = 0; i < 4; ++i) {
        // Each output row is built from the projection's column for x, y or w. After the division
        // by w, x from -1 to 1 becomes 0 to 1, and y is flipped so that 1 becomes 0 at the top.
        out.m[0][i] = scale * m[i * 4 + 0] + centreX * m[i * 4 + 3];
        out.m[1][i] = -scale * m[i * 4 + 1] + centreY * m[i * 4 + 3];
        out.m[2][i] = m[i * 4 + 3];
    }
    out.flags = 0x3;  // scaled, not uniformly
    return out;
}

// Fills the model's texture transforms that the material stages refer to by number: 0 base, 1
// reflection, 2 bump or animation frame, 3 glint. It reads the current view and projection, so
// those must be set before.
void SetTextureTransforms(MapWater * w) {
    HandleRec * model = w->model;
    GrTransformPush(GR_TRANSFORM_TEXTURE);
    WorldScroll(s_baseOffset, s_frame.baseScale);
    GrModelSetTextureTransform(model, 0);
    if (WaterTierUsesTarget(w->tier)) {
        GrTransformLoad(GR_TRANSFORM_TEXTURE, ScreenProjection());
        GrModelSetTextureTransform(model, 1);
        const bool shaders = w->tier >= WATER_TIER_FRESNEL;
        // Tier 1 does not scroll its frames, as the animation already moves them.
        WorldScroll(w->tier >= WATER_TIER_BUMP ? s_bumpOffset : Vec2{}, s_frame.bumpScale);
        // The programs read no base texture, so their bump transform replaces the base one set in
        // slot 0 above.
        GrModelSetTextureTransform(model, shaders ? 0 : 2);
        GrTransformPush(GR_TRANSFORM_TEXTURE2);
        GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE2);
        // Any value the settings hold: the texture stacks take every scale.
        GrTransformScale(GR_TRANSFORM_TEXTURE2, {s_frame.bumpScale2, s_frame.bumpScale2, 1.0f});
        if (shaders) {
            GrModelSetTextureTransform2(model, 0);
            GrModelSetTextureTransform2(model, 1);
        } else {
            GrModelSetTextureTransform2(model, 2);
        }
        if (s_frame.glint) {
            // The glint centred on the sun's mirrored point on the screen.
            float point[4] = {s_frame.sunPoint.x - s_frame.camera.x, s_frame.sunPoint.y - s_frame.camera.y,
                              s_frame.sunPoint.z, 1.0f};
            GrTransformVectors(GR_TRANSFORM_VIEW, false, 1, point);
            GrMatrix4x3 glint = ScreenProjection(0.5f, 0.5f, s_frame.glintScale);
            float clip[4] = {point[0], point[1], point[2], 1.0f};
            GrTransformPoints(1, clip);
            // The sun's screen position in the glint's texture units. A w of 0 gives no shift and
            // leaves the glint in the middle of the screen.
            const float sx = clip[3] != 0.0f ? clip[0] / clip[3] * s_frame.glintScale : 0.0f;
            const float sy = clip[3] != 0.0f ? -clip[1] / clip[3] * s_frame.glintScale : 0.0f;
            for (int i = 0; i < 4; ++i) {
                // Row 2 holds w, so subtracting a multiple of it becomes a constant shift after
                // the division. With the sun at x 0.5 and scale 2 the shift is 1, and that spot
                // reads 0.5 + 1 - 1 = 0.5, the texture's centre.
                glint.m[0][i] -= sx * glint.m[2][i];
                glint.m[1][i] -= sy * glint.m[2][i];
            }
            GrTransformLoad(GR_TRANSFORM_TEXTURE, glint);
            GrModelSetTextureTransform(model, 3);
            GrModelSetTextureTransform2(model, 3);
        }
        GrTransformPop(GR_TRANSFORM_TEXTURE2, 1);
    }
    GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
}

} // namespace
} // namespace IMapWater

// A new object starts at reduced quality, so full quality is set here for a map without the
// section.
MapWater * MapWaterCreate() {
    MapWater * water = new MapWater;
    water->quality = 1;
    return water;
}

MapWater * MapWaterLoad(size_t size, const uint8_t * body, const wchar_t * names) {
    MapWater * water = new MapWater;
    uint32_t version = 0;
    // An empty body counts as a newly created water. A body of 1 to 4 bytes, or a null one, keeps
    // reduced quality.
    if (size == 0) {
        water->quality = 1;
    } else if (body && size >= 5) {
        std::memcpy(&version, body, 4);
        // Another version keeps reduced quality.
        if (version == MAP_WATER_VERSION)
            water->quality = body[4] ? 1 : 0;
    }
    // Frames the list lacks are grey, as frames without names.
    uint32_t frames = 0;
    // Walks zero-terminated names placed end to end, up to an empty one. Two names fill frames 0
    // and 1 and leave 30 without; names past the 32nd are not read.
    for (const wchar_t * name = names; name && *name && frames < MAP_WATER_FRAMES; name += std::wcslen(name) + 1)
        water->frameNames[frames++] = name;
    if (frames < MAP_WATER_FRAMES)
        LogPrintA(LOG_LEVEL_ERROR, "Water: %u of %u animation frames named; the rest are grey", frames,
                  MAP_WATER_FRAMES);
    return water;
}

void MapWaterDestroy(MapWater * water) {
    ASSERT(water);
    // Closes what a rebuild would replace. The target and the four programs outlive rebuilds and
    // are closed here.
    IMapWater::ReleaseAll(water);
    if (water->target)
        HandleClose(water->target);
    for (HandleRec * program : {water->vertex[0], water->vertex[1], water->pixel[0], water->pixel[1]})
        if (program)
            HandleClose(program);
    delete water;
}

void MapWaterSetBaseTexture(MapWater * water, const wchar_t name[]) {
    ASSERT(water);
    IMapWater::SetName(water, &water->baseName, name);
}

void MapWaterSetBumpTexture(MapWater * water, const wchar_t name[]) {
    ASSERT(water);
    IMapWater::SetName(water, &water->bumpName, name);
}

void MapWaterSetQuality(MapWater * water, uint32_t quality) {
    ASSERT(water);
    // Unlike the name setters, an unchanged value keeps the model and textures.
    if (quality == water->quality)
        return;
    water->quality = quality;
    IMapWater::ReleaseAll(water);
}

bool MapWaterUpdate(MapWater * water, const Vec3 & camera, float dt, const Vec3 & sunDirection,
                    const uint8_t sunColor[3], const MapWaterParams & params) {
    using namespace IMapWater;
    ASSERT(water);
    float wave = 0.0f;
    for (int i = 0; i < 4; ++i) {
        s_phases[i] += dt * TWO_PI / PERIODS[i];
        if (s_phases[i] >= TWO_PI)
            s_phases[i] -= TWO_PI;
        wave += WEIGHTS[i] * std::sin(s_phases[i]);
    }
    // z points down, so the level is negated: level 100, waveHeight 10 and a wave sum of 0.5 give
    // -90. It is set before any return, so MapWaterGetLevel follows the bobbing of invisible water
    // too.
    water->surface = 2.0f * params.waveHeight * wave - params.level;

    const uint32_t wanted = Wanted(params);
    // A wanted tier that was refused does not count as a change. A new radius does, because it is
    // built into the disc's vertices.
    if ((wanted != water->tier && water->allowed[wanted]) || water->radius != params.radius) {
        ReleaseAll(water);
        water->radius = params.radius;
    }
    // An existing model is rebuilt only when its target changed size; after any release there is
    // none and the full build runs.
    if (water->model) {
        if (WaterTierUsesTarget(water->tier) && WaterSizeTarget(water))
            Rebuild(water);
    } else {
        Build(water, wanted, params);
    }

    // Water with both alphas at 0 keeps its model but is neither updated further nor drawn.
    water->visible = params.color1[3] != 0 || params.color2[3] != 0;
    if (!water->visible)
        return false;
    RenderState(water, dt, camera, sunDirection, sunColor, params);
    // Even with a target, the reflection pass is skipped when color1's alpha is 0 or color2's is
    // 255.
    return WaterTierUsesTarget(water->tier) && params.color1[3] != 0 && params.color2[3] != 255;
}

float MapWaterGetLevel(const MapWater * water) {
    ASSERT(water);
    return water->surface;
}

void MapWaterDraw(MapWater * water, std::vector<HandleRec *> * list) {
    ASSERT(water && list);
    // A setter called since the last update may have released the model.
    if (!water->visible || !water->model)
        return;
    IMapWater::SetTextureTransforms(water);
    list->push_back(water->model);
}

void MapWaterDrawReflection(MapWater * water, uint32_t count, HandleRec * const models[]) {
    ASSERT(water);
    // Tier 0 keeps no target.
    if (!water->target)
        return;
    LogPrintA(0, "trace water reflection models %u target %u %u", count, water->targetWidth, water->targetHeight);
    GrDeviceSetRenderTarget(nullptr, water->target, true);
    // What lies above the surface, with one unit of slack.
    const Plane plane = {{0.0f, 0.0f, -1.0f}, water->surface + 1.0f};
    // With the surface at -100 the plane keeps z up to -99, since smaller z is higher.
    GrDeviceSetClipPlanes(nullptr, 1, &plane);
    // Clears depth only, and does so even without models.
    GrDeviceClear(nullptr, IMapWater::CLEAR_DEPTH, 0);
    if (count)
        GrDeviceRenderModels(nullptr, count, models, 0);
    // Target and clip planes go back to their defaults, or the passes that follow would draw into
    // the reflection and be cut at the water.
    GrDeviceSetRenderTarget(nullptr, nullptr, true);
    GrDeviceSetClipPlanes(nullptr, 0, nullptr);
}

#ifdef OV_DEV
MapWaterDevState MapWaterDevGet(const MapWater * w) {
    return {w->tier,  w->quality, w->targetWidth, w->targetHeight, w->visible != 0, w->model,
            w->materials[0], w->target, w->colour, w->fresnel, w->bump, w->base, w->glint, w->frames[0]};
}
#endif
