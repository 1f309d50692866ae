// Tests of the District folder: the district selector.
// The district selector under a parent that keeps what it hears, over a fake of the account's
// territories, the mission client and a count service that answers when the test says and
// grows stale on the UI frames' clock. The list is opened and picked with the mouse; entry texts
// are read decoded from the generator's string files.
#include "Engine/Controls/CtlListSupport.h"
#include "Client/Party/PyCli.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Lists/CtlDropList.h"
#include "Engine/Controls/Lists/CtlList.h"
#include "Engine/Controls/Dialogs/DlgMsg.h"
#include "Support/TestAssert.h"
#include "Text/TextDecode.h"
#include "Ui/Controls/District/UiCtlDistrict.h"
#include "Ui/Shell/Services/UiDistrictCounts.h"
#include "Support/TestSeed.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <random>
#include <set>

namespace {

constexpr uint32_t MAP = 10;
constexpr int32_t  INTL = UI_DISTRICT_TERRITORY_INTERNATIONAL;
constexpr uint32_t STALE_MS = 30000;
constexpr uint32_t PARENT_ID = 5, CONTROL_ID = 3;
// The confirmation box's buttons by child id.
constexpr uint32_t BOX_NO = 4, BOX_YES = 6;

struct CountEntry {
    std::array<uint32_t, UI_DISTRICT_LANGUAGES> counts{};
    bool     known = false, pending = false;
    uint32_t answerMs = 0;
};

// The world the control asks. Territory languages and compatibility by default as the
// connection's tables have them: territory 2 with seven languages, the others with language 0;
// territories 0-4 share their districts with the international one, 5 and 6 stand alone.
struct CFake {
    int32_t account = 2, current = 2;
    std::map<int32_t, std::vector<uint32_t>> languages;
    std::map<int32_t, int32_t> group{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 6}, {6, 7}, {INTL, 0}};
    std::map<std::pair<uint32_t, int32_t>, CountEntry> counts;
    std::vector<std::pair<uint32_t, int32_t>> requests;
    uint32_t nowMs = 0;
    uint32_t playerMap = MAP, playerLanguage = 0, mapType = 0;
    int32_t  playerDistrict = 1, textLanguage = 0;
    uint32_t prefs[8] = {};

    CFake() {
        for (int32_t t = 0; t <= 6; ++t)
            languages[t] = {0};
        languages[2] = {0, 2, 3, 4, 5, 9, 10};
        languages[INTL] = {0};
        prefs[5] = 18, prefs[6] = 7;
    }
};

CFake g_fake;

int32_t Account() { return g_fake.account; }
int32_t Current() { return g_fake.current; }
bool Compatible(int32_t account, int32_t territory) {
    const auto a = g_fake.group.find(account), t = g_fake.group.find(territory);
    return a != g_fake.group.end() && t != g_fake.group.end() && account != INTL && a->second == t->second;
}
const uint32_t * Languages(int32_t territory, uint32_t * count) {
    const auto found = g_fake.languages.find(territory);
    static const uint32_t ZERO[] = {0};
    if (found == g_fake.languages.end()) {
        *count = 1;
        return ZERO;
    }
    *count = uint32_t(found->second.size());
    return found->second.data();
}
uint32_t DistrictLanguage(int32_t territory, uint32_t language) {
    const auto found = g_fake.languages.find(territory);
    if (found == g_fake.languages.end())
        return 0;
    for (uint32_t known : found->second)
        if (known == language)
            return language;
    return 0;
}
uint32_t Query(uint32_t map, int32_t territory) {
    const auto found = g_fake.counts.find({map, territory});
    if (found == g_fake.counts.end())
        return UI_DISTRICT_COUNTS_NONE;
    const CountEntry & e = found->second;
    return e.known && g_fake.nowMs - e.answerMs > STALE_MS ? UI_DISTRICT_COUNTS_STALE : UI_DISTRICT_COUNTS_FRESH;
}
uint32_t Count(uint32_t map, int32_t territory, uint32_t language) {
    EXPECT_LT(language, UI_DISTRICT_LANGUAGES);
    return g_fake.counts.at({map, territory}).counts.at(language);
}
void Request(uint32_t map, int32_t territory) {
    CountEntry & e = g_fake.counts[{map, territory}];
    if (e.pending || (e.known && g_fake.nowMs - e.answerMs <= STALE_MS))
        return;
    e.pending = true;
    g_fake.requests.push_back({map, territory});
}
uint32_t PlayerMap() { return g_fake.playerMap; }
int32_t PlayerDistrict() { return g_fake.playerDistrict; }
uint32_t PlayerLanguage() { return g_fake.playerLanguage; }
uint32_t MapType(uint32_t) { return g_fake.mapType; }
int32_t TextLanguage() { return g_fake.textLanguage; }
uint32_t Pref(uint32_t id) { return id < 8 ? g_fake.prefs[id] : 0; }

