// The message of the day on a known display with the sounds recorded: the panel reads archive
// file 10 of a test archive, the player's language and the region the connection announces, and
// the time of the thread's substitute clock. tools/motd_check.py gives the seasonal windows'
// bounds (OV_MOTD_CASES).
#include "Ui/Cards/UiCardsSupport.h"

#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Time.h"
#include "Const/ConstTime.h"
#include "Os/OsTime.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Lists/CtlFrameList.h"
#include "Engine/Controls/Text/CtlTextMlCtl.h"
#include "Engine/Controls/Views/CtlView.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Support/TestDefaultArchive.h"
#include "Text/TextDecode.h"
#include "Ui/Pregame/Login/UiMotd.h"
#include "Ui/Shell/Services/UiServices.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
int64_t Days(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
}
uint32_t At(int y, int m, int d, int h = 0, int min = 0) {
    return uint32_t((Days(y, m, d) - Days(2001, 1, 1)) * 86400 + h * 3600 + min * 60);
}

std::string Profile(const std::wstring & text) {
    const std::wstring all = L"\xFEFF" + text;
    return std::string(reinterpret_cast<const char *>(all.data()), all.size() * sizeof(wchar_t));
}

std::string Narrow(const std::wstring & w) {
    std::string out;
    for (wchar_t c : w)
        out += c < 0x80 ? char(c) : '?';
    return out;
}

// The header ids (or "#string") of collected entries.
std::vector<std::string> Names(const std::vector<UiMotdEntryDesc> & entries) {
    std::vector<std::string> names;
    for (const UiMotdEntryDesc & e : entries)
        names.push_back(e.headerId != TEXT_ID_NONE ? std::to_string(e.headerId) : Narrow(e.header));
    return names;
}

std::vector<std::string> CapturedLines(LogCapture * capture, const char needle[]) {
    std::vector<std::string> lines;
    uint32_t level = 0;
    while (const wchar_t * line = LogCaptureNext(capture, &level))
        if (Narrow(line).find(needle) != std::string::npos)
            lines.push_back(Narrow(line));
    return lines;
}

constexpr wchar_t SECTIONS[] =
    L"[Harbour]\r\nheader=Harbour bells\r\ntext=\"Ferries run. <a=1 text=https://news.example.invalid/a>notes</a> "
    L"<a=2 text=file:///C:/x.exe>log</a> <a=3>https://shown.example.invalid/b</a>\"\r\n"
    L"[chatfilter]\r\nmarsh=Suppress,Word\r\n"
    L"[Lanterns]\r\nexact=LangEnglish LocEurope\r\nheader=Evening lanterns\r\ntext=Western quay\r\n"
    L"[Moorings]\r\nexact=LangEnglish\tLangMarsh\r\nheader=Broken moorings\r\n"
    L"[Tides]\r\npartial=LocAmerica LocKorea\r\nheader=Tide tables\r\ntext=Later each day\r\n";

class UiMotdTest : public CUiSoundsTest {
protected:
    void SetUp() override {
        CUiSoundsTest::SetUp();
        m_language = TextGetLanguage();
        m_strings->AddLanguage(6);
        // The event context's clock, set at its start, moved on by the tests.
        TimeUseThreadClocks();
        GcTestSetAuthState(true, 0, 0);
    }
    void TearDown() override {
        if (m_panel && FrIsValid(m_panel))
            FrDestroy(m_panel);
        GcTestSetAuthState(false, 0, 0);
        TextSetLanguage(m_language);
        CUiSoundsTest::TearDown();
    }

