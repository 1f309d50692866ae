// Candidate and reading elements of the text services through fake elements.
#include "ImeTestSupport.h"
#include "TsfFakeCandidates.h"
#include "Os/Win32/OsWin32Ime.h"
#include "Os/Win32/OsWin32TsfElements.h"
#include "Os/Win32/OsWin32TsfSinks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the candidate and reading elements of the text services through the sink and checks what
// reaches the input queue. A test fills a fake element, takes it through Begin, Update and End,
// and then reads the queued records with TakeInput. The language and drawing switches live in
// state shared by all tests, so the fixture resets them on both sides of each test. The page
// calculation and the compartment check are plain functions, tested without the fixture.
class CFakeReading : public IIme::IReadingInformationUIElement {
public:
    std::wstring text;
    // Index of the wrong character, passed on as it is, even when it lies beyond the text.
    UINT error = 0;
    BOOL vertical = FALSE;

    STDMETHODIMP QueryInterface(REFIID iid, void ** out) override {
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_ITfUIElement) &&
            !IsEqualIID(iid, IIme::IID_ReadingInformationUIElement))
            return E_NOINTERFACE;
        *out = static_cast<IIme::IReadingInformationUIElement *>(this);
        return S_OK;
    }
    // The counts are fixed because the element lives on a test's stack and must not be deleted by
    // a Release.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetDescription(BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP GetGUID(GUID *) override { return E_NOTIMPL; }
    STDMETHODIMP Show(BOOL) override { return S_OK; }
    STDMETHODIMP IsShown(BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP GetUpdatedFlags(DWORD *) override { return E_NOTIMPL; }
    STDMETHODIMP GetContext(ITfContext **) override { return E_NOTIMPL; }
    // Gives the caller a new BSTR to free. The explicit length lets an empty text through as an
    // empty string.
    STDMETHODIMP GetString(BSTR * out) override {
        *out = SysAllocStringLen(text.data(), UINT(text.size()));
        return S_OK;
    }
    STDMETHODIMP GetMaxReadingStringLength(UINT *) override { return E_NOTIMPL; }
    STDMETHODIMP GetErrorIndex(UINT * index) override {
        *index = error;
        return S_OK;
    }
    STDMETHODIMP IsVerticalOrderPreferred(BOOL * out) override {
        *out = vertical;
        return S_OK;
    }
};

// Names each string after its index ("c0", "c1" and so on), so that a test can tell which part of
// the list a page was cut from.
std::vector<std::wstring> Numbered(size_t count) {
    std::vector<std::wstring> strings;
    for (size_t i = 0; i < count; i++)
        strings.push_back(L"c" + std::to_wstring(i));
    return strings;
}

class TsfUiTest : public ::testing::Test {
protected:
    // The language must be set after the reset, which would wipe it. Japanese lists are expected
    // to be vertical, which the header checks rely on.
    void SetUp() override {
        IIme::TsfState() = {};
        IIme::TsfState().language = IME_LANG_JAPANESE;
        m_sink = new IIme::CTsfUiSink;
        TakeInput();
    }
    // The sink is released before the shared state is cleared, and the queue last, so that records
    // left by either step do not reach the next test.
    void TearDown() override {
        m_sink->Release();
        IIme::TsfState() = {};
        TakeInput();
    }
    IIme::CTsfUiSink * m_sink = nullptr;
};

} // namespace

TEST(TsfPagesTest, PagesOfTenStayOthersBecomeNine) {
    struct Case {
        std::vector<UINT> pages;
        UINT count;
        std::vector<UINT> expected;
    };
    // The length of a page is the distance to the next start. {0, 7, 14} has pages of 7, so 20
    // strings are split at 0, 9 and 18. In {0, 5, 15} the second page is 10 long, so 18 strings
    // are split at 0 and 10. A count of 0 gives no pages, whatever the table says.
    const Case cases[] = {
        {{0, 7, 14}, 20, {0, 9, 18}},
        {{0, 10, 20}, 25, {0, 10, 20}},
        {{0, 5, 15}, 18, {0, 10}},      // a later page of 10 decides
        {{0, 40}, 12, {0, 10}},         // a page start past the count covers it
        {{}, 5, {0}},                   // no pages at all
        {{0, 3}, 0, {}},
    };
    for (const Case & c : cases) {
        const TArray<UINT> starts = IIme::TsfNormalisePages(c.pages.data(), UINT(c.pages.size()), c.count);
        EXPECT_EQ(std::vector<UINT>(starts.Data(), starts.Data() + starts.Count()), c.expected) << c.count;
    }
}