const UiDistrictWorld FAKE_WORLD{Account, Current, Compatible, Languages, DistrictLanguage, Query, Count, Request,
                                 PlayerMap, PlayerDistrict, PlayerLanguage, MapType, TextLanguage, Pref};

std::vector<DistrictTarget> g_picked, g_travels;
std::vector<uint32_t>       g_dialogCodes;

// The control's parent: keeps the districts reported to it and the travel broadcasts.
void ParentProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_CHILD_NOTIFY) {
        const auto & notify = *reinterpret_cast<const FrNotify *>(data);
        if (notify.childId == CONTROL_ID && notify.code == UI_DISTRICT_PICKED)
            g_picked.push_back(*reinterpret_cast<const DistrictTarget *>(notify.data));
    }
    if (msg->message == UI_MSG_TRAVEL_TO_DISTRICT)
        g_travels.push_back(*reinterpret_cast<const DistrictTarget *>(data));
    FrDefaultProc(msg, data, result);
}

// Watches the dialog's reports on their way to the control.
void DialogWatchProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_NOTIFY_SELF && reinterpret_cast<const FrNotify *>(data)->code > FR_NOTIFY_MOUSE)
        g_dialogCodes.push_back(reinterpret_cast<const FrNotify *>(data)->code);
    FrDefaultProc(msg, data, result);
}

// An entry as the test names it: any district (kind 'A'), a numbered one ('N'), the dialog ('D').
struct Entry {
    char     kind;
    int32_t  territory = 0, language = 0;
    uint32_t number = 0;
    bool operator==(const Entry &) const = default;
};

std::string Show(const Entry & e) {
    char line[64];
    std::snprintf(line, sizeof(line), "%c %d %d %u", e.kind, e.territory, e.language, e.number);
    return line;
}

// Region name text and shown language of a territory, written out here from the selector's tables.
std::pair<uint32_t, int32_t> RegionAndShown(int32_t territory, int32_t language) {
    switch (territory) {
    case 0: return {68161, language};
    case 1: return {68162, 1};
    case 2: return {68163, language};
    case 3: return {68162, 6};
    case 4: return {68162, 8};
    case 5:
    case 6: return {68162, 7};
    default: return {68164, language};
    }
}

std::wstring Id(uint32_t id) {
    return L"#" + std::to_wstring(id);
}

std::wstring ExpectedText(const Entry & e) {
    if (e.kind == 'D')
        return Id(68165);
    const auto [region, shown] = RegionAndShown(e.territory, e.language);
    const std::wstring group = e.territory == INTL ? Id(region)
                                                   : Id(68160) + L" " + Id(region) + L" " + Id(LangGetNameText(uint32_t(shown)));
    const std::wstring which = e.kind == 'A' ? Id(68155) : Id(68157) + L" " + std::to_wstring(e.number);
    return Id(68159) + L" " + group + L" " + which;
}

class UiCtlDistrictTest : public CCtlListTest {
protected:
    void SetUp() override {
        CCtlListTest::SetUp();
        g_fake = CFake();
        g_picked.clear();
        g_travels.clear();
        g_dialogCodes.clear();
        UiDistrictSetWorld(&FAKE_WORLD);
        m_parent = FrCreate(m_host, 0, PARENT_ID, ParentProc, 0, nullptr);
        FrSetPosition(m_parent, {20, 300}, {400, 40});
        FrSubscribeMessage(m_parent, UI_MSG_TRAVEL_TO_DISTRICT);
    }
    void TearDown() override {
        UiDistrictSetWorld(nullptr);
        CCtlListTest::TearDown();
    }

    FrameId Control(uint32_t style, const DistrictTarget & current) {
        m_control = FrCreate(m_parent, style | UI_DISTRICT_FULL_WIDTH, CONTROL_ID, UiCtlDistrictProc, 0, nullptr);
        FrSetPosition(m_control, {0, 0}, {400, 40});
        FrSendMessage(m_control, UI_DISTRICT_SET_CURRENT, reinterpret_cast<uintptr_t>(&current), 0);
        Frame(16);
        return m_control;
    }

    FrameId List() const { return FrGetChild(m_control, UI_DISTRICT_CHILD_LIST); }

    static void Answer(int32_t territory, std::vector<uint32_t> counts, uint32_t map = MAP) {
        CountEntry & e = g_fake.counts[{map, territory}];
        std::copy(counts.begin(), counts.end(), e.counts.begin());
        e.known = true;
        e.pending = false;
        e.answerMs = g_fake.nowMs;
        const UiDistrictCountsArrived arrived{map, territory};
        FrBroadcastMessage(UI_MSG_DISTRICT_COUNTS_ARRIVED, &arrived, 0);
    }

