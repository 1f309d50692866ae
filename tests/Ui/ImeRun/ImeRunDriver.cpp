// Steps: 1 opens the input method of the window's context with the Japanese layout, 2 composes a
// string through IMM32, 3 completes it, 4 opens a two-page candidate list through the text-services
// sink without a selection, 5 selects its second candidate, 6 closes the list. A step waits
// until the edit has attached the input method (the layer enabled with its own context).
#include "ImeRunDriver.h"
#include "TsfFakeCandidates.h"
#include "Base/rtl/Log.h"
#include "Os/Win32/OsWin32Ime.h"
#include "Os/Win32/OsWin32Tsf.h"
#include "Os/Win32/OsWin32TsfSinks.h"

#include <imm.h>

#include <cstdio>
#include <cwchar>

namespace {

constexpr char  STEPS_FILE[] = "imerun-steps.txt";
constexpr uintptr_t JAPANESE_LAYOUT = 0x04110411;
constexpr DWORD CANDIDATE_ELEMENT = 7;
constexpr UINT  CANDIDATES = 14, SECOND_PAGE = 7;
constexpr UINT  SELECTED = 1;

uint32_t s_done;
IIme::CTsfUiSink * s_sink;
CFakeCandidates s_list;

uint32_t StepsAllowed() {
    FILE * file = std::fopen(STEPS_FILE, "rb");
    if (!file)
        return 0;
    unsigned steps = 0;
    if (std::fscanf(file, "%u", &steps) != 1)
        steps = 0;
    std::fclose(file);
    return steps;
}

void OfferCandidates() {
    IIme::TsfState().language = IME_LANG_KOREAN;  // a row of candidates with its page text
    s_list.strings.clear();
    for (UINT i = 0; i < CANDIDATES; ++i)
        s_list.strings.push_back(L"wen" + std::to_wstring(i + 1));
    s_list.pages = {0, SECOND_PAGE};
    s_list.selectionFails = true;
    s_sink = new IIme::CTsfUiSink;
    BOOL show = TRUE;
    s_sink->Begin(&s_list, CANDIDATE_ELEMENT, &show);
    s_sink->Update(&s_list);
}

void Select() {
    s_list.selectionFails = false;
    s_list.selection = SELECTED;
    s_list.updated = 0;
    s_sink->Update(&s_list);
}

void Close() {
    s_sink->End(&s_list);
    s_sink->Release();
    s_sink = nullptr;
}

// Runs the next step; false while it must wait.
bool Step(uint32_t step, HIMC context) {
    switch (step) {
    case 1:
        // The status the opening reports carries the layout's language: the edit's indicator.
        IIme::SetLayout(reinterpret_cast<HKL>(JAPANESE_LAYOUT));
        ImmSetOpenStatus(context, TRUE);
        break;
    case 2: {
        wchar_t text[std::size(IME_RUN_COMPOSED)];
        std::wcscpy(text, IME_RUN_COMPOSED);
        ImmSetCompositionStringW(context, SCS_SETSTR, text, DWORD(std::wcslen(text) * 2), nullptr, 0);
        break;
    }
    case 3: ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_COMPLETE, 0); break;
    case 4: OfferCandidates(); break;
    case 5: Select(); break;
    case 6: Close(); break;
    default: return false;
    }
    return true;
}

} // namespace

void ImeRunFrame(uint32_t) {
    const IIme::Layer & layer = IIme::State();
    if (!layer.enabled || !layer.gameContext || s_done >= StepsAllowed())
        return;
    const HIMC context = ImmGetContext(layer.window);
    if (context != layer.gameContext) {
        LogPrintA(LOG_LEVEL_ERROR, "ImeRun: the window's context is not the game's");
        ImmReleaseContext(layer.window, context);
        return;
    }
    if (Step(s_done + 1, context))
        LogPrintA(0, "ImeRun: step %u done", ++s_done);
    ImmReleaseContext(layer.window, context);
}