// Follows one list through opening, changing and closing. Page 1 of the new table {0, 9, 18}
// starts at 9 and holds c9 to index 17, so the string at index 10 comes second.
TEST_F(TsfUiTest, ACandidateListIsNormalisedAndPosted) {
    CFakeCandidates list;
    list.strings = Numbered(20);
    list.strings[10] = L"a b\tc";
    list.pages = {0, 7, 14};
    list.current = 1;
    list.selection = 11;
    BOOL show = TRUE;
    m_sink->Begin(&list, 42, &show);
    // Clearing show tells the text services not to draw the list, since the sink takes that over.
    EXPECT_FALSE(show);
    EXPECT_EQ(m_sink->CandidateId(), 42u);
    m_sink->Update(&list);
    EXPECT_EQ(list.pagesSet, (std::vector<UINT>{0, 9, 18}));
    auto opened = OfKind(TakeInput(), OS_INPUT_CAND_OPENED);
    ASSERT_EQ(opened.size(), 1u);
    const auto & header = opened[0].Header<ImeCandidateHeader>();
    EXPECT_EQ(header.vertical, 1u);
    EXPECT_EQ(header.count, 20u);
    // Counted from the start of the list, not of the page: 11 is the third string on the page
    // starting at 9.
    EXPECT_EQ(header.selected, 11);
    EXPECT_EQ(header.pageStart, 9u);
    EXPECT_EQ(header.pageSize, 9u);
    const auto strings = opened[0].Candidates();
    ASSERT_EQ(strings.size(), 9u);
    EXPECT_EQ(strings[0], u"c9");
    // The space and the tab inside the string are removed, so "a b\tc" arrives as "abc".
    EXPECT_EQ(strings[1], u"abc");

    list.updated = 0;
    list.selectionFails = true;
    list.current = 2;
    // The list is already open, so this update queues a change, not a second opening. The fake
    // kept the table stored earlier, so page 2 runs from 18 to the end at 20 and has two strings.
    m_sink->Update(&list);
    const auto changed = OfKind(TakeInput(), OS_INPUT_CAND_CHANGED);
    ASSERT_EQ(changed.size(), 1u);
    // A failed GetSelection is posted as -1, even though the fake still wrote 11.
    EXPECT_EQ(changed[0].Header<ImeCandidateHeader>().selected, -1);
    EXPECT_EQ(changed[0].Header<ImeCandidateHeader>().strings, 2u);
    EXPECT_EQ(changed[0].Header<ImeCandidateHeader>().pageSize, 9u);  // at least 9

    m_sink->End(&list);
    EXPECT_EQ(OfKind(TakeInput(), OS_INPUT_CAND_CLOSED).size(), 1u);
    EXPECT_FALSE(m_sink->CandidateShown());
}

// A table of tens is stored back unchanged and its first page has ten strings. The 300 characters
// of the first string are cut to 255.
TEST_F(TsfUiTest, PagesOfTenKeepTenStringsAndLongOnesAreCut) {
    CFakeCandidates list;
    list.strings = Numbered(25);
    list.strings[0] = std::wstring(300, L'x');
    list.pages = {0, 10, 20};
    BOOL show;
    m_sink->Begin(&list, 1, &show);
    m_sink->Update(&list);
    EXPECT_EQ(list.pagesSet, (std::vector<UINT>{0, 10, 20}));
    const auto opened = OfKind(TakeInput(), OS_INPUT_CAND_OPENED);
    ASSERT_EQ(opened.size(), 1u);
    const auto strings = opened[0].Candidates();
    ASSERT_EQ(strings.size(), 10u);
    EXPECT_EQ(strings[0].size(), 255u);
    EXPECT_EQ(opened[0].Header<ImeCandidateHeader>().pageSize, 10u);
}

// The current page starts at 99 in a list of three. The start is cut to the count, 3, which leaves
// no strings, yet the list is still reported as opened.
TEST_F(TsfUiTest, PagesPastTheCountYieldNoStrings) {
    CFakeCandidates list;
    list.strings = Numbered(3);
    list.updated = 0;
    list.pages = {0, 99};
    list.current = 1;
    BOOL show;
    m_sink->Begin(&list, 1, &show);
    m_sink->Update(&list);
    const auto opened = OfKind(TakeInput(), OS_INPUT_CAND_OPENED);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].Header<ImeCandidateHeader>().strings, 0u);
    EXPECT_EQ(opened[0].Header<ImeCandidateHeader>().pageStart, 3u);
}