    // UI frames of `ms` in all, the count service's clock moving with them.
    void Tick(uint32_t ms) {
        for (uint32_t done = 0; done < ms; done += 100) {
            g_fake.nowMs += 100;
            Frame(100);
        }
    }

    void ClickAt(FrameId frame, Vec2 point) {
        const Vec2 at = FrMapPoint(frame, point, 0);
        Down(0, at.x, at.y);
        Up(0, at.x, at.y);
        Frame(16);
    }

    void ClickList() {
        Vec2 size;
        FrGetRect(List(), nullptr, &size, nullptr, nullptr);
        ClickAt(List(), {size.x / 2, size.y / 2});
    }

    // Clicks the pop-up's row of that index; a row scrolled out of sight is released as the
    // pop-up releases a clicked row.
    void PickRow(int32_t row) {
        const FrameId popup = FrGetChild(List(), 0);
        ASSERT_NE(popup, 0u);
        Vec2 size;
        FrGetRect(popup, nullptr, &size, nullptr, nullptr);
        for (float y = size.y - 0.5f; y > 0; y -= 1) {
            for (float x = 4.5f; x < size.x; x += 4) {
                CtlListHit hit{x, y, -2, -2};
                FrSendMessage(popup, CTL_LIST_HIT_TEST, reinterpret_cast<uintptr_t>(&hit), 0);
                if (hit.row == row) {
                    ClickAt(popup, {x + 2, y - 2});
                    return;
                }
            }
        }
        const CtlListRowPoint released{row, 0, {0, 0}};
        FrSendMessage(popup, CTL_LIST_RELEASED, reinterpret_cast<uintptr_t>(&released), 0);
        Frame(16);
    }

    std::vector<Entry> Entries(FrameId list) const {
        std::vector<Entry> out;
        uint32_t count = 0;
        FrSendMessage(list, CTL_DROP_LIST_GET_COUNT, 0, reinterpret_cast<uintptr_t>(&count));
        for (int32_t i = 0; i < int32_t(count); ++i) {
            const auto value = uint32_t(CtlDropListGetItemValue(list, i));
            const uint32_t kind = value >> 12 & 0xF;
            out.push_back({kind == 0 ? 'A' : kind == 2 ? 'D' : kind == 3 ? 'N' : '?', int32_t(int8_t(value >> 24)),
                           int32_t(int8_t(value >> 16)), value & 0xFFF});
            if (kind == 2)
                out.back().territory = 0, out.back().language = 0;
        }
        return out;
    }

    int32_t IndexOf(const Entry & wanted) const {
        const std::vector<Entry> entries = Entries(List());
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i] == wanted)
                return int32_t(i);
        ADD_FAILURE() << "no entry " << Show(wanted);
        return 0;
    }

    void Pick(const Entry & e) {
        ClickList();
        ASSERT_TRUE(CtlDropListIsOpen(List()));
        PickRow(IndexOf(e));
    }

    bool ListEnabled() const { return FrIsEnabled(List()) != 0; }

    FrameId m_parent = 0, m_control = 0;
};

} // namespace

