// The profession step: a card per profession the campaign offers, the profession's name and its
// text below the cards; a chosen card asks the server to dress the character for it.
#include "Base/rtl/EdError.h"
#include "Const/ConstChar.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Text/Text.h"
#include "Ui/Controls/Text/UiCtlText.h"
#include "Ui/Controls/Text/UiCtlTip.h"
#include "Ui/Pregame/Creation/CrCards.h"
#include "Ui/Pregame/Creation/CrPanels.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Shell/Services/UiLanguage.h"

#include <bit>
#include <vector>

namespace ICrProfession {
namespace {

constexpr uint32_t TEXT_STYLE = 0x24100, NAME_STYLE = 0x24000, NAME_TEXT_STYLE = 8;
constexpr uint32_t FIRST = 1, LAST = 10;
constexpr uint32_t VISIBLE_FIRST_CAMPAIGN = 8, VISIBLE_OTHERS = 10;
// Exactly these single-precision values.
const float WIDTH = std::bit_cast<float>(0x3eaa7a03u);
const float HEIGHT = std::bit_cast<float>(0x3fa66666u);
const float DEPTH_FACTOR = std::bit_cast<float>(0x3f7d2e62u);
constexpr uint32_t PICTURES[LAST + 1] = {0,      164455, 164451, 164447, 164449, 164445,
                                         164443, 164441, 164453, 205464, 205462};
constexpr TextId TEXTS[LAST + 1] = {0, 425, 428, 429, 430, 431, 432, 426, 427, 31546, 31547};
// The languages that show the profession's name above its text.
constexpr int32_t NAMED_LANGUAGES[] = {1, 6, 7, 8};

class CCrProfession : public CCrCards {
public:
    void OnCreate(uintptr_t param) override {
        m_context = reinterpret_cast<CCrContext *>(param);
        ASSERT(m_context);
        const FrameId text = FrCreate(m_frame, TEXT_STYLE, CR_PROFESSION_CHILD_TEXT, UiCtlTextProc, 0, nullptr);
        const FrameId name = FrCreate(m_frame, NAME_STYLE, CR_PROFESSION_CHILD_NAME, UiCtlTextProc, 0, L"Name");
        FrSetTextStyle(name, NAME_TEXT_STYLE);
        for (FrameId child : {text, name})
            FrAttachProc(child, UiCtlTipProc, 0);
        Build();
        SetTexts();
        FrApplyForm(m_frame, L"CharCreate-Profession");
        ShowName(UiGetEffectiveLanguage(UI_LANGUAGE_TEXT));
        const uint32_t messages[] = {CR_MSG_CHAPTER_CHANGED, CR_MSG_PROFESSION_CHANGED, CR_MSG_SEX_CHANGED,
                                     FR_MSG_DISPLAY_CHANGED};
        for (uint32_t message : messages)
            FrSubscribeMessage(m_frame, message);
    }

    void OnDisplayChanged(uintptr_t data) override {
        ShowName(int32_t(reinterpret_cast<const FrDisplayRecord *>(data)->fontSetting));
    }

    void OnLayout(uintptr_t data) override {
        const auto & record = *reinterpret_cast<const FrLayoutRecord *>(data);
        const FrameId text = FrGetChild(m_frame, CR_PROFESSION_CHILD_TEXT);
        const Vec2 size = FrMeasure(text, {record.clientWidth / 2, record.clientHeight});
        FrSetPosition(text, {(record.clientWidth - size.x) / 2, CR_PROFESSION_TEXT_Y}, size);
    }

    void OnChildNotify(uintptr_t data) override {
        uint32_t index = 0;
        bool confirm = false;
        if (!Chosen(data, &index, &confirm))
            return;
        ASSERT(index < m_offered.size());
        CrContextRequestOutfit(m_context, m_offered[index]);
        if (confirm)
            Next();
    }

    void OnMessage(uint32_t message, uintptr_t, uintptr_t) {
        switch (message) {
        case CR_MSG_SEX_CHANGED: Build(); SetTexts(); break;
        case CR_MSG_CHAPTER_CHANGED: Build(); break;
        case CR_MSG_PROFESSION_CHANGED: SetTexts(); break;
        default: break;
        }
    }

private:
    void Build() {
        const UiCardSelectParam cards{WIDTH, HEIGHT, 0, DEPTH_FACTOR, 1.0f,
                                      CrContextGetCampaign(m_context) == 1 ? VISIBLE_FIRST_CAMPAIGN : VISIBLE_OTHERS};
        NewChooser(cards);
        m_offered.clear();
        for (uint32_t p = FIRST; p <= LAST; ++p) {
            if (!CrContextIsProfessionOffered(m_context, p))
                continue;
            m_offered.push_back(p);
            AddPicture(CrProfessionPicture(p), CR_PROFESSION_TEXTURE, TextEncodeId(ConstGetProfessionDescText(p)));
        }
        Select(0);
    }

    void SetTexts() const {
        const uint32_t p = CrContextGetProfession(m_context);
        if (p < FIRST || p > LAST)
            return;
        const uint16_t * name = TextEncodeId(ConstGetProfessionText(p));
        CtlTextSetText(FrGetChild(m_frame, CR_PROFESSION_CHILD_NAME), reinterpret_cast<const wchar_t *>(name));
        const uint16_t * text = TextEncodeIdParams(TEXTS[p], TEXT_PARAM_TEXT1, name, TEXT_PARAM_END);
        CtlTextSetText(FrGetChild(m_frame, CR_PROFESSION_CHILD_TEXT), reinterpret_cast<const wchar_t *>(text));
    }

    void ShowName(int32_t language) const {
        bool named = false;
        for (int32_t l : NAMED_LANGUAGES)
            named = named || l == language;
        FrShow(FrGetChild(m_frame, CR_PROFESSION_CHILD_NAME), named ? 1 : 0);
    }

    std::vector<uint32_t> m_offered;
};

} // namespace
} // namespace ICrProfession

uint32_t CrProfessionPicture(uint32_t profession) {
    ASSERT(profession >= ICrProfession::FIRST && profession <= ICrProfession::LAST);
    return ICrProfession::PICTURES[profession];
}

void CrProfessionProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    CrPanelInstance<ICrProfession::CCrProfession>(msg, data, result);
}
