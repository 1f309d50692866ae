// The campaign step: a card per campaign, the last one chosen when the panel is made.
#include "Base/rtl/EdError.h"
#include "Const/ConstChar.h"
#include "Text/Text.h"
#include "Ui/Pregame/Creation/CrCards.h"
#include "Ui/Pregame/Creation/CrPanels.h"

#include <iterator>

namespace ICrChapter {
namespace {

constexpr UiCardSelectParam CARDS = {0.5f, 0.5f, 0, 0.5f, 1.0f, 5};
constexpr uint32_t CAMPAIGNS = std::size(CR_ART_CAMPAIGNS);

class CCrChapter : public CCrCards {
public:
    void OnCreate(uintptr_t param) override {
        m_context = reinterpret_cast<CCrContext *>(param);
        ASSERT(m_context);
        NewChooser(CARDS);
        // Card i stands for campaign i + 1, because campaign 0 means none; the order of
        // CR_ART_CAMPAIGNS therefore fixes the numbering.
        for (uint32_t i = 0; i < CAMPAIGNS; ++i)
            AddPicture(CR_ART_CAMPAIGNS[i], CR_TEXTURE_WHOLE, TextEncodeId(ConstGetChapterText1(i + 1)));
        // Both lines name the last campaign, once from 0 and once from 1: with three pictures,
        // card 2 and campaign 3.
        Select(CAMPAIGNS - 1);
        CrContextSetCampaign(m_context, CAMPAIGNS);
    }

    void OnChildNotify(uintptr_t data) override {
        uint32_t index = 0;
        bool confirm = false;
        if (!Chosen(data, &index, &confirm))
            return;
        // Each choice takes effect at once and asks for the matching outfit; confirming
        // additionally leaves the step.
        CrContextSetCampaign(m_context, index + 1);
        if (confirm)
            Next();
    }
};

} // namespace
} // namespace ICrChapter

void CrChapterProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiCtlInstance<ICrChapter::CCrChapter>(msg, data, result);
}