// The list as built for accounts and territories: the group's entries, other languages, the
// international district or the way back, the dialog entry; their texts and the selection.
TEST_F(UiCtlDistrictTest, ListsByAccountAndTerritory) {
    struct Case {
        const char *       name;
        int32_t            account;
        DistrictTarget     current;
        std::vector<uint32_t> counts;  // of the current territory by language; empty: unknown
        int32_t            textLanguage;
        uint32_t           mapType;
        uint32_t           prefTerritory, prefLanguage;
        std::vector<Entry> entries;
        Entry              selected;
    };
    const Case cases[] = {
        {"home territory with three districts", 0, {MAP, 0, 0, 2}, {3}, 0, 0, 7, 18,
         {{'A', 0, 0}, {'N', 0, 0, 1}, {'N', 0, 0, 2}, {'N', 0, 0, 3}, {'A', INTL, 0}, {'D'}}, {'N', 0, 0, 2}},
        {"unknown counts list district 1", 0, {MAP, 0, 0, 0}, {}, 0, 0, 7, 18,
         {{'A', 0, 0}, {'N', 0, 0, 1}, {'A', INTL, 0}, {'D'}}, {'A', 0, 0}},
        {"languages 0 and the text language", 2, {MAP, 2, 3, 1}, {0, 0, 0, 2}, 4, 0, 7, 18,
         {{'A', 2, 3}, {'N', 2, 3, 1}, {'N', 2, 3, 2}, {'A', 2, 0}, {'A', 2, 4}, {'A', INTL, 0}, {'D'}}, {'N', 2, 3, 1}},
        {"own number above the count", 2, {MAP, 2, 0, 5}, {2}, 0, 0, 7, 18,
         {{'A', 2, 0}, {'N', 2, 0, 1}, {'N', 2, 0, 2}, {'N', 2, 0, 5}, {'A', INTL, 0}, {'D'}}, {'N', 2, 0, 5}},
        {"a language of count 0 lists district 1", 2, {MAP, 2, 2, 0}, {4, 0, 0}, 0, 0, 7, 18,
         {{'A', 2, 2}, {'N', 2, 2, 1}, {'A', 2, 0}, {'A', INTL, 0}, {'D'}}, {'A', 2, 2}},
        {"region 3 territories show their own languages", 1, {MAP, 3, 0, 1}, {1}, 0, 0, 7, 18,
         {{'A', 3, 0}, {'N', 3, 0, 1}, {'A', INTL, 0}, {'D'}}, {'N', 3, 0, 1}},
        {"one pair: no international entry, no dialog", 5, {MAP, 5, 0, 1}, {2}, 0, 0, 7, 18,
         {{'A', 5, 0}, {'N', 5, 0, 1}, {'N', 5, 0, 2}}, {'N', 5, 0, 1}},
        {"territory 6 alone likewise", 6, {MAP, 6, 0, 0}, {1}, 0, 0, 7, 18,
         {{'A', 6, 0}, {'N', 6, 0, 1}}, {'A', 6, 0}},
        {"international: back to the last district visited", 1, {MAP, INTL, 0, 1}, {1}, 0, 0, 4, 0,
         {{'A', INTL, 0}, {'N', INTL, 0, 1}, {'A', 4, 0}, {'D'}}, {'N', INTL, 0, 1}},
        {"international: the last one of another group is not offered", 1, {MAP, INTL, 0, 0}, {1}, 0, 0, 5, 0,
         {{'A', INTL, 0}, {'N', INTL, 0, 1}, {'A', 1, 0}, {'D'}}, {'A', INTL, 0}},
        {"international: back home in the text language", 2, {MAP, INTL, 0, 0}, {1}, 9, 0, 7, 18,
         {{'A', INTL, 0}, {'N', INTL, 0, 1}, {'A', 2, 9}, {'D'}}, {'A', INTL, 0}},
        {"international: a language the last territory lacks", 2, {MAP, INTL, 0, 0}, {1}, 0, 0, 0, 3,
         {{'A', INTL, 0}, {'N', INTL, 0, 1}, {'A', 2, 0}, {'D'}}, {'A', INTL, 0}},
        {"international map type: no further entries", 0, {MAP, 0, 0, 1}, {1}, 0, 19, 7, 18,
         {{'A', 0, 0}, {'N', 0, 0, 1}}, {'N', 0, 0, 1}},
        {"international map type without the international district", 5, {MAP, 5, 0, 1}, {1}, 0, 19, 7, 18,
         {{'A', 5, 0}, {'N', 5, 0, 1}}, {'N', 5, 0, 1}},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        g_fake = CFake();
        g_fake.account = c.account;
        g_fake.textLanguage = c.textLanguage;
        g_fake.mapType = c.mapType;
        g_fake.prefs[6] = c.prefTerritory;
        g_fake.prefs[5] = c.prefLanguage;
        if (!c.counts.empty())
            Answer(c.current.territory, c.counts);
        Control(0, c.current);
        const std::vector<Entry> entries = Entries(List());
        std::vector<std::string> got, wanted;
        for (const Entry & e : entries)
            got.push_back(Show(e));
        for (const Entry & e : c.entries)
            wanted.push_back(Show(e));
        EXPECT_EQ(got, wanted);
        Decode();
        for (size_t i = 0; i < entries.size() && i < c.entries.size(); ++i) {
            wchar_t text[256];
            CtlDropListGetItemText(List(), int32_t(i), 256, text);
            const std::wstring expected = ExpectedText(c.entries[i]);
            EXPECT_EQ(std::wstring(text).substr(0, expected.size()), expected) << Show(c.entries[i]);
        }
        EXPECT_EQ(CtlDropListGetSelection(List()), IndexOf(c.selected));
        EXPECT_TRUE(g_fake.requests.empty());
        FrDestroy(m_control);
        Frame(16);
    }
}

