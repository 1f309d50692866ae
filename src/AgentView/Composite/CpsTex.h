// Composite textures: the large textures of player composites into which piece textures are
// copied at the places the layout tables give, the piece texture cache and the monster models.
#pragma once
#include "AgentView/Composite/Cps.h"
#include "Const/ConstColor.h"
#include "Engine/Image/ImgBlt.h"

#include <cstdint>

constexpr uint32_t CPS_BLIT_SKIN = 0, CPS_BLIT_DETAIL = 1, CPS_BLIT_TABARD = 2;
constexpr uint32_t CPS_BLIT_IDS = 6;          // texture slots of a model
constexpr uint32_t CPS_COMPOSITE_BLIT_IDS = 3;  // those with a composite texture
constexpr uint32_t CPS_TEX_HALF = 8;           // creation flag added at half resolution

// Cache modes: bit 0 half resolution, bit 1 how it is produced.
constexpr uint32_t CPS_CACHE_HALF = 0x1, CPS_CACHE_ALTERNATE = 0x2;

// An empty composite texture of the blit id (0-2) at resolution 0 (full) or 1 (half).
HGrTexture CpsTexCreate(uint32_t blitId, uint32_t resolution, uint32_t flags);
// Copies the piece into the model's texture of the blit id at the layout of the profession, sex
// and position; a model without that texture is left alone.
void       CpsTexBlit(HModel model, HGrTexture piece, uint32_t profession, uint32_t sex, uint32_t blitId,
                      uint32_t position, uint32_t resolution, ImgBltMode mode);

namespace Composite {
// The same, coloured through the mask (or the whole piece without one).
void ITextureBlit(HModel model, HGrTexture piece, uint32_t profession, uint32_t sex, uint32_t blitId,
                  uint32_t position, uint32_t resolution, ImgBltMode mode, const ConstColorTransform & colour,
                  HGrTexture mask);
} // namespace Composite

// A new handle to the piece file's texture (file id not 0); *substitute tells whether it is
// still made from the half-resolution companion.
HGrTexture CpsCacheGetTexture(uint32_t fileId, uint32_t mode, bool * substitute);
// Entries of the piece texture cache and of the monster skin cache.
uint32_t   CpsCacheCount();
uint32_t   CpsSkinCacheCount();
// The monster skin cache: a new handle to the class's skin, or null; Put keeps its own handle.
HGrTexture CpsSkinCacheGet(uint32_t identity);
void       CpsSkinCachePut(uint32_t identity, HGrTexture texture);

// The model of a monster composite; null (logged) when the class names no model file.
HModel     CpsMonsterCreateModel(uint32_t agent, uint32_t identity, const Vec3 & position);
