// Text-services UI elements that the compiler's headers do not declare.
#pragma once
#include <windows.h>

#include <msctf.h>

namespace IIme {

// Gives the ids and the method tables through which candidate lists and reading windows are
// queried. Calls go by position in the table, so the order and signatures of the methods are
// binary contracts and must not change. A pointer to one of these interfaces has to come from
// QueryInterface with the matching id.
constexpr DWORD TF_CLUIE_STRING = 0x8;  // the candidate strings changed

constexpr IID IID_CandidateListUIElement = {
    0xEA1EA138, 0x19DF, 0x11D7, {0xA6, 0xD2, 0x00, 0x06, 0x5B, 0x84, 0x43, 0x5C}};
constexpr IID IID_CandidateListUIElementBehavior = {
    0x85FAD185, 0x58CE, 0x497A, {0x94, 0x60, 0x35, 0x53, 0x66, 0xB6, 0x4B, 0x9A}};
constexpr IID IID_ReadingInformationUIElement = {
    0xEA1EA139, 0x19DF, 0x11D7, {0xA6, 0xD2, 0x00, 0x06, 0x5B, 0x84, 0x43, 0x5C}};

struct ICandidateListUIElement : public ITfUIElement {
    virtual HRESULT STDMETHODCALLTYPE GetUpdatedFlags(DWORD * flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDocumentMgr(ITfDocumentMgr ** manager) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCount(UINT * count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSelection(UINT * index) = 0;
    // The BSTR passes to the caller, who frees it with SysFreeString.
    virtual HRESULT STDMETHODCALLTYPE GetString(UINT index, BSTR * text) = 0;
    // Fills index with the first candidate of each page: 25 candidates in pages of 10 give 0, 10,
    // 20.
    virtual HRESULT STDMETHODCALLTYPE GetPageIndex(UINT * index, UINT size, UINT * pageCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPageIndex(UINT * index, UINT pageCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPage(UINT * page) = 0;
};

// Its methods follow the inherited ones, so a pointer to it also serves wherever the plain list is
// wanted.
struct ICandidateListUIElementBehavior : public ICandidateListUIElement {
    virtual HRESULT STDMETHODCALLTYPE SetSelection(UINT index) = 0;
    virtual HRESULT STDMETHODCALLTYPE Finalize() = 0;
    virtual HRESULT STDMETHODCALLTYPE Abort() = 0;
};

// The table differs from the candidate list's from the second own method on, so the two must not
// be cast into each other.
struct IReadingInformationUIElement : public ITfUIElement {
    virtual HRESULT STDMETHODCALLTYPE GetUpdatedFlags(DWORD * flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetContext(ITfContext ** context) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetString(BSTR * text) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMaxReadingStringLength(UINT * length) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetErrorIndex(UINT * index) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsVerticalOrderPreferred(BOOL * vertical) = 0;
};

} // namespace IIme
