// The Tabards folder: guild tabard views.
// The tabard view keeps a cache id; the first view of a design composes its picture.
#include "Ui/Shell/Tabards/UiTabard.h"
#include "AgentView/Composite/Cps.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Client/Guild/GuCli.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTrans.h"
#include "Ui/Controls/UiCtl.h"
#include "Ui/Shell/Tabards/UiTabardCache.h"

#include <algorithm>
#include <cstring>

namespace IUiTabard {
namespace {

// Both the bit tested in the content record's layer mask and the layer the quad is drawn on.
constexpr uint32_t LAYER = 5;
constexpr uint32_t MOST_WIDTH = 64;
constexpr float    PROPORTION = 0.5f;  // width to height
constexpr uint32_t OVERLAY_LOAD_FLAGS = 16;
// Alone, the cape blended by its alpha. With the cape art, one pass: the cape, the art laid over
// it by the art's alpha (a blended first stage would take a pass of its own).
constexpr uint32_t CAPE_OP = 7, STAGED_CAPE_OP = 0, OVERLAY_OP = 7;

UiTabardKey KeyOf(const UiTabardRecord & record, FrameId frame) {
    // Zeroed first, so a default cape leaves its cape bytes at 0 instead of undefined. The frame's
    // style bits become part of the key, so one record shown in frames of different styles yields
    // different keys.
    UiTabardKey key{};
    key.user = record.user;
    if (record.cape)
        std::memcpy(key.cape, record.cape, UI_TABARD_CAPE_BYTES);
    else
        key.flags |= UI_TABARD_KEY_DEFAULT;
    if (FrTestStyle(frame, UI_TABARD_OVERLAY))
        key.flags |= UI_TABARD_KEY_OVERLAY;
    if (FrTestStyle(frame, UI_TABARD_FULL))
        key.flags |= UI_TABARD_KEY_FULL;
    return key;
}

// The cape painted into a swatch texture; null (logged) when the design cannot be painted.
HGrTexture PaintCape(const UiTabardKey & key) {
    // The full view is variant 0, the other variant 1; the texture and the drawing must use the
    // same one.
    const uint32_t variant = key.flags & UI_TABARD_KEY_FULL ? 0 : 1;
    CpsTabardRecord cape;
    const CpsTabardRecord * record = nullptr;
    if (!(key.flags & UI_TABARD_KEY_DEFAULT)) {
        static_assert(sizeof(cape) == UI_TABARD_CAPE_BYTES);
        // Copied into a real record instead of cast, so the key's bytes need no particular
        // alignment. The size check above breaks the build if the two layouts drift apart.
        std::memcpy(&cape, key.cape, sizeof(cape));
        record = &cape;
    }
    // A default cape takes its colour from `user`, where 0 stands for none. A cape with a design
    // of its own passes this test even when `user` is 0.
    if (!record && !key.user) {
        LogPrintA(LOG_LEVEL_ERROR, "UiTabard: a default cape without a colour shows nothing");
        return nullptr;
    }
    HGrTexture texture = CpsCreateTabardTexture(variant);
    if (!CpsDrawTabard(texture, variant, record, uint32_t(key.user))) {
        HandleClose(texture);
        return nullptr;
    }
    GrTextureUnpack(texture, 1);
    return texture;
}

HGrMaterial SingleStage(HGrTexture cape) {
    return GrMaterialCreate(1, &cape, &CAPE_OP, nullptr, nullptr, nullptr, 0, 0);
}

// Two stages when the device can prepare them, else the cape alone.
HGrMaterial MakePicture(const UiTabardKey & key) {
    HGrTexture cape = PaintCape(key);
    if (!cape)
        return nullptr;
    HGrMaterial material = nullptr;
    if (key.flags & UI_TABARD_KEY_OVERLAY) {
        wchar_t name[FILE_NAME_CHARS];
        FileIdToName(UI_TABARD_OVERLAY_FILE, name);
        HandleRec * textures[2] = {cape, GrTextureLoad(name, OVERLAY_LOAD_FLAGS)};
        const uint32_t ops[2] = {STAGED_CAPE_OP, OVERLAY_OP};
        material = GrMaterialCreate(2, textures, ops, nullptr, nullptr, nullptr, 0, 0);
        HandleClose(textures[1]);
        // A two-stage material the device rejects is closed and nulled, which leads into the
        // single-stage path below.
        if (!GrDeviceValidateMaterial(nullptr, material)) {
            HandleClose(material);
            material = nullptr;
        }
    }
    if (!material)
        material = SingleStage(cape);
    // Closed only now, because the fallback above still builds from the cape after the two-stage
    // attempt has failed.
    HandleClose(cape);
    return material;
}

// The texture's 1 : 2 fitted to the space, the rest of the texture cut evenly from both sides.
void FitTexture(float width, float height, float uvStart[2], float uvEnd[2]) {
    // A 64 by 64 space has aspect 1, above 0.5, so v = 0.5: the full width shows, with v from 0.25
    // to 0.75. A 32 by 128 space has aspect 0.25, so u = 0.5: the full height shows, with u from
    // 0.25 to 0.75. The height must not be 0; OnDrawContent returns early for such sizes.
    const float aspect = width / height;
    float u = 1, v = 1;
    if (aspect > PROPORTION)
        v = PROPORTION / aspect;
    else
        u = aspect / PROPORTION;
    uvStart[0] = (1 - u) / 2;
    uvEnd[0] = (1 + u) / 2;
    uvStart[1] = (1 - v) / 2;
    uvEnd[1] = (1 + v) / 2;
}

class CUiTabard : public CUiCtl {
public:
    void OnCreate(uintptr_t param) override {
        FrSetMouseFlags(m_frame, 0, ~0u);
        // With this style the creation parameter is ignored. The cape known now is shown at once,
        // and the subscription brings later changes through UiTabardProc.
        if (FrTestStyle(m_frame, UI_TABARD_OWN_GUILD)) {
            FrSubscribeMessage(m_frame, UI_MSG_GUILD_S311);
            ShowOwnGuild();
        } else if (param) {
            Show(*reinterpret_cast<const UiTabardRecord *>(param));
        }
    }
    void OnDestroy() override {
        if (m_id)
            UiTabardCacheRelease(m_id);
        m_id = 0;
    }
    void OnDrawContent(uintptr_t data) override {
        const auto & record = *reinterpret_cast<const FrContentRecord *>(data);
        if (!m_id || !(record.layers & (1u << LAYER)) || record.width <= 0 || record.height <= 0)
            return;
        // The cache hands out a handle that has to be closed after use, here and in
        // MakePictureOnce.
        HGrMaterial picture = UiTabardCacheGetTexture(m_id);
        if (!picture)
            return;
        float uvStart[2], uvEnd[2];
        FitTexture(record.width, record.height, uvStart, uvEnd);
        GrTransformPush(GR_TRANSFORM_TEXTURE);
        // The identity stays loaded until the quad is drawn and its model's texture transform is
        // set; the pop then ends it.
        GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
        HandleRec * model = nullptr;
        FrDrawQuad(m_frame, {0, 0, record.width, record.height}, picture, uvStart, uvEnd, LAYER, &model);
        GrModelSetTextureTransform(model, 0);
        GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
        HandleClose(picture);
    }
    void OnMeasure(uintptr_t data) override {
        const auto & record = *reinterpret_cast<const FrMeasureRecord *>(data);
        // An offer of 200 by 100 starts as 64 by 128, is too high, and ends as 50 by 100. An offer
        // of 40 by 300 gives 40 by 80.
        float width = std::min(record.width, float(MOST_WIDTH));
        float height = width / PROPORTION;
        if (height > record.height) {
            height = record.height;
            width = height * PROPORTION;
        }
        *record.result = {width, height};
    }

