// Candidate lists and reading strings of the text services, drawn by the game in full screen.
#include "Os/OsInput.h"
#include "Os/Win32/OsWin32Ime.h"
#include "Os/Win32/OsWin32TsfElements.h"
#include "Os/Win32/OsWin32TsfSinks.h"

#include <algorithm>

namespace IIme {
namespace {

// A Chinese simplified text service whose candidates run across.
constexpr GUID HORIZONTAL_CANDIDATES = {0x414AC301, 0x8D95, 0x43C8, {0x99, 0xD0, 0x3F, 0x25, 0xE4, 0x07, 0x69, 0x45}};

// The caller owns the returned reference and must release it. A null object or a missing interface
// gives null, so the result also serves as a test of the element's kind.
template <class T>
T * Query(IUnknown * object, REFIID iid) {
    T * result = nullptr;
    if (!object || FAILED(object->QueryInterface(iid, reinterpret_cast<void **>(&result))))
        return nullptr;
    return result;
}

// Finds the element behind an id. The reference belongs to the caller, while the manager is needed
// only for the lookup and is let go here.
ITfUIElement * ElementOf(DWORD id) {
    Tsf & tsf = TsfState();
    ITfUIElementMgr * manager = Query<ITfUIElementMgr>(tsf.threadMgr, IID_ITfUIElementMgr);
    ITfUIElement * element = nullptr;
    if (manager && FAILED(manager->GetUIElement(id, &element)))
        element = nullptr;
    TsfRelease(manager);
    return element;
}

// Asks twice: first with no buffer for the number of pages, then for their starts. Failure, no
// pages or an implausibly large number give an empty array.
TArray<UINT> PageStarts(ICandidateListUIElement * list) {
    UINT pageCount = 0;
    TArray<UINT> pages(16);
    if (FAILED(list->GetPageIndex(nullptr, 0, &pageCount)) || !pageCount || pageCount > 0x10000)
        return pages;
    pages.Resize(pageCount, pageCount);
    UINT got = 0;
    if (FAILED(list->GetPageIndex(pages.Data(), pageCount, &got)))
        got = 0;
    // The second call may report a different number than the first, so only entries that were both
    // written and allocated are kept.
    pages.Truncate(std::min(got, pageCount));
    return pages;
}

} // namespace

// Replaces the service's pages with even ones of 9, or of 10 if one of its pages holds ten or
// more. With count 20, starts 0, 9, 18 stay as they are; with count 15, starts 0, 10 give size 10
// and the same starts. No candidates give no pages.
TArray<UINT> TsfNormalisePages(const UINT pages[], UINT pageCount, UINT count) {
    UINT size = 9;
    for (UINT i = 0; i < pageCount; i++) {
        const UINT start = std::min(pages[i], count);
        // Never below start, even if the starts are out of order; otherwise the unsigned
        // difference below would wrap and look like a large page.
        const UINT next = i + 1 < pageCount ? std::max(std::min(pages[i + 1], count), start) : count;
        if (next - start >= 10) {
            size = 10;
            break;
        }
        if (next >= count)
            break;
    }
    TArray<UINT> starts(16);
    for (UINT start = 0; start < count; start += size)
        starts.Push(start);
    return starts;
}

STDMETHODIMP CTsfUiSink::QueryInterface(REFIID iid, void ** out) {
    return TsfQueryOne(static_cast<ITfUIElementSink *>(this), IID_ITfUIElementSink, iid, out);
}

// TRUE lets the text service draw the element itself, which remains the answer when the element
// can't be found.
STDMETHODIMP CTsfUiSink::BeginUIElement(DWORD id, BOOL * show) {
    if (!show)
        return E_INVALIDARG;
    *show = TRUE;
    if (ITfUIElement * element = ElementOf(id)) {
        Begin(element, id, show);
        element->Release();
    }
    return S_OK;
}

STDMETHODIMP CTsfUiSink::UpdateUIElement(DWORD id) {
    if (ITfUIElement * element = ElementOf(id)) {
        Update(element);
        element->Release();
    }
    return S_OK;
}

STDMETHODIMP CTsfUiSink::EndUIElement(DWORD id) {
    if (ITfUIElement * element = ElementOf(id)) {
        End(element);
        element->Release();
    }
    return S_OK;
}

// Takes over candidate lists and reading strings by setting show to FALSE; other kinds of element
// stay with the text service.
void CTsfUiSink::Begin(ITfUIElement * element, DWORD id, BOOL * show) {
    Tsf & tsf = TsfState();
    *show = TRUE;
    if (tsf.systemDrawsUi)
        return;
    if (auto * list = Query<ICandidateListUIElement>(element, IID_CandidateListUIElement)) {
        *show = FALSE;
        m_candidateId = id;
        GUID guid{};
        list->GetGUID(&guid);
        // Simplified Chinese lists run down except for the one service known to lay them out
        // across; otherwise only traditional Chinese and Japanese are vertical.
        if (tsf.language == IME_LANG_CHINESE_SI)
            m_vertical = !IsEqualGUID(guid, HORIZONTAL_CANDIDATES);
        else
            m_vertical = tsf.language == IME_LANG_CHINESE_TR || tsf.language == IME_LANG_JAPANESE;
        m_openCount++;
        list->Release();
    } else if (auto * reading = Query<IReadingInformationUIElement>(element, IID_ReadingInformationUIElement)) {
        *show = FALSE;
        reading->Release();
    }
}

void CTsfUiSink::Update(ITfUIElement * element) {
    if (TsfState().systemDrawsUi)
        return;
    // Each of the two returns at once when the element lacks its interface.
    UpdateCandidates(element);
    UpdateReading(element);
}

// Posts the current page of candidates as one block. Paging is settled first, because the page
// bounds read afterwards depend on it.
void CTsfUiSink::UpdateCandidates(IUnknown * element) {
    auto * list = Query<ICandidateListUIElement>(element, IID_CandidateListUIElement);
    if (!list)
        return;
    DWORD updated = 0;
    UINT count = 0;
    list->GetUpdatedFlags(&updated);
    if (FAILED(list->GetCount(&count)))
        count = 0;
    // Pages are laid out anew only when the strings changed; changes of selection or page keep the
    // layout.
    if (updated & TF_CLUIE_STRING) {
        const TArray<UINT> pages = PageStarts(list);
        TArray<UINT> starts = TsfNormalisePages(pages.Data(), UINT(pages.Count()), count);
        if (starts.Count())
            list->SetPageIndex(starts.Data(), UINT(starts.Count()));
    }
    UINT selection = 0;
    const int32_t selected = SUCCEEDED(list->GetSelection(&selection)) ? int32_t(selection) : -1;
    UINT page = 0;
    if (FAILED(list->GetCurrentPage(&page)))
        page = 0;
    // Read again, since SetPageIndex may have changed the starts or been refused. With starts 0,
    // 9, 18 and count 20, page 1 covers 9 to 17 and page 2 covers 18 and 19.
    const TArray<UINT> pages = PageStarts(list);
    const UINT start = page < pages.Count() ? std::min(pages[page], count) : 0;
    const UINT next = page + 1 < pages.Count() ? std::clamp(pages[page + 1], start, count) : count;
    CCandidateBlock block;
    for (UINT i = start; i < next; i++) {
        BSTR text = nullptr;
        const bool got = SUCCEEDED(list->GetString(i, &text));
        // A string that can't be fetched is added as an empty one, so later candidates keep their
        // place on the page.
        const bool added = block.Add(got && text ? text : L"", got && text ? SysStringLen(text) : 0);
        SysFreeString(text);
        if (!added)
            break;
    }
    ImeCandidateHeader & header = block.Header();
    header.vertical = m_vertical;
    header.count = count;
    header.horizontalReading = State().horizontalReading;
    header.selected = selected;
    header.pageStart = start;
    // A short last page still reports 9, so the page size does not shrink with it; ten strings
    // give 10.
    header.pageSize = std::max<uint32_t>(header.strings, 9);
    // The first update after opening announces the list and later ones only change it; End clears
    // the flag.
    TsfPost(m_candidateShown ? OS_INPUT_APP_CAND_CHANGED : OS_INPUT_APP_CAND_OPENED, block.Take());
    m_candidateShown = true;
    list->Release();
}

// Posts at most 256 characters of the reading. An error index outside them becomes -1, as does a
// failed query.
void CTsfUiSink::UpdateReading(IUnknown * element) {
    auto * reading = Query<IReadingInformationUIElement>(element, IID_ReadingInformationUIElement);
    if (!reading)
        return;
    BSTR text = nullptr;
    BOOL vertical = FALSE;
    UINT error = 0;
    if (FAILED(reading->GetString(&text)))
        text = nullptr;
    reading->IsVerticalOrderPreferred(&vertical);
    const bool haveError = SUCCEEDED(reading->GetErrorIndex(&error));
    const uint32_t count = text ? std::min<uint32_t>(SysStringLen(text), 256) : 0;
    const int32_t errorIndex = haveError && error < count ? int32_t(error) : -1;
    TsfPost(OS_INPUT_APP_READING, ReadingBlock(text ? text : L"", count, !vertical, errorIndex));
    m_readingShown = true;
    SysFreeString(text);
    reading->Release();
}

void CTsfUiSink::End(ITfUIElement * element) {
    if (TsfState().systemDrawsUi)
        return;
    if (auto * list = Query<ICandidateListUIElement>(element, IID_CandidateListUIElement)) {
        list->Release();
        // The closing message waits for the last open list: with two open, the first end brings
        // the count to 1 and posts nothing. The zero test keeps an end without a begin from
        // wrapping the count.
        if (m_openCount && !--m_openCount) {
            m_candidateShown = false;
            TsfPost(OS_INPUT_APP_CAND_CLOSED, nullptr);
        }
    } else if (auto * reading = Query<IReadingInformationUIElement>(element, IID_ReadingInformationUIElement)) {
        reading->Release();
        m_readingShown = false;
        TsfPost(OS_INPUT_APP_READING_CLOSED, nullptr);
    }
}

} // namespace IIme
