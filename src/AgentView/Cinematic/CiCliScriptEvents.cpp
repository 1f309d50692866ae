// The cinematic script's events: each command's effect when its time comes (screen fades,
// sounds, the environment, the in-game view's values, texts, the characters through the agent
// view, post-processing) and the repeats of groups.
#include "AgentView/Av.h"
#include "AgentView/Character/AvChar.h"
#include "AgentView/Cinematic/CiCliScript.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/CliPending.h"
#include "Client/Character/CharCliNotice.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Gr/PostProcManager.h"
#include "Engine/Map/Map.h"
#include "Engine/Sound/Snd.h"
#include "Text/Text.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace ICiCliScriptEvents {
namespace {

// The events a script may have waiting: groups that trigger themselves more than once grow
// without end otherwise.
constexpr size_t MAX_EVENTS = 4096;
// The events group repeats may add over a script's life: a group with two repeats of its own
// doubles at every turn.
constexpr uint32_t MAX_REPEATED = 16384;
// The sounds it keeps for its end; the oldest is stopped for a new one beyond.
constexpr size_t MAX_SOUNDS = 256;
// Handed to SndStop for the sounds dropped at the MAX_SOUNDS cap and for those the destructor
// stops.
constexpr uint32_t SOUND_STOP_MS = 500;

constexpr uint32_t SPEECH_TEXT = 754;
// Display time of a spoken line, both when it is said and when ShowSpeechLine shows the stored
// one; plain subtitles bring their own time.
constexpr uint32_t SPEECH_MS = 10000;
// Subtracted from a character's view height: a view height of 95 gives an offset of 15, and 80
// gives 0, the same as a reset.
constexpr float    CAMERA_HEIGHT_BASE = 80.0f;
constexpr uint32_t SOUND_FLAGS = 0x2000;
// Added in ExecuteSound when a sound at a character has a kind whose two low bits are clear.
constexpr uint32_t SOUND_AT_CHARACTER = 0x10000;

// These numbers are compared with the opcodes read from the script's bytes, so they are fixed by
// the data format and can't be renumbered.
enum : uint32_t {
    OP_WAIT = 1, OP_FADE_IN = 10, OP_FADE_OUT = 11, OP_FADE_OUT_COLOR = 12, OP_CATEGORY_FADE = 13,
    OP_SOUND = 14, OP_SOUND_AT_CHARACTER = 15, OP_SOUND_KIND3 = 16, OP_SOUND_AT_POSITION = 17, OP_SOUND_KIND4 = 18,
    OP_SOUND_LOOP = 19, OP_ENV_FADE = 20, OP_SHAKE = 21, OP_VIEW_VALUES = 22, OP_HEIGHT_FROM_CHARACTER = 27,
    OP_HEIGHT_RESET = 28, OP_SUBTITLE = 34, OP_OPACITY = 37, OP_SAY = 40, OP_SAY_VOICE = 41, OP_EQUIP = 44,
    OP_ANIMATE = 50, OP_ANIMATE_LOOP = 51, OP_ANIMATE_OFFSET = 52, OP_ANIMATE_LOOP_OFFSET = 53, OP_POSE = 54,
    OP_SEQUENCE = 55, OP_SEQUENCE_QUERY = 56, OP_SEQUENCE_PARAM = 57, OP_SEQUENCE_LOOP = 58, OP_CAPTION = 76,
    OP_POST_BLEND_IN = 82, OP_POST_AMOUNT = 83, OP_POST_PAIR = 84, OP_POST_BLEND_OUT = 85, OP_POST_COLOR = 86,
    OP_TERRAIN_UPDATE = 89, OP_GROUP_REPEAT = 90,
};

// The commands a group trigger inserts again.
constexpr uint32_t REPEATABLE[] = {1, 10, 11, 12, 34, 40, 41, 50, 51, 54, 55, 56, 57, 58, 76, 89, 90};

// Argb packs the four channels and leaves `mode` out; the fade-out record carries it beside the
// colour, while OP_POST_COLOR ignores it.
struct ScreenColor {
    uint8_t  r, g, b, a;
    uint32_t mode;

