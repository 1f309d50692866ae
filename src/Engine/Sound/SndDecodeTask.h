// Decode tasks as the decode thread runs them; shared by the thread and the task families.
#pragma once
#include "Base/rtl/Handle.h"
#include "Base/rtl/List.h"
#include "Engine/Sound/Mp3/Mp3.h"
#include "Engine/Sound/SndDecode.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace ISndDecode {

class CTask;

// The object behind an HDecodeTask: closing its last handle tells the task to finish.
class CTaskHandle final : public CRefCounted {
public:
    ~CTaskHandle() override;
    CTask * task = nullptr;
};

class CTask {
public:
    virtual ~CTask();
    // One step: false once finished.
    virtual bool     Run() = 0;
    virtual uint32_t GetDelay() const = 0;
    virtual bool     IsStream() const { return false; }

    CListLink                      link;
    std::atomic<CTaskHandle *>     handle{nullptr};
    uint32_t                       flags = 0;
    SndSound *                     sound = nullptr;
    std::atomic<int32_t>           done{0};
    uint32_t                       bytes = 0;
    SndWaveFormat                  format{};
    std::atomic<SndDecodeCallback> callback{nullptr};
    void *                         argument = nullptr;
    CSndFilter *                   filter = nullptr;  // a reference of the task's own
};

// The MP3 data of a file with its "AMP" trims.
class CMp3Source {
public:
    CMp3Source(std::shared_ptr<const uint8_t> data, uint32_t size);
    CMp3Source(const CMp3Source &) = delete;
    CMp3Source & operator=(const CMp3Source &) = delete;

    // Starts the decoder at the data's first frame (again); false when there is none.
    bool Open(SndWaveFormat * format);
    // One frame into out (MP3_OUTPUT_BYTES): its byte count; false at the end of the data.
    bool Decode(uint8_t * out, uint32_t * produced);

    uint32_t startTrim = 0;
    uint32_t endTrim = 0;
    bool     hasTrims = false;

private:
    std::shared_ptr<const uint8_t> m_owner;
    const uint8_t *             m_data;
    uint32_t                    m_size;
    std::unique_ptr<Mp3Decoder> m_decoder;
};

// Starts of the families; each queues its task.
CTask * NewFileTask(std::shared_ptr<const uint8_t> data, uint32_t size, uint32_t flags, const wchar_t name[]);
CTask * NewStreamTask(std::shared_ptr<const uint8_t> data, uint32_t size, uint32_t flags);
CTask * NewAddOnStreamTask(uint32_t stream);
CTask * NewFadeTask(SndVoice * voice, uint32_t fadeMs, int32_t baseAttenuation);

// The whole-file tasks alive, for the should-load rule and the statistic.
std::atomic<uint32_t> & RunningCount();
bool                    Running();

} // namespace ISndDecode

// Appends a task to the thread's list and wakes the thread; the list owns it from then on.
void SndDecodeQueueTask(ISndDecode::CTask * task);
