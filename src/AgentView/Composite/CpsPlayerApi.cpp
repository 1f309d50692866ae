// Player composites: creation with the search for usable assets, the operations on a player
// handle or the active player composite, and the item models of inventory pictures.
#include "AgentView/Composite/CpsPlayer.h"
#include "AgentView/Composite/CpsTex.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Client/Item/ItCliApi.h"
#include "Const/ConstChar.h"
#include "Engine/Map/Map.h"

namespace ICpsPlayerApi {

// Creates player composites and passes the public calls on to them. Creation decodes the
// appearance word, searches for a race, sex and profession with complete assets, builds a model on
// the skeleton found and hands it to a new CICompositePlayer, whose first build is queued. Several
// operations take a null handle to mean the active player, a counted reference kept in s_active,
// while others assert that a handle is given. Item pictures do not use a composite object: their
// model is assembled and blitted on the spot, borrowing only the active player's sex.
constexpr uint32_t RACES = 3, SEXES = 2;
constexpr uint32_t LIST_SKELETON = 1, LIST_ALT_SKELETON = 2, LIST_FACES_SEX1 = 10, LIST_FACES_SEX0 = 11;
constexpr uint32_t LIST_HAIR_SEX1 = 12, LIST_HAIR_SEX0 = 13;
constexpr uint32_t BODY_LISTS[] = {3, 4, 5, 6};
constexpr uint32_t DEFAULT_CUBE = 296939;
constexpr uint32_t CUBE_SLOT = 4;
constexpr uint32_t MODEL_FLAGS = 0x100, MODEL_FLAGS_ALT = 0x110, ITEM_MODEL_FLAGS = 1;
// Resolutions are shift counts: 0 is full size and 1 is half size, so no larger value is accepted.
constexpr uint32_t HALF = 1;
constexpr uint32_t TEXTURE_FLAGS = GR_TEXTURE_WRITABLE;
constexpr uint32_t FIELD_SHARED_GEOMETRY = 10;

// Holds a reference of its own, taken and dropped only in CpsSetActivePlayer; null while no player
// is active.
CICompositePlayer * s_active;

// Returns null when the combination can be built, otherwise the reason for the log. The skeleton
// is written even on failure, 0 if there is none, so a caller may use it only after a null result.
// Lists of records are probed by their first entry alone, while faces and hair only need a list to
// exist.
const char * CheckTriple(uint32_t race, uint32_t sex, uint32_t profession, uint32_t flags, uint32_t * skeleton) {
    uint32_t count = 0;
    const uint16_t * ids =
        CpsDataGetList(flags & CPS_CREATE_ALT_SKELETON ? LIST_ALT_SKELETON : LIST_SKELETON, race, profession, &count);
    const CpsRecord * record = ids ? CpsDataGetRecord(ids[0]) : nullptr;
    *skeleton = record ? CpsRecordGeometry(*record, sex) : 0;
    if (!*skeleton)
        return "Missing skeleton";
    if (!CpsDataGetList(sex ? LIST_FACES_SEX1 : LIST_FACES_SEX0, race, profession, &count))
        return "Missing face";
    if (!CpsDataGetList(sex ? LIST_HAIR_SEX1 : LIST_HAIR_SEX0, race, profession, &count))
        return "Missing hair";
    // The colour tables are judged by the count written through the last argument; the returned
    // colours are not needed here.
    ConstGetSkinColor(race, sex, profession, &count);
    if (!count)
        return "Missing skin color";
    ConstGetHairColor(race, sex, profession, &count);
    if (!count)
        return "Missing hair color";
    // Each body list must offer a first record with geometry for this sex, otherwise the base body
    // would have a hole.
    for (uint32_t list : BODY_LISTS) {
        ids = CpsDataGetList(list, race, profession, &count);
        if (!ids)
            return "Missing base composite";
        record = CpsDataGetRecord(ids[0]);
        if (!record || !CpsRecordGeometry(*record, sex))
            return "Missing base geometry";
    }
    return nullptr;
}

void LogTriple(const char reason[], uint32_t race, uint32_t sex, uint32_t profession) {
    LogPrintA(LOG_LEVEL_INFO, "Composite: %s [race %u, sex %u, profession %u]", reason, race, sex, profession);
}

// The first usable race, sex and profession from the word's own on; false when none is.
bool FindAssets(CpsAppearance * a, uint32_t flags, uint32_t * skeleton) {
    const uint32_t race = a->race, sex = a->sex, profession = a->profession;
    const char * reason = CheckTriple(race, sex, profession, flags, skeleton);
    if (!reason)
        return true;
    LogTriple(reason, race, sex, profession);
    for (;;) {
        a->race = (a->race + 1) % RACES;
        // Each digit carries when it is back at its starting value, not at zero, so every
        // combination is tried once. When the profession comes round as well, all have failed.
        if (a->race == race) {
            a->sex = (a->sex + 1) % SEXES;
            if (a->sex == sex) {
                a->profession = (a->profession + 1) % CPS_PROFESSIONS;
                if (a->profession == profession)
                    return false;
            }
        }
        if (!CheckTriple(a->race, a->sex, a->profession, flags, skeleton)) {
            LogTriple("Substituting", a->race, a->sex, a->profession);
            return true;
        }
    }
}

HModel EmptyModel() {
    return ModelCreateSimple(L"", {0, 0, 0});
}

} // namespace ICpsPlayerApi

