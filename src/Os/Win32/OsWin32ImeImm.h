// IMM32, loaded at run time: its functions looked up by name. A missing function makes its call
// return 0, so a system without imm32.dll simply yields no IME input.
#pragma once
#include <windows.h>

#include <imm.h>

namespace IIme {

// The part of the input-context record the layer reads (laid out as the system's).
struct InputContext {
    HWND hWnd;
    BOOL fOpen;
    POINT ptStatusWndPos;
    POINT ptSoftKbdPos;
    DWORD fdwConversion;
    DWORD fdwSentence;
    union {
        LOGFONTA A;
        LOGFONTW W;
    } lfFont;
    COMPOSITIONFORM cfCompForm;
    CANDIDATEFORM cfCandForm[4];
    HIMCC hCompStr;
    HIMCC hCandInfo;
    HIMCC hGuideLine;
    HIMCC hPrivate;
};

struct ImmTable {
    HIMC(WINAPI * getContext)(HWND);
    InputContext *(WINAPI * lockIMC)(HIMC);
    BOOL(WINAPI * unlockIMC)(HIMC);
    BOOL(WINAPI * releaseContext)(HWND, HIMC);
    HIMC(WINAPI * associateContext)(HWND, HIMC);
    HIMC(WINAPI * createContext)();
    BOOL(WINAPI * destroyContext)(HIMC);
    void *(WINAPI * lockIMCC)(HIMCC);
    BOOL(WINAPI * unlockIMCC)(HIMCC);
    DWORD(WINAPI * getIMCCSize)(HIMCC);
    BOOL(WINAPI * getConversionStatus)(HIMC, DWORD *, DWORD *);
    BOOL(WINAPI * getOpenStatus)(HIMC);
    // The W functions, or on Windows 95 the A functions (ansi set).
    LONG(WINAPI * getCompositionString)(HIMC, DWORD, void *, DWORD);
    DWORD(WINAPI * getCandidateList)(HIMC, DWORD, CANDIDATELIST *, DWORD);
    UINT(WINAPI * getIMEFileNameA)(HKL, char *, UINT);
    UINT(WINAPI * getVirtualKey)(HWND);
    BOOL(WINAPI * notifyIME)(HIMC, DWORD, DWORD, DWORD);
    BOOL(WINAPI * disableTextFrameService)(DWORD);
    void(WINAPI * restoreToolbarWnd)(DWORD);
    DWORD(WINAPI * hideToolbarWnd)();
    bool ansi;  // strings in the layout's code page
};

// The table in use (all null while IMM32 is not loaded).
const ImmTable & Imm();
bool ImmLoad();
void ImmUnload();

// Calls a table function; 0 (or nothing) when it is missing.
template <class Function, class... Args>
auto ImmCall(Function function, Args... args) -> decltype(function(args...)) {
    if (!function)
        return decltype(function(args...))();
    return function(args...);
}

#ifdef OV_DEV
// Test seam: a table of fake functions in place of imm32.dll (null: back to the loaded one).
void ImmDevSetTable(const ImmTable * table);
#endif

} // namespace IIme