// Values from the servers outside the tables are left out; wild counts are held to 4,095.
TEST_F(UiCtlDistrictTest, ServerValuesOutsideTheTables) {
    struct Case {
        const char *       name;
        DistrictTarget     current;
        std::vector<uint32_t> territoryLanguages;  // of territory 2
        uint32_t           count;                  // of language 0
        size_t             entries;
        bool               selected;
    };
    const Case cases[] = {
        // Only the international district and the dialog entry remain.
        {"unknown territory", {MAP, 9, 0, 1}, {0}, 1, 2, false},
        {"territory -1", {MAP, -1, 0, 1}, {0}, 1, 2, false},
        // Language 0 of the territory remains too.
        {"language outside 0-10", {MAP, 2, 14, 1}, {0}, 1, 3, false},
        {"district languages outside 0-10", {MAP, 2, 0, 1}, {0, 11, 18, 0xFFFFFFFF}, 1, 4, true},
        {"own number above 4,095", {MAP, 2, 0, 5000}, {0}, 1, 4, false},
        {"a count of 4 billion", {MAP, 2, 0, 1}, {0}, 0xFFFFFFFF, 1 + 4095 + 2, true},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        g_fake = CFake();
        g_fake.languages[2] = c.territoryLanguages;
        Answer(c.current.territory, {c.count});
        Control(0, c.current);
        EXPECT_EQ(Entries(List()).size(), c.entries);
        EXPECT_EQ(CtlDropListGetSelection(List()) >= 0, c.selected);
        FrDestroy(m_control);
        Frame(16);
    }
}

// No counts: opening disables the list and asks once; the answer enables it and opens it with
// the counts. Counts older than 30 s are asked for again; fresh ones open at once.
TEST_F(UiCtlDistrictTest, OpeningFetchesMissingAndStaleCounts) {
    Control(0, {MAP, 2, 0, 1});
    ClickList();
    EXPECT_FALSE(ListEnabled());
    EXPECT_FALSE(CtlDropListIsOpen(List()));
    ClickList();
    ASSERT_EQ(g_fake.requests.size(), 1u);
    EXPECT_EQ(g_fake.requests[0], std::make_pair(MAP, int32_t(2)));
    Answer(5, {2});  // another territory: nothing
    EXPECT_FALSE(ListEnabled());
    Answer(2, {3});
    Frame(16);
    EXPECT_TRUE(ListEnabled());
    EXPECT_TRUE(CtlDropListIsOpen(List()));
    EXPECT_EQ(Entries(List()).size(), 1 + 3 + 2u);
    ClickList();  // closes
    EXPECT_FALSE(CtlDropListIsOpen(List()));

    Tick(STALE_MS);
    ClickList();
    EXPECT_TRUE(CtlDropListIsOpen(List()));
    EXPECT_EQ(g_fake.requests.size(), 1u);
    ClickList();
    Tick(1000);
    ClickList();
    EXPECT_FALSE(ListEnabled());
    EXPECT_EQ(g_fake.requests.size(), 2u);
    Answer(2, {1});
    EXPECT_TRUE(ListEnabled());
    EXPECT_TRUE(CtlDropListIsOpen(List()));
    EXPECT_EQ(Entries(List()).size(), 1 + 1 + 2u);
}

// A request never answered gives the list back after 10 s, closed; the late answer opens
// nothing, and the next opening uses the counts it has.
TEST_F(UiCtlDistrictTest, UnansweredRequestEnablesTheListAfterTenSeconds) {
    Control(0, {MAP, 2, 0, 1});
    ClickList();
    Tick(9900);
    EXPECT_FALSE(ListEnabled());
    Tick(200);
    EXPECT_TRUE(ListEnabled());
    EXPECT_FALSE(CtlDropListIsOpen(List()));
    ClickList();  // still pending: opens with what is known
    EXPECT_TRUE(CtlDropListIsOpen(List()));
    EXPECT_EQ(g_fake.requests.size(), 1u);
    ClickList();
    Answer(2, {4});
    Frame(16);
    EXPECT_FALSE(CtlDropListIsOpen(List()));
    EXPECT_TRUE(ListEnabled());
}

// Outside travel mode a pick is reported with the number adjusted; a language without
// districts is reported with number 0.
TEST_F(UiCtlDistrictTest, PicksAreReportedToTheParent) {
    Answer(2, {2, 0, 0, 1});
    Control(0, {MAP, 2, 3, 1});
    const struct {
        Entry          entry;
        DistrictTarget reported;
    } cases[] = {
        {{'N', 2, 3, 1}, {MAP, 2, 3, 1}},  // from the other language's entry back to its own
        {{'A', 2, 0}, {MAP, 2, 0, 0}},
        {{'A', INTL, 0}, {MAP, INTL, 0, 0}},
    };
    Pick({'A', 2, 0});
    g_picked.clear();
    for (const auto & c : cases) {
        SCOPED_TRACE(Show(c.entry));
        Pick(c.entry);
        ASSERT_EQ(g_picked.size(), 1u);
        EXPECT_EQ(g_picked[0], c.reported);
        g_picked.clear();
    }
    EXPECT_TRUE(g_travels.empty());
}

