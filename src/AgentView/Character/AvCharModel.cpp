// A character view's model: the composite it builds from what the character client knows, a
// borrowed monster look, the team and guild colours, and a second model for windows.
#include "AgentView/Character/AvCharView.h"
#include "AgentView/Character/AvCharAnim.h"
#include "AgentView/Character/AvCharLink.h"
#include "AgentView/AvUtil.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliModel.h"
#include "Client/Guild/GuCli.h"
#include "Const/ConstColor.h"
#include "Const/ConstView.h"

namespace IAvCharModel {

// Builds the composite a character is drawn from and puts its model into the view. BuildModel
// makes the character's own look, SetAppearance lays a borrowed monster look over it and
// RestoreAppearance takes that off again; all three go through UseModel, which swaps model and
// animation data together. While appearanceData is non-zero, BuildModel only renews the own
// composite behind the borrowed look. RefreshLook and SetGlow colour whatever model is shown, and
// CreateDollModel builds a separate copy for its caller.
constexpr uint32_t PLAYER_OWN_FLAGS = 2;        // model flags 0x110 for the own character
constexpr uint32_t INSTANCE_FULL_TEXTURES = 1;  // instances of this kind draw every texture at full size
constexpr uint32_t COMPOSITE_PARTS = 5;
constexpr uint32_t HEAD_PART = 2;               // may name a model file of its own
constexpr uint32_t DEFAULT_DYE = 43;
constexpr uint32_t MAP_TEAM_COLOURS = 0x40000;
constexpr uint32_t GUILD_CAPE_LEVEL = 20;
constexpr uint32_t GLOW_EFFECT = 10;

float Byte(uint32_t colour, uint32_t shift) {
    return float((colour >> shift) & 0xFF) / 255.0f;
}

} // namespace IAvCharModel

using namespace IAvCharModel;

// Swaps in the model of the given composite and renews the animation data in the slot passed, the
// own or the borrowed one. The links go first, because they hang on the model about to be
// replaced. A null composite sends a null model through the same steps.
void CCharView::UseModel(HComposite from, CCharAnimData ** anim) {
    HModel built = from ? CpsGetModel(from) : nullptr;
    DetachAllLinks(true, AV_LINK_KEEP_NONE);
    AvViewSetModel(this, built);
    if (*anim)
        AvCharAnimRelease(*anim);
    *anim = AvCharAnimAcquire(built, infoFlags & AV_CHAR_INFO_IDLE_VARIATIONS);
    // CpsGetModel's handle belongs to this method and is closed once the view and the animation
    // data have been given the model.
    if (built)
        HandleClose(built);
}

void CCharView::ReleaseAnimData() {
    if (appearanceAnimData)
        AvCharAnimRelease(appearanceAnimData);
    if (animData)
        AvCharAnimRelease(animData);
    // Clearing both pointers makes a second call harmless and lets UseModel see that there is
    // nothing to release.
    appearanceAnimData = animData = nullptr;
}