    // The substitute clock only runs forward: the next such moment from now on.
    static void SetNextNow(int month, int day, int hour) {
        OsDateTime today{};
        OsTimeFileTimeToRecord(&today, TimeGetFileTime());
        int year = today.year;
        while (At(year, month, day, hour) <= TimeGetSeconds())
            ++year;
        Advance(At(year, month, day, hour) - TimeGetSeconds());
    }
    static void Advance(uint64_t seconds) {
        for (uint64_t ms = seconds * 1000; ms;) {
            const uint32_t step = uint32_t(std::min<uint64_t>(ms, 0x40000000));
            TimeAdvanceThreadClock(step);
            ms -= step;
        }
    }
    void Open() {
        m_panel = FrCreate(Parent(), 0, 4, UiMotdProc, 0, L"Motd");
        FrSetPosition(m_panel, {10, 10}, {280, 400});
        Frames(0.5f);
    }
    FrameId List() const { return CtlViewGetContent(FrGetChild(m_panel, UI_MOTD_CHILD_LIST)); }
    FrameId Entry(uint32_t i) const { return CtlFrameListGetItem(List(), int32_t(i)); }
    static FrameId Part(FrameId entry, uint32_t id) { return FrGetChild(entry, id); }
    std::vector<std::string> Headers() const {
        std::vector<std::string> out;
        for (uint32_t i = 0; Entry(i); ++i) {
            std::wstring decoded;
            const FrameId header = Part(Entry(i), UI_MOTD_ENTRY_CHILD_HEADER);
            CCtlTextStrings::TickUntil([&] {
                CtlTextMlSendMsg73(header, &decoded);
                return !decoded.empty();
            });
            out.push_back(Narrow(decoded));
        }
        return out;
    }
    // Which entries show their bodies.
    std::vector<bool> Expanded() const {
        std::vector<bool> out;
        for (uint32_t i = 0; Entry(i); ++i)
            out.push_back(FrIsVisible(Part(Entry(i), UI_MOTD_ENTRY_CHILD_BODY)) != 0);
        return out;
    }
    static UiMotdInputs Inputs(HProfile profile, uint32_t mask, uint32_t now) {
        return {profile, mask, now, 0, 0};
    }

    CTestDefaultArchive m_archive{"motd"};
    FrameId             m_panel = 0;
    uint32_t            m_language = 0;
};

// The file's sections for each language and region: exact needs every bit, partial one of its
// bits; the section with an unknown token is left out with its line, the chat filter never shows.
TEST_F(UiMotdTest, FileSectionsFollowTheMask) {
    HProfile profile = ProfileCreate();
    ProfileLoadText(profile, (L"\xFEFF" + std::wstring(SECTIONS)).c_str(), std::wcslen(SECTIONS) + 1);
    struct Case {
        uint32_t                 language;
        int32_t                  region;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {0, 2, {"Harbour bells", "Evening lanterns"}},
        {0, 0, {"Harbour bells", "Tide tables"}},
        {0, -1, {"Harbour bells", "Tide tables"}},
        {1, 2, {"Harbour bells"}},
        {0, 1, {"Harbour bells", "Tide tables"}},
        {0, 3, {"Harbour bells"}},
        {0, 16, {"Harbour bells"}},
        {0, int32_t(0x80000000u), {"Harbour bells"}},
        {40, 2, {"Harbour bells"}},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(std::to_string(c.language) + " " + std::to_string(c.region));
        LogCapture * capture = LogCaptureOpen(false);
        const auto entries = UiMotdCollect(Inputs(profile, UiMotdPlayerMask(c.language, c.region), At(2027, 5, 20)));
        EXPECT_EQ(Names(entries), c.shown);
        EXPECT_EQ(CapturedLines(capture, "Unknown flag token"),
                  std::vector<std::string>{"Unknown flag token 'LangMarsh' in MotD file"});
        LogCaptureClose(capture);
    }
    HandleClose(profile);
}