    void Show(const UiTabardRecord & record) {
        // The new entry is acquired before the old one is released. When the same design is shown
        // again, its entry therefore keeps a user throughout.
        const uint32_t id = UiTabardCacheAcquire(KeyOf(record, m_frame));
        MakePictureOnce(id);
        if (m_id)
            UiTabardCacheRelease(m_id);
        m_id = id;
        FrInvalidate(m_frame);
    }
    void ShowOwnGuild() {
        const uint32_t * cape = GuCliGuildGetCape(0);
        // Without a cape the view keeps whatever it showed before.
        if (!cape)
            return;
        // The cape pointer is needed only during this call, since KeyOf copies the bytes into the
        // key.
        Show({0, reinterpret_cast<const uint8_t *>(cape)});
    }

private:
    // The first view of a design composes it; a design that cannot be composed stays without.
    static void MakePictureOnce(uint32_t id) {
        // Fetched only to learn whether a picture exists, so the handle is closed straight away.
        if (HandleRec * picture = UiTabardCacheGetTexture(id)) {
            HandleClose(picture);
            return;
        }
        // Composed from the key the cache holds for this id. On failure nothing is stored: drawing
        // finds no picture and leaves the frame empty, and the next Show of the design tries
        // again.
        if (HGrMaterial picture = MakePicture(UiTabardCacheGetKey(id))) {
            UiTabardCacheSetTexture(id, picture);
            HandleClose(picture);
        }
    }

    // Cache entry this view is a user of; 0 means none, and then nothing is drawn or released.
    uint32_t m_id = 0;
};

} // namespace
} // namespace IUiTabard

void UiTabardProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiTabard;
    switch (msg->message) {
    case FR_MSG_PROC_INIT:
    case FR_MSG_PROC_SHUTDOWN: return;
    case UI_TABARD_SHOW:
        ASSERT(data);
        // The record is read during the call, so the sender may discard it afterwards.
        static_cast<CUiTabard *>(UiCtlInstanceGetObject(msg))->Show(*reinterpret_cast<const UiTabardRecord *>(data));
        return;
    // Reaches frames that subscribed in OnCreate; the cape is fetched again, as the message's own
    // data is not used.
    case UI_MSG_GUILD_S311: static_cast<CUiTabard *>(UiCtlInstanceGetObject(msg))->ShowOwnGuild(); return;
    default: break;
    }
    UiCtlInstance<CUiTabard>(msg, data, result);
}