using namespace ICpsPlayerApi;

// Creates the model with writable, still empty composite textures, which later blits fill with the
// pieces' pictures. With itemOnly just the detail texture is made, and the other composite slots
// stay null.
HModel CpsPlayerCreateModel(uint32_t skeleton, const Vec3 & position, uint32_t flags, uint32_t resolution,
                            bool itemOnly) {
    HandleRec * textures[MODEL_TEXTURE_SLOTS] = {};
    for (uint32_t blit = 0; blit < CPS_COMPOSITE_BLIT_IDS; ++blit)
        if (!itemOnly || blit == CPS_BLIT_DETAIL)
            textures[blit] = CpsTexCreate(blit, resolution, TEXTURE_FLAGS);
    // The current map's first cube-map sample; without one the default cube.
    wchar_t name[FILE_NAME_CHARS];
    textures[CUBE_SLOT] = MapGetCubeMap(1);
    if (!textures[CUBE_SLOT]) {
        FileIdToName(DEFAULT_CUBE, name);
        textures[CUBE_SLOT] = GrTextureCubeLoad(name, 0);
    }
    FileIdToName(skeleton, name);
    HModel model = ModelCreateFromData(name, position, flags, textures);
    ASSERT(model);
    // The local handles are closed once the model has been created from the array. Slots that were
    // never filled are null, hence the tolerant close.
    for (HandleRec * texture : textures)
        HandleCloseSafe(texture);
    return model;
}

// Returns 0 for no composite, an unknown record, a record that is not an item, or an item without
// geometry; only the last two are logged. Without a player the geometry of sex 0 is taken.
uint32_t CpsPlayerCompositeGeometry(uint32_t composite, const CICompositePlayer * player) {
    const CpsRecord * record = composite ? CpsDataGetRecord(composite) : nullptr;
    if (!record)
        return 0;
    if (CpsRecordKind(*record) < CPS_KIND_FIRST_ITEM) {
        LogPrintA(LOG_LEVEL_ERROR, "CICompositePlayer::GetCompositeGeometry(): Composite id %u is not an item.",
                  composite);
        return 0;
    }
    const uint32_t geometry = CpsRecordGeometry(*record, player ? player->sex : 0);
    if (!geometry)
        LogPrintA(LOG_LEVEL_ERROR,
                  "CICompositePlayer::GetCompositeGeometry(): Composite id %u does not have a geometry file.",
                  composite);
    return geometry;
}

uint32_t CpsGetCompositeGeometry(uint32_t composite) {
    return CpsPlayerCompositeGeometry(composite, s_active);
}

uint32_t CpsGetItemGeometry(uint32_t composite) {
    return CpsPlayerCompositeGeometry(composite, s_active);
}

CICompositePlayer * CpsActivePlayer() {
    return s_active;
}

// A null handle means the active player, so the result may be null and callers that allow it must
// check. A handle that is given has to belong to a player composite: the cast yields null for
// another kind and the assertion stops there.
CICompositePlayer * CpsPlayerFrom(HCompositePlayer handle) {
    if (!handle)
        return s_active;
    auto * player = dynamic_cast<CICompositePlayer *>(CpsFromHandle(handle));
    ASSERT(player);
    return player;
}

