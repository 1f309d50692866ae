#include "Exe/ExeThread.h"
#include "Exe/ExeTime.h"

#include <atomic>

// Apart from the monitor, so that reporting a crash does not pull in the I/O back end.
namespace IExeMonitor {
std::atomic<uint32_t> s_stamp;
} // namespace IExeMonitor

void ExeThreadMonitorStamp() {
    IExeMonitor::s_stamp = ExeTimeGetMs();
}
