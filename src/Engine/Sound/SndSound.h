// Sound objects: one playing instance of a sound file, with its voice, envelopes and place in
// the engine's queues and lists; the handle object behind an HSound; and what a sound asks of
// the cache entry that holds its data.
#pragma once
#include "Base/rtl/Handle.h"
#include "Base/rtl/List.h"
#include "Base/rtl/PriQ.h"
#include "Engine/Sound/SndDevice.h"
#include "Engine/Sound/SndEnvProps.h"

#include <cstdint>

class CSndCategory;
class CSoundImp;
using HDecodeTask = HandleRec *;
using HSndScriptContext = HandleRec *;

// A cache entry as its sounds see it.
class CSndCache {
public:
    virtual ~CSndCache() = default;
    virtual void                  AttachSound(CSoundImp * sound) = 0;
    virtual void                  DetachSound(CSoundImp * sound) = 0;
    virtual void                  ReleaseStreamBytes() = 0;
    virtual const SndWaveFormat & GetFormat() const = 0;
    virtual const wchar_t *       GetName() const = 0;
    virtual uint32_t              GetFlags() const = 0;
    // A voice of the entry's device sound, or null.
    virtual SndVoice *            CreateVoice() = 0;
    virtual HDecodeTask           StartStreamTask() = 0;
    // True once the task has made the device sound; the stream buffer bytes and format with it.
    virtual bool                  PollStreamTask(HDecodeTask task, SndSound ** sound, uint32_t * bytes,
                                                 SndWaveFormat * format) = 0;
    virtual void                  ClearPending() = 0;
    virtual void                  AddStreamBytes() = 0;
    virtual void                  UpdateFilter(uint32_t elapsedMs) = 0;
    virtual float                 GetLevel() const = 0;
    // The entry's script code, or null when it holds sound data.
    virtual HandleRec *           GetScriptCode() const = 0;
};

// The object behind an HSound: it knows its sound while the sound lives.
class CSoundHandle final : public CRefCounted {
public:
    // Its sound plays on unless it loops or runs a script.
    ~CSoundHandle() override;
    CSoundImp * sound = nullptr;
};

// The cache entry's link; nothing else of a sound is common.
class CSound {
public:
    virtual ~CSound() = default;
    CListLink entryLink;
};

class CSoundImp final : public CSound {
public:
    CSoundImp(CSndCache * entry, CSoundHandle * handle, uint32_t flags, const SndPlayParams & request);
    ~CSoundImp() override;
    CSoundImp(const CSoundImp &) = delete;
    CSoundImp & operator=(const CSoundImp &) = delete;

    void              DetachHandle();
    void              SetPosition(const Vec3 & position);
    void              SetVolume(float volume);
    HSndScriptContext GetScriptContext() const { return m_script; }
    SndVoice *        GetVoice() const { return m_voice; }
    int32_t           GetAttenuation() const { return m_params.attenuation; }
    bool              IsVirtual() const { return m_virtual != 0; }
    // Whether the sound's stream is made yet; a failed one is deleted by the caller.
    enum class Stream { WAITING, READY, FAILED };
    Stream            StartStream();
    // A false result means the caller deletes the sound.
    bool              Start();
    bool              IsAlive() const;
    void              StartScript();
    void              StopScript(uint32_t fadeMs);
    void              SendScript(uint32_t key, uint32_t value);
    void              OnCategoryChanged(uint32_t volumeCategory);
    int32_t           GetVolumeAttenuation() const { return m_params.handleVolume; }
    float             GetLevel() const;
    void              ResetScript();

    uint32_t             Flags() const { return m_params.flags; }
    const SndPlayParams & Params() const { return m_params; }
    CSndCache *          Entry() const { return m_entry; }
    CSndCategory *       Category() const { return m_category; }
    uint32_t             StartMs() const { return m_startMs; }

    // The engine's collections; a sound is on each only while the rules say so.
    CPriQNode voiceNode;   // by rank, lowest first
    CPriQNode scriptNode;  // by due time
    CListLink playingLink;
    CListLink updateLink;
    CListLink link3d;
    CListLink allLink;

private:
    friend struct SndSoundAccess;