HCompositePlayer CpsCreatePlayer(uint32_t flags, uint32_t resolution, uint32_t appearance, const Vec3 & position,
                                 HModel * model, float * scale) {
    ASSERT(resolution <= HALF);
    // The outputs get their defaults before anything can fail, so a caller that receives a null
    // handle still reads a null model and a scale of 1.
    if (model)
        *model = nullptr;
    if (scale)
        *scale = 1.0f;
    CpsAppearance found = CpsAppearance::From(appearance);
    // The word comes from the server.
    if (found.race >= RACES || found.profession >= CPS_PROFESSIONS) {
        LogPrintA(LOG_LEVEL_ERROR, "Composite: appearance %#x names race %u and profession %u; no model is made",
                  appearance, found.race, found.profession);
        return nullptr;
    }
    uint32_t skeleton = 0;
    if (!FindAssets(&found, flags, &skeleton)) {
        LogPrintA(LOG_LEVEL_ERROR, "Composite: appearance %#x: Failed to find any composite assets", appearance);
        return nullptr;
    }
    HModel created = CpsPlayerCreateModel(skeleton, position,
                                          flags & CPS_CREATE_MODEL_FLAG ? MODEL_FLAGS_ALT : MODEL_FLAGS, resolution,
                                          false);
    // The player gets both the word as received and the combination really found, since the search
    // may have replaced race, sex or profession.
    auto * player = new CICompositePlayer(created, flags, resolution, appearance, found);
    HCompositePlayer handle = CpsCreateHandle(player, "HCompositePlayer");
    // The base pieces must be in place before the model is scaled and the first build queued. If
    // they cannot be set, closing the handle ends the attempt and the outputs keep their defaults.
    if (!player->SetBase()) {
        HandleClose(handle);
        return nullptr;
    }
    ModelSetScale(created, player->Scale());
    player->QueueBuild();
    if (model)
        *model = HandleDuplicate(created);
    if (scale)
        *scale = player->Scale();
    return handle;
}

uint32_t CpsPlayerBuildModel(HCompositePlayer handle, uint32_t appearance, float * scale) {
    CICompositePlayer * player = CpsPlayerFrom(handle);
    ASSERT(player);
    return player->BuildModel(appearance, scale);
}

void CpsSetItem(HCompositePlayer handle, uint32_t composite, uint32_t colorId, uint32_t dye) {
    ASSERT(composite);
    if (CICompositePlayer * player = CpsPlayerFrom(handle))
        player->SetItem(composite, colorId, dye ? CPS_ITEM_OWN_COLOR : 0, dye);
}

void CpsPlayerClearItems(HCompositePlayer handle) {
    if (CICompositePlayer * player = CpsPlayerFrom(handle))
        player->ClearItems();
}

// Unlike the item calls, this one and the tabard calls require a handle: null is asserted against
// instead of falling back to the active player.
void CpsPlayerSetFlags(HCompositePlayer handle, uint32_t baseShow, uint32_t baseHide, uint32_t itemShow,
                       uint32_t itemHide) {
    ASSERT(handle);
    CpsPlayerFrom(handle)->SetFlags(baseShow, baseHide, itemShow, itemHide);
}

// Without a player the words are zeroed as well, so the caller can read them whatever the result.
uint32_t CpsPlayerGetComponents(HCompositePlayer handle, uint32_t words[CPS_COMPONENT_WORDS]) {
    ASSERT(words);
    const CICompositePlayer * player = CpsPlayerFrom(handle);
    if (!player) {
        std::fill(words, words + CPS_COMPONENT_WORDS, 0u);
        return 0;
    }
    return player->GetComponents(words);
}

void CpsPlayerSetTeamTabard(HCompositePlayer handle, uint32_t teamColor) {
    ASSERT(handle);
    // Colour 0 means no team. With neither a record nor a team colour, CpsDrawTabard would run
    // into its assertion, so the call ends here.
    if (!teamColor) {
        LogPrintA(LOG_LEVEL_ERROR, "Composite: team tabard without a team colour");
        return;
    }
    CpsPlayerFrom(handle)->SetTabard(nullptr, teamColor);
}

void CpsPlayerSetGuildTabard(HCompositePlayer handle, const CpsTabardRecord & record, uint32_t teamColor) {
    ASSERT(handle);
    CpsPlayerFrom(handle)->SetTabard(&record, teamColor);
}

