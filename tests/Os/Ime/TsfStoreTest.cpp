// The text store through a fake text-services sink.
#include "ImeTestSupport.h"
#include "Input/InputTestWindow.h"
#include "Os/Win32/OsWin32Tsf.h"
#include "Os/Win32/OsWin32TsfStore.h"

#include <gtest/gtest.h>

#include <olectl.h>

#include <functional>
#include <string>
#include <utility>

using IIme::CoTextStoreACP;

namespace {

// Drives the text store from the text services' side of the lock protocol: a test asks for a lock,
// the store calls back OnLockGranted, and the test's body runs inside that callback, where
// document calls are allowed. The sink records each grant and counts layout changes, and its
// callback's result travels back as the session result. The fixture connects one sink to a store
// holding "hello", and its Locked helper wraps request, body and result. Tests then check the
// store through return codes, through the text read back, and through the input records it queued.
class CFakeSink : public ITextStoreACPSink {
public:
    // Runs inside the grant. What it returns becomes the session result of RequestLock; while it
    // is empty, a grant answers S_OK.
    std::function<HRESULT(DWORD)> onLock;
    int layoutChanges = 0;
    std::vector<DWORD> grants;

    // Unlike fakes with constant counts, this one adds a reference for the pointer it hands out,
    // as COM requires.
    STDMETHODIMP QueryInterface(REFIID iid, void ** out) override {
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_ITextStoreACPSink))
            return E_NOINTERFACE;
        *out = static_cast<ITextStoreACPSink *>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    // Counts down but never deletes, since the sink is a fixture member or a local of a test.
    STDMETHODIMP_(ULONG) Release() override { return --m_refs; }
    STDMETHODIMP OnTextChange(DWORD, const TS_TEXTCHANGE *) override { return S_OK; }
    STDMETHODIMP OnSelectionChange() override { return S_OK; }
    STDMETHODIMP OnLayoutChange(TsLayoutCode code, TsViewCookie view) override {
        // Adds one only when both the code and the view match; other notifications leave the count
        // alone.
        layoutChanges += code == TS_LC_CHANGE && view == 0;
        return S_OK;
    }
    STDMETHODIMP OnStatusChange(DWORD) override { return S_OK; }
    STDMETHODIMP OnAttrsChange(LONG, LONG, ULONG, const TS_ATTRID *) override { return S_OK; }
    // The grant is recorded before the callback runs, so grants stays in the order in which the
    // locks were given even if the callback asks for more.
    STDMETHODIMP OnLockGranted(DWORD flags) override {
        grants.push_back(flags);
        return onLock ? onLock(flags) : S_OK;
    }
    STDMETHODIMP OnStartEditTransaction() override { return S_OK; }
    STDMETHODIMP OnEndEditTransaction() override { return S_OK; }

private:
    // Starts at 1 for the owner that declared the object.
    ULONG m_refs = 1;
};

