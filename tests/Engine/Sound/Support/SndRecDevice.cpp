/*
 * Keeps sounds and voices as one kind of heap record, and the SndSound and SndVoice pointers it
 * hands out are casts of that record's address. Methods that take such a pointer look it up in the
 * live list before using it, so a stale or foreign pointer fails the running test, and the calls
 * that log write it as id 0. Sounds and voices draw ids from one series that starts at 1, in order
 * of creation. Playing is only a flag and a start time compared with the sound clock, which the
 * clock class replaces with a counter that tests advance.
 */
#include "Engine/Sound/Support/SndRecDevice.h"
#include "Engine/Sound/Snd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

std::vector<std::string> CSndRecDevice::Lines(const std::string & prefix) const {
    std::vector<std::string> found;
    for (const std::string & line : lines) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test that does not scan the line.
        if (line.rfind(prefix, 0) == 0)
            found.push_back(line);
    }
    return found;
}

void CSndRecDevice::Log(const char format[], ...) {
    // A longer text is cut to 255 characters plus the terminator, never overrun.
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    lines.emplace_back(line);
}

CSndRecDevice::Object * CSndRecDevice::Find(const void * object) {
    // Only addresses are compared and nothing is dereferenced, so a pointer to a deleted record
    // can be passed in. The failed expectation does not stop the test, so callers must handle a
    // null result.
    auto found = std::find(m_objects.begin(), m_objects.end(), object);
    EXPECT_NE(found, m_objects.end()) << "unknown sound object";
    return found == m_objects.end() ? nullptr : *found;
}

void CSndRecDevice::AddRef(void * object) {
    Object * o = Find(object);
    Log("AddRef(%u)", o ? o->id : 0);
    if (o)
        ++o->refs;
}

SndSound * CSndRecDevice::CreateSound(uint32_t flags, const SndWaveFormat * format, uint32_t bytes, const void * data) {
    // The record starts with one reference, which belongs to the caller and is given back through
    // Release.
    auto * o = new Object{m_nextId++, 1, bytes, 0, false, {}};
    // Without data the byte store stays empty even though the size is recorded; LockSound grows it
    // on demand.
    if (data)
        o->data.assign(static_cast<const char *>(data), static_cast<const char *>(data) + bytes);
    m_objects.push_back(o);
    Log("CreateSound(%#x, %u Hz %u ch, %u) = %u", flags, format ? format->samplesPerSec : 0,
        format ? format->channels : 0, bytes, o->id);
    return reinterpret_cast<SndSound *>(o);
}

void CSndRecDevice::Shutdown() {
    Log("Shutdown()");
}

SndVoice * CSndRecDevice::CreateVoice(SndSound * sound) {
    Object * from = Find(sound);
    // A refusal uses up no id, so the next object is numbered as if this call had not happened.
    if (refuseVoices) {
        Log("CreateVoice(%u) = 0", from ? from->id : 0);
        return nullptr;
    }
    // A voice copies the size but not the samples, and it takes no reference on its sound, so
    // either may be released first.
    auto * o = new Object{m_nextId++, 1, from ? from->bytes : 0, 0, false, {}};
    m_objects.push_back(o);
    Log("CreateVoice(%u) = %u", from ? from->id : 0, o->id);
    return reinterpret_cast<SndVoice *>(o);
}

bool CSndRecDevice::IsDeviceLost() {
    return lost;
}

uint32_t CSndRecDevice::GetHardwareVoicesInUse() {
    return 0;
}

const char * CSndRecDevice::GetDeviceName() {
    return deviceName.c_str();
}

uint32_t CSndRecDevice::GetEaxLevel() {
    return eaxLevel;
}

uint32_t CSndRecDevice::Get2DChannelCount() {
    return channels2d;
}

uint32_t CSndRecDevice::Get3DChannelCount() {
    return channels3d;
}

bool CSndRecDevice::GetPlayPosition(SndVoice * voice, uint32_t * position) {
    Object * o = Find(voice);
    *position = playPosition;
    return o != nullptr;
}

uint32_t CSndRecDevice::GetSpeakerMode() {
    return speakerMode;
}

const char * CSndRecDevice::GetVendorName() {
    return vendorName.c_str();
}

bool CSndRecDevice::Initialize() {
    Log("Initialize() = %d", initializeResult);
    return initializeResult;
}

bool CSndRecDevice::LockSound(SndSound * sound, uint32_t offset, uint32_t bytes, void ** ptr1, uint32_t * bytes1,
                              void ** ptr2, uint32_t * bytes2) {
    Object * o = Find(sound);
    Log("LockSound(%u, %u, %u)", o ? o->id : 0, offset, bytes);
    if (!o)
        return false;
    // The sum is made in size_t so that it cannot wrap at 32 bits. A lock at 80 for 40 bytes grows
    // the store to 120; growing may move it, which invalidates pointers from earlier locks.
    if (o->data.size() < size_t(offset) + bytes)
        o->data.resize(size_t(offset) + bytes);
    *ptr1 = o->data.data() + offset;
    *bytes1 = bytes;
    // The range is never split at the end of the buffer, so the second part is reported as empty.
    if (ptr2)
        *ptr2 = nullptr;
    if (bytes2)
        *bytes2 = 0;
    return true;
}

