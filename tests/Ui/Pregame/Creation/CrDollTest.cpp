// The creation doll, its download indicator and the item colour group on the recording devices,
// the item client fed the server's messages and the downloader's requests recorded: what the
// pre-game model wears at each step, a piece whose file comes late, the colour pickers' choices
// and a long run of damaged item traffic. The late file from the real downloader and
// tools/file_server.py is CrDollLoop (run by tools/ui_download_check.py).
#include "CrStepsSupport.h"

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Rand.h"
#include "Client/Item/ItCliApi.h"
#include "Const/ConstColor.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Frame/FrRect.h"
#include "Net/Game/Download/Dn.h"
#include "Net/Game/Download/DnArchive.h"
#include "Net/Game/Files/Fc.h"
#include "Os/OsThread.h"
#include "Support/GameMsgDriver.h"
#include "Support/TestFolder.h"
#include "Text/Text.h"
#include "Ui/Pregame/Creation/CrEquipment.h"
#include "Ui/Pregame/UiPregameFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

constexpr uint32_t OWNER = 7, EQUIPMENT_BAG = 100, EQUIPMENT_KIND = 2;
constexpr uint32_t DOLL_CHILD = 4, COLOR_CHILD = 5;
constexpr uint32_t ITEM_TYPE = 2;
// Item model files beyond the generator's content.
constexpr uint32_t FILE_BASE = 3900000;
constexpr uint32_t EQUIP_WEAPON = 0, EQUIP_TORSO = 2, EQUIP_HEAD = 4;
const std::string FORMS = std::string("Z:") + OV_CONTENT_ROOT + "/forms/";

Lines                           g_requests;  // "file flags"
Lines                           g_pregame;   // "74 word", "75 item slot", "76 flag"
std::map<uint32_t, uint32_t>    g_worn;      // equipment slot: the item the model last got
std::vector<std::pair<uint32_t, uint32_t>> g_sent;  // every message 75, in order

Bytes Msg(uint32_t code, std::initializer_list<Bytes> fields) {
    Bytes out = GmdU16(code);
    for (const Bytes & field : fields)
        out.insert(out.end(), field.begin(), field.end());
    return out;
}

Bytes Encoded(uint32_t text) {
    const uint16_t * units = TextEncodeId(text);
    Bytes out;
    uint32_t length = 0;
    for (; units[length]; ++length) {
        const Bytes unit = GmdU16(units[length]);
        out.insert(out.end(), unit.begin(), unit.end());
    }
    const Bytes head = GmdU16(length);
    out.insert(out.begin(), head.begin(), head.end());
    return out;
}

// An item with its details: the model file and item flags as the server gives them.
Bytes ItemMsg(uint32_t item, uint32_t file, uint32_t flags) {
    return Msg(357, {GmdU32(item), GmdU32(file), GmdU8(ITEM_TYPE), GmdU8(0), GmdU16(0), GmdU16(0), GmdU8(0),
                     GmdU32(flags), GmdU32(0), GmdU32(50), GmdU32(1), Encoded(1000), GmdU8(0)});
}
Bytes ProfessionMsg(uint32_t item, uint32_t profession) {
    return Msg(350, {GmdU32(item), GmdU8(profession)});
}
Bytes PlaceMsg(uint32_t item, uint32_t equipSlot) {
    return Msg(321, {GmdU16(OWNER), GmdU32(item), GmdU16(EQUIPMENT_BAG), GmdU8(equipSlot)});
}
Bytes DestroyMsg(uint32_t arrived, uint32_t destroyed) {
    return Msg(353, {GmdU32(arrived), GmdU32(destroyed)});
}

constexpr DnTestHooks HOOKS{
    [](uint32_t count, const uint32_t ids[], uint32_t flags) {
        for (uint32_t i = 0; i < count; ++i)
            g_requests.push_back(std::to_string(ids[i]) + " " + std::to_string(flags));
    },
    [](DnCallback, uint32_t) {}, [](DnCallback) {}};