class TsfStoreTest : public ::testing::Test {
protected:
    // The sink has to be connected before a test can obtain a lock. The length 6 includes the
    // terminator, so the document has five characters. Setting the text can itself raise a layout
    // change and queue records, so the counter and the queue are cleared last.
    void SetUp() override {
        m_window.Reset();
        IIme::TsfState().enabled = true;
        m_store = new CoTextStoreACP(m_window.Handle());
        ASSERT_EQ(m_store->AdviseSink(IID_ITextStoreACPSink, &m_sink, TS_AS_ALL_SINKS), S_OK);
        m_store->SetEditText(L"hello", 6);
        m_sink.layoutChanges = 0;
        TakeInput();
    }
    // The sink is disconnected while both objects exist; the store must not keep a pointer to a
    // fixture member. The shared state and the input queue are then emptied for the next test.
    void TearDown() override {
        m_store->UnadviseSink(&m_sink);
        m_store->Release();
        IIme::TsfState() = {};
        TestDrainInput();
    }
    // Runs body under a lock of the given kind (a later grant runs nothing).
    HRESULT Locked(DWORD flags, const std::function<void()> & body) {
        // A body may ask for a second lock, which the store grants before RequestLock returns. The
        // flag makes that grant a no-op; otherwise the body would run again under the wrong kind
        // of lock.
        bool ran = false;
        m_sink.onLock = [&](DWORD) {
            if (!std::exchange(ran, true))
                body();
            return S_OK;
        };
        // Begins as a failure, so a store that never fills in the session result cannot pass for a
        // success.
        HRESULT session = E_FAIL;
        const HRESULT result = m_store->RequestLock(flags, &session);
        // The callback captures ran and body by reference, so it must be gone before this function
        // returns.
        m_sink.onLock = nullptr;
        // A refused request is reported by its own error; the session result counts only if the
        // request succeeded.
        return SUCCEEDED(result) ? session : result;
    }
    // Reads the document back under a read lock, with -1 meaning up to the end. At most 64
    // characters fit. If the lock is refused, count stays 0 and the result is empty. It takes its
    // own lock, so call it outside Locked.
    std::wstring Text() {
        WCHAR buffer[64] = {};
        ULONG count = 0;
        Locked(TS_LF_READ | TS_LF_SYNC, [&] {
            m_store->GetText(0, -1, buffer, 64, &count, nullptr, 0, nullptr, nullptr);
        });
        return std::wstring(buffer, count);
    }

    const CInputTestWindow & m_window = TestSharedWindow();
    CFakeSink m_sink;
    CoTextStoreACP * m_store = nullptr;
};

} // namespace

// Covers requests with no lock held, requests nested in a read lock, and a store without a sink.
// Document calls outside a lock fail with TS_E_NOLOCK.
TEST_F(TsfStoreTest, LockRules) {
    HRESULT session = S_OK;
    EXPECT_EQ(m_store->RequestLock(TS_LF_READ, nullptr), E_INVALIDARG);
    LONG end = 0;
    EXPECT_EQ(m_store->GetEndACP(&end), TS_E_NOLOCK);
    TS_SELECTION_ACP selection;
    ULONG fetched;
    EXPECT_EQ(m_store->GetSelection(0, 1, &selection, &fetched), TS_E_NOLOCK);

    HRESULT inner = S_OK, async = S_OK, other = S_OK;
    EXPECT_EQ(Locked(TS_LF_READ, [&] {
                  // Three requests inside a held read lock end differently: a synchronous one
                  // cannot be met at once and gets TS_E_SYNCHRONOUS, an asynchronous write is put
                  // off with TS_S_ASYNC, and another plain read fails outright.
                  m_store->RequestLock(TS_LF_READ | TS_LF_SYNC, &inner);
                  async = S_OK;
                  m_store->RequestLock(TS_LF_READWRITE, &async);
                  other = m_store->RequestLock(TS_LF_READ, &session);
                  EXPECT_EQ(m_store->GetEndACP(&end), S_OK);
              }),
              S_OK);
    EXPECT_EQ(inner, TS_E_SYNCHRONOUS);
    EXPECT_EQ(async, TS_S_ASYNC);
    EXPECT_EQ(other, E_FAIL);
    // The terminator passed to SetEditText is not part of the document: 6 went in, and the end is
    // 5.
    EXPECT_EQ(end, 5);
    // The write asked for during the read was granted when the read ended.
    ASSERT_EQ(m_sink.grants.size(), 2u);
    EXPECT_EQ(m_sink.grants[0], DWORD(TS_LF_READ));
    EXPECT_EQ(m_sink.grants[1], DWORD(TS_LF_READWRITE));

    // With no sink there is nobody to grant the lock to, so the request itself fails.
    CoTextStoreACP * lone = new CoTextStoreACP(nullptr);
    EXPECT_EQ(lone->RequestLock(TS_LF_READ, &session), E_UNEXPECTED);
    lone->Release();
}

