// Bounded formatting shared by the log and the crash reporter: text that does not fit
// is cut to size - 1 characters and terminated; the result is the length stored.
#pragma once
#include <cstdarg>
#include <cstddef>

size_t LogFormatVA(char buffer[], size_t size, const char format[], va_list args);
size_t LogFormatVW(wchar_t buffer[], size_t size, const wchar_t format[], va_list args);
