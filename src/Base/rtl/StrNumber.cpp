/*
 * Reads a number from the start of a text through the C run-time and reports where parsing
 * stopped. Without digits the value is 0 and end is the text's start; integers out of range come
 * back as the type's nearest limit.
 */
#include "Base/rtl/Str.h"
#include "Base/rtl/EdError.h"

#include <cstdlib>
#include <cwchar>

// long is 32 bits on Windows, in both the 32- and 64-bit builds.
static_assert(sizeof(long) == 4);

int32_t StrToIntA(const char text[], const char ** end, int base) {
    ASSERT(text);
    char * stop = nullptr;
    long value = std::strtol(text, &stop, base);
    // The run-time wants a non-const end pointer, so a local receives it.
    if (end)
        *end = stop;
    return int32_t(value);
}

int32_t StrToIntW(const wchar_t text[], const wchar_t ** end, int base) {
    ASSERT(text);
    wchar_t * stop = nullptr;
    long value = std::wcstol(text, &stop, base);
    if (end)
        *end = stop;
    return int32_t(value);
}

uint32_t StrToUnsignedA(const char text[], const char ** end, int base) {
    ASSERT(text);
    char * stop = nullptr;
    // strtoul accepts a minus sign and negates in unsigned arithmetic: "-1" gives 0xFFFFFFFF.
    unsigned long value = std::strtoul(text, &stop, base);
    if (end)
        *end = stop;
    return uint32_t(value);
}

uint32_t StrToUnsignedW(const wchar_t text[], const wchar_t ** end, int base) {
    ASSERT(text);
    wchar_t * stop = nullptr;
    unsigned long value = std::wcstoul(text, &stop, base);
    if (end)
        *end = stop;
    return uint32_t(value);
}

float StrToFloatW(const wchar_t text[], const wchar_t ** end) {
    ASSERT(text);
    wchar_t * stop = nullptr;
    float value = std::wcstof(text, &stop);
    if (end)
        *end = stop;
    return value;
}