    // Alpha goes to the top byte: {40, 140, 255, 35} gives 0x23288CFF.
    uint32_t Argb() const { return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b; }
};

// Scripts select a colour by its index here, so the order is part of the data format.
constexpr ScreenColor PRESETS[] = {
    {0, 0, 0, 255, 7},      {0, 24, 3, 140, 7},     {0, 0, 0, 85, 7},       {40, 140, 255, 35, 4},
    {0, 5, 30, 70, 7},      {255, 85, 0, 20, 4},    {240, 0, 80, 90, 4},    {94, 38, 18, 255, 7},
    {255, 255, 255, 240, 4}, {255, 255, 255, 255, 4},
};
constexpr ScreenColor BLACK = {0, 0, 0, 255, 7};

// A number past the table gives black, the same values as preset 0. The reference points to a
// constant and stays valid for the caller.
const ScreenColor & Preset(uint32_t n) {
    return n < std::size(PRESETS) ? PRESETS[n] : BLACK;
}

// The sound categories commands 13 fade, by selector.
constexpr uint32_t FADED_CATEGORIES[] = {0, 1, 3, 4};

// A text parameter: an encoded string as it is, anything else as literal text.
struct TextParam {
    // `index` is the parameter's place in the message, 0 or 1; it is added to the first kind,
    // which relies on the kinds of one family being consecutive.
    explicit TextParam(const uint16_t * text, uint32_t index) {
        if (TextIsValidEncoded(text)) {
            // The encoded string is borrowed, not copied, so it must outlive this object. The
            // literal branch keeps its own text.
            kind = TEXT_PARAM_TEXT1 + index;
            encoded = text;
        } else {
            kind = TEXT_PARAM_STR1 + index;
            literal = TextLiteralFrom(reinterpret_cast<const wchar_t *>(text));
        }
    }
    // For literal text the pointer leads into this object and ends with it, so the object must
    // stay alive until the call that takes the pointer has returned.
    const void * Value() const { return encoded ? static_cast<const void *>(encoded) : literal.c_str(); }

    uint32_t         kind = 0;
    const uint16_t * encoded = nullptr;
    std::wstring     literal;
};

// Text 754: the speaker's name and the line.
const uint16_t * SpeechText(const uint16_t * name, const uint16_t * line) {
    // Named locals, because Value() may point into their `literal` strings while
    // TextEncodeIdParams reads them.
    const TextParam who(name, 0), what(line, 1);
    return TextEncodeIdParams(SPEECH_TEXT, who.kind, who.Value(), what.kind, what.Value(), TEXT_PARAM_END);
}

// The record lives on the stack, so its address is good only until this function returns.
void Subtitle(const uint16_t * text, uint32_t ms) {
    const CiCliSubtitle record = {text, ms};
    FrBroadcastMessage(UI_MSG_CINEMATIC_SUBTITLE, &record, 0);
}

} // namespace
} // namespace ICiCliScriptEvents

using namespace ICiCliScriptEvents;

// On an unknown token `*agent` is left untouched, which is why the callers start it at 0.
bool CCiCliScript::Agent(uint32_t token, uint32_t * agent) const {
    const auto found = m_charTokens.find(token);
    if (found == m_charTokens.end())
        return false;
    *agent = found->second.agent;
    return true;
}

// `offset` counts UTF-16 units, not bytes, and comes from AddString, which ends its strings with a
// 0 unit. The pointer holds until the next AddString, which may move the pool.
const uint16_t * CCiCliScript::Text(uint32_t offset) const {
    ASSERT(offset < m_strings.size());
    return reinterpret_cast<const uint16_t *>(&m_strings[offset]);
}

// After the events of equal or earlier time, searching on from `*from`, which becomes the new one.
void CCiCliScript::InsertEvent(std::list<CiCliTimed>::iterator * from, const CiCliTimed & event) {
    // At the limit the new event is dropped and the waiting ones stay.
    if (m_events.size() >= MAX_EVENTS) {
        // The flag makes the message appear once per script. TriggerGroup shares it, so after one
        // of the two limits has been reported the other stays quiet.
        if (!m_eventsFull)
            LogPrintA(LOG_LEVEL_ERROR, "Cinematic event %u at %g s dropped: %zu events wait", event.opcode,
                      double(event.time), m_events.size());
        m_eventsFull = true;
        return;
    }
    // The search never goes back before `*from`, so the list stays sorted only if events passed
    // with the same iterator come in rising time. With 1, 3, 3, 5 waiting, an event at 3 lands
    // just before the 5, so equal times keep their order of arrival.
    auto at = *from;
    while (at != m_events.end() && at->time <= event.time)
        ++at;
    *from = m_events.insert(at, event);
}

