// Music objects: opened by scripts, stepped once a frame from opening to done, one at a time.
#include "Engine/Sound/SndMusic.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Riff.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/SndCache.h"
#include "Engine/Sound/SndCategory.h"
#include "Engine/Sound/SndDecode.h"
#include "Engine/Sound/SndInternal.h"
#include "Engine/Sound/SndMusicAddOn.h"
#include "Engine/Sound/SndSound.h"

#include <algorithm>
#include <memory>
#include <string>

namespace ISndMusic {

// SndMusicOpen files its handle object under this key and Get asks for it by the same one, so a
// handle of another kind gives no music object.
constexpr uint32_t HANDLE_KEY = HandleKey("amus");
constexpr uint32_t DEFAULT_FADE_MS = 1000;
constexpr uint32_t LONGEST_FADE_MS = 3500;
constexpr uint32_t STEP_MS = 50;
// A container type that ReadFile turns down: such a file ends the music before a decode task is
// started.
constexpr uint8_t  SCRIPT_CONTAINER = 8;

// The normal path is OPENING, LOADING, PLAYING, then STOPPING while a decode task winds down, then
// DONE. Stop can leave from the first three; without a task it goes straight to DONE.
enum State : int32_t { OPENING = 0, LOADING = 1, PLAYING = 2, STOPPING = 3, DONE = 4 };

class CMusic;

// The object behind an HMusic: closing the handle stops its music.
class CMusicHandle final : public CRefCounted {
public:
    ~CMusicHandle() override;
    CMusic * music = nullptr;
};

// Not copyable, since the handle object, the queue and the decode task's callback all hold its
// address.
class CMusic {
public:
    CMusic(const wchar_t name[], const SndPlayParams & request, CMusicHandle * handle);
    ~CMusic();
    CMusic(const CMusic &) = delete;
    CMusic & operator=(const CMusic &) = delete;

    bool Step();
    void Stop();
    void ComputeAttenuation();
    void SetHandleVolume(int32_t level);
    void DetachHandle() { m_handle = nullptr; }

    CListLink     link;
    SndPlayParams params{};
    uint32_t      fadeMs = DEFAULT_FADE_MS;
    int32_t       state = OPENING;

private:
    bool Open();
    bool Load();
    bool ReadFile();
    bool StartPlaying();
    void Play();
    // A streamed sound serves as its own voice, so one pointer, and one reference, stands for
    // both.
    SndVoice * Voice() const { return reinterpret_cast<SndVoice *>(m_sound); }
    static void OnTaskEnd(void * argument);