class CrDoll : public CCrStepsTest {
protected:
    void SetUp() override {
        CCrStepsTest::SetUp();
        for (const auto & entry : std::filesystem::directory_iterator(FORMS))
            FrLoadFormFile(entry.path().wstring().c_str());
        g_requests.clear();
        g_worn.clear();
        g_sent.clear();
        g_pregame.clear();
        DnTestSetHooks(&HOOKS);
        On(m_pregame, UI_PREGAME_SET_CREATION_ITEM, [](const FrameMsg *, uintptr_t data) {
            const auto & item = *reinterpret_cast<const UiPregameItem *>(data);
            g_worn[item.slot] = item.item;
            g_sent.emplace_back(item.item, item.slot);
            g_pregame.push_back("75 " + std::to_string(item.item) + " " + std::to_string(item.slot));
        });
        On(m_pregame, UI_PREGAME_SET_CREATION_CHARACTER, [](const FrameMsg *, uintptr_t data) {
            g_pregame.push_back("74 " + std::to_string(uint32_t(data)));
        });
        On(m_pregame, UI_PREGAME_SHOW_CREATION, [](const FrameMsg *, uintptr_t data) {
            g_pregame.push_back("76 " + std::to_string(uint32_t(data)));
        });
        m_driver.emplace();
        ASSERT_TRUE(Feed({Msg(327, {GmdU16(OWNER), GmdU8(0)}),
                          Msg(322, {GmdU16(OWNER), GmdU8(EQUIPMENT_KIND), GmdU8(0), GmdU16(EQUIPMENT_BAG), GmdU8(9),
                                    GmdU32(0)})}));
        ASSERT_TRUE(ItCliHasInventory());
    }
    void TearDown() override {
        for (FrameId frame : {m_doll, m_colors})
            if (frame && FrIsValid(frame))
                FrDestroy(frame);
        m_driver.reset();
        DnTestSetHooks(nullptr);
        CCrStepsTest::TearDown();
    }

    bool Feed(std::initializer_list<Bytes> messages) {
        for (const Bytes & message : messages)
            if (!m_driver->Feed(message))
                return false;
        return true;
    }

    // The item worn in the equipment slot, its model file present or not, as the wizard hears of it.
    void Equip(uint32_t item, uint32_t equipSlot, bool present, uint32_t profession = 1) {
        if (present)
            CUiPregameSetFiles::Put(FILE_BASE + item, "model " + std::to_string(item));
        EquipFile(item, equipSlot, FILE_BASE + item, 0, profession);
    }
    void EquipFile(uint32_t item, uint32_t equipSlot, uint32_t file, uint32_t flags, uint32_t profession = 1) {
        ASSERT_TRUE(Feed({ItemMsg(item, file, flags), ProfessionMsg(item, profession), PlaceMsg(item, equipSlot)}));
        CrContextItemArrived(m_context, item);
    }

