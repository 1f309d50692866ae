// Tables of the world view, composite models, the downloader and the text fix-ups: effects,
// auras, glows, NPC markers, streaks, region music, manifests, costumes and composite layouts.
#pragma once
#include "Const/ConstTypes.h"

constexpr uint32_t CONST_AURAS = 44;
constexpr uint32_t CONST_GLOWS = 11;
constexpr uint32_t CONST_NPC_BANGS = 8;
constexpr uint32_t CONST_STREAKS = 12;
constexpr uint32_t CONST_MUSIC_REGIONS = 23;
constexpr uint32_t CONST_MANIFEST_KINDS = 3;
constexpr uint32_t CONST_MANIFEST_FILE = 379779;
constexpr uint32_t CONST_BUILD_FILE = 379779;  // the running program's own build
constexpr uint32_t CONST_COSTUMES = 23;    // numbered 1-23
constexpr uint32_t CONST_COSTUME_PARTS = 4;
constexpr uint32_t CONST_COSTUMES2 = 59;   // numbered 1-59
constexpr uint32_t CONST_COSTUME_COLUMNS = 10;  // profession - 1
constexpr uint32_t CONST_COMPOSITE_CLASSES = 20;
constexpr uint32_t CONST_COMPOSITE_REGIONS = 6;
constexpr uint32_t CONST_COMPOSITE_PARTS = 11;
constexpr uint32_t CONST_COMPOSITE_SIDES = 2;
constexpr uint32_t CONST_COMPOSITE_COLUMNS = 8;
constexpr uint32_t CONST_FIXUPS = 59;
constexpr uint32_t CONST_FIXUP_ANY_LANGUAGE = 18;
constexpr uint32_t CONST_FIXUP_EITHER_POSITION = 2;
constexpr uint32_t CONST_VIEW_MODEL_WORD = 0x64000000;
constexpr uint32_t CONST_SEQ_FALLBACKS = 57;
constexpr uint32_t CONST_SEQ_NONE = 0xFFFFFFFF;

// An animation sequence and the ones played when a model lacks it; the alias class names the
// sequence aliases registered for it (CONST_SEQ_NONE: none).
struct ConstSeqFallback {
    uint32_t id;
    uint32_t fallbacks[2];
    uint32_t aliasClass;
};
static_assert(sizeof(ConstSeqFallback) == 16);

struct ConstEffect {
    uint32_t number;        // CONST_EFFECT_NONE for an empty row
    FileId   model;
    FileId   alternative;   // used instead in account territories 5 and 6 when non-zero
    uint32_t word;
};

struct ConstAura {
    uint32_t number;
    FileId   model;
    uint32_t word;
};

struct ConstGlow {
    uint32_t number;
    uint32_t color;   // 0x00RRGGBB
};

struct ConstNpcBang {
    uint32_t number;
    FileId   files[3];
};

struct ConstStreak {
    uint32_t points;
    float    duration;      // seconds
    FileId   texture;       // 0 none
    uint8_t  colorShift[3];
    uint8_t  count;
};
static_assert(sizeof(ConstStreak) == 16);

struct ConstRegionMusic {
    uint32_t variable;
    uint32_t value;
};

// The keys under which a model file names the agent view's sounds: two per hit variant bit,
// the impact and damage keys and the action keys.
constexpr uint32_t CONST_SOUND_VARIANTS = 10;
constexpr uint32_t CONST_SOUND_IMPACT_KEYS = 6;
constexpr uint32_t CONST_SOUND_ACTION_KEYS = 240;
struct ConstAgentSoundKeys {
    uint32_t variants[CONST_SOUND_VARIANTS][2];
    uint32_t impact[CONST_SOUND_IMPACT_KEYS];
    uint32_t actions[CONST_SOUND_ACTION_KEYS];
};
static_assert(sizeof(ConstAgentSoundKeys) == 4 * (20 + 6 + 240));

struct ConstCompositeRect {
    uint32_t x0, y0, x1, y1;
};

struct ConstFixup {
    uint32_t language;   // 0-5, CONST_FIXUP_ANY_LANGUAGE
    uint32_t rule;       // fix-up type 0-6
    uint32_t hash;       // StrHashIW of the name
    uint32_t position;   // 0 after a word, 1 not after a word, 2 either
};

const ConstEffect *      ConstGetEffect(uint32_t effect);
const ConstAura *        ConstGetAura(uint32_t aura);
const ConstGlow *        ConstGetGlow(uint32_t glow);
const ConstNpcBang *     ConstGetNpcBang(uint32_t marker);
const ConstStreak *      ConstGetStreak(uint32_t streak);
// The region is checked by the callers.
const ConstRegionMusic * ConstGetRegionMusicState(uint32_t region);
const ConstAgentSoundKeys * ConstGetAgentSoundKeys();
const uint32_t *         ConstGetManifest(uint32_t kind, uint32_t * count);
FileId                   ConstGetManifestFileId();
// The file id of this program's own build, which the updater compares with the servers'.
uint32_t                 ConstGetBuildFileId();

uint32_t ConstGetCostumeSlot(uint32_t costume);
FileId   ConstGetCostumePiece(uint32_t costume, uint32_t part, uint32_t column);
// The first costume whose part 0 for the column is key; 0 when none.
uint32_t ConstFindCostume(FileId key, uint32_t column);
uint32_t ConstGetCostumeValue(uint32_t costume);
FileId   ConstGetCostumeValue2(uint32_t costume, uint32_t column);
uint32_t ConstFindCostume2(FileId key, uint32_t column);

uint32_t                   ConstGetCompositeValue(uint32_t compositeClass);
// Width and height of a region's texture.
const uint32_t *           ConstGetCompositeRect(uint32_t region);
uint32_t                   ConstGetCompositeValue2(uint32_t region);
const ConstCompositeRect * ConstGetCompositeLayout(uint32_t part, uint32_t side, uint32_t region,
                                                   uint32_t column, uint32_t * count);

const ConstFixup * ConstFindLanguageFixup(uint32_t hash, uint32_t language, uint32_t position);
// The CONST_SEQ_FALLBACKS rows of sequence fallbacks, in table order.
const ConstSeqFallback *   ConstGetSeqFallbacks();
