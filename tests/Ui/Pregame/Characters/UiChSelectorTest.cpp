// The character list selector over the generated composite characters on the recording graphics
// device, driven by the frame cycle and the chooser's keys: its edge cases, the portrait ring, the
// band along its upper edge, random records added and removed, and the portrait's view written
// for tools/ch_selector_view.py.
#include "Ui/Pregame/Characters/UiChSelectorPanel.h"

#include "Ui/Cards/UiCardsSupport.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModelInt.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Frame/FrCycle.h"
#include "Engine/Frame/FrRect.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Pregame/Characters/UiChModel.h"
#include "Ui/Pregame/Characters/UiChSummary.h"
#include "Ui/Pregame/UiPregameSetFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t UNREADABLE = ~0u;  // a map that stands for data the summary cannot read
constexpr uint32_t NO_TARGET = 0xFFFFFFFF;

struct CPick {
    std::wstring name;  // "-" for an empty slot
    uint32_t     activate, index;
};

std::vector<CPick> s_picks;

// The selector's parent: records the picks it is told of.
void HostProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_CHILD_NOTIFY) {
        const auto & notify = *reinterpret_cast<const FrNotify *>(data);
        if (notify.code == UI_CH_SELECTOR_NOTIFY_PICKED) {
            const auto & pick = *reinterpret_cast<const UiChSelectorPick *>(notify.data);
            EXPECT_EQ(notify.value, pick.index);
            s_picks.push_back({pick.name ? std::wstring(pick.name, wcsnlen(pick.name, GC_NAME_UNITS)) : L"-",
                               pick.activate, pick.index});
        }
    }
    FrDefaultProc(msg, data, result);
}

GcCharacterEntry Record(const wchar_t * name, uint32_t map) {
    GcCharacterEntry record{};
    std::wcsncpy(record.name, name, GC_NAME_UNITS);
    if (map == UNREADABLE) {
        const uint8_t data[] = {7, 0, 1, 2, 3};
        record.length = sizeof(data);
        std::copy_n(data, sizeof(data), record.data);
        return record;
    }
    UiChSummary s;
    UiChSummaryInit(&s);
    s.appearance = CUiPregameSetFiles::CharacterWord();
    s.map = map;
    TArray<uint8_t> bytes;
    UiChSummaryPublish(&s, &bytes);
    EXPECT_LE(bytes.Count(), GC_CHARACTER_DATA_BYTES);
    record.length = uint32_t(bytes.Count());
    std::copy_n(bytes.begin(), record.length, record.data);
    return record;
}

class UiChSelectorTest : public CUiSoundsTest {
protected:
    void SetUp() override {
        CUiSoundsTest::SetUp();
        m_handles = HandleTestOpenCount();
        m_files.emplace(false);
        ASSERT_TRUE(m_files->Parsed());
        s_picks.clear();
    }
    void TearDown() override {
        Close();
        for (UiChModel * m : m_models)
            m->Release();
        m_models.clear();
        m_files.reset();
        EXPECT_EQ(HandleTestOpenCount(), m_handles) << "every entry, backdrop and ring slot released";
        CUiSoundsTest::TearDown();
    }

