// The in-game UI context and the module contexts it resets and destroys with it.
#include "Ui/Game/View/GmContext.h"
#include "Ui/Game/UiGame.h"
#include "Base/rtl/EdError.h"
#include "Ui/Npc/UiNpc.h"
#include "Ui/Skill/UiSkill.h"
#include "Ui/Social/UiSocial.h"

#include <memory>

namespace IGmContext {
namespace {

constexpr size_t HERO_COMMAND_ROOM = 7;

std::unique_ptr<CGmContext> s_context;

void Restore(CGmContext & context) {
    context.deckBuilder = 0;
    context.words = {};
    context.heroCommands.clear();
    context.heroSlots = {};
    context.worldMapScale = 1.0f;
    context.word11 = 11;
    context.text.clear();
    context.battleGuide.assign(1, 0);
    context.partySearch = 0;
}

} // namespace
} // namespace IGmContext

// The module contexts themselves are made by the UI context's creation.
void GmContextInit() {
    using namespace IGmContext;
    ASSERT(!s_context);
    s_context = std::make_unique<CGmContext>();
    s_context->heroCommands.reserve(HERO_COMMAND_ROOM);
    Restore(*s_context);
    GmPersonInit();
}

CGmContext & GmContextGet() {
    ASSERT(IGmContext::s_context);
    return *IGmContext::s_context;
}

void GmContextReset() {
    AtnContextReset();
    GuildContextReset();
    GmHelpGuideReset();
    ObContextReset();
    GmPersonClear();
    GmSkListContextReset();
    IGmContext::Restore(GmContextGet());
}

void GmContextDestroy() {
    AtnContextDestroy();
    GuildContextDestroy();
    GmHelpGuideDestroy();
    ObContextDestroy();
    GmPersonDestroyAll();
    IGmContext::s_context.reset();
}