    FrameId OpenDoll() {
        m_doll = FrCreate(m_parent, 0, DOLL_CHILD, CrAppearanceDollProc, reinterpret_cast<uintptr_t>(m_context),
                          L"Doll");
        FrSetPosition(m_doll, {0, 0}, {800, 600});
        IFrame::LayoutPass();
        return m_doll;
    }
    FrameId OpenColors() {
        m_colors = FrCreate(m_parent, 0, COLOR_CHILD, CrItemColorProc, reinterpret_cast<uintptr_t>(m_context),
                            L"ItemColor");
        FrSetPosition(m_colors, {0, 0}, {800, 600});
        IFrame::LayoutPass();
        return m_colors;
    }
    FrameId Picker(uint32_t slot) const { return FrGetChild(m_colors, slot); }
    FrameId PickerChild(uint32_t slot, uint32_t child) const { return FrGetChild(Picker(slot), child); }
    FrameId Indicator() const { return FrGetChild(m_doll, CR_DOLL_CHILD_DOWNLOAD); }
    static Vec2 Position(FrameId frame) {
        Vec2 position, size, parent;
        FrGetRect(frame, &position, &size, &parent, nullptr);
        return position;
    }
    static Vec2 Size(FrameId frame) {
        Vec2 position, size, parent;
        FrGetRect(frame, &position, &size, &parent, nullptr);
        return size;
    }
    // UI frames of 50 ms until the condition holds, a few seconds at most: the archive reads the
    // files on its own thread.
    template <class F> static bool FramesUntil(F done) {
        for (int frame = 0; frame < 200; ++frame) {
            if (done())
                return true;
            Frames(0.05f, 50);
            OsSleep(10);
        }
        return done();
    }
    // Whether the archive holds the file fully read, as the doll asks it.
    static bool Complete(uint32_t file) {
        if (!FileArchiveExists(nullptr, file, 0))
            return false;
        uint32_t error = 0;
        HFile handle = FileOpenId(file, FILE_OPEN_READ, &error);
        const bool complete = handle && FileIsComplete(handle);
        if (handle)
            HandleClose(handle);
        return complete;
    }
    // Frames until the doll puts the item on in the equipment slot; true when that came with no
    // other message, at the first render that began with the doll's handle complete. The doll
    // opens the file at the first render that finds it and waits for that handle's read; a
    // handle opened here before then reads on its own and may be done sooner, one opened after
    // shares the doll's. `download`: the downloader runs before each frame.
    bool PutOnAtTheNextRender(uint32_t item, uint32_t file, uint32_t equipSlot, bool download = false) {
        bool present = false;  // before the last render
        for (int frame = 0; frame < 1200; ++frame) {
            if (download)
                DnTick();
            const bool held = present;
            present = FileArchiveExists(nullptr, file, 0);
            const bool complete = held && Complete(file);
            const size_t sent = g_sent.size();
            Frames(0.05f, 50);
            if (g_worn[equipSlot] == item)
                return g_sent.size() == sent + 1;
            if (complete)
                return false;
            OsSleep(download ? 50 : 10);
        }
        return false;
    }
    static bool Checked(FrameId box) {
        uint32_t checked = 0;
        FrSendMessage(box, CTL_BTN_GET_CHECK, 0, reinterpret_cast<uintptr_t>(&checked));
        return checked != 0;
    }

    std::optional<CGameMsgDriver> m_driver;
    FrameId                       m_doll = 0, m_colors = 0;
};

// The name step never shows the head piece or the weapon; the body step shows the weapon, and the
// head piece as the check box says.
TEST_F(CrDoll, EachStepShowsThePiecesItAllows) {
    Equip(21, EQUIP_WEAPON, true);
    Equip(22, EQUIP_HEAD, true);
    Equip(23, EQUIP_TORSO, true);
    CrContextSetStep(m_context, CR_STEP_APPEARANCE);
    OpenDoll();
    OpenColors();
    const FrameId box = PickerChild(0, CR_PICK_CHILD_SHOW_HEAD);
    ASSERT_TRUE(box);
    struct Case {
        uint32_t step;
        bool     showHead;
        uint32_t weapon, head, torso;
    };
    const Case cases[] = {
        {CR_STEP_APPEARANCE, false, 0, 0, 23}, {CR_STEP_BODY, false, 21, 0, 23}, {CR_STEP_BODY, true, 21, 22, 23},
        {CR_STEP_NAME, true, 0, 0, 23},        {CR_STEP_BODY, true, 21, 22, 23}, {CR_STEP_BODY, false, 21, 0, 23},
    };
    for (const Case & c : cases) {
        CrContextSetStep(m_context, c.step);
        if (Checked(box) != c.showHead)
            FrSendMessage(box, CTL_BTN_CLICK, 0, 0);
        EXPECT_EQ(CrContextTestOptions(m_context, CR_OPTION_SHOW_HEAD) != 0, c.showHead);
        const std::vector<uint32_t> expected{c.weapon, c.head, c.torso};
        const auto worn = [] {
            return std::vector<uint32_t>{g_worn[EQUIP_WEAPON], g_worn[EQUIP_HEAD], g_worn[EQUIP_TORSO]};
        };
        FramesUntil([&] { return worn() == expected; });
        // Nothing else comes later.
        Frames(0.2f);
        EXPECT_EQ(worn(), expected)
            << "step " << c.step << ", show head " << c.showHead;
    }
    // Present files are asked for once each, with the urgent flag.
    std::sort(g_requests.begin(), g_requests.end());
    EXPECT_EQ(g_requests, (Lines{"3900021 16", "3900022 16", "3900023 16"}));
}

