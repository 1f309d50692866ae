#include "Engine/Events/EvtContext.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Str.h"
#include "Os/OsFileRead.h"

namespace IEvtFile {

class CEvtFile : public CEvtPlayback {
public:
    explicit CEvtFile(const wchar_t path[]) { StrCopyW(m_path, path, EVT_RECORD_PATH_CHARS); }

    // The file comes from outside: what cannot be played is logged and refused, never asserted.
    bool Open() {
        if (!OsReadWholeFile(m_path, EVT_PLAYBACK_MAX_BYTES, &m_bytes)) {
            LogPrintW(LOG_LEVEL_ERROR, L"Failed to open playback file '%ls'", m_path);
            return false;
        }
        const uint8_t * cursor = m_bytes.data();
        uint32_t build = 0;
        if (!EvtRecCheckHeader(&cursor, m_bytes.data() + m_bytes.size(), &build)) {
            if (cursor == m_bytes.data())
                LogPrintW(LOG_LEVEL_ERROR, L"Invalid playback file '%ls'", m_path);
            else
                LogPrintW(LOG_LEVEL_ERROR, L"Incorrect build id for playback file '%ls': found %u, expected %u",
                          m_path, build, AppGetBuild());
            return false;
        }
        m_position = size_t(cursor - m_bytes.data());
        m_open = true;
        return true;
    }

    void Attach(EvtContext * context) override {
        ASSERT(context);
        ASSERT(!m_context && m_open);
        m_context = context;
        EvtPlaybackNoWait();
    }

    // The whole log is in memory: the first feed hands every record over. Records end at the
    // first one that is unknown, inconsistent or cut short; the rest of the log is not played.
    bool Feed() override {
        ASSERT(m_context && m_open);
        const uint8_t * begin = m_bytes.data() + m_position;
        const uint8_t * end = m_bytes.data() + m_bytes.size();
        const uint8_t * cursor = begin;
        EvtRecord record;
        EvtRecResult result;
        while ((result = EvtRecRead(&cursor, end, &record)) == EvtRecResult::RECORD) {
        }
        if (result == EvtRecResult::INCOMPLETE && cursor != end)
            LogPrintA(LOG_LEVEL_ERROR, "Event log file invalid");
        m_position = m_bytes.size();
        uint32_t length = uint32_t(cursor - begin);
        if (!length)
            return false;
        EvtPostRecorded(m_context, begin, &length);
        return true;
    }

private:
    EvtContext * m_context = nullptr;
    bool m_open = false;
    size_t m_position = 0;
    std::vector<uint8_t> m_bytes;
    wchar_t m_path[EVT_RECORD_PATH_CHARS] = {};
};

} // namespace IEvtFile

CEvtPlayback * EvtFileCreate(const wchar_t path[]) {
    ASSERT(path);
    auto * file = new IEvtFile::CEvtFile(path);
    if (file->Open())
        return file;
    delete file;
    return nullptr;
}