void CSndRecDevice::PlaySound(const SndPlayParams * params, const SndWaveFormat *, SndVoice * voice) {
    Object * o = Find(voice);
    Log("PlaySound(%u, %#x, %d mB)", o ? o->id : 0, params->flags, params->attenuation);
    if (o) {
        o->playing = true;
        o->startMs = SndGetTimeMs();
    }
}

bool CSndRecDevice::IsPlaying(SndVoice * voice) {
    Object * o = Find(voice);
    // Unsigned subtraction stays right when the clock wraps. With playMs 500, a voice started at
    // 1000 plays at 1499 and has ended at 1500; with playMs 0 it never counts as playing.
    return o && o->playing && SndGetTimeMs() - o->startMs < playMs;
}

void CSndRecDevice::Release(void * object) {
    Object * o = Find(object);
    Log("Release(%u)", o ? o->id : 0);
    if (!o)
        return;
    EXPECT_GT(o->refs, 0u);
    if (--o->refs == 0) {
        // The record leaves the list before it is freed, so a later use of the pointer is caught
        // by Find.
        m_objects.erase(std::find(m_objects.begin(), m_objects.end(), o));
        delete o;
    }
}

void CSndRecDevice::SetMaxEaxLevel(uint32_t level) {
    Log("SetMaxEaxLevel(%u)", level);
}

void CSndRecDevice::SetMaxHardwareVoices(uint32_t count) {
    Log("SetMaxHardwareVoices(%u)", count);
}

void CSndRecDevice::SetForceStereo(bool force) {
    Log("SetForceStereo(%d)", force);
}

void CSndRecDevice::SetRolloffFactor(float rolloff, float minFactor, float maxFactor, float defaultScale) {
    Log("SetRolloffFactor(%g, %g, %g, %g)", rolloff, minFactor, maxFactor, defaultScale);
}

void CSndRecDevice::ClearDeviceLost() {
    Log("ClearDeviceLost()");
}

void CSndRecDevice::StopLooping(SndVoice * voice) {
    Object * o = Find(voice);
    Log("StopLooping(%u)", o ? o->id : 0);
}

void CSndRecDevice::Update() {
    Log("Update()");
}

void CSndRecDevice::SetFrequency(SndVoice * voice, uint32_t hz) {
    Object * o = Find(voice);
    Log("SetFrequency(%u, %u)", o ? o->id : 0, hz);
}

void CSndRecDevice::SetListener(const Vec3 & position, const Vec3 & front) {
    Log("SetListener(%g %g %g, %g %g %g)", position.x, position.y, position.z, front.x, front.y, front.z);
}

void CSndRecDevice::SetReverb(const SndReverbProps * props) {
    Log("SetReverb(%s)", props ? "props" : "null");
    // A null call is logged but stores nothing, so reverbs can be shorter than the list of
    // SetReverb lines.
    if (props)
        reverbs.push_back(*props);
}

void CSndRecDevice::SetPan(SndVoice * voice, float pan) {
    Object * o = Find(voice);
    Log("SetPan(%u, %g)", o ? o->id : 0, pan);
}

void CSndRecDevice::SetPosition3D(SndVoice * voice, const Vec3 & position) {
    Object * o = Find(voice);
    Log("SetPosition3D(%u, %g %g %g)", o ? o->id : 0, position.x, position.y, position.z);
}

void CSndRecDevice::SetVoiceReverb(SndVoice * voice, const SndVoiceEnvProps * props) {
    Object * o = Find(voice);
    Log("SetVoiceReverb(%u, %s)", o ? o->id : 0, props ? "props" : "null");
    if (props)
        voiceEnvs.push_back({o ? o->id : 0, *props});
}

void CSndRecDevice::SetVolume(SndVoice * voice, int32_t attenuation) {
    Object * o = Find(voice);
    Log("SetVolume(%u, %d)", o ? o->id : 0, attenuation);
}

void CSndRecDevice::UnlockSound(SndSound * sound, void *, uint32_t bytes1, void *, uint32_t bytes2) {
    Object * o = Find(sound);
    // The lock handed out the record's own bytes, so what was written is already in place and only
    // the sizes are logged.
    Log("UnlockSound(%u, %u, %u)", o ? o->id : 0, bytes1, bytes2);
}

namespace {
// The clock is set as a plain function, so its time must be static, and two live CSndTestClock
// objects would share it.
uint32_t s_testNow;
uint32_t TestClock() {
    return s_testNow;
}
} // namespace

CSndTestClock::CSndTestClock(uint32_t startMs) {
    s_testNow = startMs;
    SndDevSetClock(TestClock);
}

CSndTestClock::~CSndTestClock() {
    SndDevSetClock(nullptr);
}

void CSndTestClock::Advance(uint32_t ms) {
    s_testNow += ms;
}

uint32_t CSndTestClock::Now() const {
    return s_testNow;
}

const std::vector<char> * CSndRecDevice::DataOf(uint32_t id) const {
    // Voices are searched as well as sounds. The result points into the live record and is valid
    // only until its last release.
    for (const Object * o : m_objects) {
        if (o->id == id)
            return &o->data;
    }
    return nullptr;
}
