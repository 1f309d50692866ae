// The chat notes of entering a map. Hero notes name the hero (its pool entry's name, else its
// character's) and, where they ask for a key, the first key bound to the action.
#include "Ui/Game/View/GmViewNotes.h"
#include "App/PrApi.h"
#include "Base/rtl/EdError.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliModel.h"
#include "Client/Character/CharCliProgressModel.h"
#include "Client/Chat/Ct.h"
#include "Client/Guild/GuCli.h"
#include "Const/ConstKey.h"
#include "Text/Text.h"

#include <string>

namespace IGmViewNotes {
namespace {

using Encoded = std::basic_string<uint16_t>;

// Builds encoded chat texts about the guild and the active heroes and adds them to the chat log.
// Each hero note first checks its own condition and returns silently if there is nothing to say;
// otherwise it encodes its text, often with a key name inside, and PostHeroNote wraps that in a
// second text with the hero's name. Guild and chapter notes skip the wrapping and go to the notice
// channel. Nothing records what was posted, so a repeated call posts again.
constexpr uint32_t CHANNEL_NOTICE = 10, CHANNEL_HERO = 11;
constexpr uint32_t INSTANCE_OUTPOST = 0, INSTANCE_BATTLE = 1;
// Paired by position with GUILD_TEXTS: category 2 uses 32923, 0 uses 32921 and 1 uses 32922. The
// order is also the order of the chat lines.
constexpr uint32_t GUILD_CATEGORIES[] = {2, 0, 1};
constexpr TextId GUILD_TEXTS[] = {32923, 32921, 32922};
constexpr TextId TEXT_HERO_NOTE = 1643, TEXT_ATTRIBUTES = 56362, TEXT_SKILL_BAR = 56560, TEXT_WEAPON = 56561;
constexpr TextId TEXT_CHAPTER = 82876, TEXT_CHAPTER_PARAM = 82779;
constexpr TextId TEXT_BEHAVIOURS[] = {56359, 56360, 56361};
constexpr uint32_t ACTION_HERO_PANEL = 143, ACTION_INVENTORY = 139;
// The hero's name is %str1%, the note %str2%.
constexpr uint32_t PARAM_NOTE = TEXT_PARAM_TEXT1 + 1;
constexpr uint32_t UNSPENT_MINIMUM = 9;
constexpr uint32_t SKILL_SLOTS = 8, WEAPON_SLOT = 0;
constexpr uint32_t CHAPTER_HERO = 16, CHAPTER_MAP_FLAG = 0x40000;

// Null becomes an empty text. The result owns its characters, so it stays valid whatever happens
// to the source pointer.
Encoded Copy(const uint16_t * text) {
    return text ? Encoded(text) : Encoded();
}

// The text of the first key bound to the action, else the action's own.
Encoded KeyText(uint32_t action) {
    // The map is indexed by key and holds actions, so finding an action's key means searching it.
    // If two keys share the action, the lower slot wins.
    const uint32_t * map = PrefGetKeyMap();
    for (uint32_t key = 0; key < PREF_KEY_SLOTS; ++key)
        if (map[key] == action)
            return Copy(ConstGetKeyText(key));
    return Copy(ConstGetKeyText(action));
}

void PostHeroNote(const CharCliHeroEntry & hero, const Encoded & note) {
    const CharCliHeroPoolEntry * pool = CharCliHeroPoolFind(hero.hero);
    const uint16_t * name = CharCliCharacterGetName(hero.agent);
    // The pool name goes in as a plain string parameter and the character's name as an encoded
    // text, so the two branches need different parameter kinds. Without either name, the text for
    // TEXT_ID_NONE fills the place.
    const Encoded text =
        pool && pool->name[0]
            ? Copy(TextEncodeIdParams(TEXT_HERO_NOTE, TEXT_PARAM_STR1, pool->name, PARAM_NOTE, note.c_str(),
                                      TEXT_PARAM_END))
            : Copy(TextEncodeIdParams(TEXT_HERO_NOTE, TEXT_PARAM_TEXT1, name ? name : TextEncodeId(TEXT_ID_NONE),
                                      PARAM_NOTE, note.c_str(), TEXT_PARAM_END));
    CtChatLogAdd(text.c_str(), CHANNEL_HERO);
}

void NoteAttributes(const CharCliHeroEntry & hero) {
    const int32_t unspent = CharCliAttribGetFreePoints(hero.agent);
    const int32_t total = CharCliAttribGetTotalPoints(hero.agent);
    // More than 9 points and more than half the total must be unspent. Of 30 points, 15 give no
    // note and 16 do; of 12, 9 give none and 10 do. The cast keeps the comparison signed.
    if (unspent <= int32_t(UNSPENT_MINIMUM) || unspent <= total / 2)
        return;
    const Encoded key = KeyText(ACTION_HERO_PANEL);
    PostHeroNote(hero, Copy(TextEncodeIdParams(TEXT_ATTRIBUTES, TEXT_PARAM_NUM1, uint32_t(unspent), TEXT_PARAM_TEXT1,
                                               key.c_str(), TEXT_PARAM_END)));
}

void NoteSkillBar(const CharCliHeroEntry & hero, uint32_t kind) {
    if (kind != INSTANCE_BATTLE)
        return;
    // One filled slot is enough to stay silent, so the note means an empty bar. The decrement
    // inside the test lets the unsigned counter run from 7 to 0 without wrapping.
    for (uint32_t slot = SKILL_SLOTS; slot-- > 0;) {
        // Needed only as the call's output argument; its value is not used.
        uint32_t copy = 0;
        if (CharCliSkillBarGetSkill(hero.agent, slot, &copy))
            return;
    }
    const Encoded key = KeyText(ACTION_HERO_PANEL);
    PostHeroNote(hero, Copy(TextEncodeIdParams(TEXT_SKILL_BAR, TEXT_PARAM_TEXT1, key.c_str(), TEXT_PARAM_END)));
}

void NoteWeapon(const CharCliHeroEntry & hero, uint32_t kind) {
    // A hero whose character has not arrived yet has nothing to tell.
    if (kind != INSTANCE_BATTLE || !CharCliFindCharacter(hero.agent) ||
        CharCliCharacterGetEquippedItem(hero.agent, WEAPON_SLOT))
        return;
    const Encoded key = KeyText(ACTION_INVENTORY);
    PostHeroNote(hero, Copy(TextEncodeIdParams(TEXT_WEAPON, TEXT_PARAM_TEXT1, key.c_str(), TEXT_PARAM_END)));
}

void NoteChapter(const CharCliHeroEntry & hero, uint32_t mapFlags) {
    // There is no instance test here, so this note can appear outside battle too, unlike the
    // skill-bar and weapon notes.
    if (hero.hero != CHAPTER_HERO || !(mapFlags & CHAPTER_MAP_FLAG))
        return;
    const Encoded param = Copy(TextEncodeId(TEXT_CHAPTER_PARAM));
    const Encoded text = Copy(TextEncodeIdParams(TEXT_CHAPTER, TEXT_PARAM_TEXT1, param.c_str(), TEXT_PARAM_END));
    CtChatLogAdd(text.c_str(), CHANNEL_NOTICE);
}

} // namespace
} // namespace IGmViewNotes

