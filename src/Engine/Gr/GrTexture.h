// Textures: the graphics core's copies of images that back ends turn into device textures,
// shared by name, copied on write, changed by queued operations within a per-frame budget.
#pragma once
#include "Engine/Gr/GrDdi.h"
#include "Engine/Image/ImgBlt.h"
#include "Engine/Image/ImgMem.h"

#include <cstdint>

struct HandleRec;
using HGrTexture = HandleRec *;
// A cube texture's handle is a texture handle whose texture has kind 2.
using HGrTextureCube = HandleRec *;
class CIGrTextureRef;

// Texture flags: one word per texture, also passed to the back end.
enum : uint32_t {
    GR_TEXTURE_TRANSFER          = 0x00001,  // the creator hands its buffer over (never kept)
    GR_TEXTURE_KEEP_DATA         = 0x00002,  // the pixels are never released
    GR_TEXTURE_CURSOR            = 0x00004,  // hardware cursor image, 32 x 32
    GR_TEXTURE_LESS_REDUCTION    = 0x00008,
    GR_TEXTURE_NO_REDUCTION      = 0x00010,
    GR_TEXTURE_NO_MIPS           = 0x00020,
    GR_TEXTURE_WRITABLE          = 0x00040,  // blits and level removal allowed; one record per handle
    GR_TEXTURE_NO_DXT1           = 0x00080,
    GR_TEXTURE_LEVEL_COUNT       = 0x00100,  // an explicit level count is honoured
    GR_TEXTURE_PRELOAD           = 0x00200,
    GR_TEXTURE_RENDER_TARGET     = 0x10000,
    GR_TEXTURE_RELOADABLE        = 0x20000,  // pixels dropped once the back end holds them
};

// Creation. Every function that makes a handle runs on the interactive thread.
HGrTexture       GrTextureCreate(ImgBuffer * data, ImgFormat format, ImgSize size, uint32_t levelsGiven,
                                 uint32_t flags);
// The same, returning the reference record with one reference taken instead of a handle.
CIGrTextureRef * IGrTextureCreate(ImgBuffer * data, ImgFormat format, ImgSize size, uint32_t levelsGiven,
                                  uint32_t flags);
// Writable, without pixels until its first blit.
HGrTexture       GrTextureCreateEmpty(ImgFormat format, ImgSize size, uint32_t levels, uint32_t flags);
HGrTexture       GrTextureCreateTarget(ImgSize size, ImgFormat format, bool preload);
HGrTexture       GrTextureCreateRenderTarget(ImgSize size, bool alpha);
void             GrTextureResizeTarget(HGrTexture texture, ImgSize size, ImgFormat format);
// Shared by name and mip setting; read a little per frame. A missing or undecodable file gives
// a transparent 4 x 4 placeholder and a log line.
HGrTexture       GrTextureLoad(const wchar_t name[], uint32_t flags);
HGrTexture       GrTextureAddHandle(HGrTexture texture);

// The record behind a handle; a null or foreign handle asserts.
CIGrTextureRef * GrTextureRefFromHandle(HGrTexture texture);
uint32_t         GrTextureGetId(const CIGrTextureRef * ref);
void             GrTextureComplete(const CIGrTextureRef * ref);
uint32_t         GrTextureGetKind(const CIGrTextureRef * ref);
bool             GrTextureIsReady(const CIGrTextureRef * ref);
// Copies made on write so far.
uint32_t         GrTextureGeneration();

// One 4 x 4 block of a solid colour: "DXT1" (8 bytes) or "DXT5" (16 bytes).
void             GrBuildSolidBlock(uint32_t argb, ImgFormat * format, uint8_t block[16]);

// Writes (writable textures only). Done at once when both textures are ready and the frame's
// budget allows, otherwise queued behind earlier work on both.
void             GrTextureBlt(HGrTexture target, uint32_t x, uint32_t y, HGrTexture source, ImgBltMode mode);
void             GrTextureBltRect(HGrTexture target, uint32_t x, uint32_t y, HGrTexture source, ImgRect rect,
                                  uint32_t levelOffset, ImgBltMode mode);
void             GrTextureRemoveLevel(HGrTexture texture, bool notify);
// Every level; the hue angle in radians. Neutral values (0, 1, 0, 1, 1) change nothing.
void             GrTextureAdjustColor(HGrTexture texture, float brightness, float contrast, float hue,
                                      float saturation, float greyScale);
// Spreads one of the two ramps packed into the alpha over the full range: key 1 the first, 0 the second.
void             GrTextureUnpack(HGrTexture texture, uint32_t key);
// Alpha 0-255 of the texel at (u, v) in 0..1; a level beyond the last samples the last.
uint32_t         GrTextureSampleAlpha(HGrTexture texture, float u, float v, uint32_t level);
// On: 60 units of expensive work per frame; off: no limit.
void             GrTextureSetImmediateWork(bool on);

// Per frame at present: the budget starts again, then the loader pass and queued work.
void             GrTextureResetBudget();
// Per frame at present: the loader pass, then queued work. At every send of a device's buffers:
// the changed rectangles go to the devices holding the textures.
void             GrTextureFrameWork();
void             GrTextureFlushDirty();

// Cube textures: six square faces, read-only. `faces` holds six face pointers (a face table of
// ImgMemAllocLevelTable when GR_TEXTURE_TRANSFER hands it over).
HGrTextureCube   GrTextureCubeCreate(ImgBuffer * const faces[], ImgFormat format, ImgSize size, uint32_t levelsGiven,
                                     uint32_t flags);
// Shared by name and mip setting through the cube cache; a missing or undecodable file gives a
// transparent placeholder cube and a log line.
HGrTextureCube   GrTextureCubeLoad(const wchar_t name[], uint32_t flags);
// Per frame at present, after GrTextureFrameWork: the cube loader pass.
void             GrTextureCubeFrameWork();

// Back-end callbacks (slots 30-37).
void     DdiTextureUnload(uint32_t texture);
void     DdiTextureBltAll(uint32_t texture, void * dst, uint32_t dstFormat, uint32_t dstPitch, uint32_t level);
void     DdiTextureBlt(uint32_t texture, uint8_t * const dstLevels[], uint32_t dstFormat, const DdiPoint & at,
                       const DdiSize & dstSize, const uint32_t dstPitches[], const DdiRect & srcRect, uint32_t levels);
void     DdiTextureGetData(uint32_t texture, DdiSize * size, uint32_t * levels, uint32_t * flags);
bool     DdiTextureGetFormat(uint32_t texture, uint32_t attempt, uint32_t * format, uint32_t * bitsPerPixel);
// One level of one face (0-5) of a cube.
void     DdiTextureCubeBlt(uint32_t texture, uint32_t face, void * dst, uint32_t dstFormat, uint32_t dstPitch,
                           uint32_t level);
uint32_t DdiTextureGetKind(uint32_t texture);
bool     DdiTextureExists(uint32_t texture);

#ifdef OV_DEV
// Test seams: the budget used this frame, and whether the texture has work queued.
uint32_t GrTextureTestBudgetUsed();
uint32_t GrTextureTestQueueLength(HGrTexture texture);
// Test seam: with a hook, colour adjustments go to it instead of the texture (null: none).
using GrTextureAdjustHook = void (*)(HGrTexture texture, const float colour[5]);
void GrTextureTestSetAdjustHook(GrTextureAdjustHook hook);
#endif