void CCharView::BuildModel() {
    // The old head comes off the model before its handle is closed, since the unlinking still asks
    // the head for its link location.
    if (headModel) {
        if (model)
            ModelUnlink(model, ModelGetLinkLocation(headModel), headModel);
        HandleClose(headModel);
        headModel = nullptr;
    }
    if (composite) {
        HandleClose(composite);
        composite = nullptr;
    }
    playerComposite = false;
    const bool own = viewFlags & AV_CHAR_OWN;
    // The own character is always built at resolution 0. Others get 1 unless the instance is of
    // kind 1 or the full texture setting is on.
    const bool reduced = !own && AvMapGetInstanceKind() != INSTANCE_FULL_TEXTURES && !AvCharFullTextures();
    const uint32_t resolution = reduced ? 1 : 0;
    float scale = 1.0f;
    const uint32_t appearance = CharCliAgentGetCompositeAppearance(agent);
    if (appearance) {
        composite = CpsCreatePlayer(own ? PLAYER_OWN_FLAGS : 0, resolution, appearance, position, nullptr, &scale);
        playerComposite = composite != nullptr;
        for (uint32_t i = 0; composite && i < COMPOSITE_PARTS; ++i) {
            const uint32_t word = CharCliAgentGetCompositeItem(agent, i);
            if (!word)
                continue;
            // The low 16 bits are the item and the high 16 the dye, with 43 used when the dye is
            // zero: 0x00050123 is item 0x123 in dye 5, and 0x00000123 is the same item in dye 43.
            const uint32_t item = word & 0xFFFF, dye = (word >> 16) ? word >> 16 : DEFAULT_DYE;
            const uint32_t part = CharCliAgentGetCompositePart(agent, i);
            // For part 2 the whole word is first tried as a file id. If that model loads, no item
            // is set for the part; if it does not, its handle is closed and the word is read as an
            // item after all.
            if (i == HEAD_PART && FileArchiveExists(nullptr, word, 0)) {
                wchar_t name[FILE_NAME_CHARS];
                FileIdToName(word, name);
                headModel = ModelCreate(name, position, 0, nullptr);
                if (ModelIsLoaded(headModel))
                    continue;  // linked once the composite's model is the view's
                HandleClose(headModel);
                headModel = nullptr;
            }
            // The word comes from the server.
            if (!item) {
                AvLogPrintf(2, L"Agent %u: composite part %u names no item (%#x)", agent, i, word);
                continue;
            }
            CpsSetItem(composite, item, part, dye);
        }
    } else if (player) {
        // Without a composite appearance a player is built from the character info. If that is
        // missing too, composite stays null and the log below reports it.
        const CharCliCharacterInfo * info = CharCliFindCharacter(agent) ? CharCliCharacterGetInfo(agent) : nullptr;
        if (info)
            composite = CpsCreatePlayer(own ? PLAYER_OWN_FLAGS : 0, resolution, info->Appearance(), position, nullptr,
                                        &scale);
        playerComposite = composite != nullptr;
    } else if (CharCliFindCharacter(agent)) {
        composite = CpsCreateMonster(agent, identity, position, nullptr, &scale);
    }
    if (!composite)
        AvLogPrintf(2, L"Agent %u: no model could be built; the character is not drawn", agent);
    if (appearanceData)
        return;  // the borrowed look stays on screen
    UseModel(composite, &animData);
    // UseModel has just detached the links, so the map effect has to be attached anew.
    AttachMapEffect();
    if (headModel && model)
        ModelLinkByHandle(model, ModelGetLinkLocation(headModel), headModel, 0);
    if (own && playerComposite)
        CpsSetActivePlayer(composite);
    AvViewSetScale(this, AvCharCheckScale(agent, scale), false);
}

// appearanceData is set before anything is built, so that a later BuildModel leaves this look on
// screen. It stays set even when the composite cannot be built.
void CCharView::SetAppearance(uint32_t value) {
    appearanceData = value;
    if (appearanceComposite) {
        HandleClose(appearanceComposite);
        appearanceComposite = nullptr;
    }
    viewFlags &= ~AV_CHAR_HIT_FLASH;
    float scale = 1.0f;
    if (CharCliFindCharacter(agent))
        appearanceComposite = CpsCreateMonster(agent, value, position, nullptr, &scale);
    if (!appearanceComposite)
        AvLogPrintf(2, L"Agent %u: appearance %#x could not be built", agent, value);
    UseModel(appearanceComposite, &appearanceAnimData);
    AvViewSetScale(this, AvCharCheckScale(agent, scale), false);
    // The borrowed look holds the character's own weapons.
    for (uint32_t hand = 0; appearanceComposite && hand < 2; ++hand)
        CpsSetSlotItem(appearanceComposite, hand, weapons[hand], 0);
    // A look that cannot play the appearance slot falls back to the stance animation.
    if (!PlaySlot(AV_CHAR_SLOT_APPEARANCE))
        PlaySlot(ChooseStanceAnimation());
    // Bundles and sheathed weapons are links, which UseModel detached, so both are put back on the
    // new model.
    ApplyBundle();
    ApplySheathed();
}

// Both members are tested because appearanceData can be set without a composite. The borrowed
// composite, number and animation data are dropped first; then the own composite returns, which
// BuildModel may have renewed in the meantime.
void CCharView::RestoreAppearance() {
    if (!appearanceData && !appearanceComposite)
        return;
    if (appearanceComposite) {
        HandleClose(appearanceComposite);
        appearanceComposite = nullptr;
    }
    appearanceData = 0;
    if (appearanceAnimData) {
        AvCharAnimRelease(appearanceAnimData);
        appearanceAnimData = nullptr;
    }
    UseModel(composite, &animData);
    AttachMapEffect();
    // The scale found when the composite was built is not kept, so it is read back from the model,
    // or is 1.0 without one.
    AvViewSetScale(this, model ? ModelGetScale(model) : 1.0f, false);
    PlaySlot(ChooseStanceAnimation());
    ApplyBundle();
    ApplySheathed();
}

