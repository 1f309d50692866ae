// The text store's compositions through fake composition views and ranges.
#include "ImeTestSupport.h"
#include "Os/Win32/OsWin32Tsf.h"
#include "Os/Win32/OsWin32TsfStore.h"

#include <gtest/gtest.h>

namespace {

// A range known only by its extent.
class CFakeRange : public ITfRangeACP {
public:
    CFakeRange(LONG start, LONG length) : m_start(start), m_length(length) {}

    // Hands out the pointer without adding a reference, which works because the counts here are
    // constants. The id list matters: any id but these three leaves null in out and returns
    // E_NOINTERFACE.
    STDMETHODIMP QueryInterface(REFIID iid, void ** out) override {
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_ITfRange) && !IsEqualIID(iid, IID_ITfRangeACP))
            return E_NOINTERFACE;
        *out = static_cast<ITfRangeACP *>(this);
        return S_OK;
    }
    // Counting is inert: the range lives on a test's stack, so a Release must not end its life.
    // The test has to keep it in scope for as long as the store may use it.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetExtent(LONG * start, LONG * length) override {
        *start = m_start;
        *length = m_length;
        return S_OK;
    }
    STDMETHODIMP SetExtent(LONG, LONG) override { return E_NOTIMPL; }
    STDMETHODIMP GetText(TfEditCookie, DWORD, WCHAR *, ULONG, ULONG *) override { return E_NOTIMPL; }
    STDMETHODIMP SetText(TfEditCookie, DWORD, const WCHAR *, LONG) override { return E_NOTIMPL; }
    STDMETHODIMP GetFormattedText(TfEditCookie, IDataObject **) override { return E_NOTIMPL; }
    STDMETHODIMP GetEmbedded(TfEditCookie, REFGUID, REFIID, IUnknown **) override { return E_NOTIMPL; }
    STDMETHODIMP InsertEmbedded(TfEditCookie, DWORD, IDataObject *) override { return E_NOTIMPL; }
    STDMETHODIMP ShiftStart(TfEditCookie, LONG, LONG *, const TF_HALTCOND *) override { return E_NOTIMPL; }
    STDMETHODIMP ShiftEnd(TfEditCookie, LONG, LONG *, const TF_HALTCOND *) override { return E_NOTIMPL; }
    STDMETHODIMP ShiftStartToRange(TfEditCookie, ITfRange *, TfAnchor) override { return E_NOTIMPL; }
    STDMETHODIMP ShiftEndToRange(TfEditCookie, ITfRange *, TfAnchor) override { return E_NOTIMPL; }
    STDMETHODIMP ShiftStartRegion(TfEditCookie, TfShiftDir, WINBOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP ShiftEndRegion(TfEditCookie, TfShiftDir, WINBOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP IsEmpty(TfEditCookie, WINBOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP Collapse(TfEditCookie, TfAnchor) override { return E_NOTIMPL; }
    STDMETHODIMP IsEqualStart(TfEditCookie, ITfRange *, TfAnchor, WINBOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP IsEqualEnd(TfEditCookie, ITfRange *, TfAnchor, WINBOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP CompareStart(TfEditCookie, ITfRange *, TfAnchor, LONG *) override { return E_NOTIMPL; }
    STDMETHODIMP CompareEnd(TfEditCookie, ITfRange *, TfAnchor, LONG *) override { return E_NOTIMPL; }
    STDMETHODIMP AdjustForInsert(TfEditCookie, ULONG, WINBOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP GetGravity(TfGravity *, TfGravity *) override { return E_NOTIMPL; }
    STDMETHODIMP SetGravity(TfEditCookie, TfGravity, TfGravity) override { return E_NOTIMPL; }
    STDMETHODIMP Clone(ITfRange **) override { return E_NOTIMPL; }
    STDMETHODIMP GetContext(ITfContext **) override { return E_NOTIMPL; }

    // Kept as start and length, the form GetExtent reports, not as start and end: (2, 4) covers
    // positions 2 up to 6.
    LONG m_start;
    LONG m_length;
};

// A composition view whose one working answer is the range it was built with. The range is
// borrowed, so it must outlive the view; like the range, the view ignores reference counts and
// belongs on the stack.
class CFakeView : public ITfCompositionView {
public:
    explicit CFakeView(CFakeRange * range) : m_range(range) {}
    STDMETHODIMP QueryInterface(REFIID iid, void ** out) override {
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_ITfCompositionView))
            return E_NOINTERFACE;
        *out = static_cast<ITfCompositionView *>(this);
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetOwnerClsid(CLSID *) override { return E_NOTIMPL; }
    // Returns the borrowed pointer without AddRef. A caller that releases the range afterwards
    // does no harm, as CFakeRange::Release destroys nothing.
    STDMETHODIMP GetRange(ITfRange ** range) override {
        *range = m_range;
        return S_OK;
    }

private:
    CFakeRange * m_range;
};

class TsfCompositionTest : public ::testing::Test {
protected:
    // The shared state is reset before the store exists, so nothing from an earlier test reaches
    // it. The length 9 is the eight characters plus the terminator, and the selection runs from 2
    // to 6. The closing TakeInput throws away whatever these steps queued, so that a test sees its
    // own records alone.
    void SetUp() override {
        IIme::TsfState() = {};
        m_store = new IIme::CoTextStoreACP(nullptr);
        m_store->SetEditText(L"abcdefgh", 9);
        m_store->SetEditSelection(2, 2, 6);
        TakeInput();
    }
    // Gives up the reference that came with new, then clears the state and the queue, which
    // outlive the fixture and would otherwise leak into the next test.
    void TearDown() override {
        m_store->Release();
        IIme::TsfState() = {};
        TakeInput();
    }
    IIme::CoTextStoreACP * m_store = nullptr;
};

} // namespace

// The composition is 2..6. Runs 2..4 and 4..6 lie inside it and become clauses that meet at 4,
// which is also the selection SetUp placed.
TEST_F(TsfCompositionTest, AttributeRunsOverTheCompositionMakeItsClauses) {
    CFakeRange range(2, 4);
    CFakeView view(&range);
    BOOL ok = FALSE;
    m_store->OnStartComposition(&view, &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(m_store->Composing());
    // A null range is an accepted update; it means no new range is given.
    EXPECT_EQ(m_store->OnUpdateComposition(&view, nullptr), S_OK);
    m_store->SetAttribute(2, 2, IME_ATTR_TARGET_CONVERTED);
    m_store->SetAttribute(4, 2, 9);    // unknown: other
    // The run is 5..8 and the composition ends at 6. It is dropped whole, not trimmed to 5..6, so
    // the clause 4..6 keeps its attribute.
    m_store->SetAttribute(5, 3, 0);    // ends past the composition: dropped
    // The end of the edit is what queues the snapshot, so the attributes must be set before it.
    m_store->OnEndEdit(nullptr, 0, nullptr);
    const auto snapshots = OfKind(TakeInput(), OS_INPUT_COMPOSITION);
    ASSERT_EQ(snapshots.size(), 1u);
    // This reference points into the block owned by snapshots[0], so snapshots must stay alive
    // while it is read.
    const auto & header = snapshots[0].Header<ImeCompositionHeader>();
    EXPECT_EQ(header.selStart, 2u);
    EXPECT_EQ(header.selEnd, 6u);
    EXPECT_EQ(header.composing, 1u);
    const auto clauses = snapshots[0].Clauses();
    ASSERT_EQ(clauses.size(), 2u);
    EXPECT_EQ(clauses[0].start, 2u);
    EXPECT_EQ(clauses[0].end, 4u);
    EXPECT_EQ(clauses[0].attribute, uint32_t(IME_ATTR_TARGET_CONVERTED));
    EXPECT_EQ(clauses[1].start, 4u);
    EXPECT_EQ(clauses[1].end, 6u);
    EXPECT_EQ(clauses[1].attribute, uint32_t(IME_ATTR_OTHER));
}

// Follows the caret through updates that pass a range of their own: the view still reports 2..6,
// while the later range 4..6 puts the caret at its start, 4.
TEST_F(TsfCompositionTest, AShorterLaterRangeMovesTheCaretAndTheEndPlacesIt) {
    CFakeRange range(2, 4);
    CFakeView view(&range);
    BOOL ok;
    m_store->OnStartComposition(&view, &ok);
    CFakeRange later(4, 2);
    m_store->OnUpdateComposition(&view, &later);
    EXPECT_EQ(m_store->Caret(), 4u);
    // The range would end at 57 in a text of eight characters. The update still succeeds, so an
    // overlong range is no error.
    CFakeRange past(7, 50);  // runs past the text: cut
    EXPECT_EQ(m_store->OnUpdateComposition(&view, &past), S_OK);
    // Ending the composition overrides whatever caret the updates left: it goes to 6, the end of
    // the selection made in SetUp.
    m_store->OnEndComposition(&view);
    EXPECT_FALSE(m_store->Composing());
    EXPECT_EQ(m_store->Caret(), 6u);  // the selection end
}
