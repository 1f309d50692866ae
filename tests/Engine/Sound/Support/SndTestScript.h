// Sound scripts for tests: script file images, byte code written by opcode number, and a cache
// entry that serves a script for a name.
#pragma once
#include "Engine/Sound/SndScript.h"
#include "Engine/Sound/SndSound.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace SndTestScript {

constexpr wchar_t SCRIPT_PATH[] = L"C:\\snd\\s.snd";
// In a program, marks the next item as an immediate to push.
constexpr int64_t PUSH = 0x100000000;

// A script file: chunk 1 from UTF-16 units (an odd byte appended on request), chunk 2 the code.
std::string           Image(const std::vector<uint16_t> & units, const std::vector<uint8_t> & code,
                            bool oddByte = false);
// Each string with its terminating 0.
std::vector<uint16_t> Units(std::initializer_list<const char *> strings);
HSndScriptCode        Load(const std::string & image, const wchar_t name[] = SCRIPT_PATH);
void                  Push(std::vector<uint8_t> * code, int32_t value);
// Values 0..255 are opcodes and operand bytes; a value after PUSH follows as an i32.
std::vector<uint8_t>  Program(std::initializer_list<int64_t> items);

// A cache entry that serves script code for a name, as the cache does for a script file.
class CScriptEntry final : public CSndCache {
public:
    CScriptEntry(const wchar_t name[], const std::vector<uint8_t> & code, const std::vector<uint16_t> & strings);
    ~CScriptEntry() override;
    CScriptEntry(const CScriptEntry &) = delete;
    CScriptEntry & operator=(const CScriptEntry &) = delete;

    void AttachSound(CSoundImp * sound) override { m_sounds.push_back(sound); }
    void DetachSound(CSoundImp * sound) override { std::erase(m_sounds, sound); }
    void                  ReleaseStreamBytes() override {}
    const SndWaveFormat & GetFormat() const override { return m_format; }
    const wchar_t *       GetName() const override { return m_name.c_str(); }
    uint32_t              GetFlags() const override { return 0; }
    SndVoice *            CreateVoice() override { return nullptr; }
    HDecodeTask           StartStreamTask() override { return nullptr; }
    bool                  PollStreamTask(HDecodeTask, SndSound **, uint32_t *, SndWaveFormat *) override { return false; }
    void                  ClearPending() override {}
    void                  AddStreamBytes() override {}
    void                  UpdateFilter(uint32_t) override {}
    float                 GetLevel() const override { return 0; }
    HandleRec *           GetScriptCode() const override { return m_code; }

private:
    std::wstring             m_name;
    HSndScriptCode           m_code;
    SndWaveFormat            m_format{};
    std::vector<CSoundImp *> m_sounds;
};

} // namespace SndTestScript
