/*
 * Holds one process-wide flag, initially false, that LogAlert reads to decide whether to log its
 * second line.
 */
#include "Base/rtl/LogAlertAnswer.h"

#include <atomic>

namespace ILogAlertAnswer {

std::atomic<bool> s_answered{false};

} // namespace ILogAlertAnswer

bool LogAlertAnswered() {
    return ILogAlertAnswer::s_answered.load();
}

#ifdef OV_DEV
void LogAlertSetAnswered(bool answered) {
    ILogAlertAnswer::s_answered.store(answered);
}
#endif
