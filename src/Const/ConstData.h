// The generated content tables, defined by the content generator's sources in the build tree.
// Bounds are left open here: each generated definition asserts its count against the
// constants of the public headers, so a table of the wrong size fails the build.
#pragma once
#include "Const/Const.h"
#include "Const/ConstAccount.h"
#include "Const/ConstAttrib.h"
#include "Const/ConstChar.h"
#include "Const/ConstFont.h"
#include "Const/ConstItem.h"
#include "Const/ConstMission.h"
#include "Const/ConstSkill.h"
#include "Const/ConstStore.h"
#include "Const/ConstView.h"
#include "Const/ConstWorld.h"

namespace IConst {

// Declares the constant tables that the lookup functions index, along with small types that pair a
// count with a pointer for rows of varying length. Lookups shown here often return pointers
// straight into these arrays, so callers read the shared data itself. The arrays carry no length
// at this point, which is why each lookup has to check its index against a public constant.
struct RegionMaps {
    uint32_t         count;
    const uint32_t * maps;
};

// Tile names of one zoom level, row by row; null for a missing tile.
using TileGrid = const wchar_t * const *;

// The pointer carries no length of its own, so count is the only bound for reading skills.
struct SkillList {
    uint32_t         count;
    const uint32_t * skills;
};

struct ManifestList {
    uint32_t         count;
    const uint32_t * files;
};

// Column c owns the rectangles from offsets[c] up to offsets[c + 1]; the extra last entry closes
// the final column. Offsets must not decrease, or the unsigned count would wrap. The pointer may
// be null.
struct CompositeCell {
    uint32_t                   offsets[CONST_COMPOSITE_COLUMNS + 1];
    const ConstCompositeRect * rects;
};

// Only the first bound of an array may be left open; the inner ones are needed to compute where a
// row starts. The extern also gives these const arrays external linkage, which they would
// otherwise lack.
extern const char * const          EMBEDDED_TEXTS[][CONST_EMBEDDED_COLUMNS];
extern const wchar_t * const       LANGUAGE_FILES[][CONST_LANGUAGE_FILES];
extern const uint32_t              SECURE_MASK[];
extern const ConstMissionRegion    MISSION_REGIONS[];
extern const RegionMaps            REGION_MAPS[];
extern const ConstMission          MISSIONS[];
extern const ConstSkill            SKILLS[];
extern const ConstFont             FONTS[];
extern const ConstTextStyle        TEXT_STYLES[];
extern const ConstEulaPage         EULA_PAGES[];
extern const uint8_t               DYE_VALUES[][CONST_DYE_SHADES][CONST_COLOR_TRANSFORM_BYTES];
extern const TextId                ITEM_NAME_TEXTS[];
extern const TextId                ITEM_NAME_TEXTS2[];
extern const ConstCraftRecipe      CRAFT_RECIPES[];
extern const ConstItemTypeInfo     ITEM_TYPES[];
extern const ConstBook             BOOKS[];
extern const ConstPreviewEquipment PREVIEW_EQUIPMENT[][CONST_PROFESSIONS][CONST_PREVIEW_PARTS];
extern const ConstPvpItem          PVP_ITEMS[];
extern const ConstPvpUpgrade       PVP_UPGRADES[];
extern const ConstStoreItem        STORE_ITEMS[];
extern const ConstAttribute        ATTRIBUTES[];
extern const ConstTitle            TITLES[];
extern const ConstHero             HEROES[];
extern const ConstFeat             FEATS[];
// Indexed by sex, then by position in the whole list, then by byte of the colour record.
extern const uint8_t               SKIN_COLORS[][CONST_SKIN_COLORS][CONST_COLOR_TRANSFORM_BYTES];
extern const uint8_t               HAIR_COLORS[][CONST_HAIR_COLORS][CONST_COLOR_TRANSFORM_BYTES];
// One entry per list position, with no index for sex, so both sexes share the flags.
extern const uint32_t              SKIN_COLOR_FLAGS[];
extern const uint32_t              HAIR_COLOR_FLAGS[];
extern const ConstWorld            WORLDS[];
extern const TileGrid              WORLD_TILES[][3];
// Must be sorted by ascending key, with equal keys side by side; the binary search and the cursor
// walk rely on it.
extern const ConstCredit           CREDITS[];
extern const FileId                TABARD_EMBLEMS[];
extern const FileId                TABARD_PATTERNS[][2];
extern const FileId                TABARD_SHAPES[];
extern const ConstEffect           EFFECTS[];
extern const ConstAura             AURAS[];
extern const ConstNpcBang          NPC_BANGS[];
extern const ConstStreak           STREAKS[];
extern const ConstRegionMusic      REGION_MUSIC[];
extern const ConstAgentSoundKeys   AGENT_SOUND_KEYS[];
extern const ManifestList          MANIFESTS[];
// Row 0 is costume 1. Part 0 of each row also serves as the search key.
extern const FileId                COSTUME_PIECES[][CONST_COSTUME_PARTS][CONST_COSTUME_COLUMNS];
extern const FileId                COSTUME_MODELS2[][CONST_COSTUME_COLUMNS];
// Indexed by part, side and region; the column is resolved inside the cell.
extern const CompositeCell         COMPOSITE_LAYOUTS[][CONST_COMPOSITE_SIDES][CONST_COMPOSITE_REGIONS];
extern const ConstFixup            FIXUPS[];
extern const ConstSeqFallback      SEQ_FALLBACKS[];
extern const SkillList             SEALED_MAIN_POOLS[];    // by profession
extern const SkillList             SEALED_ELITE_POOLS[];

} // namespace IConst
