// Formatted text handed to the text services: a copy of the text as CF_UNICODETEXT.
#include "Base/rtl/Mem.h"
#include "Os/Win32/OsWin32TsfStore.h"

namespace IIme {
namespace {

// Hands out a snapshot of text as an OLE data object in one format, CF_UNICODETEXT in global
// memory. The constructor copies the text, so the caller's buffer is not needed afterwards.
// GetData and GetDataHere both go through QueryGetData first, which also refuses when the
// constructor got no memory, and then copy the whole block out.
class CDataObject : public IDataObject, public CTsfObject {
public:
    CDataObject(const wchar_t text[], uint32_t count) {
        // The extra character is the terminator, left zero by GMEM_ZEROINIT: 3 characters give 8
        // bytes, of which 6 are copied.
        m_bytes = (count + 1) * sizeof(wchar_t);
        // With GMEM_FIXED the handle is the pointer itself, so the block is used below without
        // GlobalLock.
        m_memory = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, m_bytes);
        if (m_memory && count)
            MemCopy(m_memory, text, count * sizeof(wchar_t));
    }
    ~CDataObject() override {
        if (m_memory)
            GlobalFree(m_memory);
    }

    STDMETHODIMP QueryInterface(REFIID iid, void ** out) override {
        return TsfQueryOne(static_cast<IDataObject *>(this), IID_IDataObject, iid, out);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return Ref(); }
    STDMETHODIMP_(ULONG) Release() override { return Unref(); }

    STDMETHODIMP GetData(FORMATETC * format, STGMEDIUM * medium) override {
        if (!medium || QueryGetData(format) != S_OK)
            return DV_E_FORMATETC;
        HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, m_bytes);
        if (!copy)
            return E_OUTOFMEMORY;
        if (void * bytes = GlobalLock(copy)) {
            MemCopy(bytes, m_memory, m_bytes);
            GlobalUnlock(copy);
        }
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = copy;
        // A null pUnkForRelease leaves the receiver to free the block, which is why it gets its
        // own copy and not m_memory.
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    STDMETHODIMP GetDataHere(FORMATETC * format, STGMEDIUM * medium) override {
        if (!medium || QueryGetData(format) != S_OK || medium->tymed != TYMED_HGLOBAL || !medium->hGlobal)
            return DV_E_FORMATETC;
        // GlobalSize may exceed the size asked for, so only a smaller block is refused.
        if (GlobalSize(medium->hGlobal) < m_bytes)
            return STG_E_MEDIUMFULL;
        void * bytes = GlobalLock(medium->hGlobal);
        if (!bytes)
            return E_UNEXPECTED;
        MemCopy(bytes, m_memory, m_bytes);
        GlobalUnlock(medium->hGlobal);
        return S_OK;
    }
    STDMETHODIMP QueryGetData(FORMATETC * format) override {
        if (!format || !m_memory)
            return E_INVALIDARG;
        // tymed is a bit mask: a request naming several media passes if TYMED_HGLOBAL is among
        // them.
        if (format->cfFormat != CF_UNICODETEXT || format->dwAspect != DVASPECT_CONTENT ||
            !(format->tymed & TYMED_HGLOBAL))
            return DV_E_FORMATETC;
        return S_OK;
    }
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC *, FORMATETC *) override { return E_NOTIMPL; }
    STDMETHODIMP SetData(FORMATETC *, STGMEDIUM *, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC **) override { return E_NOTIMPL; }
    STDMETHODIMP DAdvise(FORMATETC *, DWORD, IAdviseSink *, DWORD *) override { return E_NOTIMPL; }
    STDMETHODIMP DUnadvise(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA **) override { return E_NOTIMPL; }

private:
    HGLOBAL m_memory = nullptr;
    size_t m_bytes = 0;
};

} // namespace

// The object starts with a count of 1, and that reference belongs to the caller.
IDataObject * TsfCreateDataObject(const wchar_t text[], uint32_t count) {
    return new CDataObject(text, count);
}

} // namespace IIme