// Puts the group's repeatable commands back in the queue, each at `time` plus its own offset,
// whatever section they belong to. `value` is the number of turns still to come and is written
// into the copied repeat command. A repeat of 2 at offset 4, first run at time 10, queues copies
// at 14 with 1 left and at 18 with 0 left, where the chain ends.
void CCiCliScript::TriggerGroup(float time, uint32_t group, uint32_t value) {
    // Starts at the front because the event being executed has already left the list. Copies that
    // are due at once still run within the same Advance.
    auto from = m_events.begin();
    for (const CiCliCommand & c : m_commands) {
        // Opcodes outside the table, such as sounds and post-processing, take effect in the first
        // turn and are not repeated.
        const bool repeatable = std::find(std::begin(REPEATABLE), std::end(REPEATABLE), c.opcode) != std::end(REPEATABLE);
        if (c.group != group || !repeatable)
            continue;
        // The count covers the script's whole life, not one group or turn, and includes copies
        // that InsertEvent then drops for want of room.
        if (m_repeated >= MAX_REPEATED) {
            if (!m_eventsFull)
                LogPrintA(LOG_LEVEL_ERROR, "Cinematic group %u: no more repeats (%u events repeated)", group,
                          m_repeated);
            m_eventsFull = true;
            return;
        }
        ++m_repeated;
        // For events the flags field holds the group, as in Schedule; the copied repeat command
        // finds its group there when it runs.
        CiCliTimed event = {time + c.time, c.opcode, c.group, c.a, c.b, c.c, c.d, {}};
        if (c.opcode == OP_GROUP_REPEAT)
            event.a = value;
        InsertEvent(&from, event);
    }
}

// Gives up the script's handle, so the caller must drop the entry from m_sounds or the handle
// would be closed twice.
void CCiCliScript::StopSound(HSound sound) {
    SndStop(sound, SOUND_STOP_MS);
    HandleClose(sound);
}

// Called through VoiceLine when the sound script asks for it. The text stays stored, so a second
// call shows it again; before the first OP_SAY_VOICE there is nothing to show.
void CCiCliScript::ShowSpeechLine() {
    if (!m_speech.empty())
        Subtitle(m_speech.data(), SPEECH_MS);
}

