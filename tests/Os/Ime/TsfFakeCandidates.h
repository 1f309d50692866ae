// A fake candidate-list element of the text services: its strings, pages and selection are
// what a test sets; what the sink sets is kept.
#pragma once
#include "Os/Win32/OsWin32TsfElements.h"

#include <string>
#include <vector>

// Answers a sink's questions about a candidate list from plain public fields, which a test fills
// in before passing the object on. The setters write into the same fields, so a page table or
// selection stored by the sink is what the getters return next. Reference counts are constants and
// nothing is ever deleted, so the object can sit on the stack but must outlive its use by the
// sink.
class CFakeCandidates : public IIme::ICandidateListUIElementBehavior {
public:
    std::vector<std::wstring> strings;
    std::vector<UINT> pages;
    // Holds the table of the latest SetPageIndex call and stays empty if there was none, which
    // tells a stored table from one the test supplied.
    std::vector<UINT> pagesSet;  // what the sink set
    UINT current = 0;
    UINT selection = 0;
    // Makes GetSelection return E_FAIL. The index is still written, so a caller has to look at the
    // result and not at the value.
    bool selectionFails = false;
    DWORD updated = IIme::TF_CLUIE_STRING;
    GUID guid = GUID_NULL;

    STDMETHODIMP QueryInterface(REFIID iid, void ** out) override {
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_ITfUIElement) &&
            !IsEqualIID(iid, IIme::IID_CandidateListUIElement) &&
            !IsEqualIID(iid, IIme::IID_CandidateListUIElementBehavior))
            return E_NOINTERFACE;
        *out = static_cast<IIme::ICandidateListUIElementBehavior *>(this);
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetDescription(BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP GetGUID(GUID * out) override {
        *out = guid;
        return S_OK;
    }
    STDMETHODIMP Show(BOOL) override { return S_OK; }
    STDMETHODIMP IsShown(BOOL * shown) override {
        *shown = FALSE;
        return S_OK;
    }
    STDMETHODIMP GetUpdatedFlags(DWORD * flags) override {
        *flags = updated;
        return S_OK;
    }
    STDMETHODIMP GetDocumentMgr(ITfDocumentMgr **) override { return E_NOTIMPL; }
    STDMETHODIMP GetCount(UINT * count) override {
        *count = UINT(strings.size());
        return S_OK;
    }
    STDMETHODIMP GetSelection(UINT * index) override {
        *index = selection;
        return selectionFails ? E_FAIL : S_OK;
    }
    // Each call allocates a new BSTR, which the caller must free with SysFreeString. Passing the
    // length keeps embedded nulls.
    STDMETHODIMP GetString(UINT index, BSTR * text) override {
        if (index >= strings.size())
            return E_INVALIDARG;
        *text = SysAllocStringLen(strings[index].data(), UINT(strings[index].size()));
        return S_OK;
    }
    // The page count is the full one even if index is null or too small, so a caller can ask for
    // the count first and fetch afterwards. With pages {0, 7, 14} and size 2, it writes 0 and 7
    // and reports 3.
    STDMETHODIMP GetPageIndex(UINT * index, UINT size, UINT * pageCount) override {
        *pageCount = UINT(pages.size());
        for (UINT i = 0; index && i < size && i < pages.size(); i++)
            index[i] = pages[i];
        return S_OK;
    }
    // Replaces pages as well, so that a later GetPageIndex returns the new table. The array must
    // hold pageCount entries.
    STDMETHODIMP SetPageIndex(UINT * index, UINT pageCount) override {
        pagesSet.assign(index, index + pageCount);
        pages = pagesSet;
        return S_OK;
    }
    STDMETHODIMP GetCurrentPage(UINT * page) override {
        *page = current;
        return S_OK;
    }
    STDMETHODIMP SetSelection(UINT index) override {
        selection = index;
        return S_OK;
    }
    STDMETHODIMP Finalize() override { return S_OK; }
    STDMETHODIMP Abort() override { return S_OK; }
};