    // A selector of the size under a recording parent, on a device with or without render targets.
    void Open(bool targets = true, Vec2 size = {800, 600}) {
        // The recording device chose no display mode: its options read as zeros until one is.
        GrDeviceSetDisplayMode(nullptr, GR_DISPLAY_WINDOWED);
        GrDeviceSetModeOption(nullptr, GR_DISPLAY_WINDOWED, GR_OPT_CAPS, targets ? GR_CAP_RENDER_TARGETS : 0);
        Move(m_screen.x - 2, m_screen.y - 2);
        m_host = FrCreate(Parent(), 0, 5, HostProc, 0, nullptr);
        FrSetPosition(m_host, {0, 0}, size);
        m_selector = FrCreate(m_host, 0, 21, UiChSelectorProc, 0, nullptr);
        FrSetPlacementRecord(m_selector,
                             {FR_PLACE_LEFT | FR_PLACE_BOTTOM | FR_PLACE_RIGHT | FR_PLACE_TOP, {0, 0, 0, 0}});
        IFrame::LayoutPass();
    }
    void Close() {
        if (FrIsValid(m_host))
            FrDestroy(m_host);
        m_host = m_selector = 0;
    }
    // A character of the generated composites standing on the map, its model ticked once.
    void Add(const wchar_t * name, uint32_t map = 1, bool model = true) {
        const GcCharacterEntry record = Record(name, map);
        const UiChSelectorCard card{&record, model ? Model() : nullptr};
        Send(UI_CH_SELECTOR_ADD, reinterpret_cast<uintptr_t>(&card));
    }
    void AddEmpty() {
        const UiChSelectorCard card{nullptr, nullptr};
        Send(UI_CH_SELECTOR_ADD, reinterpret_cast<uintptr_t>(&card));
    }
    UiChModel * Model() {
        UiChModel * m = UiChModelInit();
        UiChModelSetCharacter(m, CUiPregameSetFiles::CharacterWord());
        CpsUpdatePending(0);
        UiChModelTick(m, 0.1f, nullptr);
        m_models.push_back(m);
        return m;
    }
    void Send(uint32_t message, uintptr_t data = 0, uintptr_t result = 0) const {
        FrSendMessage(m_selector, message, data, result);
    }
    CUiChSelector & Panel() const {
        CUiChSelector * panel = nullptr;
        Send(UI_CH_SELECTOR_TEST_PANEL, 0, reinterpret_cast<uintptr_t>(&panel));
        EXPECT_TRUE(panel);
        return *panel;
    }
    FrameId Cards() const { return FrGetChild(m_selector, UI_CH_SELECTOR_CHILD_CARDS); }
    int32_t Chosen() const {
        int32_t chosen = -2;
        Send(UI_CH_SELECTOR_GET_CHOSEN, 0, reinterpret_cast<uintptr_t>(&chosen));
        return chosen;
    }
    std::wstring Name(uint32_t index) const {
        const CharCardEntry * entry = Panel().Entry(index);
        return entry ? std::wstring(entry->record.name, wcsnlen(entry->record.name, GC_NAME_UNITS)) : L"-";
    }
    // The material a card's face shows.
    CGrMaterial * Face(uint32_t index) const {
        return IGrModel::Model(UiCardsPanel(Cards()).Card(index).Face())->parts[0].material;
    }
    bool FaceIs(uint32_t index, HandleRec * material) const { return Face(index) == GrMaterialFromHandle(material); }
    bool FaceIsEmpty(uint32_t index) const { return FaceIs(index, Panel().EmptyMaterial()); }
    // The textures the recorded render-target commands named, in order (NO_TARGET: the back buffer).
    std::vector<uint32_t> Targets() { return UiCardsRenderTargets(m_device.Recorder()); }
    uint32_t SlotTexture(uint32_t slot) const { return GrTestTextureId(Panel().Target(slot).texture); }
    void Key(uint32_t action) {
        Run("kd " + std::to_string(action));
        Run("ku " + std::to_string(action));
    }

    std::optional<CUiPregameSetFiles> m_files;
    std::vector<UiChModel *>          m_models;
    FrameId                           m_host = 0;
    FrameId                           m_selector = 0;
    uint32_t                          m_handles = 0;
};

TEST_F(UiChSelectorTest, WithoutRenderTargetsEveryCardShowsTheEmptyPictureAndNothingIsRendered) {
    Open(false);
    EXPECT_FALSE(Panel().Portraits());
    for (uint32_t slot = 0; slot < UI_CH_SELECTOR_RING; ++slot)
        EXPECT_EQ(Panel().Target(slot).texture, nullptr) << slot;
    Add(L"Arn");
    AddEmpty();
    Add(L"Bel", 29);
    m_device.Recorder().Clear();
    Frames(0.5f);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(FaceIsEmpty(i)) << "card " << i << ", characters included";
    EXPECT_TRUE(Targets().empty()) << m_device.Recorder().Text();
}

