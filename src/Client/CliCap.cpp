/*
 * Answers whether an entry fits, and formats the caller's line through a va_list only while
 * m_logged is clear.
 */
#include "Client/CliCap.h"
#include "Base/rtl/Log.h"

#include <cstdarg>

bool CCliCap::Admit(bool room, const char format[], ...) {
    if (room)
        return true;
    if (!m_logged) {
        va_list args;
        va_start(args, format);
        LogPrintVA(LOG_LEVEL_ERROR, format, args);
        va_end(args);
        m_logged = true;
    }
    return false;
}