// Advising the connected sink again is accepted, here with a different mask, while a second sink
// hits the limit. Disconnecting a sink that was never connected is an error and leaves the first
// in place.
TEST_F(TsfStoreTest, OneSinkAtATime) {
    CFakeSink other;
    EXPECT_EQ(m_store->AdviseSink(IID_ITextStoreACPSink, &m_sink, TS_AS_TEXT_CHANGE), S_OK);
    EXPECT_EQ(m_store->AdviseSink(IID_ITextStoreACPSink, &other, TS_AS_ALL_SINKS), CONNECT_E_ADVISELIMIT);
    EXPECT_EQ(m_store->UnadviseSink(&other), CONNECT_E_NOCONNECTION);
    CoTextStoreACP * lone = new CoTextStoreACP(nullptr);
    EXPECT_EQ(lone->AdviseSink(IID_ITextStoreACPServices, &other, TS_AS_ALL_SINKS), E_INVALIDARG);
    lone->Release();
}

// Walks one replacement through its numbers. In "hello" the selection 1..3 is "el"; three
// characters replace it, so the old end is 3, the new end is 1 + 3 = 4, and the text becomes
// "hXYZlo".
TEST_F(TsfStoreTest, InsertingReplacesTheSelectionAndKeepsItSelected) {
    TS_TEXTCHANGE change{};
    LONG start = -1, end = -1;
    Locked(TS_LF_READWRITE, [&] {
        const TS_SELECTION_ACP selection{1, 3, {TS_AE_END, FALSE}};
        EXPECT_EQ(m_store->SetSelection(1, &selection), S_OK);
        // A query reports the range an insertion would replace and changes nothing, so null text
        // is allowed here.
        EXPECT_EQ(m_store->InsertTextAtSelection(TS_IAS_QUERYONLY, nullptr, 0, &start, &end, nullptr), S_OK);
        EXPECT_EQ(start, 1);
        EXPECT_EQ(end, 3);
        EXPECT_EQ(m_store->InsertTextAtSelection(0, L"XYZ", 3, &start, &end, &change), S_OK);
        // Asking for no query and for a query only is contradictory, and so is null text with a
        // count of 2. Both calls fail and leave start and end as the real insertion set them,
        // which the checks after the lock rely on.
        EXPECT_EQ(m_store->InsertTextAtSelection(TS_IAS_NOQUERY | TS_IAS_QUERYONLY, L"a", 1, &start, &end, nullptr),
                  E_INVALIDARG);
        EXPECT_EQ(m_store->InsertTextAtSelection(TS_IAS_NOQUERY, nullptr, 2, &start, &end, nullptr), E_INVALIDARG);
    });
    EXPECT_EQ(change.acpStart, 1);
    EXPECT_EQ(change.acpOldEnd, 3);
    EXPECT_EQ(change.acpNewEnd, 4);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 4);
    EXPECT_EQ(Text(), L"hXYZlo");
    // Inserting caused a single layout notification; the refused calls and the read in Text()
    // added none.
    EXPECT_EQ(m_sink.layoutChanges, 1);

    Locked(TS_LF_READWRITE, [&] {
        // The text has six characters, so 4..100 becomes 4..6: "lo" gives way to "!", and the
        // reported old end is 6, not 100.
        EXPECT_EQ(m_store->SetText(0, 4, 100, L"!", 1, &change), S_OK);  // the end is cut to the text
    });
    EXPECT_EQ(Text(), L"hXYZ!");
    EXPECT_EQ(change.acpOldEnd, 6);
    // A read lock is not enough for writing, and the error is the same as with no lock at all.
    Locked(TS_LF_READ, [&] { EXPECT_EQ(m_store->SetText(0, 0, 0, L"x", 1, &change), TS_E_NOLOCK); });
}