// Turns the integers of a command into the units its receiver takes, mostly milliseconds to
// seconds by 0.001 and percent to a fraction by 0.01. `e` must not be a reference into m_events by
// way of a node that could go away; Advance passes a local copy.
void CCiCliScript::Execute(const CiCliTimed & e) {
    switch (e.opcode) {
    case OP_FADE_IN: {
        const float seconds = float(e.a) * 0.001f;
        FrBroadcastMessage(UI_MSG_CINEMATIC_FADE_IN, &seconds, 0);
        break;
    }
    case OP_FADE_OUT:
    case OP_FADE_OUT_COLOR: {
        // The plain fade out takes black and ignores e.b; the coloured one reads its preset number
        // there.
        const ScreenColor & color = e.opcode == OP_FADE_OUT ? BLACK : Preset(e.b);
        const CiCliFadeOut record = {float(e.a) * 0.001f, color.Argb(), color.mode};
        FrBroadcastMessage(UI_MSG_CINEMATIC_FADE_OUT, &record, 0);
        break;
    }
    case OP_CATEGORY_FADE:
        // Values from the server: out of range, the event is dropped.
        if (e.a >= std::size(FADED_CATEGORIES) || e.b > 100) {
            LogPrintA(LOG_LEVEL_ERROR, "Cinematic sound category fade %u to %u refused", e.a, e.b);
            break;
        }
        // The selector is an index into the table, so category 2 can't be reached: e.a 2, e.b 50
        // and e.c 1000 fade category 3 to 0.5 over 1000 ms.
        SndFadeCategory(FADED_CATEGORIES[e.a], e.c, float(e.b) * 0.01f);
        // RestoreSound puts the saved volumes back only when this flag is set.
        m_flags |= CISCRIPT_SOUND;
        break;
    case OP_SOUND:
    case OP_SOUND_AT_CHARACTER:
    case OP_SOUND_KIND3:
    case OP_SOUND_AT_POSITION:
    case OP_SOUND_KIND4:
    case OP_SOUND_LOOP: ExecuteSound(e); break;
    case OP_ENV_FADE: MapEnvFade(e.a, e.b, float(e.c) * 0.001f); break;
    case OP_SHAKE: {
        // The first value is scaled by 0.32 and the second goes from milliseconds to seconds: 100
        // and 1500 give 32 and 1.5.
        const CiCliShake record = {float(e.a) * 0.32f, float(e.b) * 0.001f};
        FrBroadcastMessage(UI_MSG_CHAR_VALUES69, &record, 0);
        break;
    }
    case OP_VIEW_VALUES: {
        // Three different scales in one record: the first value whole, the second in hundredths,
        // the third in thousandths.
        const CiCliViewValues record = {float(e.a), float(e.b) * 0.01f, float(e.c) * 0.001f};
        FrBroadcastMessage(UI_MSG_CINEMATIC_VIEW_VALUES, &record, 0);
        break;
    }
    case OP_HEIGHT_RESET: m_heightOffset = 0.0f; break;
    // The command gives seconds and Subtitle takes milliseconds: 5 becomes 5000.
    case OP_SUBTITLE: Subtitle(Text(e.a), e.b * 1000); break;
    case OP_CAPTION: {
        const CiCliCaption record = {Text(e.a), Text(e.b), e.c};
        FrBroadcastMessage(UI_MSG_CINEMATIC_CAPTION, &record, 0);
        break;
    }
    case OP_POST_BLEND_IN: PostProcBlendIn(float(e.a) * 0.001f); break;
    case OP_POST_AMOUNT: PostProcSetScalarTarget(float(e.a) * 0.01f); break;
    case OP_POST_PAIR: PostProcSetPairTarget(float(e.a) * 0.01f, float(e.b) * 0.01f); break;
    case OP_POST_BLEND_OUT: PostProcBlendOut(float(e.a) * 0.001f); break;
    // The preset number is in e.c here, not in e.b as for the coloured fade out.
    case OP_POST_COLOR: PostProcSetColorTarget(Preset(e.c).Argb(), float(e.a) * 0.01f, float(e.b) * 0.01f); break;
    case OP_TERRAIN_UPDATE: MapSetTerrainUpdate(e.a); break;
    // e.a counts the turns left; at 0 the chain stops, otherwise the next turn is queued with one
    // less. The group number is in the flags field.
    case OP_GROUP_REPEAT:
        if (e.a)
            TriggerGroup(e.time, e.flags, e.a - 1);
        break;
    // These commands have the character token in e.a, so it is resolved once here.
    // ExecuteCharacter and ExecuteText rely on the token being defined.
    case OP_HEIGHT_FROM_CHARACTER:
    case OP_OPACITY:
    case OP_SAY:
    case OP_SAY_VOICE:
    case OP_EQUIP:
    case OP_ANIMATE:
    case OP_ANIMATE_LOOP:
    case OP_ANIMATE_OFFSET:
    case OP_ANIMATE_LOOP_OFFSET:
    case OP_POSE:
    case OP_SEQUENCE:
    case OP_SEQUENCE_QUERY:
    case OP_SEQUENCE_PARAM:
    case OP_SEQUENCE_LOOP:
        // A character token the server has not defined does nothing.
        if (uint32_t agent = 0; Agent(e.a, &agent))
            ExecuteCharacter(e, agent);
        break;
    default:  // waits keep the cinematic alive until their time
        break;
    }
}

// Reached only through Execute, after the token was found. That a token is defined does not mean
// its agent still exists in the view.
void CCiCliScript::ExecuteCharacter(const CiCliTimed & e, uint32_t agent) {
    switch (e.opcode) {
    case OP_HEIGHT_FROM_CHARACTER:
        // A missing agent leaves the previous height offset in force.
        if (!AvAgentExists(agent))
            LogPrintA(LOG_LEVEL_ERROR, "Character token %d invalid agent", int32_t(e.a));
        else
            m_heightOffset = AvGetViewHeight(agent) - CAMERA_HEIGHT_BASE;
        break;
    // e.b is the opacity in percent, 75 giving 0.75; e.c goes in the argument where the destructor
    // passes 0.
    case OP_OPACITY: AvCharSetOpacity(agent, e.c, float(e.b) * 0.01f); break;
    case OP_SAY:
    case OP_SAY_VOICE: ExecuteText(e); break;
    case OP_EQUIP: AvCharEquip(agent, e.b); break;
    case OP_ANIMATE: AvCharFindAnimation(agent, e.b, 0, 0); break;
    case OP_ANIMATE_LOOP: AvCharFindAnimation(agent, e.b, 1, 0); break;
    case OP_ANIMATE_OFFSET:
    case OP_ANIMATE_LOOP_OFFSET: {
        const bool looping = e.opcode == OP_ANIMATE_LOOP_OFFSET;
        // An offset of 0 is reported but still played; it is the same value the commands without
        // an offset pass.
        if (!e.c)
            LogPrintA(LOG_LEVEL_ERROR, "%s will choose a random animation if offset is 0!",
                      looping ? "CharacterAnimateLoopBeginOffset" : "CharacterAnimateOffset");
        AvCharFindAnimation(agent, e.b, looping ? 1 : 0, e.c);
        break;
    }
    case OP_POSE: AvCharApplyScriptPose(agent); break;
    case OP_SEQUENCE: AvCharPlaySequence(agent, e.b, 0); break;
    case OP_SEQUENCE_QUERY: AvCharQuerySequence(agent, e.b); break;
    case OP_SEQUENCE_PARAM: AvCharSetSequenceParam(agent, e.b, float(e.c) * 0.01f); break;
    case OP_SEQUENCE_LOOP: AvCharPlaySequence(agent, e.b, 1); break;
    default: break;
    }
}

