// -devshotafter: frames written at set times of the agent-view clock after a traced agent-view
// call, so that a check sees a moment of an animation however fast the frames come.
#include "App/MainDev.h"
#ifdef OV_DEV
#include "AgentView/AvTrigger.h"
#include "Base/rtl/Log.h"
#include "Engine/Events/Evt.h"
#include "Os/OsStr.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <string>
#include <vector>

namespace IMainDevShotAfter {

std::string         s_text;   // the call line's beginning; empty: no timed shots
std::vector<double> s_times;  // seconds after the call, ascending
double              s_anchor;
bool                s_anchored;
// The clock as the last drawn frame ended: where the frame of a call began. A call comes from
// inside the frame's agent-view update, before or after the clock has taken the frame's time,
// and what it starts takes that time in the frame's draw either way.
double              s_frameStart;
// The longest frame after the call's own, up to the last shot: an animation that fades within a
// frame's time may end in one such frame.
double              s_longestStep;
size_t              s_next;

} // namespace IMainDevShotAfter

using namespace IMainDevShotAfter;

bool MainDevShotAfterSet(const wchar_t spec[]) {
    MainDevShotAfterReset();
    const wchar_t * at = std::wcsrchr(spec, L'@');
    if (!at || at == spec)
        return false;
    std::vector<double> times;
    for (const wchar_t * p = at + 1;;) {
        wchar_t * end = nullptr;
        const double t = std::wcstod(p, &end);
        if (end == p || !std::isfinite(t) || t < 0.0 || (!times.empty() && t < times.back()))
            return false;
        times.push_back(t);
        if (*end == 0)
            break;
        if (*end != L',')
            return false;
        p = end + 1;
    }
    char text[256];
    const std::wstring wide(spec, at);
    OsWideToMultiByte(text, wide.c_str(), int(sizeof(text)), OS_CP_UTF8);
    s_text = text;
    s_times = std::move(times);
    return true;
}

void MainDevShotAfterSee(const std::string & line) {
    if (!s_text.empty() && !s_anchored && line.starts_with(s_text)) {
        s_anchor = s_frameStart;
        s_anchored = true;
    }
}

bool MainDevShotAfterDue(std::wstring * path) {
    const double now = AvTriggersClock();
    if (s_anchored && s_frameStart > s_anchor && s_next < s_times.size())
        s_longestStep = std::max(s_longestStep, now - s_frameStart);
    s_frameStart = now;
    const wchar_t * shot = MainDevShotPath();
    if (!shot || !s_anchored || s_next >= s_times.size())
        return false;
    const double since = now - s_anchor;
    // Each frame's time: what a frame's end samples (a streak's edge) can be modelled by a check.
    LogPrintA(0, "trace timed frame at %.4f s after the call", since);
    if (since < s_times[s_next])
        return false;
    // a.tga becomes a-1.tga, a-2.tga, ...
    std::wstring base(shot), extension;
    const size_t dot = base.find_last_of(L'.');
    if (dot != std::wstring::npos && base.find_first_of(L"\\/", dot) == std::wstring::npos) {
        extension = base.substr(dot);
        base.resize(dot);
    }
    ++s_next;
    *path = base + L"-" + std::to_wstring(s_next) + extension;
    LogPrintA(0, "trace timed shot %u at %.4f s after the call, frames up to %.4f s since", uint32_t(s_next), since,
              s_longestStep);
    // A run that waits for a time of its own cannot know its frame count beforehand.
    if (s_next == s_times.size())
        EvtQuit();
    return true;
}

void MainDevShotAfterReset() {
    s_text.clear();
    s_times.clear();
    s_anchor = s_frameStart = s_longestStep = 0.0;
    s_anchored = false;
    s_next = 0;
}
#endif