// A piece whose file is missing is taken off and waits beside the download text, its icon sliding
// from the row's end to its place; once the file is in the archive a later render puts it on,
// with no further message or request.
TEST_F(CrDoll, APieceWhoseFileComesLateIsPutOnAtALaterRender) {
    Equip(31, EQUIP_TORSO, false);
    CrContextSetStep(m_context, CR_STEP_BODY);
    OpenDoll();
    EXPECT_EQ(g_requests, Lines{"3900031 16"});
    EXPECT_EQ(g_worn[EQUIP_TORSO], 0u);
    const FrameId icon = FrGetChild(Indicator(), EQUIP_TORSO + 1);
    ASSERT_TRUE(icon);
    EXPECT_FALSE(FrGetChild(Indicator(), EQUIP_HEAD + 1)) << "the head piece waits for nothing";
    const float target = Size(FrGetChild(Indicator(), CR_DOWNLOAD_CHILD_TEXT)).x + CR_DOWNLOAD_TEXT_GAP;
    ASSERT_GT(target, CR_DOWNLOAD_TEXT_GAP) << "the download text has its width";

    const size_t sent = g_sent.size();
    std::vector<float> xs{Position(icon).x};
    for (int frame = 0; frame < 20; ++frame) {
        Frames(0.1f);
        xs.push_back(Position(icon).x);
    }
    EXPECT_EQ(xs.front(), 0.0f);
    EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end())) << ::testing::PrintToString(xs);
    EXPECT_GT(xs[5], xs[1]);
    EXPECT_NEAR(xs.back(), target, 0.01f);
    EXPECT_EQ(g_sent.size(), sent) << "nothing new while the file is missing";
    EXPECT_EQ(g_requests.size(), 1u);

    CUiPregameSetFiles::Put(FILE_BASE + 31, "late model");
    EXPECT_TRUE(PutOnAtTheNextRender(31, FILE_BASE + 31, EQUIP_TORSO)) << ::testing::PrintToString(g_sent);
    EXPECT_EQ(g_sent.size(), sent + 1);
    EXPECT_EQ(g_requests.size(), 1u);
    // Well past the half-second fade: the frame clock smooths its steps, and how many short frames
    // the wait for the file took (the I/O workers' pace) sets how far behind the smoothing is.
    Frames(1.0f);
    EXPECT_EQ(g_sent.size(), sent + 1) << "put on once";
    EXPECT_LT(FrGetAlpha(icon), 0.01f) << "the arrived piece's icon faded out";
    EXPECT_LT(FrGetAlpha(FrGetChild(Indicator(), CR_DOWNLOAD_CHILD_TEXT)), 0.01f);
}

