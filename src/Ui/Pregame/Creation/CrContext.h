// The model of the character being created: step, campaign, profession and sex, one look per
// campaign, sex and profession, the dyes and items of the creation slots, and the outfit and dye
// requests that dress the creation character, spaced out in time and sent from the tick. Every
// change is told to the creation screens through the CR_MSG_* broadcasts (UiPregame.h).
#pragma once
#include "Engine/Frame/Frame.h"

#include <cstdint>

enum CrStep : uint32_t {
    CR_STEP_CAMPAIGN,
    CR_STEP_PROFESSION,
    CR_STEP_SEX,
    CR_STEP_APPEARANCE,
    CR_STEP_BODY,
    CR_STEP_NAME,
    CR_STEP_NONE,   // before the start
};

constexpr uint32_t CR_CAMPAIGN_INDEXES = 3;
constexpr uint32_t CR_SEXES = 2;
constexpr uint32_t CR_PROFESSIONS = 11;
constexpr uint32_t CR_PROFESSION_NONE = 11;
constexpr uint32_t CR_APPEARANCES = CR_CAMPAIGN_INDEXES * CR_SEXES * CR_PROFESSIONS;
constexpr uint32_t CR_SLOTS = 9;
constexpr uint32_t CR_EQUIP_SLOT_NONE = 9;
constexpr uint32_t CR_DYE_CHOICES = 8;        // the creation dyes offered
constexpr uint32_t CR_DYE_CODES = 14;
constexpr uint32_t CR_OUTFIT_SPACING_MS = 50;
constexpr uint32_t CR_DYE_SPACING_MS = 500;

// Option bits.
constexpr uint32_t CR_OPTION_SHOW_HEAD = 1u << 0;
constexpr uint32_t CR_OPTION_NO_CAMPAIGN = 1u << 1;

// Appearance word fields the pickers set.
enum : uint32_t {
    CR_FIELD_FACE = 0,
    CR_FIELD_HAIR_COLOR = 1,
    CR_FIELD_HAIR_STYLE = 2,
    CR_FIELD_PROFESSION = 3,
    CR_FIELD_OPTION_SET = 4,
    CR_FIELD_BODY_SCALE = 5,
    CR_FIELD_SEX = 6,
    CR_FIELD_SKIN_COLOR = 7,
};

struct CrSlotDye {
    uint32_t dye;       // a creation dye code, below 14
    uint32_t changed;
    uint32_t spare[4];
};
static_assert(sizeof(CrSlotDye) == 24);

struct CCrContext {
    uint32_t  appearance[CR_APPEARANCES];   // campaign index * 22 + sex * 11 + profession
    uint32_t  nameValid;
    uint32_t  locked;
    uint32_t  pending;
    uint32_t  options;
    uint32_t  campaignIndex;
    FrameId   pregameFrame;
    uint32_t  sex;
    CrStep    step;
    uint32_t  slotItems[CR_SLOTS];
    CrSlotDye slotDyes[CR_SLOTS];
    uint32_t  dyedSlots;
    uint32_t  requestedSlots;
    uint32_t  deferredSlots;
    uint32_t  lastDyeTime;
    uint32_t  campaign;   // 0 none, 1-3
    uint32_t  profession;
    uint32_t  lastOutfitTime;
    uint32_t  deferredProfession;   // CR_PROFESSION_NONE: none waits
};

CCrContext * CrContextCreate(FrameId pregameFrame);
void         CrContextDestroy(CCrContext * context);
void         CrContextStart(CCrContext * context, bool noCampaign);
void         CrContextSetStep(CCrContext * context, uint32_t step);

uint32_t CrContextGetStep(const CCrContext * context);
uint32_t CrContextGetSex(const CCrContext * context);
uint32_t CrContextGetProfession(const CCrContext * context);
uint32_t CrContextGetCampaign(const CCrContext * context);
uint32_t CrContextGetCampaignIndex(const CCrContext * context);
FrameId  CrContextGetPregameFrame(const CCrContext * context);
uint32_t CrContextGetAppearance(const CCrContext * context);
uint32_t CrContextGetAppearanceForSex(const CCrContext * context, uint32_t sex);
uint32_t CrContextGetField(const CCrContext * context, uint32_t field);

// Fields 0, 1, 2, 5 and 7, by the picker's choice.
void CrContextSetField(CCrContext * context, uint32_t field, uint32_t choice);
void CrContextSetSex(CCrContext * context, uint32_t sex);
void CrContextSetCampaign(CCrContext * context, uint32_t campaign);
// The profession the character client reports for the creation character (server data).
void CrContextSetProfession(CCrContext * context, uint32_t profession);
bool CrContextIsProfessionOffered(const CCrContext * context, uint32_t profession);
void CrContextRequestOutfit(CCrContext * context, uint32_t profession);
void CrContextRequestOutfitNow(CCrContext * context, uint32_t profession);
void CrContextSetNameValid(CCrContext * context, uint32_t valid);
bool CrContextIsReady(const CCrContext * context);
void CrContextLock(CCrContext * context);

void     CrContextItemArrived(CCrContext * context, uint32_t item);
void     CrContextItemRemoved(CCrContext * context, uint32_t item);
uint32_t CrContextGetSlotItem(const CCrContext * context, uint32_t slot);
uint32_t CrContextGetSlotDye(const CCrContext * context, uint32_t slot);
bool     CrContextIsSlotBusy(const CCrContext * context, uint32_t slot);
uint32_t CrContextGetEquipSlot(uint32_t slot);
void     CrContextSetSlotDye(CCrContext * context, uint32_t slot, uint32_t dye);

void     CrContextSetOptions(CCrContext * context, uint32_t bits);
void     CrContextClearOptions(CCrContext * context, uint32_t bits);
uint32_t CrContextTestOptions(const CCrContext * context, uint32_t bits);

// Each UI update: sends one waiting request when its spacing has passed.
void CrContextTick(CCrContext * context);

// Appearance values: a picker's choice of a field in an option set, as stored, and back; the
// random look of a combination (0 when it lacks any of hair style, face, hair or skin colour).
uint32_t CrAppearanceChoiceToValue(uint32_t field, uint32_t choice, uint32_t set, uint32_t sex, uint32_t profession);
uint32_t CrAppearanceValueToChoice(uint32_t field, uint32_t value, uint32_t set, uint32_t sex, uint32_t profession);
uint32_t CrAppearanceRandom(uint32_t set, uint32_t sex, uint32_t profession);
// The choices of field 0, 1, 2 or 7 the pickers offer: every model of the composite list, every
// colour of the table (random looks take only the flagged colours), in option sets after the
// first no more than the set's value table holds.
uint32_t CrAppearanceChoiceCount(uint32_t field, uint32_t set, uint32_t sex, uint32_t profession);
