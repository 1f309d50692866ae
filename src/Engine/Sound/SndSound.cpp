// Sound objects: setup, attenuation, starting with the voice and category limits, 3-D voice
// selection, envelopes and deletion, and the engine's queues and lists of sounds.
#include "Engine/Sound/SndSound.h"
#include "Engine/Sound/SndDecode.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Engine/Sound/SndCategory.h"
#include "Engine/Sound/SndInternal.h"
#include "Engine/Sound/SndReverb.h"
#include "Engine/Sound/SndScript.h"

#include <algorithm>
#include <vector>

namespace ISnd {

// Past this many sounds in the voice queue a new one must out-rank the lowest to start.
constexpr size_t MOST_QUEUED_SOUNDS = 256;
constexpr uint32_t ENVELOPE_FLAGS = SND_FLAG_ENV_VOLUME | SND_FLAG_ENV_PITCH | SND_FLAG_ENV_PAN;
// A sound sits on the update list as long as one of these flags is set. UpdateEnvelopes() clears
// an envelope's flag when that envelope ends, so the meter flag keeps a sound listed for good.
constexpr uint32_t UPDATE_FLAGS = ENVELOPE_FLAGS | SND_FLAG_LEVEL_METER;

// State shared by the whole file. The head of voiceQueue is the sound of lowest rank, the first to
// be given up; the head of scriptQueue is the script due soonest.
struct Sounds {
    TPriQueue<CSoundImp> voiceQueue{&CSoundImp::voiceNode};
    TPriQueue<CSoundImp> scriptQueue{&CSoundImp::scriptNode};
    TList<CSoundImp>     playing{&CSoundImp::playingLink};
    TList<CSoundImp>     update{&CSoundImp::updateLink};
    // Takes looping 3-D sounds only. Other 3-D sounds have their audibility settled once, in
    // Start().
    TList<CSoundImp>     list3d{&CSoundImp::link3d};
    TList<CSoundImp>     all{&CSoundImp::allLink};
    uint32_t             streamed = 0;  // streamed sounds with a voice
    // Numbers the entries of both queues. SndSoundsRunScripts() also uses it to tell entries made
    // during its pass from older ones.
    uint32_t             sequence = 0;
    CSoundImp *          running = nullptr;  // the sound whose script runs, until it is deleted
    CSoundWalk *         walks = nullptr;    // the innermost walk under way
};

Sounds & SoundState() {
    static Sounds s_sounds;
    return s_sounds;
}


// Squared, which spares a root; whatever it is compared with has to be squared too.
float DistanceSq(const Vec3 & a, const Vec3 & b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

size_t Count(const CListHead & list) {
    size_t count = 0;
    for (void * node = ListNext(&list, nullptr); node; node = ListNext(&list, node))
        ++count;
    return count;
}

} // namespace ISnd

// The higher the rank, the longer a sound keeps its place. Loop beats category, and categories 2
// to 4 beat the priority flag: category 2 gives 3 with or without that flag, while category 1
// rises from 1 to 2 with it. A loop's 6 is the top, so no newcomer can out-rank it.
uint32_t SndSoundRank(uint32_t flags) {
    if (flags & SND_FLAG_LOOP)
        return 6;
    switch (flags & SND_FLAG_CATEGORY_MASK) {
    case 4:
        return 5;
    case 3:
        return 4;
    case 2:
        return 3;
    default:
        break;
    }
    if (flags & SND_FLAG_PRIORITY)
        return 2;
    return (flags & SND_FLAG_CATEGORY_MASK) == 1 ? 1 : 0;
}

// Walks form a chain through m_outer, innermost first, so that a deletion during nested walks can
// correct each of them.
CSoundWalk::CSoundWalk(const TList<CSoundImp> & list)
    : m_list(list), m_next(list.Head()), m_outer(ISnd::SoundState().walks) {
    ISnd::SoundState().walks = this;
}

CSoundWalk::~CSoundWalk() {
    // Walks have to end in the reverse order of their start, which scoped objects on the stack
    // give.
    ASSERT(ISnd::SoundState().walks == this);
    ISnd::SoundState().walks = m_outer;
}

// Steps past the sound before handing it out, so the caller may delete what it gets.
CSoundImp * CSoundWalk::Next() {
    CSoundImp * sound = m_next;
    if (sound)
        m_next = m_list.Next(sound);
    return sound;
}

// Moves each walk that would visit this sound next on to the one after it. It reads the sound's
// own link, so it has to run before the sound is unlinked.
void CSoundWalk::Forget(const CSoundImp * sound) {
    for (CSoundWalk * walk = ISnd::SoundState().walks; walk; walk = walk->m_outer) {
        if (walk->m_next == sound)
            walk->m_next = walk->m_list.Next(sound);
    }
}

CSoundHandle::~CSoundHandle() {
    // Kept in a local because DetachHandle() clears the member.
    CSoundImp * playing = sound;
    if (!playing)
        return;
    playing->DetachHandle();
    // Loops and scripts end with their handle; other sounds play on without one and are removed by
    // SndSoundsCheckPlaying().
    if (playing->GetScriptContext() || (playing->Flags() & SND_FLAG_LOOP))
        SndSoundDelete(playing);
}

CSoundImp::CSoundImp(CSndCache * entry, CSoundHandle * handle, uint32_t flags, const SndPlayParams & request)
    : m_entry(entry) {
    ISnd::Sounds & s = ISnd::SoundState();
    m_params = request;
    // The destructor frees these envelopes, so the sound needs copies of its own and not the
    // caller's.
    SndEnvelopeCopy(&m_params.volumeEnv, request.volumeEnv);
    SndEnvelopeCopy(&m_params.pitchEnv, request.pitchEnv);
    SndEnvelopeCopy(&m_params.panEnv, request.panEnv);
    // The flags argument replaces whatever flags came with the request.
    m_params.flags = flags;
    ASSERT((flags & SND_FLAG_CATEGORY_MASK) < SND_VOLUME_CATEGORIES);
    m_handle = handle;
    SndVoiceEnvDefaults(&m_env);
    if (handle)
        handle->sound = this;
    entry->AttachSound(this);
    ListLinkTail(&s.all, this);

    if (!(m_params.flags & SND_FLAG_CATEGORY_KEY)) {
        m_params.categoryKey = SndCategoryDefaultKey();
        m_params.flags |= SND_FLAG_CATEGORY_KEY;
    }
    if (!(m_params.flags & SND_FLAG_VOLUME))
        m_params.volume = 0;
    if (m_params.flags & ISnd::UPDATE_FLAGS) {
        ListLinkTail(&s.update, this);
        // Envelopes are evaluated here already, so that the attenuation worked out below starts
        // from the envelope's level and not from the requested volume.
        if (m_params.flags & SND_FLAG_ENV_PITCH)
            m_params.pitch = SndEnvelopeValue(&m_params.pitchEnv);
        if (m_params.flags & SND_FLAG_ENV_PAN)
            m_params.pan = SndEnvelopeValue(&m_params.panEnv);
        if (m_params.flags & SND_FLAG_ENV_VOLUME)
            m_params.volume = SndEnvelopeLevel(&m_params.volumeEnv);
    }
    // A key without a category plays in the default one.
    m_category = SndCategoryFind(m_params.categoryKey);
    // The caller's category wins over the key's. It has to be settled before EnterVoiceQueue(),
    // which takes the rank from these flags.
    if (!(m_params.flags & SND_FLAG_CATEGORY_MASK))
        m_params.flags |= m_category->GetSoundType();
    ComputeAttenuation(false);
    // The place in the queue is taken at creation, before there is a voice, so sounds still
    // waiting for data count towards the limit.
    EnterVoiceQueue();
}

// Everything the sound holds goes back: its handle, stream bytes, entry, voice and places.
CSoundImp::~CSoundImp() {
    ISnd::Sounds & s = ISnd::SoundState();
    // Tells SndSoundsRunScripts() that the sound whose script it is running no longer exists.
    if (s.running == this)
        s.running = nullptr;
    // First, while the sound is still on its lists.
    CSoundWalk::Forget(this);
    SndReverbRemoveSource(this);
    DetachHandle();
    // Undoes what StartStream() added once its stream was ready. A stream still waiting has the
    // flag but no voice and added nothing, hence both tests; they have to come before m_voice is
    // cleared.
    if ((m_params.flags & SND_FLAG_STREAMED) && m_voice) {
        m_entry->ReleaseStreamBytes();
        ASSERT(s.streamed);
        --s.streamed;
    }
    m_entry->DetachSound(this);
    if (m_voice)
        SndGetDevice()->Release(m_voice);
    m_voice = nullptr;
    // Start() sets this flag together with AddPlaying(), so a sound refused earlier, or a 3-D
    // loop, takes nothing off the count.
    if (m_params.flags & SND_FLAG_VOICED) {
        ASSERT(m_category->GetPlayingCount() > 0);
        m_category->RemovePlaying();
    }
    HandleCloseSafe(m_script);
    HandleCloseSafe(m_task);
    SndEnvelopeFree(&m_params.volumeEnv);
    SndEnvelopeFree(&m_params.pitchEnv);
    SndEnvelopeFree(&m_params.panEnv);
    // The links and queue nodes leave their lists and queues as members.
}

void CSoundImp::DetachHandle() {
    if (m_handle)
        m_handle->sound = nullptr;
    m_handle = nullptr;
}

// Small moves are dropped without being stored, so they add up against the last accepted position.
// With a threshold of 4, a move of 1 gives 1 and is ignored; a second one the same way gives 2 * 2
// = 4, which is no longer below 4, and is taken.
void CSoundImp::SetPosition(const Vec3 & position) {
    if (!(m_params.flags & SND_FLAG_3D_MOVABLE))
        return;
    if (ISnd::DistanceSq(position, m_params.position) < SndGetQualityPreset().moveThreshold)
        return;
    m_params.position = position;
    ISnd::State().reselect = true;
    if (m_voice)
        SndGetDevice()->SetPosition3D(m_voice, position);
    if (m_script)
        SndScriptSetPosition(m_script, position);
}

void CSoundImp::SetVolume(float volume) {
    // The parameters keep the volume in millibels, while the script is given the value as passed
    // in.
    m_params.handleVolume = SndMilliBelFromVolume(volume);
    Recompute();
    if (m_script)
        SndScriptSetVolume(m_script, volume);
}

void CSoundImp::Recompute() {
    ComputeAttenuation(true);
}

// The device hears only of real changes. Callers pass false when there is no voice yet or when
// PlaySound() is about to receive the parameters anyway.
void CSoundImp::ComputeAttenuation(bool tellDevice) {
    const int32_t keyVolume = (m_params.flags & SND_FLAG_CATEGORY_KEY) ? m_category->GetVolume() : 0;
    const int32_t attenuation = ISnd::EffectiveAttenuation(m_params, keyVolume);
    if (attenuation == m_params.attenuation)
        return;
    m_params.attenuation = attenuation;
    if (tellDevice && m_voice)
        SndGetDevice()->SetVolume(m_voice, attenuation);
}

bool CSoundImp::Audible() const {
    const ISnd::Engine & e = ISnd::State();
    float range = e.audibleRangeSq;
    // The range scales a distance, so it is squared to scale a squared one: with 100 as the
    // general value, a range of 2 gives 400, twice as far. A range of 0 leaves the general value
    // in force.
    if ((m_params.flags & SND_FLAG_RANGE) && m_params.range != 0.0f)
        range *= m_params.range * m_params.range;
    return ISnd::DistanceSq(e.listenerPosition, m_params.position) < range;
}

void CSoundImp::EnterVoiceQueue() {
    ISnd::Sounds & s = ISnd::SoundState();
    // Does nothing if the sound is already queued, so a sound never holds two places.
    if (!voiceNode.queue)
        PriQPush(&s.voiceQueue, this, SndSoundRank(m_params.flags), s.sequence++);
}

void CSoundImp::LeaveVoiceQueue() {
    if (voiceNode.queue)
        PriQRemove(&ISnd::SoundState().voiceQueue, this);
}

// Keeps the sound but gives up its place and voice until GainVoice(). While virtual it counts as
// alive without a voice.
void CSoundImp::MakeVirtual() {
    m_virtual = 1;
    LeaveVoiceQueue();
    // A stream keeps its voice, which is the stream's own buffer and could not be made again by
    // CreateVoice(). The destructor also relies on it to give back the stream count.
    if (m_voice && !(m_params.flags & SND_FLAG_STREAMED)) {
        SndGetDevice()->Release(m_voice);
        m_voice = nullptr;
    }
}

void CSoundImp::PlayVoice() {
    ComputeAttenuation(false);
    if (m_params.flags & SND_FLAG_3D) {
        // The voice gets its reverb settings before it starts to play.
        UpdateVoiceEnv();
        ISnd::State().reselect = true;
    }
    SndGetDevice()->PlaySound(&m_params, &m_entry->GetFormat(), m_voice);
#ifdef OV_DEV
    SndDevReportStart(SND_DEV_START_VOICE, m_entry->GetName());
#endif
}

void CSoundImp::UpdateVoiceEnv() {
    SndVoiceEnvUpdate(m_params.position, m_category->GetEffects(), &m_env, &m_nextTestSec, &m_occlusionTarget);
    SndGetDevice()->SetVoiceReverb(m_voice, &m_env);
}

// False means the sound gets no voice and the caller has to delete it; true means it is playing or
// waits as a virtual 3-D loop.
bool CSoundImp::Start() {
    ISnd::Sounds & s = ISnd::SoundState();
    const uint32_t now = SndGetTimeMs();
    m_startMs = m_envelopeMs = m_meterMs = now;
    // Only mono sounds are placed in 3-D. One with more channels loses both flags and goes on as a
    // plain sound.
    if ((m_params.flags & (SND_FLAG_3D | SND_FLAG_3D_MOVABLE)) && m_entry->GetFormat().channels > 1) {
        m_params.flags &= ~(SND_FLAG_3D | SND_FLAG_3D_MOVABLE);
        if (const uint32_t id = FileNameToId(m_entry->GetName()))
            LogPrintA(0, "CSoundImp: 3d sound not mono (%#08x)", id);
        else
            LogPrintW(0, L"CSoundImp: 3d sound not mono (%ls)", m_entry->GetName());
    }
    if (m_params.flags & SND_FLAG_3D) {
        // A 3-D loop starts silent and leaves the limits below alone: SndSoundsSelect3DVoices()
        // gives it a voice when it is near enough and its category has room.
        if (m_params.flags & SND_FLAG_LOOP) {
            ListLinkTail(&s.list3d, this);
            MakeVirtual();
            return true;
        }
        // A short sound out of range is dropped for good, since it would not be picked up again
        // when the listener comes nearer.
        if (!(m_params.flags & SND_FLAG_STREAMED) && !Audible())
            return false;
    }
    // This sound has been in the queue since its constructor, so the limit is met with 255 others.
    // A rank of 3 displaces a lowest of 1, but not another 3: on a tie the older sound stays.
    if (s.voiceQueue.Count() >= ISnd::MOST_QUEUED_SOUNDS) {
        CSoundImp * lowest = s.voiceQueue.Head();
        if (lowest == this || SndSoundRank(m_params.flags) <= SndSoundRank(lowest->m_params.flags))
            return false;
        SndSoundDelete(lowest);
    }
    // Checked after the deletion above, which may have freed a place in this same category.
    if (m_category->GetPlayingCount() >= m_category->GetVoiceLimit())
        return false;
    // A stream already has its voice from StartStream().
    if (!(m_params.flags & SND_FLAG_STREAMED)) {
        m_voice = m_entry->CreateVoice();
        if (!m_voice)
            return false;
    }
    m_params.flags |= SND_FLAG_VOICED;
    m_category->AddPlaying();
    // Only sounds that end by themselves are polled; a loop plays until something deletes it.
    if (!(m_params.flags & SND_FLAG_LOOP))
        ListLinkTail(&s.playing, this);
    PlayVoice();
    return true;
}

// Called again until it stops returning WAITING. The first call only starts the task, so a stream
// is ready on the second call at the earliest.
CSoundImp::Stream CSoundImp::StartStream() {
    if (!m_task) {
        m_task = m_entry->StartStreamTask();
        m_params.flags |= SND_FLAG_STREAMED;
        return Stream::WAITING;
    }
    SndSound * sound = nullptr;
    uint32_t bytes = 0;
    SndWaveFormat format{};
    if (!m_entry->PollStreamTask(m_task, &sound, &bytes, &format))
        return Stream::WAITING;
    // Data that gives no stream ends the sound as a whole file that gives no sound does.
    if (!sound)
        return Stream::FAILED;
    const bool hadVoice = m_voice != nullptr;
    m_voice = reinterpret_cast<SndVoice *>(sound);
    if (!hadVoice)
        m_entry->ClearPending();
    m_entry->AddStreamBytes();
    ++ISnd::SoundState().streamed;
    return Stream::READY;
}

bool CSoundImp::IsAlive() const {
    return m_virtual || m_script || (m_voice && SndGetDevice()->IsPlaying(m_voice));
}

// Queued with the current time as its priority, so the script is due at once. The sound also keeps
// its place in the voice queue and can be displaced from there.
void CSoundImp::StartScript() {
    ASSERT(!m_voice && !m_script);
    m_script = SndScriptCreateContext(m_entry->GetScriptCode(), m_params.position, m_params.range, m_params.flags);
    ISnd::Sounds & s = ISnd::SoundState();
    PriQPush(&s.scriptQueue, this, SndGetTimeMs(), s.sequence++);
}

void CSoundImp::OnCategoryChanged(uint32_t volumeCategory) {
    if ((m_params.flags & SND_FLAG_CATEGORY_MASK) == volumeCategory)
        Recompute();
}

float CSoundImp::GetLevel() const {
    if (m_script)
        return SndScriptGetLevel(m_script);
    return m_entry->GetLevel();
}

void CSoundImp::ResetScript() {
    if (m_script)
        SndScriptReset(m_script);
}

void CSoundImp::StopScript(uint32_t fadeMs) {
    if (m_script)
        SndScriptStop(m_script, fadeMs);
}

void CSoundImp::SendScript(uint32_t key, uint32_t value) {
    if (m_script)
        SndScriptContextSend(m_script, key, int32_t(value));
}

// A voice for a sound the 3-D selection keeps.
void CSoundImp::GainVoice() {
    if (m_virtual) {
        m_virtual = 0;
        EnterVoiceQueue();
    }
    // The selection calls this for sounds that already have a voice too; those playing are left as
    // they are.
    if (m_voice) {
        // A stream's buffer is the voice from its start; a looping one starts here.
        if ((m_params.flags & SND_FLAG_STREAMED) && !SndGetDevice()->IsPlaying(m_voice))
            PlayVoice();
        return;
    }
    // If no voice can be had, the sound stays on the 3-D list without one, and the next selection
    // that keeps it tries again.
    m_voice = m_entry->CreateVoice();
    if (m_voice)
        PlayVoice();
}

void CSoundImp::UpdateEnvelopes(uint32_t now) {
    CSndDevice * device = SndGetDevice();
    // Steps are taken at most once per interval, but each covers all the time since the last. With
    // an interval of 50 and calls 20 ms apart, the calls at 20 and 40 do nothing and the one at 60
    // advances by 60. The unsigned difference stays right when the clock wraps.
    if ((m_params.flags & ISnd::ENVELOPE_FLAGS) &&
        now - m_envelopeMs >= uint32_t(SndGetQualityPreset().updateIntervalMs)) {
        const uint32_t passed = now - m_envelopeMs;
        m_envelopeMs = now;
        if (m_params.flags & SND_FLAG_ENV_VOLUME) {
            m_params.volumeEnv.elapsedMs += passed;
            const int32_t level = SndEnvelopeLevel(&m_params.volumeEnv);
            if (level != m_params.volume) {
                m_params.volume = level;
                Recompute();
            }
            // Tested after the level is applied, so the envelope's last value stays in force once
            // its flag is gone.
            if (SndEnvelopeEnded(m_params.volumeEnv))
                m_params.flags &= ~SND_FLAG_ENV_VOLUME;
        }
        if (m_params.flags & SND_FLAG_ENV_PITCH) {
            m_params.pitchEnv.elapsedMs += passed;
            const float pitch = SndEnvelopeValue(&m_params.pitchEnv);
            if (pitch != m_params.pitch) {
                m_params.pitch = pitch;
                // Without a voice the new pitch just stays in the parameters, which PlaySound()
                // receives later. With one, 22050 samples per second at pitch 2 become 44100.
                if (m_voice)
                    device->SetFrequency(m_voice, uint32_t(float(m_entry->GetFormat().samplesPerSec) * pitch));
            }
            if (SndEnvelopeEnded(m_params.pitchEnv))
                m_params.flags &= ~SND_FLAG_ENV_PITCH;
        }
        if (m_params.flags & SND_FLAG_ENV_PAN) {
            m_params.panEnv.elapsedMs += passed;
            const float pan = SndEnvelopeValue(&m_params.panEnv);
            if (pan != m_params.pan) {
                m_params.pan = pan;
                if (m_voice)
                    device->SetPan(m_voice, pan);
            }
            if (SndEnvelopeEnded(m_params.panEnv))
                m_params.flags &= ~SND_FLAG_ENV_PAN;
        }
    }
    if ((m_params.flags & SND_FLAG_LEVEL_METER) && IsAlive()) {
        // At least 1 ms, so that two calls within one millisecond do not pass a time of zero.
        m_entry->UpdateFilter(std::max(now - m_meterMs, 1u));
        m_meterMs = now;
    }
}

// What the engine's update and the sound's own life need of its private parts.
struct SndSoundAccess {
    static void     SetDistance(CSoundImp & sound, float d) { sound.m_distanceSq = d; }
    static float    Distance(const CSoundImp & sound) { return sound.m_distanceSq; }
    static bool     Audible(const CSoundImp & sound) { return sound.Audible(); }
    static void     MakeVirtual(CSoundImp & sound) { sound.MakeVirtual(); }
    static void     GainVoice(CSoundImp & sound) { sound.GainVoice(); }
    static void     UpdateEnvelopes(CSoundImp & sound, uint32_t now) { sound.UpdateEnvelopes(now); }
    static void     Recompute(CSoundImp & sound) { sound.Recompute(); }
    static void     UpdateVoiceEnv(CSoundImp & sound) { sound.UpdateVoiceEnv(); }
};

void SndSoundDelete(CSoundImp * sound) {
    ASSERT(sound);
    delete sound;
}

// False means the data is not there yet and the call has to be repeated. True means the matter is
// settled, which includes the sound having been deleted, so the caller must not use the pointer
// afterwards.
bool SndSoundStartReady(CSoundImp * sound) {
    CSndCache * entry = sound->Entry();
    if (entry->GetFlags() & SND_FLAG_STREAMED) {
        const CSoundImp::Stream stream = sound->StartStream();
        if (stream == CSoundImp::Stream::WAITING)
            return false;
        if (stream == CSoundImp::Stream::FAILED) {
            SndSoundDelete(sound);
            return true;
        }
    }
    if (entry->GetScriptCode())
        sound->StartScript();
    else if (!sound->Start())
        SndSoundDelete(sound);
    return true;
}

// Spreads the polling over calls: it deletes ended sounds from the head until it meets a live one,
// moves that to the tail and stops. With A live, B ended and C live, the first call moves A, and
// the second deletes B and moves C.
void SndSoundsCheckPlaying() {
    ISnd::Sounds & s = ISnd::SoundState();
    const uint32_t now = SndGetTimeMs();
    while (CSoundImp * sound = s.playing.Head()) {
        // A timed loop is judged by the clock alone: with loopMs at 5000 it goes once 5000 ms have
        // passed since Start(), whatever its voice is doing.
        const bool alive = (sound->Flags() & SND_FLAG_TIMED_LOOP)
                               ? now - sound->StartMs() < sound->Params().loopMs
                               : sound->IsAlive();
        if (alive) {
            ListLinkTail(&s.playing, sound);
            return;
        }
        SndSoundDelete(sound);
    }
}

void SndSoundsRunScripts() {
    ISnd::Sounds & s = ISnd::SoundState();
    const uint32_t now = SndGetTimeMs();
    // Scripts that scripts start in this pass run at the next update: a script that plays
    // itself cannot keep one update going.
    const uint32_t first = s.sequence;
    while (CSoundImp * sound = s.scriptQueue.Head()) {
        // The signed difference keeps the order right when the clock wraps: due at 5 with now at
        // 0xFFFFFFFB gives 10, so it is not yet due. The sequence test works the same way.
        if (int32_t(sound->scriptNode.priority - now) > 0 || int32_t(sound->scriptNode.sequence - first) >= 0)
            return;
        // A run may delete its own sound (a start that takes the lowest place in the voice
        // queue, a script callback): the context lives to the end of the run.
        s.running = sound;
        const HSndScriptContext context = sound->GetScriptContext();
        const uint32_t delay = SndScriptRun(context);
        // The sound was deleted during its own run, so neither it nor its queue node may be
        // touched.
        if (!s.running)
            continue;
        s.running = nullptr;
        if (SndScriptTakeEnvChanged(context))
            SndReverbAddSource(sound);
        // A delay of 0 means the script has finished.
        if (!delay) {
            SndSoundDelete(sound);
            continue;
        }
        // Counted from the start of the pass, so the time the scripts take to run does not push
        // the next run back.
        PriQUpdateNode(&s.scriptQueue, sound, now + delay, s.sequence++);
    }
}

void SndSoundsSelect3DVoices() {
    ISnd::Sounds & s = ISnd::SoundState();
    const Vec3 listener = ISnd::State().listenerPosition;
    std::vector<CSoundImp *> audible;
    for (CSoundImp * sound = s.list3d.Head(); sound; sound = s.list3d.Next(sound)) {
        // Stored once per pass, so the sort below compares fixed values.
        SndSoundAccess::SetDistance(*sound, ISnd::DistanceSq(listener, sound->Params().position));
        if (SndSoundAccess::Audible(*sound))
            audible.push_back(sound);
        else if (!sound->GetScriptContext() && !sound->IsVirtual())
            SndSoundAccess::MakeVirtual(*sound);
    }
    // Groups the sounds by category, nearest first within each. The order of the categories
    // themselves does not matter; std::less is used because it gives unrelated pointers a
    // consistent order.
    std::sort(audible.begin(), audible.end(), [](const CSoundImp * a, const CSoundImp * b) {
        if (a->Category() != b->Category())
            return std::less<const CSndCategory *>()(a->Category(), b->Category());
        return SndSoundAccess::Distance(*a) < SndSoundAccess::Distance(*b);
    });
    int32_t taken = 0;
    const CSndCategory * category = nullptr;
    for (CSoundImp * sound : audible) {
        if (sound->Category() != category) {
            category = sound->Category();
            taken = 0;
        }
        // The limit applies to each category by itself. With a limit of 2 and squared distances of
        // 1, 4 and 9, the first two get voices and the third turns virtual.
        if (taken++ < category->GetVoiceLimit())
            SndSoundAccess::GainVoice(*sound);
        else if (!sound->GetScriptContext() && !sound->IsVirtual())
            SndSoundAccess::MakeVirtual(*sound);
    }
}

void SndSoundsUpdate() {
    ISnd::Sounds & s = ISnd::SoundState();
    const uint32_t now = SndGetTimeMs();
    CSoundImp * next = nullptr;
    for (CSoundImp * sound = s.update.Head(); sound; sound = next) {
        // Read ahead, because the sound may leave the list below and lose its link.
        next = s.update.Next(sound);
        SndSoundAccess::UpdateEnvelopes(*sound, now);
        if (!(sound->Flags() & ISnd::UPDATE_FLAGS))
            ListRemove(&s.update, sound);
    }
}

void SndSoundsUpdateVoiceEnvs() {
    ISnd::Sounds & s = ISnd::SoundState();
    for (CSoundImp * sound = s.all.Head(); sound; sound = s.all.Next(sound)) {
        if (sound->GetVoice())
            SndSoundAccess::UpdateVoiceEnv(*sound);
    }
}

void SndSoundsCategoryChanged(uint32_t volumeCategory) {
    ISnd::Sounds & s = ISnd::SoundState();
    for (CSoundImp * sound = s.all.Head(); sound; sound = s.all.Next(sound))
        sound->OnCategoryChanged(volumeCategory);
}

void SndSoundsRecomputeAll() {
    ISnd::Sounds & s = ISnd::SoundState();
    for (CSoundImp * sound = s.all.Head(); sound; sound = s.all.Next(sound))
        SndSoundAccess::Recompute(*sound);
}

void SndSoundsDeleteAll(bool keepScripts) {
    // Deleting a script deletes its looping and scripted children with it.
    CSoundWalk walk(ISnd::SoundState().all);
    // A plain loop would not do, as one deletion can take several sounds. If script A goes and
    // takes its child B, the walk's next, Forget() moves the walk on to C before B is gone.
    while (CSoundImp * sound = walk.Next()) {
        if (keepScripts && sound->GetScriptContext())
            sound->ResetScript();
        else
            SndSoundDelete(sound);
    }
}

void SndSoundsFadeVoices(uint32_t fadeMs) {
    ISnd::Sounds & s = ISnd::SoundState();
    for (CSoundImp * sound = s.all.Head(); sound; sound = s.all.Next(sound)) {
        // A fade time of 0 leaves the voices alone. The VOICED test passes over 3-D loops, which
        // get their voices from the selection and not from Start().
        if (fadeMs && sound->GetVoice() && !sound->IsVirtual() && (sound->Flags() & SND_FLAG_VOICED))
            SndDecodeStartFade(sound->GetVoice(), fadeMs, sound->GetAttenuation());
    }
}

// Counts places in the queue rather than voices: sounds waiting for data and scripted sounds are
// included, virtual ones are not.
uint32_t SndSoundsVoiced() {
    return uint32_t(ISnd::SoundState().voiceQueue.Count());
}

uint32_t SndSoundsStreamed() {
    return ISnd::SoundState().streamed;
}

uint32_t SndSoundsScripted() {
    return uint32_t(ISnd::SoundState().scriptQueue.Count());
}

#ifdef OV_DEV
SndSoundCounts SndDevSoundCounts() {
    ISnd::Sounds & s = ISnd::SoundState();
    return {uint32_t(ISnd::Count(s.all)),     uint32_t(s.voiceQueue.Count()), uint32_t(s.scriptQueue.Count()),
            uint32_t(ISnd::Count(s.playing)), uint32_t(ISnd::Count(s.update)), uint32_t(ISnd::Count(s.list3d)),
            s.streamed};
}
#endif

// Says nothing of loops, scripts or sounds still waiting for data, as none of them are on this
// list.
bool SndSoundsPlayingEmpty() {
    return ISnd::SoundState().playing.Empty();
}