// The indicator's row: each slot that has an icon takes the next place; a second wait for the same
// slot adds nothing, and a slot without an icon none.
TEST_F(CrDoll, TheIndicatorLinesUpTheSlotsThatWait) {
    OpenDoll();
    const FrameId indicator = Indicator();
    const float text = Size(FrGetChild(indicator, CR_DOWNLOAD_CHILD_TEXT)).x;
    for (uint32_t e : {0u, 3u, 6u, 3u, 8u, 9u, 2u})
        FrSendMessage(indicator, CR_DOWNLOAD_WAIT, e, 0);
    Frames(2);
    const std::vector<std::pair<uint32_t, float>> places{{3, 0}, {6, 1}, {8, 2}, {2, 3}};
    for (const auto & [e, k] : places) {
        const FrameId icon = FrGetChild(indicator, e + 1);
        ASSERT_TRUE(icon) << e;
        EXPECT_NEAR(Position(icon).x, text + CR_DOWNLOAD_TEXT_GAP + CR_DOWNLOAD_ICON_STEP * k, 0.01f) << e;
        EXPECT_NEAR(Size(icon).x, CR_DOWNLOAD_ICON_SIDE, 0.01f);
    }
    EXPECT_FALSE(FrGetChild(indicator, 1)) << "slot 0 has no icon";
    EXPECT_FALSE(FrGetChild(indicator, 10)) << "slot 9 has no icon";
    // Slot 6 leaves: the two behind it slide one place to the left from where they were.
    FrSendMessage(indicator, CR_DOWNLOAD_ARRIVED, 6, 0);
    const float before = Position(FrGetChild(indicator, 9)).x;
    Frames(0.5f);
    const float middle = Position(FrGetChild(indicator, 9)).x;
    Frames(1.5f);
    const float after = Position(FrGetChild(indicator, 9)).x;
    EXPECT_NEAR(after, text + CR_DOWNLOAD_TEXT_GAP + CR_DOWNLOAD_ICON_STEP, 0.01f);
    EXPECT_LT(middle, before);
    EXPECT_GT(middle, after);
}

// Dyeing the head piece shows it: the check box is ticked and the option set; the dye goes to the
// context as the creation dye of the swatch.
TEST_F(CrDoll, DyeingTheHeadPieceShowsIt) {
    Equip(41, EQUIP_HEAD, true);
    CrContextSetStep(m_context, CR_STEP_BODY);
    OpenDoll();
    OpenColors();
    ASSERT_EQ(CrContextTestOptions(m_context, CR_OPTION_SHOW_HEAD), 0u);
    EXPECT_EQ(g_worn[EQUIP_HEAD], 0u);
    const FrameId swatch = FrGetChild(PickerChild(0, CR_PICK_CHILD_COLORS), 3);
    ASSERT_TRUE(swatch);
    TakeSounds();
    FrSendMessage(swatch, CTL_BTN_CLICK, 0, 0);
    EXPECT_NE(CrContextTestOptions(m_context, CR_OPTION_SHOW_HEAD), 0u);
    EXPECT_TRUE(Checked(PickerChild(0, CR_PICK_CHILD_SHOW_HEAD)));
    EXPECT_EQ(CrContextGetSlotDye(m_context, 0), ConstGetItemColorSlot(3));
    EXPECT_FALSE(TakeSounds().empty()) << "the colour sound at the body step";
    // The head waits for its dye request; once the server answers, the model wears it.
    CrContextItemArrived(m_context, 41);
    EXPECT_TRUE(FramesUntil([] { return g_worn[EQUIP_HEAD] == 41; }));
    // Another piece's dye leaves the head option alone.
    CrContextClearOptions(m_context, CR_OPTION_SHOW_HEAD);
    FrSendMessage(FrGetChild(PickerChild(2, CR_PICK_CHILD_COLORS), 1), CTL_BTN_CLICK, 0, 0);
    EXPECT_EQ(CrContextTestOptions(m_context, CR_OPTION_SHOW_HEAD), 0u);
    EXPECT_EQ(CrContextGetSlotDye(m_context, 2), ConstGetItemColorSlot(1));
}