// Seasonal windows and rotations around the empty file; nothing at all leaves nothing.
TEST_F(UiMotdTest, SeasonsAndRotations) {
    struct Case {
        uint32_t                 now, a, b;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {At(2027, 1, 1, 12), 0, 0, {"99859"}},
        {At(2027, 12, 20), 0, 0, {"99859"}},
        {At(2027, 5, 20), 0, 0, {}},
        {At(2027, 4, 16), 0, 0, {"99841", "99843"}},
        {At(2027, 10, 20), 0, 0, {"99855", "99853"}},
        {At(2027, 5, 20), 24, 28, {"100075", "100057"}},
        {At(2027, 5, 20), 132, 30, {"100083", "100061"}},
        {At(2027, 5, 20), 28, 24, {}},
    };
    for (const Case & c : cases) {
        const auto entries = UiMotdCollect({nullptr, 1, c.now, c.a, c.b});
        EXPECT_EQ(Names(entries), c.shown) << c.now;
        for (size_t i = 0; i < entries.size(); ++i)
            EXPECT_EQ(entries[i].expanded, i == 0);
    }
    // Every value of both rotations has its row.
    const uint32_t a[][3] = {{24, 100075, 100076}, {12, 100069, 100070}, {25, 100073, 100074},
                             {23, 100081, 100082}, {128, 100085, 100086}, {129, 100079, 100080},
                             {130, 100071, 100072}, {131, 100077, 100078}, {132, 100083, 100084}};
    const uint32_t b[][3] = {{28, 100057, 100058}, {9, 100065, 100066}, {14, 100063, 100064},
                             {92, 100067, 100068}, {6, 100059, 100060}, {30, 100061, 100062}};
    for (const auto & row : a) {
        const auto e = UiMotdCollect({nullptr, 1, At(2027, 5, 20), row[0], 0});
        ASSERT_EQ(e.size(), 1u) << row[0];
        EXPECT_EQ(e[0].headerId, row[1]);
        EXPECT_EQ(e[0].bodyId, row[2]);
    }
    for (const auto & row : b) {
        const auto e = UiMotdCollect({nullptr, 1, At(2027, 5, 20), 0, row[0]});
        ASSERT_EQ(e.size(), 1u) << row[0];
        EXPECT_EQ(e[0].headerId, row[1]);
        EXPECT_EQ(e[0].bodyId, row[2]);
    }
}

// The weekly tables as the program reads them each week of a year: the rows they name exist.
TEST_F(UiMotdTest, EveryWeekHasBothRotations) {
    for (uint32_t week = 0; week < 60; ++week) {
        Advance(7 * 86400);
        const auto e = UiMotdCollect({nullptr, 1, At(2027, 5, 20), ConstGetWeeklyRotationA(), ConstGetWeeklyRotationB()});
        EXPECT_EQ(e.size(), 2u) << week;
    }
}

// The panel on the login frame's terms: the entries in order, only the first expanded, faded in.
TEST_F(UiMotdTest, PanelListsTheEntries) {
    m_archive.Put(UI_MOTD_FILE, Profile(SECTIONS));
    GcTestSetAuthState(true, 0, 2);
    SetNextNow(1, 1, 12);
    Open();
    const std::vector<std::string> headers = Headers();
    ASSERT_GE(headers.size(), 3u);
    EXPECT_EQ(headers[0], "Harbour bells");
    EXPECT_EQ(headers[1], "Evening lanterns");
    EXPECT_EQ(headers[2], "#99859");
    EXPECT_EQ(headers.size(), 5u);  // and the two rotations
    std::vector<bool> expanded(headers.size(), false);
    expanded[0] = true;
    EXPECT_EQ(Expanded(), expanded);
    EXPECT_FLOAT_EQ(FrGetAlpha(m_panel), 1);
    uint32_t checked = 9;
    FrSendMessage(Part(Entry(0), UI_MOTD_ENTRY_CHILD_EXPAND), CTL_BTN_GET_CHECK, 0, reinterpret_cast<uintptr_t>(&checked));
    EXPECT_EQ(checked, 1u);
}