    void Recompute();
    void ComputeAttenuation(bool tellDevice);
    bool Audible() const;
    void EnterVoiceQueue();
    void LeaveVoiceQueue();
    void MakeVirtual();
    void GainVoice();
    void UpdateEnvelopes(uint32_t now);
    void PlayVoice();
    void UpdateVoiceEnv();

    SndPlayParams     m_params;
    float             m_distanceSq = 0;
    CSoundHandle *    m_handle = nullptr;
    SndVoice *        m_voice = nullptr;
    HSndScriptContext m_script = nullptr;
    CSndCache *       m_entry;
    uint32_t          m_startMs = 0;
    uint32_t          m_envelopeMs = 0;
    uint32_t          m_meterMs = 0;
    HDecodeTask       m_task = nullptr;
    int32_t           m_virtual = 0;
    CSndCategory *    m_category = nullptr;
    SndVoiceEnvProps  m_env;
    float             m_nextTestSec = 0;  // sound clock seconds; 0 before the first sight test
    float             m_occlusionTarget = 1.0f;
};

// A walk over a list of sounds whose steps may delete other sounds (a script's children, the
// sound a start takes the voice of): deleting the walk's next sound moves the walk past it.
class CSoundWalk {
public:
    explicit CSoundWalk(const TList<CSoundImp> & list);
    ~CSoundWalk();
    CSoundWalk(const CSoundWalk &) = delete;
    CSoundWalk & operator=(const CSoundWalk &) = delete;

    // The next sound, or null at the end.
    CSoundImp * Next();
    // Called by a sound that is going.
    static void Forget(const CSoundImp * sound);

private:
    const TList<CSoundImp> & m_list;
    CSoundImp *              m_next;
    CSoundWalk *             m_outer;
};

// The rank that decides which sound loses its voice first: looping sounds keep theirs longest.
uint32_t SndSoundRank(uint32_t flags);
// The value of an envelope at its elapsed time, moving its current point on.
float   SndEnvelopeValue(SndEnvelope * envelope);
int32_t SndEnvelopeLevel(SndEnvelope * envelope);
bool    SndEnvelopeEnded(const SndEnvelope & envelope);
void    SndEnvelopeAdd(SndEnvelope * envelope, SndEnvPoint point);
void    SndEnvelopeCopy(SndEnvelope * to, const SndEnvelope & from);
void    SndEnvelopeFree(SndEnvelope * envelope);

// The engine's per-frame steps and whole-engine operations over the sounds.
void SndSoundsCheckPlaying();
void SndSoundsRunScripts();
void SndSoundsSelect3DVoices();
void SndSoundsUpdate();
// Every sound that holds a voice hands the device its send record.
void SndSoundsUpdateVoiceEnvs();
void SndSoundsCategoryChanged(uint32_t volumeCategory);
void SndSoundsRecomputeAll();
// Deletes every sound; with keepScripts, those that run a script stay (after a device change).
void SndSoundsDeleteAll(bool keepScripts);
void SndSoundDelete(CSoundImp * sound);
// Starts a sound whose entry's data is ready (its stream, its script or its voice); false while
// its stream is still being made. A sound that cannot start is deleted.
bool SndSoundStartReady(CSoundImp * sound);
// Every voiced sound that is not virtual fades its voice out on the decode thread.
void SndSoundsFadeVoices(uint32_t fadeMs);
// Counts behind the statistics and the voice scale.
uint32_t SndSoundsVoiced();
uint32_t SndSoundsStreamed();
uint32_t SndSoundsScripted();
bool     SndSoundsPlayingEmpty();
#ifdef OV_DEV
struct SndSoundCounts {
    uint32_t all, voiceQueue, scriptQueue, playing, update, list3d, streamed;
};
SndSoundCounts SndDevSoundCounts();
#endif

// Finds or makes the cache entry of a name and creates the sound on it.
void SndCacheRequest(const wchar_t name[], CSoundHandle * handle, uint32_t flags, SndPlayParams * request);
#ifdef OV_DEV
// Test seam: an entry that serves a name ahead of the cache, its data ready at once (null takes
// it away).
void SndDevSetTestEntry(const wchar_t name[], CSndCache * entry);
#endif