TEST_F(UiChSelectorTest, TheRegionOfTheCharactersMapPicksTheBackdrop) {
    struct Case {
        uint32_t map;
        uint32_t region;
    };
    // Maps 1 and 29 lie in regions 0 and 5, map 107 outside every region (9), the table's last
    // map in region 4; past it, and with data the summary cannot read, row 7.
    const Case cases[] = {{1, 0}, {29, 5}, {107, 9}, {876, 4}, {877, 7}, {900, 7}, {UNREADABLE, 7}};
    Open();
    for (const Case & c : cases)
        Add(L"Cael", c.map, false);
    ASSERT_EQ(Panel().Count(), std::size(cases));
    for (uint32_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Panel().Entry(i)->region, cases[i].region) << cases[i].map;
    EXPECT_EQ(UiChSelectorRegionPicture(7), 164404u);
    EXPECT_EQ(UiChSelectorRegionPicture(0), 164400u);
    EXPECT_EQ(UiChSelectorRegionPicture(26), 164400u);
    // Without a model the head stands at its default point: still drawn, before its backdrop.
    m_device.Recorder().Clear();
    Frames(0.1f);
    EXPECT_FALSE(Targets().empty());
}

TEST_F(UiChSelectorTest, RemovingRenamingAndSelectingByName) {
    Open();
    Add(L"Arn");
    Add(L"Bel", 29);
    AddEmpty();
    Add(L"Cor", 900);
    Frames(0.2f);
    EXPECT_FALSE(FaceIsEmpty(1)) << "card 1 shows its portrait";

    // Removal: the card stays, an empty slot, and is drawn no more.
    Send(UI_CH_SELECTOR_REMOVE, reinterpret_cast<uintptr_t>(L"Bel"));
    Send(UI_CH_SELECTOR_REMOVE, reinterpret_cast<uintptr_t>(L"Nobody"));
    Send(UI_CH_SELECTOR_REMOVE, 0);
    ASSERT_EQ(Panel().Count(), 4u);
    EXPECT_EQ(UiCardsPanel(Cards()).Count(), 4u);
    EXPECT_EQ(Panel().Entry(1), nullptr);
    EXPECT_TRUE(FaceIsEmpty(1));
    m_device.Recorder().Clear();
    Frames(0.1f);
    EXPECT_TRUE(FaceIsEmpty(1));
    EXPECT_EQ(Targets().size(), 2u * 2) << "Arn and Cor, each set and reset";

    // Renaming: the reported name changes, the order does not.
    const UiChSelectorRename rename{L"Cor", L"Corwenna Hale"};
    Send(UI_CH_SELECTOR_RENAME, reinterpret_cast<uintptr_t>(&rename));
    const UiChSelectorRename unknown{L"Nobody", L"Zed"};
    Send(UI_CH_SELECTOR_RENAME, reinterpret_cast<uintptr_t>(&unknown));
    EXPECT_EQ((std::vector<std::wstring>{Name(0), Name(1), Name(2), Name(3)}),
              (std::vector<std::wstring>{L"Arn", L"-", L"-", L"Corwenna Hale"}));

    // Picks by key: each reported with its name, an empty slot's with none.
    for (int step = 0; step < 4; ++step)
        Key(30);
    ASSERT_EQ(s_picks.size(), 4u);
    const std::wstring names[] = {L"Arn", L"-", L"-", L"Corwenna Hale"};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(s_picks[i].name, names[i]) << i;
        EXPECT_EQ(s_picks[i].index, i);
        EXPECT_EQ(s_picks[i].activate, 0u);
    }
    EXPECT_EQ(Chosen(), 3);

    // Selecting by name: an unknown one leaves the selection, none clears it.
    Send(UI_CH_SELECTOR_SELECT, reinterpret_cast<uintptr_t>(L"Arn"));
    EXPECT_EQ(Chosen(), 0);
    Send(UI_CH_SELECTOR_SELECT, reinterpret_cast<uintptr_t>(L"Cor"));
    EXPECT_EQ(Chosen(), 0) << "the old name is gone";
    Send(UI_CH_SELECTOR_SELECT, reinterpret_cast<uintptr_t>(L"Corwenna Hale"));
    EXPECT_EQ(Chosen(), 3);
    Send(UI_CH_SELECTOR_SELECT, 0);
    EXPECT_EQ(Chosen(), -1);
    EXPECT_EQ(s_picks.size(), 4u) << "a selection by name is silent";

    // Clearing: no cards, no entries, every model reference dropped.
    Send(UI_CH_SELECTOR_CLEAR);
    EXPECT_EQ(Panel().Count(), 0u);
    EXPECT_EQ(UiCardsPanel(Cards()).Count(), 0u);
    for (UiChModel * m : m_models) {
        m->AddRef();
        EXPECT_EQ(m->RefCount(), 2u) << "the test's and this one";
        m->Release();
    }
}