void GmViewPostGuildNotes(uint32_t instanceKind) {
    using namespace IGmViewNotes;
    if (instanceKind != INSTANCE_OUTPOST)
        return;
    // A category with a count of zero posts no line.
    for (size_t i = 0; i < std::size(GUILD_CATEGORIES); ++i)
        if (const uint32_t count = GuCliGetCategoryCount(GUILD_CATEGORIES[i])) {
            const Encoded text = Copy(TextEncodeIdParams(GUILD_TEXTS[i], TEXT_PARAM_NUM1, count, TEXT_PARAM_END));
            CtChatLogAdd(text.c_str(), CHANNEL_NOTICE);
        }
}

void GmViewPostHeroNotes(uint32_t instanceKind, uint32_t mapFlags) {
    using namespace IGmViewNotes;
    // The enumeration keeps its place in this variable, so it must start at 0 and be left alone
    // inside the loop; a null entry ends it.
    uint32_t iterator = 0;
    while (const CharCliHeroEntry * hero = CharCliHeroEnumActive(&iterator)) {
        NoteAttributes(*hero);
        NoteSkillBar(*hero, instanceKind);
        NoteWeapon(*hero, instanceKind);
        NoteChapter(*hero, mapFlags);
    }
}

void GmViewPostHeroActivated(const CharCliHeroEntry & hero, uint32_t mapFlags) {
    using namespace IGmViewNotes;
    NoteAttributes(hero);
    NoteChapter(hero, mapFlags);
}

void GmViewPostHeroBehaviour(const CharCliHeroEntry & hero, uint32_t behaviour) {
    using namespace IGmViewNotes;
    // The value indexes the text table directly, 0 giving 56359 and 2 giving 56361, so it must be
    // checked first.
    ASSERT(behaviour < std::size(TEXT_BEHAVIOURS));
    PostHeroNote(hero, Copy(TextEncodeId(TEXT_BEHAVIOURS[behaviour])));
}
