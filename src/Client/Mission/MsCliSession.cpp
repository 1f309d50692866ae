// The game session's end (every game-model client's reset, in a fixed order) and the resume
// record: archive file 11, written each minute of a resumable instance so that a client
// restarted within ten minutes returns to it.
#include "AgentView/Cinematic/CiCli.h"
#include "Base/rtl/Crc.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Time.h"
#include "Client/Account/AcctCli.h"
#include "Client/Character/CharCliModel.h"
#include "Client/Communication/CommCli.h"
#include "Client/Guild/GuCli.h"
#include "Client/Item/ItCliModel.h"
#include "Client/Mission/MsCliContext.h"
#include "Client/Party/PyCli.h"
#include "Client/Trade/TrdCli.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Events/Evt.h"
#include "Engine/Frame/Frame.h"
#include "Net/Game/Protocol/CiGdMsgRecv.h"

#include <cstddef>
#include <cstring>

using MissionClient::CContext;
using MissionClient::Travel;
using namespace MissionClient;

namespace IMsCliSession {

// Saves enough of the current travel to repeat it after a restart, and tears the session down when
// the game closes. Starting the timer writes the record at once and then once a minute; closing
// the game either refreshes the record or deletes it before the session ends. The writer reads the
// mission context, so it has to run before the context is reset. The resume queries read the file
// afresh and accept it only while it passes the version, build, checksum and age tests.
constexpr uint32_t RESUME_FILE_ID = 11;
constexpr uint8_t  RESUME_VERSION = 1;
constexpr uint32_t RESUME_MINUTES = 10;
constexpr float    RESUME_PERIOD_SECONDS = 60.0f;
constexpr uint32_t REASON_RESUMABLE = 7;

// Little-endian, packed: the layout is the file's.
#pragma pack(push, 1)
struct ResumeRecord {
    uint8_t  version;
    uint32_t build;
    uint32_t value;
    uint32_t map;
    uint32_t resumable;
    uint8_t  descriptor[24];
    uint32_t valueE;
    uint32_t valueF;
    uint8_t  key[16];   // the instance's credential: never logged
    uint32_t minutes;   // since 2001-01-01 UTC
    uint32_t crc;       // of the bytes before it
};
#pragma pack(pop)
// One version byte, four words, 24 descriptor bytes, two words, 16 key bytes and two more words
// make 73. A change of layout needs a new RESUME_VERSION, or files of equal size would be read
// with the wrong fields.
static_assert(sizeof(ResumeRecord) == 73);
static_assert(offsetof(ResumeRecord, build) == 1 && offsetof(ResumeRecord, descriptor) == 17);
static_assert(offsetof(ResumeRecord, key) == 49 && offsetof(ResumeRecord, crc) == 69);

// The caller's record may already be filled when this returns false, so its contents count only
// after true.
bool ReadRecord(ResumeRecord * out) {
    uint32_t error = 0;
    HFile file = FileOpenId(RESUME_FILE_ID, FILE_OPEN_READ, &error);
    if (!file)
        return false;
    bool ok = false;
    uint32_t size = 0;
    if (const uint8_t * bytes = FileRead(file, &size)) {
        // The size must match exactly; a shorter file would make the copy read past its data.
        if (size == sizeof *out) {
            std::memcpy(out, bytes, sizeof *out);
            ok = true;
        }
        FileFreeData(file, bytes);
    }
    HandleClose(file);
    if (!ok || out->version != RESUME_VERSION || out->build != AppGetBuild() ||
        out->crc != CrcUpdate(0, out, offsetof(ResumeRecord, crc)))
        return false;
    const uint32_t now = TimeGetMinutes();
    // The first test keeps the unsigned subtraction from wrapping when the clock was set back. For
    // a record of minute 1000, minutes 1000 to 1010 pass, while 999 and 1011 fail.
    return now >= out->minutes && now - out->minutes <= RESUME_MINUTES;
}

void WriteRecord() {
    const CContext * c = MsCliGetContext();
    const Travel & t = c->travel;
    // An instance that can't be resumed also removes the record an earlier one left behind.
    if (!t.resumable || (c->gameFlags & GAME_FLAG_NO_RESUME)) {
        MsCliDeleteResumeRecord();
        return;
    }
    ResumeRecord r{};
    r.version = RESUME_VERSION;
    r.build = AppGetBuild();
    r.value = t.value;
    r.map = t.map;
    r.resumable = t.resumable;
    std::memcpy(r.descriptor, t.descriptor, sizeof r.descriptor);
    r.valueE = t.valueE;
    r.valueF = t.valueF;
    std::memcpy(r.key, c->instanceKey, sizeof r.key);
    r.minutes = TimeGetMinutes();
    // Computed last, over the 69 bytes before the field, so the fields above must be final by now.
    r.crc = CrcUpdate(0, &r, offsetof(ResumeRecord, crc));
    uint32_t error = 0;
    HFile file = FileOpenId(RESUME_FILE_ID, FILE_OPEN_WRITE, &error);
    if (!file)
        return;
    FileWrite(file, &r, sizeof r);
    HandleClose(file);
}

void OnResumeTimer(const EvtDispatch *, const void *);

void AddTimer() {
    EvtAddTimer(OnResumeTimer, 0, RESUME_PERIOD_SECONDS);
}

// Adds the timer again after writing, which keeps the minute's rhythm going until the timer is
// removed.
void OnResumeTimer(const EvtDispatch *, const void *) {
    WriteRecord();
    AddTimer();
}

struct ResetStep {
    const char * name;
    void (*reset)();
};

// The order in which a session's end resets the other game-model clients.
constexpr ResetStep RESETS[] = {
    {"AcctCliReset", AcctCliReset},
    {"CiCliReset", CiCliReset},
    {"CommCliClearHistory", CommCliClearHistory},
    {"PyCliReset", PyCliReset},
    {"CharCliContextReset", CharCliContextReset},
    {"ItCliReset", ItCliReset},
    {"GuCliReset", GuCliReset},
    {"TrdCliSessionReset", TrdCliSessionReset},
};

#ifdef OV_DEV
// Null until a trace is set, hence the test before the call in MsCliEndSession.
void (*s_resetTrace)(const char * name);
#endif

} // namespace IMsCliSession

