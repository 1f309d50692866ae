// Stands in for event-log recording and playback until they are built: nothing is
// written, and a playback source plays an empty log.
#include "Engine/Events/EvtRec.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"

bool CEvtRecWriter::Write(uint32_t type, uint32_t, const void *, bool) {
    ASSERT(type < EVT_TYPE_COUNT);
    return m_limit != 0;
}

bool CEvtRecWriter::Save(const wchar_t path[]) const {
    ASSERT(path);
    LogPrintA(LOG_LEVEL_INFO, "Event log recording is not available; nothing saved");
    return false;
}

namespace IEvtRec {

class CEmptyPlayback : public CEvtPlayback {
public:
    void Attach(EvtContext * context) override {
        ASSERT(context);
        EvtPlaybackNoWait();
    }
    bool Feed() override { return false; }
};

} // namespace IEvtRec

CEvtPlayback * EvtFileCreate(const wchar_t path[]) {
    ASSERT(path);
    LogPrintA(LOG_LEVEL_INFO, "Event log playback is not available; playing an empty log");
    return new IEvtRec::CEmptyPlayback;
}