// Texts that decode only after the entries were laid out: the headers and the first body take
// their size then, and the entries stack without overlapping.
TEST_F(UiMotdTest, EntriesFollowTextsArrivingLater) {
    m_archive.Put(UI_MOTD_FILE, Profile(SECTIONS));
    CCtlTextStrings::HoldFiles(true);
    Open();
    CCtlTextStrings::HoldFiles(false);
    const std::vector<std::string> headers = Headers();
    Frames(0.5f);
    ASSERT_GE(headers.size(), 3u);
    float below = 1e9f;
    for (uint32_t i = 0; Entry(i); ++i) {
        SCOPED_TRACE(i);
        Vec2 header{}, at{}, size{};
        FrGetRect(Part(Entry(i), UI_MOTD_ENTRY_CHILD_HEADER), nullptr, &header, nullptr, nullptr);
        FrGetRect(Entry(i), &at, &size, nullptr, nullptr);
        EXPECT_GT(header.x, 0);
        EXPECT_GT(header.y, 0);
        EXPECT_GE(size.y, header.y + 20);
        // The first entry is at the top; y grows upwards.
        EXPECT_LE(at.y + size.y, below + 0.5f);
        below = at.y;
    }
    Vec2 body{};
    FrGetRect(Part(Entry(0), UI_MOTD_ENTRY_CHILD_BODY), nullptr, &body, nullptr, nullptr);
    EXPECT_GT(body.y, 0);
    // A header whose text grows takes its new size, and its entry too.
    const FrameId header = Part(Entry(1), UI_MOTD_ENTRY_CHILD_HEADER);
    Vec2 before{}, entryBefore{};
    FrGetRect(header, nullptr, &before, nullptr, nullptr);
    FrGetRect(Entry(1), nullptr, &entryBefore, nullptr, nullptr);
    CtlTextMlSetText(header, reinterpret_cast<const wchar_t *>(
                                 TextEncodeIdParams(8, TEXT_PARAM_STR1, L"Three<br>lines<br>now", TEXT_PARAM_END)));
    CCtlTextStrings::TickUntil([&] {
        std::wstring decoded;
        CtlTextMlSendMsg73(header, &decoded);
        return decoded.find(L"Three") != std::wstring::npos;
    });
    Frames(0.5f);
    const Vec2 wanted = FrMeasure(header, {310, 0});
    ASSERT_NE(wanted.y, before.y);
    Vec2 after{}, entryAfter{};
    FrGetRect(header, nullptr, &after, nullptr, nullptr);
    FrGetRect(Entry(1), nullptr, &entryAfter, nullptr, nullptr);
    EXPECT_FLOAT_EQ(after.y, wanted.y);
    EXPECT_FLOAT_EQ(entryAfter.y - entryBefore.y, wanted.y - before.y);
}

// Without a ready connection, or with nothing to show, the panel stays invisible.
TEST_F(UiMotdTest, NothingToShowStaysInvisible) {
    m_archive.Put(UI_MOTD_FILE, Profile(SECTIONS));
    GcTestSetAuthState(true, -1, 0);
    Open();
    EXPECT_FLOAT_EQ(FrGetAlpha(m_panel), 0);
    EXPECT_EQ(List(), 0u);
    // The hello makes it read the state again.
    GcTestSetAuthState(true, 0, 2);
    RaiseAppMessage(GC_APP_HELLO, 0, {2, 0, 0, 0});
    Frames(0.5f);
    EXPECT_FLOAT_EQ(FrGetAlpha(m_panel), 1);
    EXPECT_EQ(Headers().front(), "Harbour bells");
}

// A new data file rebuilds the list.
TEST_F(UiMotdTest, NewDataFileRebuilds) {
    m_archive.Put(UI_MOTD_FILE, Profile(L"[One]\r\nheader=First\r\n"));
    Open();
    EXPECT_EQ(Headers().front(), "First");
    m_archive.Put(UI_MOTD_FILE, Profile(L"[Two]\r\nheader=Second\r\n[Three]\r\nheader=Third\r\n"));
    RaiseAppMessage(GC_APP_DATA_FILE, 0, {});
    Frames(0.5f);
    const std::vector<std::string> headers = Headers();
    ASSERT_GE(headers.size(), 2u);
    EXPECT_EQ(headers[0], "Second");
    EXPECT_EQ(headers[1], "Third");
}