    HDecodeTask                    m_task = nullptr;
    SndSound *                     m_sound = nullptr;
    HFile                          m_file = nullptr;
    std::shared_ptr<const uint8_t> m_data;
    uint32_t                       m_size = 0;
    uint32_t                       m_stepMs = 0;
    CMusicHandle *                 m_handle;
    std::wstring                   m_name;
};

struct Module {
    // The head is the current music and the only one that is stepped; those behind it wait in the
    // order they were opened.
    TList<CMusic> queue{&CMusic::link};
    uint32_t      alive = 0;
    uint32_t      starts = 0;
};

Module & M() {
    static Module s_module;
    return s_module;
}

CMusicHandle::~CMusicHandle() {
    if (!music)
        return;
    // Stop only starts the ending, and SndMusicUpdate deletes the music later. The detach keeps
    // ~CMusic from writing to this handle object after it has gone.
    music->Stop();
    music->DetachHandle();
}

CMusic::CMusic(const wchar_t name[], const SndPlayParams & request, CMusicHandle * handle)
    : m_handle(handle), m_name(name) {
    params = request;
    // The struct assignment brought over the caller's envelopes. These copies take their place,
    // because the destructor frees the ones in params.
    SndEnvelopeCopy(&params.volumeEnv, request.volumeEnv);
    SndEnvelopeCopy(&params.pitchEnv, request.pitchEnv);
    SndEnvelopeCopy(&params.panEnv, request.panEnv);
    params.flags |= SND_FLAG_STREAMED | SND_FLAG_CATEGORY_KEY;
    params.categoryKey = SndCategoryMusicKey();
    // Volumes are attenuations that EffectiveAttenuation adds up, so 0 means no change. An
    // envelope, handled next, overrides a plain volume with its level at the current time.
    if (!(params.flags & SND_FLAG_VOLUME))
        params.volume = 0;
    if (params.flags & SND_FLAG_ENV_VOLUME)
        params.volume = SndEnvelopeLevel(&params.volumeEnv);
    handle->music = this;
    ++M().alive;
}

CMusic::~CMusic() {
    if (m_handle)
        m_handle->music = nullptr;
    m_data.reset();
    if (m_task) {
        // The callback carries this object's address, so it is cleared before the task handle is
        // given up.
        SndDecodeSetCallback(m_task, nullptr, nullptr);
        HandleClose(m_task);
    }
    HandleCloseSafe(m_file);
    if (m_sound)
        SndGetDevice()->Release(m_sound);
    SndEnvelopeFree(&params.volumeEnv);
    SndEnvelopeFree(&params.pitchEnv);
    SndEnvelopeFree(&params.panEnv);
    ListRemove(&M().queue, this);
    --M().alive;
}

// The device hears of a new level only while playing. Earlier the value waits in params for
// PlaySound, and during a fade-out it is left alone, so a category change does not cut into the
// fade.
void CMusic::ComputeAttenuation() {
    const int32_t attenuation = ISnd::EffectiveAttenuation(params, SndCategoryFind(params.categoryKey)->GetVolume());
    if (attenuation == params.attenuation)
        return;
    params.attenuation = attenuation;
    if (state == PLAYING && m_sound)
        SndGetDevice()->SetVolume(Voice(), attenuation);
}

void CMusic::SetHandleVolume(int32_t level) {
    params.handleVolume = level;
    ComputeAttenuation();
}

// False means the music is over and SndMusicUpdate must delete it. STOPPING just waits, as
// OnTaskEnd is what moves it to DONE.
bool CMusic::Step() {
    switch (state) {
    case OPENING:
        return Open();
    case LOADING:
        return Load();
    case PLAYING:
        Play();
        return true;
    case STOPPING:
        return true;
    case DONE:
        return false;
    default:
        ASSERT(!"music state");
        return false;
    }
}

// The add-on comes first unless the flag demands the file. Its decode task makes Load skip
// ReadFile. A file that cannot be opened returns false, which deletes the music in the same
// update.
bool CMusic::Open() {
    if (!(params.flags & SND_FLAG_MUSIC_FILE)) {
        if (const uint32_t stream = SndMusicAddOnStart()) {
            m_task = SndDecodeStartMusicAddOn(stream);
            params.volume = SndMusicAddOnGetVolume(stream);
            state = LOADING;
            return true;
        }
    }
    uint32_t error = 0;
    m_file = FileOpen(m_name.c_str(), FILE_OPEN_READ, &error);
    if (!m_file) {
        LogPrintA(LOG_LEVEL_ERROR, "Music '%S' failed to open (%d)", ISnd::FileNameText(m_name.c_str()).c_str(),
                  int32_t(error));
        return false;
    }
    state = LOADING;
    return true;
}

bool CMusic::Load() {
    if (!m_task)
        return ReadFile();
    SndSound * sound = nullptr;
    uint32_t bytes = 0;
    SndWaveFormat format{};
    // Polled once a frame: true from Load with the state unchanged means the task still runs. A
    // finished task without a sound ends the music.
    if (!SndDecodeFinish(&m_task, &sound, &bytes, &format))
        return true;
    if (!sound)
        return false;
    m_sound = sound;
    // Worked out before PlaySound, which reads the level from params, so the first samples already
    // have the right volume.
    ComputeAttenuation();
    SndGetDevice()->PlaySound(&params, &format, Voice());
    m_stepMs = ISnd::State().nowMs;
    state = PLAYING;
    return true;
}

bool CMusic::ReadFile() {
    if (!SndFileIsComplete(m_file))
        return true;
    uint32_t size = 0;
    const uint8_t * bytes = FileRead(m_file, &size);
    if (!bytes)
        return false;
    // The buffer's deleter keeps a file handle of its own, since freeing the data needs one and
    // the buffer may outlive m_file.
    HFile owner = HandleDuplicate(m_file);
    m_data = std::shared_ptr<const uint8_t>(bytes, [owner](const uint8_t * p) {
        FileFreeData(owner, p);
        HandleClose(owner);
    });
    m_size = size;
    // An empty file is caught before its type is read. m_data already owns the bytes, so returning
    // here leaks nothing.
    if (!size || RiffGetType(size, bytes) == SCRIPT_CONTAINER)
        return false;
    m_task = SndDecodeStartFile(m_data, m_size, SND_FLAG_STREAMED, m_name.c_str());
    return true;
}

void CMusic::Play() {
    const uint32_t now = ISnd::State().nowMs;
    // Unsigned, so it holds when the clock wraps: from 0xFFFFFFF0 to 0x30 is 64 ms. Skipped frames
    // don't move m_stepMs, so with 20 ms frames the third one passes 60 ms to the envelope and no
    // time is lost.
    const uint32_t passed = now - m_stepMs;
    if (passed < STEP_MS)
        return;
    m_stepMs = now;
    if ((params.flags & SND_FLAG_ENV_VOLUME) && params.volumeEnv.count) {
        params.volumeEnv.elapsedMs += passed;
        params.volume = SndEnvelopeLevel(&params.volumeEnv);
        ComputeAttenuation();
    }
    // The stream ran out by itself. Stop then skips the fade and only lets go of the sound and
    // task.
    if (!SndGetDevice()->IsPlaying(Voice()))
        Stop();
}

void CMusic::OnTaskEnd(void * argument) {
    auto * music = static_cast<CMusic *>(argument);
    // The address is compared with the head before the object is read, so state is only looked at
    // for the current music.
    if (music == M().queue.Head() && music->state == STOPPING)
        music->state = DONE;
}

// Repeated calls do nothing, so a fade under way is not restarted. The fade needs the voice and so
// begins before the sound is released.
void CMusic::Stop() {
    if (state == STOPPING || state == DONE)
        return;
    if (m_sound) {
        if (SndGetDevice()->IsPlaying(Voice()))
            SndDecodeStartFade(Voice(), fadeMs, params.attenuation);
        SndGetDevice()->Release(m_sound);
        m_sound = nullptr;
    }
    if (m_task) {
        // Set before the callback is registered, because OnTaskEnd ignores a music that is not yet
        // STOPPING.
        state = STOPPING;
        SndDecodeSetCallback(m_task, OnTaskEnd, this);
    } else {
        state = DONE;
    }
}

// Null once the music has been deleted, though the handle itself is still open.
CMusic * Get(HMusic music) {
    auto * object = static_cast<CMusicHandle *>(HandleGetObject(music, HANDLE_KEY));
    ASSERT(object);
    return object->music;
}

// Every music but the current one.
void DeleteQueued() {
    Module & m = M();
    // ~CMusic unlinks itself, so the current music's next is a different one on each pass until
    // none is left.
    if (CMusic * current = m.queue.Head())
        while (CMusic * next = m.queue.Next(current))
            delete next;
}

} // namespace ISndMusic