// All reads share one read lock on "hello", whose valid positions run from 0 to 5.
TEST_F(TsfStoreTest, ReadsCheckTheirRange) {
    Locked(TS_LF_READ, [&] {
        WCHAR buffer[8];
        ULONG count = 0, runs = 0;
        TS_RUNINFO run[1];
        LONG next = 0;
        // A start of 6 lies past the end and -1 before the beginning. For the end position, by
        // contrast, -1 is allowed and stands for the end of the text.
        EXPECT_EQ(m_store->GetText(6, -1, buffer, 8, &count, run, 1, &runs, &next), TS_E_INVALIDPOS);
        EXPECT_EQ(m_store->GetText(-1, -1, buffer, 8, &count, run, 1, &runs, &next), TS_E_INVALIDPOS);
        // Positions 1..3 give "el" in one plain run of two characters, and next is where a
        // following read would continue.
        EXPECT_EQ(m_store->GetText(1, 3, buffer, 8, &count, run, 1, &runs, &next), S_OK);
        EXPECT_EQ(std::wstring(buffer, count), L"el");
        EXPECT_EQ(runs, 1u);
        EXPECT_EQ(run[0].uCount, 2u);
        EXPECT_EQ(run[0].type, TS_RT_PLAIN);
        EXPECT_EQ(next, 3);
        // An end before the start is taken as the end of the text. That would be "llo", but the
        // buffer holds two characters, so "ll" comes back and the call still succeeds.
        EXPECT_EQ(m_store->GetText(2, 1, buffer, 2, &count, nullptr, 0, nullptr, &next), S_OK);  // to the end, cut
        EXPECT_EQ(std::wstring(buffer, count), L"ll");
        LONG a, b;
        // Insertion ranges are stricter than reads: a reversed range and an end of 6 in a text of
        // five are refused, while 1..5 reaches exactly the end and passes.
        EXPECT_EQ(m_store->QueryInsert(3, 2, 1, &a, &b), E_INVALIDARG);
        EXPECT_EQ(m_store->QueryInsert(1, 6, 1, &a, &b), E_INVALIDARG);
        EXPECT_EQ(m_store->QueryInsert(1, 5, 1, &a, &b), S_OK);
        TS_SELECTION_ACP selection;
        ULONG fetched;
        // There is one selection, reached through TS_DEFAULT_SELECTION; index 2 names none.
        EXPECT_EQ(m_store->GetSelection(2, 1, &selection, &fetched), E_INVALIDARG);
        EXPECT_EQ(m_store->GetSelection(ULONG(TS_DEFAULT_SELECTION), 1, &selection, &fetched), S_OK);
        IDataObject * data = nullptr;
        ASSERT_EQ(m_store->GetFormattedText(1, 4, &data), S_OK);
        FORMATETC format{CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM medium{};
        ASSERT_EQ(data->GetData(&format, &medium), S_OK);
        // The handle's contents are read as a terminated string, so the data object must add a
        // terminator after "ell".
        EXPECT_EQ(std::wstring(static_cast<const wchar_t *>(GlobalLock(medium.hGlobal))), L"ell");
        GlobalUnlock(medium.hGlobal);
        // The medium belongs to the caller once GetData succeeds, and its memory is unlocked
        // before it is freed.
        ReleaseStgMedium(&medium);
        format.cfFormat = CF_TEXT;
        EXPECT_EQ(data->QueryGetData(&format), DV_E_FORMATETC);
        data->Release();
    });
}

// While the text services hold a lock their positions must stay valid, so the edit control's
// changes return false and are lost, not queued. The same call works once the lock is gone.
TEST_F(TsfStoreTest, AnEditControlChangeUnderTheTextServicesLockIsDropped) {
    Locked(TS_LF_READWRITE, [&] {
        EXPECT_FALSE(m_store->SetEditText(L"other", 6));
        EXPECT_FALSE(m_store->SetEditSelection(1, 1, 1));
    });
    EXPECT_EQ(Text(), L"hello");
    EXPECT_TRUE(m_store->SetEditText(L"other", 6));
    EXPECT_EQ(Text(), L"other");
}

TEST_F(TsfStoreTest, SelectionsArePostedOutsideCompositionsOnly) {
    // Start 4 lies after end 2. The setting is made during a composition, so it queues no record.
    const TS_SELECTION_ACP selection{4, 2, {TS_AE_START, FALSE}};
    BOOL ok = FALSE;
    // A null view is accepted as the start of a composition.
    m_store->OnStartComposition(nullptr, &ok);
    EXPECT_TRUE(ok);
    Locked(TS_LF_READWRITE, [&] { m_store->SetSelection(1, &selection); });
    EXPECT_TRUE(OfKind(TakeInput(), OS_INPUT_TEXT_SERVICES).empty());
    m_store->OnEndComposition(nullptr);
    // The end 9 is cut to 5, the length of "hello". As the active end is the end, the caret
    // becomes 5 as well.
    const TS_SELECTION_ACP later{1, 9, {TS_AE_END, FALSE}};
    Locked(TS_LF_READWRITE, [&] { m_store->SetSelection(1, &later); });
    const auto posted = OfKind(TakeInput(), OS_INPUT_TEXT_SERVICES);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].msg.x, 5);       // caret at the active end, cut to the text
    EXPECT_EQ(posted[0].msg.value, 1u);  // start
    EXPECT_EQ(posted[0].msg.flags, 5u);  // end
    // Not while disabled.
    IIme::TsfState().enabled = false;
    Locked(TS_LF_READWRITE, [&] { m_store->SetSelection(1, &later); });
    EXPECT_TRUE(OfKind(TakeInput(), OS_INPUT_TEXT_SERVICES).empty());
}

