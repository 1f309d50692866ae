// Character tables: professions, chapters, titles, heroes, feats, modifier texts and the skin
// and hair colours offered at creation.
#pragma once
#include "Const/ConstTypes.h"

constexpr uint32_t CONST_TITLES = 48;
constexpr uint32_t CONST_HEROES = 38;
constexpr uint32_t CONST_FEATS = 13;
constexpr uint32_t CONST_RACES = 4;
constexpr uint32_t CONST_SKIN_COLORS = 161;
constexpr uint32_t CONST_HAIR_COLORS = 243;
// Rows of the modifier text tables: A; B and C; D and E.
constexpr uint32_t CONST_MODIFIER_TEXTS_A = 9;
constexpr uint32_t CONST_MODIFIER_TEXTS_BC = 14;
constexpr uint32_t CONST_MODIFIER_TEXTS_DE = 12;

// A stored appearance value split into the race's option set and the choice within it.
struct ConstCharChoice {
    uint32_t race;
    uint32_t choice;
};

struct ConstTitle {
    uint32_t id;
    TextId   name;
};

struct ConstHero {
    uint32_t id;
    uint32_t unlockCost;   // of point counter 11
    FileId   file;
    TextId   name;
    TextId   text;
    TextId   description;
};

struct ConstFeat {
    uint32_t id;
    uint32_t map;
    TextId   name;
    uint32_t points;
};

TextId ConstGetChapterText1(uint32_t chapter);
TextId ConstGetChapterText2(uint32_t chapter);
TextId ConstGetChapterText3(uint32_t chapter);
TextId ConstGetModifierTextA(uint32_t index);
TextId ConstGetModifierTextB(uint32_t index);
TextId ConstGetModifierTextC(uint32_t index);
TextId ConstGetModifierTextD(uint32_t index);
TextId ConstGetModifierTextE(uint32_t index);
TextId ConstGetFactionText(uint32_t faction);
TextId ConstGetQuestRewardText(uint32_t kind);   // kind 1-3
TextId ConstGetProfessionText(uint32_t profession);
TextId ConstGetProfessionAbbrevText(uint32_t profession);
TextId ConstGetProfessionDescText(uint32_t profession);
uint32_t ConstGetProfessionChapter(uint32_t profession);
// True for the model-data tags 'nonc' and 'nonn'.
bool     ConstIsNoneTag(uint32_t tag);
uint32_t ConstGetMercenaryHero(uint32_t slot);

const ConstTitle * ConstGetTitle(uint32_t title);
const ConstHero *  ConstGetHero(uint32_t hero);
const ConstFeat *  ConstGetFeat(uint32_t feat);

// The colours offered for a race, sex and profession: the first 5-byte colour transform of the
// row in the sex's list, and their number.
const uint8_t * ConstGetSkinColor(uint32_t race, uint32_t sex, uint32_t profession, uint32_t * count);
const uint8_t * ConstGetHairColor(uint32_t race, uint32_t sex, uint32_t profession, uint32_t * count);
// Bit 0: offered when a look is chosen at random.
uint32_t        ConstGetSkinColorFlags(uint32_t color);
uint32_t        ConstGetHairColorFlags(uint32_t color);

// Appearance choices (fields of the appearance word: 0 face, 1 hair colour, 2 hairstyle, 7 skin
// colour) by race 0-2, profession 1-10 and sex; other fields have none.
uint32_t        ConstCharAppearanceOptionCount(uint32_t field, uint32_t race, uint32_t profession, uint32_t sex);
// The stored value of a race's choice; race 0 stores the choice itself.
uint32_t        ConstCharMapOptionField1(uint32_t choice, uint32_t race, uint32_t profession);
uint32_t        ConstCharMapOptionField2(uint32_t choice, uint32_t race, uint32_t profession, uint32_t sex);
uint32_t        ConstCharMapOptionField7(uint32_t choice, uint32_t race, uint32_t profession);
// The inverse: a value shared by races answers the earliest; values from 32 count as 0, and a
// value no race holds answers race 0 with the value as choice.
ConstCharChoice ConstCharSplitOptionField1(uint32_t value, uint32_t profession);
ConstCharChoice ConstCharSplitOptionField2(uint32_t value, uint32_t profession, uint32_t sex);
ConstCharChoice ConstCharSplitOptionField7(uint32_t value, uint32_t profession);
// The stylist's value ranges: hair colour, skin colour, hairstyle.
uint32_t        ConstCharStylistCountA(uint32_t profession);
uint32_t        ConstCharStylistCountB(uint32_t profession);
uint32_t        ConstCharStylistCountBySex(uint32_t profession, uint32_t sex);