using namespace IMsCliSession;

void MsCliStartResumeTimer() {
    CContext * c = MsCliGetContext();
    // Removes the timer of an earlier start, so that two chains of writes don't run side by side.
    if (c->gameFlags & GAME_FLAG_RESUME_TIMER)
        EvtRemoveTimer(OnResumeTimer, 0);
    c->gameFlags |= GAME_FLAG_RESUME_TIMER;
    WriteRecord();
    AddTimer();
}

void MsCliOnGameClosed(uint32_t reason) {
    CContext * c = MsCliGetContext();
    c->gameFlags |= GAME_FLAG_ANSWERED;
    // Only reason 7 with the timer running keeps the record, and WriteRecord may still delete it
    // if the travel isn't resumable. This must precede MsCliEndSession, which resets the context
    // the record is built from.
    if (reason == REASON_RESUMABLE && (c->gameFlags & GAME_FLAG_RESUME_TIMER))
        WriteRecord();
    else
        MsCliDeleteResumeRecord();
    if (c->gameFlags & GAME_FLAG_RESUME_TIMER) {
        c->gameFlags &= ~GAME_FLAG_RESUME_TIMER;
        EvtRemoveTimer(OnResumeTimer, 0);
    }
    const uint32_t notice[] = {reason};
    FrBroadcastMessage(UI_MSG_MISSION_10E, notice, 0);
    MsCliEndSession();
}

void MsCliEndSession() {
    CContext * c = MsCliGetContext();
    // Makes a repeated call harmless: the flag falls at the end of the first one, and later calls
    // return here.
    if (!(c->mapFlags & MSCLI_MAP_FLAG_SESSION))
        return;
    MsCliManSessionEnd();
    // A timer left running would write the next instance's record from this one's travel.
    if (c->gameFlags & GAME_FLAG_RESUME_TIMER)
        EvtRemoveTimer(OnResumeTimer, 0);
    // The session's agents go first, with their views, while the records they name still exist.
    AgRemoveAllAgents(1);
    MsCliContextReset(c);
    for (const ResetStep & step : RESETS) {
#ifdef OV_DEV
        if (s_resetTrace)
            s_resetTrace(step.name);
#endif
        step.reset();
    }
    GdMsgTextReset();
    c->mapFlags &= ~MSCLI_MAP_FLAG_SESSION;
}

// Pending requests are cancelled separately because MsCliEndSession returns early when no session
// is running.
void MsCliGameReset() {
    MsCliCancelPendingRequests();
    MsCliEndSession();
}

// False means no usable record, and nothing has been changed then. The guild client is cleared
// before the travel starts.
bool MsCliResumeGame() {
    ResumeRecord r;
    if (!ReadRecord(&r))
        return false;
    GuCliClear();
    MsCliTravel(r.value, r.map, r.resumable, r.descriptor, r.valueE, r.valueF, 0);
    return true;
}

// An expired or damaged record matches no key, even if its key bytes are equal.
bool MsCliIsResumeInstance(const uint8_t key[16]) {
    ASSERT(key);
    ResumeRecord r;
    return ReadRecord(&r) && std::memcmp(r.key, key, sizeof r.key) == 0;
}

// The caller gets 24 zero bytes when no record is usable, so the buffer is written either way.
void MsCliGetResumeMapInfo(uint8_t out[24]) {
    ASSERT(out);
    ResumeRecord r;
    if (ReadRecord(&r))
        std::memcpy(out, r.descriptor, sizeof r.descriptor);
    else
        std::memset(out, 0, sizeof r.descriptor);
}

void MsCliDeleteResumeRecord() {
    // Leaving the game can also run with no data archive open: nothing to delete then.
    uint32_t error = 0;
    // Opening for reading serves as the test for existence; the handle is closed again before the
    // delete.
    HFile file = FileOpenId(RESUME_FILE_ID, FILE_OPEN_READ, &error);
    if (!file)
        return;
    HandleClose(file);
    FileArchiveDelete(nullptr, RESUME_FILE_ID);
}

#ifdef OV_DEV
void MsCliDevSetResetTrace(void (*trace)(const char * name)) {
    s_resetTrace = trace;
}
#endif