// The snapshot carries the whole text of the store. No attributes were set, so it has no clauses.
// While suspended, the same call queues nothing at all.
TEST_F(TsfStoreTest, AnEditPostsASnapshotOfTheStore) {
    BOOL ok;
    m_store->OnStartComposition(nullptr, &ok);
    m_store->OnEndEdit(nullptr, 0, nullptr);
    const auto snapshots = OfKind(TakeInput(), OS_INPUT_COMPOSITION);
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_EQ(snapshots[0].SnapshotText(), u"hello");
    EXPECT_EQ(snapshots[0].Header<ImeCompositionHeader>().composing, 1u);
    EXPECT_EQ(snapshots[0].Header<ImeCompositionHeader>().clauseCount, 0u);
    IIme::TsfState().suspended = true;
    m_store->OnEndEdit(nullptr, 0, nullptr);
    EXPECT_TRUE(TakeInput().empty());
}

TEST_F(TsfStoreTest, TheTextExtentIsTheEditBoxForAnyRange) {
    m_store->SetTextRect({10, 20, 110, 40});
    RECT rect;
    BOOL clipped = TRUE;
    // The rectangles passed in are client coordinates and those returned are screen coordinates,
    // so each expected edge is this origin plus the client value.
    const POINT origin = m_window.ToScreen(0, 0);
    Locked(TS_LF_READ, [&] {
        // The first argument is the view. View 1 is refused, while the calls below use view 0.
        EXPECT_EQ(m_store->GetTextExt(1, 0, 1, &rect, &clipped), E_INVALIDARG);
        for (const LONG end : {1, 3, 5}) {
            ASSERT_EQ(m_store->GetTextExt(0, 0, end, &rect, &clipped), S_OK);
            EXPECT_EQ(rect.left, origin.x + 10);
            EXPECT_EQ(rect.top, origin.y + 20);
            EXPECT_EQ(rect.right, origin.x + 110);
            EXPECT_EQ(rect.bottom, origin.y + 40);
            EXPECT_FALSE(clipped);
        }
        // The box ends at 450 and the client area at 400, so part of it is hidden and clipped is
        // set. GetScreenExt ignores the box and returns the client area.
        m_store->SetTextRect({350, 20, 450, 40});  // past the 400-pixel client area
        ASSERT_EQ(m_store->GetTextExt(0, 0, 1, &rect, &clipped), S_OK);
        EXPECT_TRUE(clipped);
        ASSERT_EQ(m_store->GetScreenExt(0, &rect), S_OK);
        EXPECT_EQ(rect.left, origin.x);
        EXPECT_EQ(rect.right - rect.left, 400);
    });
    EXPECT_EQ(m_store->GetTextExt(0, 0, 1, &rect, &clipped), TS_E_NOLOCK);
    CoTextStoreACP * lone = new CoTextStoreACP(nullptr);
    CFakeSink sink;
    lone->AdviseSink(IID_ITextStoreACPSink, &sink, TS_AS_ALL_SINKS);
    // The store here has no window, so it cannot place the text. The error leaves through the
    // callback's return value and arrives as the session result.
    sink.onLock = [&](DWORD) { return lone->GetTextExt(0, 0, 1, &rect, &clipped); };
    HRESULT session = S_OK;
    lone->RequestLock(TS_LF_READ, &session);
    EXPECT_EQ(session, TS_E_NOLAYOUT);
    // The sink is a local, so it must be disconnected before it goes out of scope.
    lone->UnadviseSink(&sink);
    lone->Release();
}

