#include "Engine/Events/EvtContext.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Str.h"
#include "Os/OsFileRead.h"

namespace IEvtFile {

constexpr size_t FATAL_CHARS = 256;

class CEvtFile : public CEvtPlayback {
public:
    explicit CEvtFile(const wchar_t path[]) { StrCopyW(m_path, path, EVT_RECORD_PATH_CHARS); }

    void Attach(EvtContext * context) override {
        ASSERT(context);
        ASSERT(!m_context && !m_open);
        m_context = context;
        char text[FATAL_CHARS];
        if (!OsReadWholeFile(m_path, EVT_PLAYBACK_MAX_BYTES, &m_bytes)) {
            StrPrintfA(text, sizeof(text), "Failed to open playback file '%ls'", m_path);
            FATAL(text);
        }
        m_open = true;
        const uint8_t * cursor = m_bytes.data();
        uint32_t build = 0;
        if (!EvtRecCheckHeader(&cursor, m_bytes.data() + m_bytes.size(), &build)) {
            if (cursor == m_bytes.data())
                StrPrintfA(text, sizeof(text), "Invalid playback file '%ls'", m_path);
            else
                StrPrintfA(text, sizeof(text), "Incorrect build id for playback file '%ls': found %u, expected %u",
                           m_path, build, AppGetBuild());
            FATAL(text);
        }
        m_position = size_t(cursor - m_bytes.data());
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
    return new IEvtFile::CEvtFile(path);
}