TEST_F(UiChSelectorTest, ThePortraitRingStartsAtSlotOneAndWrapsOverVisibleCardsOnly) {
    Open();
    Add(L"Arn");
    m_device.Recorder().Clear();
    Frames(0.1f);
    EXPECT_EQ(Panel().RingSlot(), 1u);
    EXPECT_EQ(Targets(), (std::vector<uint32_t>{SlotTexture(1), NO_TARGET}));
    EXPECT_TRUE(FaceIs(0, Panel().Target(1).material));
    EXPECT_NE(m_device.Recorder().Text().find("CLEAR flags=0x2 argb=0x0"), std::string::npos);

    // Eight cards on eight positions all show: one frame fills the ring, the next starts over.
    for (const wchar_t * name : {L"B", L"C", L"D", L"E", L"F", L"G", L"H"})
        Add(name);
    Frames(0.1f);
    m_device.Recorder().Clear();
    Frames(0.1f);
    std::vector<uint32_t> want;
    for (uint32_t i = 0; i < 8; ++i)
        want.insert(want.end(), {SlotTexture((Panel().RingSlot() + 1 + i) % 8), NO_TARGET});
    EXPECT_EQ(Targets(), want);
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_TRUE(FaceIs(i, Panel().Target((Panel().RingSlot() + 1 + i) % 8).material)) << i;

    // A ninth card: the row holds seven on screen, and the two at its ends are drawn no more.
    Add(L"I");
    m_device.Recorder().Clear();
    const uint32_t before = Panel().RingSlot();
    Frames(0.1f);
    EXPECT_EQ(Targets().size(), 7u * 2);
    EXPECT_EQ(Panel().RingSlot(), (before + 7) % 8);
    EXPECT_TRUE(FaceIsEmpty(8)) << "off screen since it came";

    // Disabled, nothing is drawn; enabled again, the cards rise anew.
    FrEnable(m_selector, 0);
    m_device.Recorder().Clear();
    Frames(0.2f);
    EXPECT_TRUE(Targets().empty());
    FrEnable(m_selector, 1);
    EXPECT_EQ(UiCardsPanel(Cards()).Phase(), 0u);
}

TEST_F(UiChSelectorTest, TheBandSpansTheUpperEdgeWithMirroredEnds) {
    struct Case {
        float width, height;
        float xs[4];
        float middleU;
    };
    // c = 502 and u = 502 / 512 from 1004 units up; below, c = W / 2 and u = c / 502.
    const Case cases[] = {{1280, 700, {0, 502, 778, 1280}, 0.98046875f},
                          {800, 600, {0, 400, 400, 800}, 400.0f / 502}};
    static std::vector<UiArtDrawn> drawn;
    UiArtTestSetDrawHook([](const UiArtDrawn & d) {
        if (d.kind == 'm' && d.file == UI_CH_SELECTOR_BAND_PICTURE)
            drawn.push_back(d);
    });
    IFrame::CycleWindowSize(1400, 900);
    for (const Case & c : cases) {
        SCOPED_TRACE(c.width);
        drawn.clear();
        Open(true, {c.width, c.height});
        Frames(0.1f);
        ASSERT_FALSE(drawn.empty());
        const UiArtDrawn & band = drawn.back();
        EXPECT_EQ(band.layer, 1u);
        EXPECT_EQ(band.blend, 7u);
        EXPECT_EQ(band.flags, 402u);
        ASSERT_EQ(band.vertices.size(), 40u);
        const float us[4] = {0, c.middleU, c.middleU, 0};
        for (uint32_t i = 0; i < 4; ++i) {
            const float * upper = &band.vertices[10 * i];
            const float * lower = upper + 5;
            const float wantUpper[5] = {c.xs[i], c.height, 0, us[i], 1.0f / 512};
            const float wantLower[5] = {c.xs[i], c.height - 256, 0, us[i], 511.0f / 512};
            for (uint32_t k = 0; k < 5; ++k) {
                EXPECT_FLOAT_EQ(upper[k], wantUpper[k]) << "edge " << i << " upper " << k;
                EXPECT_FLOAT_EQ(lower[k], wantLower[k]) << "edge " << i << " lower " << k;
            }
        }
        Close();
    }
    UiArtTestSetDrawHook(nullptr);
}