// Travel mode: a pick asks first; Yes broadcasts the travel (a language of count 0 with number
// 0) and holds the list until the request is refused or aborted; No goes back to the current
// district. The player's own district does nothing.
TEST_F(UiCtlDistrictTest, TravelConfirmsAndBroadcasts) {
    g_fake.playerLanguage = 3, g_fake.playerDistrict = 1;
    Answer(2, {2, 0, 0, 0});
    Control(UI_DISTRICT_TRAVEL, {MAP, 2, 3, 0});
    Pick({'N', 2, 3, 1});
    EXPECT_EQ(FrGetChild(m_control, UI_DISTRICT_CHILD_BOX), 0u);
    EXPECT_TRUE(ListEnabled());

    Pick({'A', 2, 0});
    const FrameId box = FrGetChild(m_control, UI_DISTRICT_CHILD_BOX);
    ASSERT_NE(box, 0u);
    EXPECT_FALSE(ListEnabled());
    ClickList();  // held while the box is open
    EXPECT_FALSE(CtlDropListIsOpen(List()));
    CtlSendMsg70(FrGetChild(box, BOX_NO));
    Frame(16);
    EXPECT_TRUE(ListEnabled());
    EXPECT_TRUE(g_travels.empty());
    EXPECT_EQ(Entries(List())[size_t(CtlDropListGetSelection(List()))], (Entry{'A', 2, 3}));

    // The player is in district 2 now; language 3 has no districts, so the travel names none.
    g_fake.playerDistrict = 2;
    for (uint32_t ending : {uint32_t(UI_MSG_TRAVEL_ABORTED), uint32_t(UI_MSG_PARTY_REQUEST_REFUSED),
                            uint32_t(UI_MSG_PARTY_S478)}) {
        SCOPED_TRACE(ending);
        Pick({'N', 2, 3, 1});
        const FrameId yes = FrGetChild(FrGetChild(m_control, UI_DISTRICT_CHILD_BOX), BOX_YES);
        ASSERT_NE(yes, 0u);
        CtlSendMsg70(yes);
        Frame(16);
        ASSERT_EQ(g_travels.size(), 1u);
        EXPECT_EQ(g_travels[0], (DistrictTarget{MAP, 2, 3, 0}));
        EXPECT_FALSE(ListEnabled());
        const uint32_t one = 1, zero = 0;
        if (ending == UI_MSG_PARTY_S478) {
            FrBroadcastMessage(ending, &one, 0);
            EXPECT_FALSE(ListEnabled());
        }
        FrBroadcastMessage(ending, &zero, 0);
        EXPECT_TRUE(ListEnabled());
        EXPECT_EQ(Entries(List())[size_t(CtlDropListGetSelection(List()))], (Entry{'A', 2, 3}));
        g_travels.clear();
    }
}