// A head piece made for profession 6 or 9 cannot be dyed: its colours are disabled and the picker
// takes the layout without them; the group's layout follows the character's profession.
TEST_F(CrDoll, AHeadPieceOfProfessionSixOrNineTakesNoDye) {
    struct Case {
        uint32_t itemProfession;
        bool     dyeable;
    };
    const Case cases[] = {{1, true}, {6, false}, {9, false}, {11, true}, {200, true}};
    uint32_t item = 50;
    OpenColors();
    const FrameId box = PickerChild(0, CR_PICK_CHILD_SHOW_HEAD);
    for (const Case & c : cases) {
        ++item;
        ASSERT_TRUE(Feed({DestroyMsg(0, item - 1)}));
        CrContextItemRemoved(m_context, item - 1);
        Equip(item, EQUIP_HEAD, true, c.itemProfession);
        IFrame::LayoutPass();
        EXPECT_EQ(FrIsEnabled(PickerChild(0, CR_PICK_CHILD_COLORS)) != 0, c.dyeable) << c.itemProfession;
        EXPECT_EQ(Position(box).x > 1, !c.dyeable) << "the check box beside the icon " << c.itemProfession;
    }
    // A torso of profession 6 is dyed like any other.
    Equip(60, EQUIP_TORSO, true, 6);
    EXPECT_TRUE(FrIsEnabled(PickerChild(1, CR_PICK_CHILD_COLORS)));
    // The group's layout by the character's profession: the head's picker is shorter without dyes.
    const float tall = Size(Picker(0)).y;
    CrContextSetProfession(m_context, 9);
    IFrame::LayoutPass();
    EXPECT_LT(Size(Picker(0)).y, tall);
    CrContextSetProfession(m_context, 2);
    IFrame::LayoutPass();
    EXPECT_EQ(Size(Picker(0)).y, tall);
}

// The picker that stands out: the torso's for profession 6, the head's for the others; hovering
// a picker brightens it and dims the rest.
TEST_F(CrDoll, ThePickerThatMattersStandsOutAndTheHoveredOneBrightens) {
    OpenColors();
    // Alphas to a hundredth.
    const auto alphas = [this] {
        std::vector<int> out;
        for (uint32_t slot = 0; slot < CR_ITEM_COLOR_PICKERS; ++slot)
            out.push_back(int(std::lround(FrGetAlpha(Picker(slot)) * 100)));
        return out;
    };
    Frames(0.3f);
    EXPECT_EQ(alphas(), (std::vector<int>{100, 10, 10, 10, 10}));
    CrContextSetProfession(m_context, 6);
    Frames(0.3f);
    EXPECT_EQ(alphas(), (std::vector<int>{10, 100, 10, 10, 10}));
    const Vec2 at = FrMapPoint(PickerChild(3, CR_PICK_CHILD_COLORS), {2, 2}, 0);
    Move(at.x, at.y);
    Frames(0.3f);
    EXPECT_EQ(alphas(), (std::vector<int>{10, 10, 10, 100, 10}));
}

// A new sex, profession or campaign takes every piece off before the new look goes to the
// pre-game screen and the pieces go on again; another field only sends the look. Showing and
// hiding the doll shows and hides the creation model.
TEST_F(CrDoll, ANewBodyTakesEveryPieceOffFirst) {
    Equip(71, EQUIP_TORSO, true);
    CrContextSetStep(m_context, CR_STEP_BODY);
    OpenDoll();
    ASSERT_TRUE(FramesUntil([] { return g_worn[EQUIP_TORSO] == 71; }));
    const auto word = [this] { return "74 " + std::to_string(CrContextGetAppearance(m_context)); };
    const Lines off{"75 0 0", "75 0 1", "75 0 2", "75 0 3", "75 0 4", "75 0 5", "75 0 6", "75 0 7", "75 0 8"};
    // The first appearance broadcast: the doll's model had no body yet.
    g_pregame.clear();
    CrContextSetField(m_context, CR_FIELD_BODY_SCALE, 3);
    Lines wanted = off;
    wanted.push_back(word());
    EXPECT_EQ(Lines(g_pregame.begin(), g_pregame.begin() + std::min(g_pregame.size(), wanted.size())), wanted);
    EXPECT_NE(std::find(g_pregame.begin(), g_pregame.end(), "75 71 2"), g_pregame.end()) << "dressed again";
    g_pregame.clear();
    CrContextSetField(m_context, CR_FIELD_BODY_SCALE, 4);
    EXPECT_EQ(g_pregame, Lines{word()}) << "the same body: only the look";
    g_pregame.clear();
    CrContextSetSex(m_context, 1 - CrContextGetSex(m_context));
    wanted = off;
    wanted.push_back(word());
    EXPECT_EQ(Lines(g_pregame.begin(), g_pregame.begin() + std::min(g_pregame.size(), wanted.size())), wanted);
    g_pregame.clear();
    FrShow(m_doll, 0);
    FrShow(m_doll, 1);
    EXPECT_EQ(g_pregame, (Lines{"76 0", "76 1"}));
}