void CCiCliScript::ExecuteText(const CiCliTimed & e) {
    // `at` would throw on an unknown token; the lookup in Execute has ruled that out.
    const uint16_t * name = Text(m_charTokens.at(e.a).name);
    Subtitle(SpeechText(name, Text(e.b)), SPEECH_MS);
    if (e.opcode != OP_SAY_VOICE)
        return;
    // The voiced command carries a second text in e.c. It is only stored here and shown when
    // ShowSpeechLine is called.
    const uint16_t * speech = SpeechText(name, Text(e.c));
    const uint16_t * end = speech;
    while (*end)
        ++end;
    // `end + 1` takes the closing 0 along, because ShowSpeechLine passes the data on as a
    // 0-terminated string.
    m_speech.assign(speech, end + 1);
}

// Works out file, volume, kind and place from the opcode, starts the sound and keeps its handle so
// the script can stop it at its end. A target that can't be found does not silence the sound: it
// is then played without a position.
void CCiCliScript::ExecuteSound(const CiCliTimed & e) {
    // Commands 14, 16 and 18 name the file first; the others a token, then the file.
    const bool plain = e.opcode == OP_SOUND || e.opcode == OP_SOUND_KIND3 || e.opcode == OP_SOUND_KIND4;
    const uint32_t file = plain ? e.a : e.b;
    const uint32_t volume = plain ? e.b : e.c;
    const bool kind4 = e.opcode == OP_SOUND_KIND4 || e.opcode == OP_SOUND_LOOP;
    // Commands 14, 15 and 17 give kind 1, 16 gives 3, and 18 and 19 give 4.
    const uint32_t kind = e.opcode == OP_SOUND_KIND3 ? 3 : kind4 ? 4 : 1;
    const bool atCharacter = e.opcode == OP_SOUND_AT_CHARACTER || e.opcode == OP_SOUND_LOOP;
    if (!file)
        return;
    // Checked before FileIdToName, since the number comes straight from the script.
    if (file > FILE_MAX_ID) {
        LogPrintA(LOG_LEVEL_ERROR, "Cinematic sound file %u: not a file id, ignored", file);
        return;
    }
    uint32_t flags = kind | SOUND_FLAGS;
    // Kinds 1 and 3 have a low bit set, so of the two character commands just OP_SOUND_LOOP, with
    // kind 4, gets this flag.
    if (atCharacter && !(kind & 3))
        flags |= SOUND_AT_CHARACTER;
    bool placed = false;
    Vec3 position = {};
    uint32_t agent = 0;
    // Kept apart from the agent's existence: a looping sound is attached to a defined agent below
    // even when that agent has no position to play at.
    const bool defined = atCharacter && Agent(e.a, &agent);
    if (defined && AvAgentExists(agent)) {
        position = AvGetViewPosition(agent);
        placed = true;
    } else if (e.opcode == OP_SOUND_AT_POSITION) {
        if (const auto found = m_posTokens.find(e.a); found != m_posTokens.end()) {
            position = found->second;
            placed = true;
        }
    }
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(file, name);
    HSound sound = placed ? SndPlayAt(name, flags, position, 0.0f) : SndPlay(name, flags);
    if (!sound)
        return;
    // The volume is a percentage: 40 sets 0.4, and 100 or more leaves the sound as it started.
    if (volume < 100)
        SndSetVolume(sound, float(volume) * 0.01f);
    // The agent is listed once however many loops it gets, so the destructor stops its loop sound
    // once.
    if (e.opcode == OP_SOUND_LOOP && defined) {
        AvCharSetLoopSound(agent, sound);
        if (std::find(m_loopAgents.begin(), m_loopAgents.end(), agent) == m_loopAgents.end())
            m_loopAgents.push_back(agent);
    }
    // New sounds are appended, so the front is the oldest. Sounds that have ended by themselves
    // still count, because nothing here takes them out.
    if (m_sounds.size() >= MAX_SOUNDS) {
        StopSound(m_sounds.front());
        m_sounds.erase(m_sounds.begin());
    }
    m_sounds.push_back(sound);
}