HMusic SndMusicOpen(const wchar_t name[], const SndPlayParams & params) {
    using namespace ISndMusic;
    ASSERT(name);
    ASSERT(!(params.flags & SND_FLAG_NO_HANDLE));
    auto * object = new CMusicHandle;
    HMusic handle = HandleCreate(object, "HMusic", HANDLE_KEY, nullptr, nullptr);
    ++M().starts;
    // With the null device the handle comes back without a music, so SndMusicIsPlaying is false
    // from the start.
    if (SndIsNullDevice())
        return handle;
    // A current music with SND_FLAG_MUSIC plays to its end while the new one waits behind it; any
    // other starts fading now.
    if (CMusic * current = M().queue.Head(); current && !(current->params.flags & SND_FLAG_MUSIC))
        current->Stop();
    // The handle object's own music pointer is set by the music.
    ListLinkTail(&M().queue, new CMusic(name, params, object));
    return handle;
}

bool SndMusicIsPlaying(HMusic music) {
    return ISndMusic::Get(music) != nullptr;
}

void SndMusicSetVolume(HMusic music, float volume) {
    if (ISndMusic::CMusic * object = ISndMusic::Get(music))
        object->SetHandleVolume(SndMilliBelFromVolume(volume));
}

// Steps the head alone. With A playing and B, C and D waiting, A's end deletes A, B and C, and D
// takes its first step in the next update.
void SndMusicUpdate() {
    using namespace ISndMusic;
    Module & m = M();
    CMusic * current = m.queue.Head();
    if (!current || current->Step())
        return;
    delete current;
    // Only the newest of the musics opened meanwhile plays.
    if (CMusic * newest = m.queue.Tail())
        while (m.queue.Head() != newest)
            delete m.queue.Head();
}

void SndMusicStopAll() {
    using namespace ISndMusic;
    // Waiting musics go first, so none of them follows when the current one has faded.
    DeleteQueued();
    if (CMusic * current = M().queue.Head())
        current->Stop();
}

void SndMusicFadeOutAll(uint32_t fadeMs) {
    using namespace ISndMusic;
    DeleteQueued();
    if (CMusic * current = M().queue.Head()) {
        // Set before Stop, which reads it: 5000 becomes 3500, and 200 stays 200.
        current->fadeMs = std::min(fadeMs, LONGEST_FADE_MS);
        current->Stop();
    }
}

// Waiting musics need no update, as Load works out their level when they start.
void SndMusicOnCategory(uint32_t volumeCategory) {
    if (volumeCategory != SND_CATEGORY_MUSIC)
        return;
    if (ISndMusic::CMusic * current = ISndMusic::M().queue.Head())
        current->ComputeAttenuation();
}

// Deletes without a fade; handles still open are cleared by ~CMusic and then report no music.
void SndMusicFreeAll() {
    while (ISndMusic::CMusic * music = ISndMusic::M().queue.Head())
        delete music;
}

#ifdef OV_DEV
uint32_t SndDevMusicAlive() {
    return ISndMusic::M().alive;
}

uint32_t SndDevMusicStarts() {
    return ISndMusic::M().starts;
}

int32_t SndDevMusicState() {
    const ISndMusic::CMusic * current = ISndMusic::M().queue.Head();
    return current ? current->state : -1;
}
#endif