// A click on the second header shows its body and plays the toggle sound; again hides it. The
// expand button does the same.
TEST_F(UiMotdTest, HeaderClickToggles) {
    m_archive.Put(UI_MOTD_FILE, Profile(SECTIONS));
    GcTestSetAuthState(true, 0, 2);
    Open();
    ASSERT_GE(Headers().size(), 2u);
    // Texts that arrived after the opening frames lay their entries out on the next ones: the
    // clicks go where the headers are then.
    Frames(0.5f);
    TakeSounds();
    const auto click = [this](FrameId frame) {
        Vec2 size{};
        FrGetRect(frame, nullptr, &size, nullptr, nullptr);
        const Vec2 at = FrMapPoint(frame, {size.x / 2, size.y / 2}, 0);
        Down(0, at.x, at.y);
        Up(0, at.x, at.y);
        Frames(0.3f);
    };
    const FrameId second = Entry(1);
    click(Part(second, UI_MOTD_ENTRY_CHILD_HEADER));
    std::vector<bool> expanded(Expanded().size(), false);
    expanded[0] = expanded[1] = true;
    EXPECT_EQ(Expanded(), expanded);
    EXPECT_TRUE(FrIsVisible(Part(second, UI_MOTD_ENTRY_CHILD_BODY)));
    EXPECT_EQ(TakeSounds(), std::vector<uint32_t>{SOUND_CHOSEN});
    // The body lies above the header's old place and inside the entry.
    Vec2 bodySize{}, entrySize{};
    FrGetRect(Part(second, UI_MOTD_ENTRY_CHILD_BODY), nullptr, &bodySize, nullptr, nullptr);
    FrGetRect(second, nullptr, &entrySize, nullptr, nullptr);
    EXPECT_GT(bodySize.y, 0);
    EXPECT_GT(entrySize.y, bodySize.y);
    click(Part(second, UI_MOTD_ENTRY_CHILD_EXPAND));
    EXPECT_FALSE(FrIsVisible(Part(second, UI_MOTD_ENTRY_CHILD_BODY)));
    EXPECT_EQ(TakeSounds(), std::vector<uint32_t>{SOUND_CHOSEN});
    uint32_t checked = 9;
    FrSendMessage(Part(second, UI_MOTD_ENTRY_CHILD_EXPAND), CTL_BTN_GET_CHECK, 0, reinterpret_cast<uintptr_t>(&checked));
    EXPECT_EQ(checked, 0u);
}

// Body links open their address (or the shown text) through the confirmation's broadcast; other
// schemes and empty links open nothing.
TEST_F(UiMotdTest, BodyLinksOpenWebAddressesOnly) {
    m_archive.Put(UI_MOTD_FILE, Profile(SECTIONS + std::wstring(L"[Empty]\r\nheader=Empty\r\ntext=\"<a=4></a>\"\r\n")));
    Open();
    static std::vector<std::string> s_urls;
    s_urls.clear();
    const FrameId listener = Make({'U', 0, 0, 0, 1, 1});
    FrSubscribeMessage(listener, UI_MSG_OPEN_URL);
    On(listener, UI_MSG_OPEN_URL, [](const FrameMsg *, uintptr_t data) {
        s_urls.emplace_back(reinterpret_cast<const char *>(data));
    });
    const FrameId body = Part(Entry(0), UI_MOTD_ENTRY_CHILD_BODY);
    const std::vector<std::string> headers = Headers();
    ASSERT_GE(headers.size(), 3u);
    EXPECT_EQ(headers[2], "Empty");
    Frames(0.3f);
    LogCapture * capture = LogCaptureOpen(false);
    for (uint32_t link : {1u, 2u, 3u, 9u})
        FrNotifyParent(body, CTL_TEXT_ML_LINK_CLICKED, link, 0);
    // An empty link: neither address nor shown text.
    const FrameId empty = Part(Entry(2), UI_MOTD_ENTRY_CHILD_BODY);
    FrNotifyParent(empty, CTL_TEXT_ML_LINK_CLICKED, 4, 0);
    EXPECT_EQ(s_urls, (std::vector<std::string>{"https://news.example.invalid/a", "https://shown.example.invalid/b"}));
    const std::vector<std::string> lines = CapturedLines(capture, "");
    LogCaptureClose(capture);
    const auto count = [&lines](const char needle[]) {
        return std::count_if(lines.begin(), lines.end(),
                             [needle](const std::string & l) { return l.find(needle) != std::string::npos; });
    };
    EXPECT_EQ(count("refusing to open 'file:///C:/x.exe'"), 1);
    EXPECT_EQ(count("MotD: link 9 has no address"), 1);
    EXPECT_EQ(count("MotD: link 4 has no address"), 1);
}