// The dialog entry opens the dialog over the current group: region, language and number lists;
// changes are reported and shown, OK travels with the choice, Cancel goes back.
TEST_F(UiCtlDistrictTest, DialogChoosesAndReports) {
    g_fake.account = 2;
    Answer(2, {2, 0, 0, 5});
    Control(UI_DISTRICT_TRAVEL, {MAP, 2, 3, 2});
    Pick({'D'});
    const FrameId dialog = FrGetChild(m_control, UI_DISTRICT_CHILD_DIALOG);
    ASSERT_NE(dialog, 0u);
    FrAttachProc(dialog, DialogWatchProc, 0);
    EXPECT_FALSE(ListEnabled());
    const FrameId regions = FrGetChild(dialog, UI_DISTRICT_DLG_CHILD_REGION);
    const FrameId languages = FrGetChild(dialog, UI_DISTRICT_DLG_CHILD_LANGUAGE);
    const FrameId numbers = FrGetChild(dialog, UI_DISTRICT_DLG_CHILD_NUMBER);
    auto values = [](FrameId list) {
        std::vector<int32_t> out;
        uint32_t count = 0;
        FrSendMessage(list, CTL_DROP_LIST_GET_COUNT, 0, reinterpret_cast<uintptr_t>(&count));
        for (int32_t i = 0; i < int32_t(count); ++i)
            out.push_back(CtlDropListGetItemValue(list, i));
        return out;
    };
    auto selected = [](FrameId list) { return CtlDropListGetItemValue(list, CtlDropListGetSelection(list)); };
    // Territories 0-4 and the international district: regions 0, 4, 3 and 5.
    EXPECT_EQ(values(regions), (std::vector<int32_t>{0, 4, 3, 5}));
    EXPECT_EQ(selected(regions), 4);
    EXPECT_EQ(values(languages), (std::vector<int32_t>{0, 2, 3, 4, 5, 9, 10}));
    EXPECT_EQ(selected(languages), 3);
    // The dialog starts from the group, any district.
    EXPECT_EQ(values(numbers), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(selected(numbers), 0);
    for (FrameId list : {regions, languages, numbers})
        EXPECT_TRUE(FrIsEnabled(list));

    // Region 3: territories 1, 3 and 4 by their shown languages 1, 6 and 8.
    CtlDropListSelect(regions, 2);
    FrNotifyParent(regions, CTL_DROP_LIST_NOTIFY_CHANGED, 2, 0);
    Frame(16);
    EXPECT_EQ(values(languages), (std::vector<int32_t>{1, 6, 8}));
    EXPECT_EQ(g_dialogCodes, (std::vector<uint32_t>{UI_DISTRICT_DLG_CHANGED}));
    // The international region hides the language list.
    CtlDropListSelect(regions, 3);
    FrNotifyParent(regions, CTL_DROP_LIST_NOTIFY_CHANGED, 3, 0);
    Frame(16);
    EXPECT_FALSE(FrIsVisible(languages));
    EXPECT_EQ(values(languages), (std::vector<int32_t>{0}));
    // Back to region 4, language 9, whose counts are 0: district 1 is listed.
    CtlDropListSelect(regions, 1);
    FrNotifyParent(regions, CTL_DROP_LIST_NOTIFY_CHANGED, 1, 0);
    Frame(16);
    EXPECT_TRUE(FrIsVisible(languages));
    CtlDropListSelect(languages, 5);
    FrNotifyParent(languages, CTL_DROP_LIST_NOTIFY_CHANGED, 5, 0);
    EXPECT_EQ(values(numbers), (std::vector<int32_t>{0, 1}));
    CtlDropListSelect(numbers, 1);
    FrNotifyParent(numbers, CTL_DROP_LIST_NOTIFY_CHANGED, 1, 0);
    Frame(16);
    // The control lists the dialog's choice while the dialog stays selected.
    const std::vector<Entry> shown = Entries(List());
    EXPECT_NE(std::find(shown.begin(), shown.end(), Entry{'N', 2, 9, 1}), shown.end());
    EXPECT_EQ(shown[size_t(CtlDropListGetSelection(List()))], (Entry{'D'}));

    g_dialogCodes.clear();
    CtlSendMsg70(FrGetChild(dialog, UI_DISTRICT_DLG_CHILD_OK));
    Frame(16);
    EXPECT_EQ(g_dialogCodes, (std::vector<uint32_t>{UI_DISTRICT_DLG_OK}));
    EXPECT_EQ(FrGetChild(m_control, UI_DISTRICT_CHILD_DIALOG), 0u);
    ASSERT_EQ(g_travels.size(), 1u);
    EXPECT_EQ(g_travels[0], (DistrictTarget{MAP, 2, 9, 0}));
    EXPECT_EQ(Entries(List())[size_t(CtlDropListGetSelection(List()))], (Entry{'N', 2, 9, 1}));

    // Cancel: the shown choice goes back to the current district.
    FrBroadcastMessage(UI_MSG_TRAVEL_ABORTED, nullptr, 0);
    Pick({'D'});
    const FrameId second = FrGetChild(m_control, UI_DISTRICT_CHILD_DIALOG);
    ASSERT_NE(second, 0u);
    CtlSendMsg70(FrGetChild(second, UI_DISTRICT_DLG_CHILD_CANCEL));
    Frame(16);
    EXPECT_TRUE(ListEnabled());
    EXPECT_EQ(Entries(List())[size_t(CtlDropListGetSelection(List()))], (Entry{'N', 2, 3, 2}));
    EXPECT_EQ(g_travels.size(), 1u);
}

// The dialog's number list fetches counts like the control: disabled while waiting, opened on
// arrival. Without travel mode, OK is reported to the control's parent.
TEST_F(UiCtlDistrictTest, DialogFetchesCountsOfTheChosenGroup) {
    g_fake.account = 2;
    Answer(2, {1});
    Control(0, {MAP, 2, 0, 1});
    Tick(STALE_MS + 1000);
    ClickList();
    Answer(2, {1});
    PickRow(IndexOf({'D'}));
    const FrameId dialog = FrGetChild(m_control, UI_DISTRICT_CHILD_DIALOG);
    ASSERT_NE(dialog, 0u);
    const FrameId regions = FrGetChild(dialog, UI_DISTRICT_DLG_CHILD_REGION);
    const FrameId numbers = FrGetChild(dialog, UI_DISTRICT_DLG_CHILD_NUMBER);
    CtlDropListSelect(regions, 0);  // region 0: territory 0, never counted
    FrNotifyParent(regions, CTL_DROP_LIST_NOTIFY_CHANGED, 0, 0);
    Vec2 size;
    FrGetRect(numbers, nullptr, &size, nullptr, nullptr);
    Frame(16);
    const size_t asked = g_fake.requests.size();
    FrNotifyParent(numbers, CTL_DROP_LIST_NOTIFY_OPENED, 0, 0);
    EXPECT_EQ(g_fake.requests.size(), asked + 1);
    EXPECT_FALSE(FrIsEnabled(regions));
    Answer(0, {3});
    Frame(16);
    EXPECT_TRUE(FrIsEnabled(regions));
    EXPECT_TRUE(CtlDropListIsOpen(numbers));
    uint32_t count = 0;
    FrSendMessage(numbers, CTL_DROP_LIST_GET_COUNT, 0, reinterpret_cast<uintptr_t>(&count));
    EXPECT_EQ(count, 4u);
    CtlSendMsg70(FrGetChild(dialog, UI_DISTRICT_DLG_CHILD_OK));
    Frame(16);
    ASSERT_EQ(g_picked.size(), 1u);
    EXPECT_EQ(g_picked[0], (DistrictTarget{MAP, 0, 0, 0}));
}

// Seeded territory, language and count sets with values outside the tables: the control and
// its dialog build, open and pick without an assertion.
TEST_F(UiCtlDistrictTest, SeededWorldsNeverAssert) {
    const uint32_t seed = TestSeed("UiCtlDistrictTest");
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    auto pick = [&](std::initializer_list<int64_t> values) {
        return *(values.begin() + std::uniform_int_distribution<size_t>(0, values.size() - 1)(random));
    };
    auto territory = [&] { return int32_t(pick({-3, -2, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 9, 127, -128})); };
    auto language = [&] { return uint32_t(pick({0, 0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 17, 18, 255, 0xFFFFFFFF})); };
    CTestAssertCatcher catcher;
    for (int run = 0; run < 2000; ++run) {
        g_fake = CFake();
        g_fake.account = territory();
        g_fake.current = territory();
        for (int32_t t : {-2, 0, 1, 2, 3, 4, 5, 6, 9}) {
            g_fake.languages[t].clear();
            const int n = int(std::uniform_int_distribution<int>(0, 4)(random));
            for (int i = 0; i < n; ++i)
                g_fake.languages[t].push_back(language());
        }
        g_fake.textLanguage = int32_t(pick({-1, 0, 3, 9, 17}));
        g_fake.mapType = uint32_t(pick({0, 19}));
        g_fake.prefs[6] = uint32_t(territory());
        g_fake.prefs[5] = language();
        const DistrictTarget current{MAP, territory(), int32_t(language()),
                                     uint32_t(pick({0, 1, 2, 7, 4095, 4096, 0xFFFFFFFF}))};
        const bool huge = run % 100 == 0;
        std::vector<uint32_t> counts;
        for (uint32_t i = 0; i < UI_DISTRICT_LANGUAGES; ++i)
            counts.push_back(huge ? 0xFFFFFFFF : uint32_t(pick({0, 1, 3, 12})));
        if (run % 3)
            Answer(current.territory, counts);
        try {
            Control(run % 2 ? UI_DISTRICT_TRAVEL : 0, current);
            ClickList();
            const uint32_t entries = uint32_t(Entries(List()).size());
            if (CtlDropListIsOpen(List()) && entries) {
                const auto row = std::uniform_int_distribution<uint32_t>(0, std::min(entries, 8u) - 1)(random);
                PickRow(int32_t(row));
                if (const FrameId dialog = FrGetChild(m_control, UI_DISTRICT_CHILD_DIALOG)) {
                    const FrameId regions = FrGetChild(dialog, UI_DISTRICT_DLG_CHILD_REGION);
                    uint32_t count = 0;
                    FrSendMessage(regions, CTL_DROP_LIST_GET_COUNT, 0, reinterpret_cast<uintptr_t>(&count));
                    if (count) {
                        const int32_t region = int32_t(random() % count);
                        CtlDropListSelect(regions, region);
                        FrNotifyParent(regions, CTL_DROP_LIST_NOTIFY_CHANGED, uint32_t(region), 0);
                    }
                    CtlSendMsg70(FrGetChild(dialog, UI_DISTRICT_DLG_CHILD_OK));
                }
                if (const FrameId box = FrGetChild(m_control, UI_DISTRICT_CHILD_BOX))
                    CtlSendMsg70(FrGetChild(box, BOX_YES));
            }
            FrDestroy(m_control);
            Frame(16);
        } catch (const TestAssertion & a) {
            FAIL() << "run " << run << ": " << a.expression << " at " << a.file << ":" << a.line;
        }
    }
}