TEST_F(TsfStoreTest, RequestedAttributesAreHandedOutOnce) {
    const TS_ATTRID ids[] = {
        {0x6BBA8195, 0x046F, 0x4EA9, {0xB3, 0x11, 0x97, 0xFD, 0x66, 0xC4, 0x27, 0x4B}},  // vertical writing
        {0x12345678, 0, 0, {0}},                                                         // unknown
    };
    m_store->SetModeBiasAtom(77);
    // Position 6 is past the five characters, and the failed request leaves nothing behind to
    // retrieve.
    EXPECT_EQ(m_store->RequestAttrsAtPosition(6, 2, ids, 0), TS_E_INVALIDPOS);
    // Asking for an unknown attribute is no error: it is left out, so one value comes back for two
    // ids.
    EXPECT_EQ(m_store->RequestSupportedAttrs(TS_ATTR_FIND_WANT_VALUE, 2, ids), S_OK);
    TS_ATTRVAL values[4];
    ULONG fetched = 0;
    EXPECT_EQ(m_store->RetrieveRequestedAttrs(4, values, &fetched), S_OK);
    ASSERT_EQ(fetched, 1u);
    EXPECT_TRUE(IsEqualGUID(values[0].idAttr, ids[0]));
    EXPECT_EQ(values[0].varValue.vt, VT_BOOL);
    EXPECT_EQ(values[0].varValue.boolVal, VARIANT_FALSE);
    // Retrieving empties the pending list, so a second call succeeds with zero entries.
    EXPECT_EQ(m_store->RetrieveRequestedAttrs(4, values, &fetched), S_OK);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(m_store->RequestAttrsAtPosition(0, 1, ids, 0), S_OK);
    EXPECT_EQ(m_store->RetrieveRequestedAttrs(4, values, &fetched), S_OK);
    ASSERT_EQ(fetched, 1u);
    EXPECT_EQ(values[0].varValue.vt, VT_EMPTY);  // no value asked for
}

// Refused interfaces and unsupported features are checked by their exact codes. A successful
// QueryInterface adds a reference, which the test must give back or the store would outlive
// TearDown.
TEST_F(TsfStoreTest, TheStoreAnswersOnlyItsInterfaces) {
    void * out = nullptr;
    EXPECT_EQ(m_store->QueryInterface(IID_ITfContextOwnerCompositionSink, &out), S_OK);
    static_cast<IUnknown *>(out)->Release();
    EXPECT_EQ(m_store->QueryInterface(IID_ITfTextEditSink, &out), E_NOINTERFACE);
    TS_STATUS status;
    EXPECT_EQ(m_store->GetStatus(&status), S_OK);
    EXPECT_EQ(status.dwStaticFlags, DWORD(TS_SS_REGIONS));
    // Starts as TRUE so that the check proves the store wrote FALSE.
    BOOL insertable = TRUE;
    EXPECT_EQ(m_store->QueryInsertEmbedded(nullptr, nullptr, &insertable), S_OK);
    EXPECT_FALSE(insertable);
    EXPECT_EQ(m_store->GetEmbedded(0, GUID_NULL, IID_IUnknown, nullptr), E_NOTIMPL);
    HWND window = nullptr;
    EXPECT_EQ(m_store->GetWnd(0, &window), S_OK);
    EXPECT_EQ(window, m_window.Handle());
}