// Damaged files of up to 32 KiB and any region value: no assertion, at most what the file holds.
TEST_F(UiMotdTest, DamagedFilesMutation) {
    const char * fixed = std::getenv("OV_TEST_SEED");
    const uint32_t seed = fixed ? uint32_t(std::strtoul(fixed, nullptr, 0)) : 0x4d6f7464u;
    std::printf("motd mutation seed %#x\n", seed);
    std::mt19937 rng(seed);
    const std::vector<std::wstring> pieces = {
        L"[", L"]", L"\r\n", L"=", L",", L"\"", L"exact", L"partial", L"header", L"text", L"ChatFilter",
        L"LangEnglish", L"LocEurope", L"LangPolish", L"LocCHN", L"Bogus", L"\t", L" ", L"<a=1 text=>", L"</a>",
        L"<a=", L"text=file:x", L"<b>", L"\x0001", L"\xFFFF", L"\xD800", L"%str1%", L"https://a.example.invalid",
    };
    for (uint32_t round = 0; round < 2000; ++round) {
        std::wstring text;
        const size_t limit = rng() % 16384;
        while (text.size() < limit) {
            if (rng() % 4 == 0)
                text += wchar_t(rng() % 0x10000);
            else
                text += pieces[rng() % pieces.size()];
        }
        text.resize(std::min(text.size(), limit));
        HProfile profile = ProfileCreate();
        const std::wstring all = L"\xFEFF" + text;
        ProfileLoadText(profile, all.c_str(), all.size());
        const int32_t region = int32_t(rng());
        const auto entries = UiMotdCollect({profile, UiMotdPlayerMask(rng() % 64, region), rng(), rng() % 200, rng() % 100});
        EXPECT_LE(entries.size(), text.size() + UI_MOTD_SEASONS + 2);
        HandleClose(profile);
        // Some go through the panel and its entries.
        if (round % 100 == 0) {
            m_archive.Put(UI_MOTD_FILE, Profile(text));
            GcTestSetAuthState(true, 0, uint32_t(region));
            if (m_panel)
                RaiseAppMessage(GC_APP_DATA_FILE, 0, {});
            else
                Open();
            Frames(0.2f);
        }
    }
}

// The seasonal windows' bounds of tools/motd_check.py: each bound, a second before and after.
TEST(UiMotdSeasons, BoundsAgainstTheCalendar) {
    const char * path = std::getenv("OV_MOTD_CASES");
    if (!path)
        GTEST_SKIP() << "run by tools/motd_check.py";
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    std::string line;
    uint32_t windows = 0, times = 0;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "W") {
            uint32_t row = 0, now = 0, start = 0, end = 0, gotStart = 0, gotEnd = 0;
            words >> row >> now >> start >> end;
            UiMotdSeasonWindow(row, now, &gotStart, &gotEnd);
            EXPECT_EQ(gotStart, start) << line;
            EXPECT_EQ(gotEnd, end) << line;
            ++windows;
        } else if (kind == "T") {
            uint32_t now = 0;
            words >> now;
            std::vector<std::string> wanted;
            for (std::string id; words >> id;)
                wanted.push_back(id);
            EXPECT_EQ(Names(UiMotdCollect({nullptr, 1, now, 0, 0})), wanted) << line;
            ++times;
        }
    }
    std::printf("%u windows, %u times checked\n", windows, times);
    EXPECT_GT(windows, 0u);
    EXPECT_GT(times, 0u);
}

} // namespace
