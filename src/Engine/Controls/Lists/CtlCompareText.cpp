// The Lists folder: lists, frame lists, drop lists and image lists, with their sorting.
// The natural compare of list texts with deferred numbers.
#include "Engine/Controls/Lists/CtlCompareText.h"
#include "Base/rtl/EdError.h"

#include <cstdint>
#include <cwchar>

namespace {

bool IsDigit(wchar_t unit) {
    return unit >= L'0' && unit <= L'9';
}

// Reads the number at `*text` and moves past it. The runtime reads nothing from "0x" without a
// hexadecimal digit after it and leaves the pointer where it was; the "0" alone is the number
// then, so the walk always moves on.
uint32_t ReadNumber(const wchar_t ** text) {
    wchar_t *           end = nullptr;
    const unsigned long value = std::wcstoul(*text, &end, 0);
    if (end == *text) {
        ++*text;
        return 0;
    }
    *text = end;
    // 32-bit on the Windows targets; a host with a wider long saturates the same way.
    return value > UINT32_MAX ? UINT32_MAX : uint32_t(value);
}

int Sign(uint32_t a, uint32_t b) {
    return a == b ? 0 : a > b ? 1 : -1;
}

} // namespace

int CtlCompareText(const wchar_t a[], const wchar_t b[]) {
    ASSERT(a && b);
    uint32_t na = 0, nb = 0;
    for (;;) {
        if (IsDigit(*a) && IsDigit(*b)) {
            if (na != nb)
                return Sign(na, nb);
            na = ReadNumber(&a);
            nb = ReadNumber(&b);
            continue;
        }
        // Units compare as 16-bit code units on every build.
        const uint32_t ua = uint16_t(*a), ub = uint16_t(*b);
        if (ua != ub)
            return ua > ub ? 1 : -1;
        if (ua == 0)
            return Sign(na, nb);
        ++a;
        ++b;
    }
}