// The element's GUID matters for simplified Chinese alone: it turns that list horizontal, while
// the traditional Chinese list with the same GUID stays vertical. Korean is horizontal without it.
TEST_F(TsfUiTest, CandidateDirectionByLanguage) {
    const GUID across = {0x414AC301, 0x8D95, 0x43C8, {0x99, 0xD0, 0x3F, 0x25, 0xE4, 0x07, 0x69, 0x45}};
    struct Case {
        uint32_t language;
        GUID guid;
        uint32_t vertical;
    };
    const Case cases[] = {
        {IME_LANG_CHINESE_SI, GUID_NULL, 1}, {IME_LANG_CHINESE_SI, across, 0}, {IME_LANG_CHINESE_TR, across, 1},
        {IME_LANG_JAPANESE, GUID_NULL, 1},   {IME_LANG_KOREAN, GUID_NULL, 0},
    };
    for (const Case & c : cases) {
        IIme::TsfState().language = c.language;
        CFakeCandidates list;
        list.strings = Numbered(2);
        list.guid = c.guid;
        BOOL show;
        m_sink->Begin(&list, 1, &show);
        m_sink->Update(&list);
        // Closing the list in each round makes the next update an opening again; without it the
        // check for one opened record would fail.
        m_sink->End(&list);
        const auto opened = OfKind(TakeInput(), OS_INPUT_CAND_OPENED);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].Header<ImeCandidateHeader>().vertical, c.vertical) << c.language;
    }
}

// When the system draws the windows, show comes back as TRUE and every later call is silent. The
// reading element was never begun, and its Update and End are accepted all the same.
TEST_F(TsfUiTest, TheSystemsOwnWindowsPostNothing) {
    IIme::TsfState().systemDrawsUi = true;
    CFakeCandidates list;
    list.strings = Numbered(5);
    CFakeReading reading;
    reading.text = L"ab";
    BOOL show = FALSE;
    m_sink->Begin(&list, 1, &show);
    EXPECT_TRUE(show);
    m_sink->Update(&list);
    m_sink->Update(&reading);
    m_sink->End(&list);
    m_sink->End(&reading);
    EXPECT_TRUE(TakeInput().empty());
}

TEST_F(TsfUiTest, AReadingStringIsPostedAndClosed) {
    CFakeReading reading;
    reading.text = L"\x3105\x3106\x3107";
    reading.error = 1;
    reading.vertical = TRUE;
    BOOL show = TRUE;
    m_sink->Begin(&reading, 3, &show);
    EXPECT_FALSE(show);
    m_sink->Update(&reading);
    // The text has three characters, so 9 points at none of them and is posted as -1, whereas 1
    // went through unchanged.
    reading.error = 9;
    reading.vertical = FALSE;
    m_sink->Update(&reading);
    m_sink->End(&reading);
    // Taken once and filtered twice, because TakeInput empties the queue: a second call would not
    // find the closing record.
    const auto all = TakeInput();
    const auto readings = OfKind(all, OS_INPUT_READING);
    ASSERT_EQ(readings.size(), 2u);
    EXPECT_EQ(readings[0].Reading(), u"\x3105\x3106\x3107");
    EXPECT_EQ(readings[0].Header<ImeReadingHeader>().horizontal, 0u);
    EXPECT_EQ(readings[0].Header<ImeReadingHeader>().errorIndex, 1);
    // Three characters at four bytes each.
    EXPECT_EQ(readings[0].Header<ImeReadingHeader>().bytes, 12u);
    EXPECT_EQ(readings[1].Header<ImeReadingHeader>().horizontal, 1u);
    EXPECT_EQ(readings[1].Header<ImeReadingHeader>().errorIndex, -1);
    EXPECT_EQ(OfKind(all, OS_INPUT_READING_CLOSED).size(), 1u);
}

// The type decides before the value does: an empty variant and a VT_BOOL that is true both mean
// closed, and only VT_I4 with a value other than zero is seen here as open.
TEST(TsfCompartmentTest, OnlyANonZeroIntegerMeansOpen) {
    VARIANT value;
    VariantInit(&value);
    EXPECT_FALSE(IIme::TsfCompartmentOpen(value));  // empty: no text service
    value.vt = VT_I4;
    value.lVal = 1;
    EXPECT_TRUE(IIme::TsfCompartmentOpen(value));
    value.lVal = 0;
    EXPECT_FALSE(IIme::TsfCompartmentOpen(value));
    value.vt = VT_BOOL;
    value.boolVal = VARIANT_TRUE;
    EXPECT_FALSE(IIme::TsfCompartmentOpen(value));
}