void CpsPlayerRemoveTabard(HCompositePlayer handle) {
    ASSERT(handle);
    CpsPlayerFrom(handle)->RemoveTabard();
}

void CpsSetActivePlayer(HCompositePlayer handle) {
    // Null has to be tested here, because CpsPlayerFrom would turn it into the current active
    // player and the active player could never be cleared.
    CICompositePlayer * next = handle ? CpsPlayerFrom(handle) : nullptr;
    if (next)
        next->AddRef();
    if (s_active)
        s_active->Release();
    s_active = next;
}

void CpsReleaseActivePlayer() {
    CpsTextureCachesEmpty();
    CpsSetActivePlayer(nullptr);
}

void CpsShutdown() {
    CpsReleaseActivePlayer();
}

HModel CpsCreateItemModel(uint32_t item, const Vec3 & position) {
    CpsSlotRecord slot;
    if (!item || !CpsReadItem(item, &slot) || !(slot.flags & CPS_ITEM_COMPOSITE)) {
        LogPrintA(LOG_LEVEL_ERROR, "Composite: item %u is no composite item; its model is empty", item);
        return EmptyModel();
    }
    const uint32_t composite = slot.file;
    const CpsRecord * record = CpsDataGetRecord(composite);
    if (!record || CpsRecordKind(*record) < CPS_KIND_FIRST_ITEM) {
        LogPrintA(LOG_LEVEL_ERROR, "CICompositePlayer::CreateItemModel(): Composite id %u is not an item.", composite);
        return EmptyModel();
    }
    wchar_t name[FILE_NAME_CHARS];
    // An item with shared geometry is complete in one file that serves both sexes, so it needs no
    // skeleton and no blits.
    if (record->fields[FIELD_SHARED_GEOMETRY]) {
        FileIdToName(record->fields[FIELD_SHARED_GEOMETRY], name);
        return ModelCreateSimple(name, {0, 0, 0});
    }
    // Geometry for sex 0 is in field 0 and for sex 1 in field 5. If the wanted sex has none, the
    // other is tried, and the switched value is kept so that skeleton, piece and blit all agree
    // with the geometry chosen.
    uint32_t sex = s_active ? s_active->sex : 0;
    if (!record->fields[5 * sex])
        sex ^= 1;
    const uint32_t geometry = record->fields[5 * sex];
    if (!geometry) {
        LogPrintA(LOG_LEVEL_ERROR, "CICompositePlayer::CreateItemModel(): No geometry defined for composite id %u.",
                  composite);
        return EmptyModel();
    }
    const uint32_t profession = CpsRecordProfession(*record);
    const uint32_t piecePosition = CpsRecordPosition(*record);
    uint32_t count = 0, skeleton = 0;
    // The list's race argument is taken from the profession's chapter, counted from 1: chapter 3
    // gives race 2. A chapter of 0 gives race 0 instead of wrapping below zero.
    const uint32_t chapter = profession < CPS_PROFESSIONS ? ConstGetProfessionChapter(profession) : 0;
    const uint16_t * ids =
        profession < CPS_PROFESSIONS ? CpsDataGetList(LIST_SKELETON, chapter ? chapter - 1 : 0, profession, &count)
                                     : nullptr;
    if (const CpsRecord * bones = ids ? CpsDataGetRecord(ids[0]) : nullptr)
        skeleton = CpsRecordGeometry(*bones, sex);
    if (!skeleton || piecePosition == CPS_POSITION_NONE) {
        LogPrintA(LOG_LEVEL_ERROR, "Composite: Failed to find skeleton for composite item %u", composite);
        return EmptyModel();
    }
    HModel model = CpsPlayerCreateModel(skeleton, position, ITEM_MODEL_FLAGS, HALF, true);
    FileIdToName(geometry, name);
    const wchar_t * names[] = {name};
    ModelSetParts(model, 1, names, nullptr);
    CpsComponent piece;
    bool valid = false;
    piece.Set(composite, sex, HALF, &valid);
    // Only a colour that differs from the default overrides the piece's own; both colour values
    // then get the same result. This has to happen before the blit, which uses them.
    if (!ConstIsDefaultItemColor(slot.ColorId(), slot.flags))
        piece.first = piece.second = ConstGetItemColorValues(slot.ColorId(), slot.flags, slot.Dye());
    piece.Blit(model, profession, sex, piecePosition, HALF);
    return model;
}
