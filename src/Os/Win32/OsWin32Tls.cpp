#include "Os/OsTls.h"
#include "Base/rtl/EdError.h"

#include <windows.h>

uint32_t OsTlsAlloc() {
    DWORD index = TlsAlloc();
    ASSERT(index != TLS_OUT_OF_INDEXES);
    return index;
}

void * OsTlsGetValue(uint32_t index) {
    // TlsGetValue clears the last error on success; callers read it after failed calls.
    DWORD lastError = GetLastError();
    void * value = TlsGetValue(index);
    SetLastError(lastError);
    return value;
}

void OsTlsSetValue(uint32_t index, void * value) {
    BOOL ok = TlsSetValue(index, value);
    ASSERT(ok);
}