void CCharView::RefreshLook() {
    if (!(flags & AV_VIEW_ANIMATED))
        return;
    const uint32_t tb = data.team;
    const bool team = (AvMapGetFlags() & MAP_TEAM_COLOURS) && tb;
    if (playerComposite && composite) {
        // The old tabard is removed first, so a player left with neither a guild cape nor a team
        // ends up with none.
        CpsPlayerRemoveTabard(composite);
        // Team colours override a hidden emblem: with a team set, the tabard is shown even under
        // AV_CHAR_NO_EMBLEM.
        if (!(viewFlags & AV_CHAR_NO_EMBLEM) || team) {
            // A guild below level 20 yields no cape, and the player then gets the plain team
            // tabard if there is a team.
            const uint32_t * cape = data.guild && GuCliGuildGetLevel(data.guild) >= GUILD_CAPE_LEVEL
                                        ? GuCliGuildGetCape(data.guild)
                                        : nullptr;
            if (cape) {
                const CpsTabardRecord record = {cape[0], cape[1], cape[2], cape[3], cape[4], cape[5], cape[6]};
                CpsPlayerSetGuildTabard(composite, record, team ? tb : 0);
            } else if (team) {
                CpsPlayerSetTeamTabard(composite, tb);
            }
        }
    } else if (model && team) {
        viewFlags |= AV_CHAR_GLOW;
        ModelAddMaterialEffect(model, GLOW_EFFECT);
        const uint32_t colour = ConstGetTeamColor(tb);
        // The colour is 0xAARRGGBB and goes out as red, green, blue and alpha fractions:
        // 0xFF804000 becomes about 0.50, 0.25, 0 and 1.
        const float params[4] = {Byte(colour, 16), Byte(colour, 8), Byte(colour, 0), Byte(colour, 24)};
        ModelSetTextureParams(model, 0, params);
    } else if (model && (viewFlags & (AV_CHAR_GLOW | AV_CHAR_GLOW_FIXED)) == AV_CHAR_GLOW) {
        // Only a glow that came from the team colour gets here. SetGlow also sets
        // AV_CHAR_GLOW_FIXED, which makes the comparison above fail and keeps its glow on.
        viewFlags &= ~AV_CHAR_GLOW;
        ModelRemoveMaterialEffect(model, GLOW_EFFECT);
    }
    if (AvViewIsTagShown(this))
        AvViewRefreshTag(this);
}

void CCharView::SetGlow(uint32_t glow) {
    // The glow number comes from the server.
    if (glow >= CONST_GLOWS) {
        AvLogPrintf(2, L"Agent %u: glow %u refused", agent, glow);
        return;
    }
    // Both flags are set even while there is no model; the fixed one stops RefreshLook from
    // removing the glow when there is no team.
    viewFlags |= AV_CHAR_GLOW | AV_CHAR_GLOW_FIXED;
    const ConstGlow * record = ConstGetGlow(glow);
    if (!model)
        return;
    ModelAddMaterialEffect(model, GLOW_EFFECT);
    // Alpha is fixed at 1.0 here, whereas the team glow takes it from the colour's top byte.
    const float params[4] = {Byte(record->color, 16), Byte(record->color, 8), Byte(record->color, 0), 1.0f};
    ModelSetTextureParams(model, 0, params);
}

// Both results are nulled first, so a character the client does not know leaves them null. A
// borrowed look wins over the player's own, and anything else is built as a monster from identity.
void CCharView::CreateDollModel(HModel * out, HComposite * outComposite) {
    ASSERT(out && outComposite);
    *out = nullptr;
    *outComposite = nullptr;
    const bool known = CharCliFindCharacter(agent) != nullptr;
    if (appearanceData && known) {
        *outComposite = CpsCreateMonster(agent, appearanceData, {}, out, nullptr);
    } else if (player && known) {
        *outComposite = CpsCreatePlayer(0, 0, CharCliCharacterGetInfo(agent)->Appearance(), {}, out, nullptr);
        // The items are copied slot by slot from the view's composite, so that the doll wears what
        // the character wears.
        for (uint32_t slot = 0; *outComposite && composite && slot < CPS_SLOTS; ++slot)
            CpsSetSlotItem(*outComposite, slot, CpsGetSlotItem(composite, slot), 0);
    } else if (known) {
        *outComposite = CpsCreateMonster(agent, identity, {}, out, nullptr);
    }
    if (*out)
        ModelPlaySequence(*out, AV_CHAR_SEQ_DOLL, 0);
}