// An item whose file list cannot be made (no model file, or a composite without a record) waits
// as not ready, is looked at again at each render and is never asked of the downloader.
TEST_F(CrDoll, AnItemWithoutAFileListWaitsWithoutARequest) {
    EquipFile(81, EQUIP_TORSO, 0, 0);
    EquipFile(82, 3, 0x7FFFFF, 4);
    CrContextSetStep(m_context, CR_STEP_BODY);
    OpenDoll();
    Frames(1);
    EXPECT_EQ(g_requests, Lines{});
    EXPECT_EQ(g_worn[EQUIP_TORSO], 0u);
    EXPECT_EQ(g_worn[3], 0u);
    EXPECT_TRUE(FrGetChild(Indicator(), EQUIP_TORSO + 1));
    EXPECT_TRUE(FrGetChild(Indicator(), 3 + 1));
}

// Damaged and random item traffic: unknown items, items moving between slots, any profession, dye
// indexes past the dyes and files that never come. Nothing asserts; once the doll goes every file
// handle is closed and its files are asked for afresh by the next doll.
TEST_F(CrDoll, MutatedItemTrafficNeverAsserts) {
    const uint32_t seed = uint32_t(std::strtoul(std::getenv("OV_CR_DOLL_SEED") ? std::getenv("OV_CR_DOLL_SEED")
                                                                                : "20261218",
                                                nullptr, 10));
    std::printf("seed %u\n", seed);
    RandSeed(seed, seed ^ 0x5A5A5A5A);
    CrContextSetStep(m_context, CR_STEP_BODY);
    OpenDoll();
    OpenColors();
    const auto pick = [](uint32_t n) { return RandUnsigned() % n; };
    for (int i = 0; i < 10000; ++i) {
        const uint32_t item = 1 + pick(40), slot = pick(10);
        switch (pick(12)) {
        case 0: {
            // Some files come, some never; some items name composites.
            const uint32_t file = pick(3) ? FILE_BASE + item : pick(70000);
            ASSERT_TRUE(Feed({ItemMsg(item, file, pick(2) ? 0 : 4)}));
            if (pick(4) == 0)
                CUiPregameSetFiles::Put(FILE_BASE + item, "model");
            break;
        }
        case 1: ASSERT_TRUE(Feed({ProfessionMsg(item, pick(16))})); break;
        case 2:
            ASSERT_TRUE(Feed({PlaceMsg(item, slot)}));
            CrContextItemArrived(m_context, item);
            break;
        case 3:
            ASSERT_TRUE(Feed({DestroyMsg(pick(2) ? item : 0, item)}));
            CrContextItemRemoved(m_context, item);
            break;
        case 4: {
            const CrItemColorDye dye{pick(5), pick(11)};
            FrNotifyParent(Picker(dye.slot), CR_PICK_NOTIFY_DYE, 0, reinterpret_cast<uintptr_t>(&dye));
            break;
        }
        case 5: FrSendMessage(Picker(pick(5)), CR_PICK_SET_DYE, pick(16), 0); break;
        case 6: CrContextSetProfession(m_context, pick(16)); break;
        case 7: CrContextSetStep(m_context, pick(CR_STEPS)); break;
        case 8: FrSendMessage(PickerChild(0, CR_PICK_CHILD_SHOW_HEAD), CTL_BTN_CLICK, 0, 0); break;
        case 9: FrSendMessage(Indicator(), pick(2) ? CR_DOWNLOAD_WAIT : CR_DOWNLOAD_ARRIVED, pick(12), 0); break;
        case 10: CrContextSetSex(m_context, pick(2)); break;
        default: Frames(0.05f, 50); break;
        }
        CrContextTick(m_context);
    }
    // The group's icons stay in their caches; the doll's files are closed as it goes.
    FrDestroy(std::exchange(m_colors, 0));
    Frames(0.1f);
    const uint32_t open = HandleTestOpenCount();
    FrDestroy(std::exchange(m_doll, 0));
    Frames(0.1f);
    EXPECT_LE(HandleTestOpenCount(), open);
    // A missing file is asked for again by a new doll: the old doll's table went with it. A new
    // context, whose slots wait for no dye.
    CrContextDestroy(m_context);
    m_context = CrContextCreate(m_pregame);
    CrContextStart(m_context, false);
    for (uint32_t item = 1; item <= 44; ++item) {
        ASSERT_TRUE(Feed({DestroyMsg(0, item)}));
        CrContextItemRemoved(m_context, item);
    }
    g_requests.clear();
    Equip(44, EQUIP_TORSO, false);
    CrContextSetStep(m_context, CR_STEP_BODY);
    OpenDoll();
    EXPECT_EQ(g_requests, Lines{"3900044 16"});
}

