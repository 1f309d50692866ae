// Composite character models: the services the application shell, the agent view and the
// game-model clients call.
#pragma once
#include "Base/rtl/RtlMath.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Model/Model.h"

#include <cstdint>
#include <vector>

// Plain and monster composites are "HComposite" handles, player composites "HCompositePlayer";
// both take every call below.
using HComposite = HandleRec *;
using HCompositePlayer = HandleRec *;

constexpr uint32_t CPS_SLOTS = 9;         // equipment slots 0-8
constexpr uint32_t CPS_ATTACH_POINTS = 4;

// A plain composite of the model file, with the part file loaded into it (0: none); *model (a
// new handle) and *scale (1) are optional outputs.
HComposite CpsCreate(uint32_t fileId, uint32_t partFileId, const Vec3 & position, HModel * model, float * scale);
// A new handle to the composite's model.
HModel     CpsGetModel(HComposite composite);
uint32_t   CpsGetSlotItem(HComposite composite, uint32_t slot);
// Item 0 empties the slot; a colour id other than 0 replaces the item's.
void       CpsSetSlotItem(HComposite composite, uint32_t slot, uint32_t item, uint32_t colorOverride);
// A new handle to the model linked for the slot's item, or null.
HModel     CpsGetSlotModel(HComposite composite, uint32_t slot);
uint32_t   CpsGetItemClassFlags(HComposite composite, uint32_t slot);
// The part files of a non-player character's composite ids.
void       CpsApplyCharacterData(HComposite composite, uint32_t agent);
// The item's data changed: every live composite holding it takes it again.
void       CpsRefreshItem(uint32_t item);
// Once a frame before drawing: the composites whose build is pending are built.
void       CpsUpdatePending(float elapsed);

// UI pictures of model files (a composite id with flag 4), optionally coloured.
HGrTexture CpsLoadUiTexture(uint32_t geometry);
HGrTexture CpsLoadUiTextureFlags(uint32_t geometry, uint32_t flags);
HGrTexture CpsLoadUiTextureDyed(uint32_t geometry, uint32_t flags, uint32_t colorId, uint32_t dye);
HGrTexture CpsLoadItemUiTexture(uint32_t item);

// Loads and parses the composite data file (logs its own failures): null, or the reason why
// start-up cannot go on.
const char * CpsLoadData();
// At exit: the texture caches emptied and the active player composite let go.
void CpsShutdown();
// Appends the archive files of every composite record to the list (textures at low resolution).
void CpsPreloadAllComposites(std::vector<uint32_t> * files);
// Appends the archive files of each named composite to the list.
void CpsPreloadComposites(uint32_t count, const uint32_t composites[], std::vector<uint32_t> * files);
// A monster composite of the agent and its class (identity value); *scale (optional) is the
// appearance's top byte in hundredths, applied to the model unless it is 100. Null (logged) when
// the class names no model file.
HComposite CpsCreateMonster(uint32_t agent, uint32_t identity, const Vec3 & position, HModel * model, float * scale);

// A guild's tabard (its cape record): packed colours, pattern 0-8, shape, emblem and finish (0 none).
struct CpsTabardRecord {
    uint32_t background;
    uint32_t shapeColor;
    uint32_t emblemColor;
    uint32_t pattern;
    uint32_t shape;
    uint32_t emblem;
    uint32_t finish;
};
static_assert(sizeof(CpsTabardRecord) == 28);

// An empty tabard texture at resolution 0 (full) or 1 (half).
HGrTexture CpsCreateTabardTexture(uint32_t resolution);
// Draws the tabard (or null) in the team colour (or 0; one of them is needed) into the texture; a
// record with a value beyond its table is refused with a log line, the texture left as it was
// (false).
bool       CpsDrawTabard(HGrTexture texture, uint32_t resolution, const CpsTabardRecord * record, uint32_t teamColor);

// Player composites. Creation flags: bit 0 the alternative skeletons, bit 1 model flags 0x110,
// bit 2 held items linked only once loaded; resolution 0 full, 1 half. Null (logged, no model)
// when the appearance word names what the tables do not hold.
HCompositePlayer CpsCreatePlayer(uint32_t flags, uint32_t resolution, uint32_t appearance, const Vec3 & position,
                                 HModel * model, float * scale);
// The operations below take null for the active player composite where a handle is optional.
// An appearance change: 0 when race, sex or profession change (a new composite is needed).
uint32_t CpsPlayerBuildModel(HCompositePlayer composite, uint32_t appearance, float * scale);
// An armour piece (composite id not 0) in its colour; the dye byte 0 keeps the piece's own.
void     CpsSetItem(HCompositePlayer composite, uint32_t compositeId, uint32_t colorId, uint32_t dye);
void     CpsPlayerClearItems(HCompositePlayer composite);
// Base and item shown masks: (shown AND NOT hide) OR show; handle required.
void     CpsPlayerSetFlags(HCompositePlayer composite, uint32_t baseShow, uint32_t baseHide, uint32_t itemShow,
                           uint32_t itemHide);
// The component words: word 0 the appearance word, word 1 a count n, then the composite ids,
// colour ids and dyes of the composite items in slots 4, 2, 6, 3 and 5. 0 (all words 0) without
// a composite.
constexpr uint32_t CPS_COMPONENT_WORDS = 17;
uint32_t CpsPlayerGetComponents(HCompositePlayer composite, uint32_t words[CPS_COMPONENT_WORDS]);
// Tabards (handle required): a team colour 1-7, or a guild's record with a team colour or 0.
void     CpsPlayerSetTeamTabard(HCompositePlayer composite, uint32_t teamColor);
void     CpsPlayerSetGuildTabard(HCompositePlayer composite, const CpsTabardRecord & record, uint32_t teamColor);
void     CpsPlayerRemoveTabard(HCompositePlayer composite);
// The geometry file of an item composite for the active player's sex (sex 0 without one); 0
// (logged) when it has none.
uint32_t CpsGetItemGeometry(uint32_t compositeId);
// A model of the item's armour piece on its own skeleton, for pictures; an empty model (logged)
// when the item is no composite item or its piece lacks geometry or skeleton.
HModel   CpsCreateItemModel(uint32_t item, const Vec3 & position);
// The active player composite (one reference held): null lets it go.
void     CpsSetActivePlayer(HCompositePlayer composite);
// Empties the texture caches and lets the active player composite go.
void     CpsReleaseActivePlayer();