TEST_F(UiChSelectorTest, RandomRecordsAddedRemovedAndRenamed) {
    const uint32_t seed = 0x5e1ec7;
    std::printf("UiChSelector mutation seed %#x\n", seed);
    std::mt19937 random(seed);
    Open();
    UiChModel * shared[] = {Model(), Model(), nullptr};
    const uint32_t live = ModelGetLiveCount();
    std::vector<std::wstring> names;
    auto name = [&] {
        std::wstring text(1 + random() % GC_NAME_UNITS, L'a');
        for (wchar_t & unit : text)
            unit = wchar_t(L'a' + random() % 4);
        return text;
    };
    for (uint32_t n = 0; n < 5000; ++n) {
        switch (random() % 8) {
        case 0:
        case 1:
        case 2: {
            GcCharacterEntry record = Record(name().c_str(), random() % 1000);
            if (random() % 3 == 0) {
                // Any bytes of any length the list may hold.
                record.length = random() % (GC_CHARACTER_DATA_BYTES + 1);
                for (uint8_t & byte : record.data)
                    byte = uint8_t(random());
            }
            const UiChSelectorCard card{random() % 5 ? &record : nullptr, shared[random() % std::size(shared)]};
            Send(UI_CH_SELECTOR_ADD, reinterpret_cast<uintptr_t>(&card));
            if (card.record)
                names.emplace_back(record.name, wcsnlen(record.name, GC_NAME_UNITS));
            break;
        }
        case 3:
            if (!names.empty())
                Send(UI_CH_SELECTOR_REMOVE, reinterpret_cast<uintptr_t>(names[random() % names.size()].c_str()));
            break;
        case 4: {
            UiChSelectorRename rename{};
            const std::wstring from = names.empty() ? name() : names[random() % names.size()];
            const std::wstring to = name();
            std::copy(from.begin(), from.end(), rename.oldName);
            std::copy(to.begin(), to.end(), rename.newName);
            Send(UI_CH_SELECTOR_RENAME, reinterpret_cast<uintptr_t>(&rename));
            names.push_back(to);
            break;
        }
        case 5:
            Send(UI_CH_SELECTOR_SELECT, names.empty() ? 0 : reinterpret_cast<uintptr_t>(names.back().c_str()));
            break;
        case 6:
            Frames(0.1f);
            break;
        default:
            if (random() % 50 == 0) {
                Send(UI_CH_SELECTOR_CLEAR);
                names.clear();
            }
            break;
        }
    }
    Close();
    EXPECT_EQ(ModelGetLiveCount(), live);
    for (UiChModel * m : shared) {
        if (!m)
            continue;
        m->AddRef();
        EXPECT_EQ(m->RefCount(), 2u) << "only the test's reference is left";
        m->Release();
    }
}

// Run by tools/ch_selector_view.py with its folder in OV_CH_SELECTOR_VIEW_DIR: writes the head key
// point a portrait looked at and the rows of the view and projection its model was drawn with.
TEST_F(UiChSelectorTest, DISABLED_WriteView) {
    const char * folder = std::getenv("OV_CH_SELECTOR_VIEW_DIR");
    ASSERT_TRUE(folder);
    Open();
    Add(L"Arn");
    Frames(0.1f);
    UiChModel * m = m_models.back();
    std::vector<Vec3> points;
    UiChModelFindKeyPoints(m, 39456, &points);
    ASSERT_FALSE(points.empty());
    ASSERT_FALSE(m->handles.empty());
    const CIGrView * view = IGrModel::Model(m->handles[0])->view;
    ASSERT_TRUE(view);
    std::ofstream out(std::string(folder) + "\\view_out.txt");
    out.precision(9);
    out << points[0].x << ' ' << points[0].y << ' ' << points[0].z << '\n';
    for (const GrMatrix4x3 * matrix : {&view->view, &view->projection}) {
        for (const auto & row : matrix->m)
            for (float v : row)
                out << v << ' ';
        out << '\n';
    }
}

} // namespace
