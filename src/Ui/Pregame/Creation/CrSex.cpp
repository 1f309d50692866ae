// The sex step: two cards that show the character in either sex, dressed in the campaign's
// starter outfit, each drawn every frame into its render target; pictures where the device has
// no render targets.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/HandleArray.h"
#include "Engine/Gr/GrDevice.h"
#include "Text/Text.h"
#include "Ui/Pregame/Creation/CrCards.h"
#include "Ui/Pregame/Creation/CrPanels.h"
#include "Ui/Pregame/Creation/CrSexTargets.h"
#include "Ui/Pregame/Characters/UiChModel.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Shell/ModelViews/UiCharModel.h"

#include <bit>
#include <vector>

namespace ICrSex {
namespace {

constexpr UiCardSelectParam CARDS = {0.4f, 0.4f * 512 / 256, -0.2f, 0, 1.0f, 4};
constexpr TextId CAPTIONS[CR_SEXES] = {421, 420};
constexpr uint32_t CENTRE_KEY = 36543;
constexpr Vec3 EYE_OFFSET{0, 67.06707f, 1.401402f};
constexpr float TARGET_RAISE = 0.700701f;
const float FIELD_OF_VIEW = std::bit_cast<float>(0x3ea00e06u);
constexpr float FAR_PLANE = 1000;

class CCrSex : public CCrCards {
public:
    void OnCreate(uintptr_t param) override {
        m_context = reinterpret_cast<CCrContext *>(param);
        ASSERT(m_context);
        UiCharModelSetupLights();
        m_live = ICrSexTargets::Acquire();
        m_flushes = ICrSexTargets::Flushes();
        for (uint32_t sex = 0; sex < CR_SEXES; ++sex) {
            m_fallback[sex] = UiCardSelectLoadPicture(CR_ART_SEX_FALLBACK[sex]);
            m_models[sex] = UiChModelInit();
        }
        NewChooser(CARDS);
        for (uint32_t sex = 0; sex < CR_SEXES; ++sex)
            AddCard(Face(sex), CR_TEXTURE_WHOLE, TextEncodeId(CAPTIONS[sex]));
        Select(CrContextGetSex(m_context));
        Dress();
        const uint32_t messages[] = {FR_MSG_RENDER, CR_MSG_CHAPTER_CHANGED, CR_MSG_PROFESSION_CHANGED};
        for (uint32_t message : messages)
            FrSubscribeMessage(m_frame, message);
    }

    void OnDestroy() override {
        for (uint32_t sex = 0; sex < CR_SEXES; ++sex) {
            HandleCloseSafe(m_fallback[sex]);
            m_models[sex]->Release();
        }
        if (m_live)
            ICrSexTargets::Release();
        UiCharModelRelease();
    }

    void OnChildNotify(uintptr_t data) override {
        uint32_t index = 0;
        bool confirm = false;
        if (!Chosen(data, &index, &confirm))
            return;
        CrContextSetSex(m_context, index);
        if (confirm)
            Next();
    }

    void OnMessage(uint32_t message, uintptr_t, uintptr_t) {
        if (message == CR_MSG_CHAPTER_CHANGED || message == CR_MSG_PROFESSION_CHANGED)
            Dress();
    }

    void OnRender(uintptr_t data) override {
        if (!m_live || !FrIsVisibleInTree(m_frame) || !FrIsEnabledInTree(m_frame))
            return;
        ICrSexTargets::Refresh();
        if (m_flushes != ICrSexTargets::Flushes()) {
            m_flushes = ICrSexTargets::Flushes();
            for (uint32_t sex = 0; sex < CR_SEXES; ++sex) {
                const UiCardSelectMaterial face{sex, Face(sex)};
                FrSendMessage(Chooser(), UI_CARD_SELECT_SET_MATERIAL, reinterpret_cast<uintptr_t>(&face), 0);
            }
        }
        const float seconds = *reinterpret_cast<const float *>(data);
        for (uint32_t sex = 0; sex < CR_SEXES; ++sex)
            if (HandleRec * target = ICrSexTargets::Texture(sex))
                Draw(m_models[sex], target, seconds);
    }

private:
    HandleRec * Face(uint32_t sex) const {
        HandleRec * target = m_live ? ICrSexTargets::Material(sex) : nullptr;
        return target ? target : m_fallback[sex];
    }

    void Dress() const {
        uint32_t campaign = CrContextTestOptions(m_context, CR_OPTION_NO_CAMPAIGN)
                                ? CrContextGetCampaignIndex(m_context) + 1
                                : CrContextGetCampaign(m_context);
        if (!campaign)
            campaign = 1;
        const uint32_t dye = CrContextGetSlotDye(m_context, 0);
        for (uint32_t sex = 0; sex < CR_SEXES; ++sex) {
            UiChModelSetCharacter(m_models[sex], CrContextGetAppearanceForSex(m_context, sex));
            UiChModelDressStarterArmor(m_models[sex], campaign, dye);
            FrSendMessage(Chooser(), UI_CARD_SELECT_ENABLE, sex, 0);
        }
    }

    static void Draw(UiChModel * model, HandleRec * target, float seconds) {
        std::vector<Vec3> points;
        UiChModelFindKeyPoints(model, CENTRE_KEY, &points);
        const Vec3 at = points.empty() ? Vec3{0, 0, 0} : points[0];
        UiCharModelPushCamera({float(CR_SEX_TARGET_WIDTH), float(CR_SEX_TARGET_HEIGHT)}, FIELD_OF_VIEW, FAR_PLANE,
                              Vec3Add(at, EYE_OFFSET), {at.x, at.y, at.z + TARGET_RAISE});
        UiChModelTick(model, seconds, nullptr);
        ModelRenderList handles;
        UiChModelGetHandles(model, &handles);
        const uint32_t count = uint32_t(handles.size());
        UiCharModelDrawInto(target, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, count, count, handles.data());
        UiCharModelPopCamera();
        HandleArrayClose(count, handles.data());
    }

    bool        m_live = false;
    uint32_t    m_flushes = 0;
    HandleRec * m_fallback[CR_SEXES] = {};
    UiChModel * m_models[CR_SEXES] = {};
};

} // namespace
} // namespace ICrSex

void CrSexProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    CrPanelInstance<ICrSex::CCrSex>(msg, data, result);
}