// The torso's model file from tools/file_server.py, which greets each connection only after 2 s:
// the doll puts the piece on at the first render after the file is complete.
class CrDollLoop : public CrDoll {
protected:
    void SetUp() override {
        const char * port = std::getenv("OV_CR_DOLL_PORT");
        if (!port)
            GTEST_SKIP() << "runs under tools/ui_download_check.py (CTest entry Ui_Pregame_doll_download)";
        ASSERT_TRUE(DnArchiveTestOpen(m_folder.Path(L"Doll.dat").c_str(), uint32_t(std::strtoul(port, nullptr, 10))));
        CrDoll::SetUp();
        DnTestSetHooks(nullptr);
        // The doll looks for the files where the downloader puts them (the default archive changes
        // only outside a property context).
        PropContext * context = PropGetContext();
        PropSetContext(nullptr);
        FileSetDefaultArchive(DnArchiveGet());
        PropSetContext(context);
        FcStart(DnArchiveGet(), 0);
        m_started = true;
    }
    void TearDown() override {
        if (!m_started)
            return;
        DnCancelAll();
        FcStop();
        CrDoll::TearDown();
        DnArchiveTestClose();
    }

    CTestFolder m_folder{"CrDoll"};
    bool        m_started = false;
};

TEST_F(CrDollLoop, ThePieceIsPutOnWithinOneRenderOfItsFileBeingComplete) {
    const uint32_t item = uint32_t(std::strtoul(std::getenv("OV_CR_DOLL_ITEM"), nullptr, 10));
    const uint32_t file = FILE_BASE + item;
    ASSERT_TRUE(Feed({ItemMsg(item, file, 0), ProfessionMsg(item, 1), PlaceMsg(item, EQUIP_TORSO)}));
    CrContextItemArrived(m_context, item);
    CrContextSetStep(m_context, CR_STEP_BODY);
    OpenDoll();
    EXPECT_EQ(g_worn[EQUIP_TORSO], 0u);
    ASSERT_TRUE(FrGetChild(Indicator(), EQUIP_TORSO + 1));
    EXPECT_TRUE(PutOnAtTheNextRender(item, file, EQUIP_TORSO, true)) << ::testing::PrintToString(g_sent);
    EXPECT_EQ(g_worn[EQUIP_TORSO], item);
}

} // namespace
