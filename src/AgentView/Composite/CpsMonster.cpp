// Monster composites: the class's model and skin, the skin hue-shifted by the agent's
// appearance and kept per class.
#include "AgentView/Composite/Composite.h"
#include "AgentView/Composite/CpsTex.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliModel.h"
#include "Client/Mission/MsCli.h"

namespace ICpsMonster {

// Builds a monster's model and wraps it in a composite handle. The agent's appearance word drives
// the result: its three low bytes shift the skin's colour and its top byte scales the model.
// CpsCreateMonster calls CpsMonsterCreateModel, which checks the class's file ids, finds or loads
// the skin and has CreateCharacterModel build the model. The finished skin is then kept in a cache
// keyed by class, so later models of that class start from the adjusted texture.
constexpr uint32_t INFO_SPECIAL_MODEL = 0x8000;
constexpr uint32_t MODEL_FLAG_SPECIAL = 0x4;
constexpr uint32_t SKIN_FLAGS = GR_TEXTURE_WRITABLE;
constexpr float HUE_STEP = 0.0628f, PERCENT = 0.01f;
constexpr uint32_t SCALE_BYTE_SHIFT = 24, UNSCALED = 100;

// The class's files come from the server.
bool ValidFile(uint32_t id) {
    return id >= 1 && id <= FILE_MAX_ID;
}

HModel CreateCharacterModel(uint32_t agent, uint32_t modelFile, const Vec3 & position, HGrTexture skin) {
    const CharCliCharacterInfo * info = CharCliCharacterGetInfo(agent);
    const uint32_t flags =
        info->Flags() & INFO_SPECIAL_MODEL && MsCliGetInstanceKind() == 0 ? MODEL_FLAG_SPECIAL : 0;
    // The skin takes slot 0 and the remaining slots are null.
    HandleRec * textures[MODEL_TEXTURE_SLOTS] = {skin};
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(modelFile, name);
    HModel model = nullptr;
    uint32_t files[CPS_CHARACTER_PARTS];
    if (info->Flags() & CPS_CHARACTER_COMPOSITE) {
        if (const uint32_t used = CpsCharacterPartFiles(agent, files)) {
            model = ModelCreateFromData(name, position, flags, textures);
            ModelLoadPartFiles(model, used, files, nullptr);
            // A part model that failed to load is closed and nulled, which sends it to the plain
            // creation below.
            if (!ModelIsLoaded(model)) {
                HandleClose(model);
                model = nullptr;
            }
        }
    }
    // Reached without the composite flag, with no part files, or after a failed part load.
    if (!model)
        model = ModelCreate(name, position, flags, textures);
    ModelSetLayer(model, CPS_RENDER_LAYER);
    return model;
}

} // namespace ICpsMonster

using namespace ICpsMonster;

HModel CpsMonsterCreateModel(uint32_t agent, uint32_t identity, const Vec3 & position) {
    const uint32_t appearance = CharCliCharacterGetAppearance(agent);
    // The casts make the bytes signed. Appearance 0x64F60A05 gives hue 5, saturation 10 and value
    // -10, so the adjustment below gets 0.314, 1.10 and 0.90.
    const auto hue = int8_t(appearance), saturation = int8_t(appearance >> 8), value = int8_t(appearance >> 16);
    const bool shift = hue || saturation || value;
    const CharCliCharacterInfo * info = CharCliGetCharacterInfo(identity);
    const uint32_t modelFile = info->words[0], skinFile = info->words[1];
    if (!ValidFile(modelFile)) {
        LogPrintA(LOG_LEVEL_ERROR, "Monster class %u: model file %#x refused", identity, modelFile);
        return nullptr;
    }
    HGrTexture skin = CpsSkinCacheGet(identity);
    const bool cached = skin != nullptr;
    // A refused skin file is not fatal, unlike a refused model file: the model is created with a
    // null skin.
    if (!skin && skinFile && !ValidFile(skinFile)) {
        LogPrintA(LOG_LEVEL_ERROR, "Monster class %u: skin file %#x refused", identity, skinFile);
    } else if (!skin && skinFile) {
        wchar_t name[FILE_NAME_CHARS];
        FileIdToName(skinFile, name);
        skin = GrTextureLoad(name, SKIN_FLAGS);
    }
    HModel model = CreateCharacterModel(agent, modelFile, position, skin);
    HandleCloseSafe(skin);
    // A cached skin already carries its shift, and adjusting it again would add a second one. With
    // neither a shift nor a skin file there is nothing to keep.
    if (cached || (!shift && !skinFile))
        return model;
    HGrTexture texture = nullptr;
    ModelGetTexture(model, CPS_BLIT_SKIN, &texture, nullptr);
    if (shift) {
        if (!texture)
            LogPrintA(LOG_LEVEL_ERROR,
                      "Monster class %u specifies a hue shift but model does not use MODEL_TEX_BLITID_SKIN.  FileId=%x.",
                      identity, modelFile);
        else
            GrTextureAdjustColor(texture, 0.0f, 1.0f, hue * HUE_STEP, 1.0f + saturation * PERCENT,
                                 1.0f + value * PERCENT);
    }
    // The cache is filled only after the adjustment, then the reference fetched from the model is
    // given up.
    if (texture) {
        CpsSkinCachePut(identity, texture);
        HandleClose(texture);
    }
    return model;
}

HComposite CpsCreateMonster(uint32_t agent, uint32_t identity, const Vec3 & position, HModel * model, float * scale) {
    ASSERT(agent);
    HModel created = CpsMonsterCreateModel(agent, identity, position);
    // On failure *model is nulled but *scale is left untouched.
    if (!created) {
        if (model)
            *model = nullptr;
        return nullptr;
    }
    // A top byte of 120 gives a factor of 1.2; 0 is replaced by 100, so the model never shrinks to
    // nothing.
    uint32_t percent = CharCliCharacterGetAppearance(agent) >> SCALE_BYTE_SHIFT;
    if (!percent) {
        LogPrintA(LOG_LEVEL_ERROR, "Monster agent %u has scale 0, drawn unscaled", agent);
        percent = UNSCALED;
    }
    const float factor = float(percent) * PERCENT;
    if (percent != UNSCALED)
        ModelSetScale(created, factor);
    HComposite handle = CpsCreateHandle(new CICompositeMonster(created), "HComposite");
    // The caller gets a handle of its own and has to close it.
    if (model)
        *model = HandleDuplicate(created);
    if (scale)
        *scale = factor;
    return handle;
}
