// An appearance picker's sixteen figures loaded again after a change of hair colour (the reload,
// sixteen timer ticks that each hand a figure its look, and the composites' pending builds)
// against sixteen direct CpsPlayerBuildModel calls for the same words on sixteen composites and
// their pending builds (target 0.8x), on a device whose back end only counts what it is sent.
#include "BenchUtil.h"
#include "GrBenchDevice.h"
#include "UiChBench.h"
#include "Base/rtl/Time.h"
#include "Client/Character/CharCli.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Sound/Snd.h"
#include "Ui/Pregame/CrAppearance.h"
#include "Ui/Pregame/UiPregame.h"

#include <vector>

namespace {

// The picker and the sixteen directly made composites take their words from one context, whose
// appearance word both timed runs rewrite before they load anything. The composite data is
// generated and parsed first, then the device, sound and frames come up, and the picker is opened
// and run once untimed so that its figures exist before the two runs take turns. Frames and
// composites are released before the frame and sound systems shut down.
constexpr uint32_t FIGURES = 16, FRAMING = 5, LABEL = 419, PICK_TIMER = 1;
constexpr uint32_t FIELD_SEX = 6;

// Sixteen hair styles for either sex of the benchmark's profession.
bool ParseComposites(const CMdlBenchCatalogue & catalogue) {
    const uint32_t body = catalogue.IdOf("composite_body"), head = catalogue.IdOf("composite_head");
    if (!body || !head)
        return std::printf("the catalogue lacks the composite parts\n"), false;
    CCpsFileBuilder file(1);
    CpsTestPlayerLists(file, 1, UI_CH_BENCH_PROFESSION, body, head);
    std::array<uint32_t, CPS_FIELDS> shared{};
    // Each style names the same head part, so the sixteen differ in their place in the list and
    // not in the geometry they load.
    shared[10] = head;
    for (uint32_t sex = 0; sex < 2; ++sex) {
        std::vector<uint16_t> styles;
        // Add yields the number that List takes, so the pieces must be added before the list that
        // names them.
        for (uint32_t i = 0; i < FIGURES; ++i)
            styles.push_back(file.Add(LIST_HAIR[sex], UI_CH_BENCH_PROFESSION, shared));
        file.List(0, UI_CH_BENCH_PROFESSION, LIST_HAIR[sex], styles);
    }
    const std::vector<uint8_t> data = file.Pack();
    if (!CpsDataParse(data.data(), data.size()))
        return std::printf("the composite data file does not parse\n"), false;
    return true;
}

// The context only needs a frame to point at, so each message goes straight to the default
// handling.
void PregameProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    FrDefaultProc(msg, data, result);
}

} // namespace

int main() {
    CMdlBenchCatalogue catalogue;
    int exitCode = 0;
    if (!catalogue.Open("cr_appearance_previews", &exitCode))
        return exitCode;
    TimeSetThreadClock(5000, TIME_EPOCH_FILETIME);
    TimeUseThreadClocks();
    if (!ParseComposites(catalogue))
        return 1;
    HGrDevice device = BenchCreateCountingDevice();
    if (!device)
        return std::printf("no device\n"), 1;
    SndSetDeviceKind(SND_DEVICE_NULL);
    SndInitialize(1);
    FrInitialize(device);
    {
        // The context as the appearance step reads it: campaign 1, sex 0, the bench's profession.
        CCrContext context{};
        context.profession = UI_CH_BENCH_PROFESSION;
        context.step = CR_STEP_APPEARANCE;
        context.pregameFrame = FrCreate(0, FR_STYLE_HIDDEN, 2, PregameProc, 0, nullptr);
        // A reference into the context, not a copy: what recolour writes here is what
        // CrAppearanceChoiceWord and the picker find when they next read the context.
        uint32_t & word = context.appearance[UI_CH_BENCH_PROFESSION];
        word = CharCliAppearanceMakeField(CR_FIELD_PROFESSION, UI_CH_BENCH_PROFESSION) |
               CharCliAppearanceMakeField(FIELD_SEX, 0);
        const CrPickParam param{&context, CR_FIELD_HAIR_STYLE, FRAMING, LABEL};
        const FrameId picker =
            FrCreate(0, FR_STYLE_SIZE_LAYOUT, 1, CrAppearancePickProc, reinterpret_cast<uintptr_t>(&param), L"Bench");
        FrSetPosition(picker, {0, 0}, CrAppearancePickSize(FIGURES));
        FrSendMessage(picker, CR_PICK_OPEN, 1, 0);
        // Both sides must handle the same number of figures, or the ratio would compare unequal
        // work.
        if (CrAppearanceShownCount(&context, CR_FIELD_HAIR_STYLE) != FIGURES)
            return std::printf("the picker offers %u figures\n", CrAppearanceShownCount(&context, CR_FIELD_HAIR_STYLE)), 1;

        std::vector<HCompositePlayer> direct;
        for (uint32_t i = 0; i < FIGURES; ++i)
            direct.push_back(CpsCreatePlayer(7, 0, CrAppearanceChoiceWord(&context, CR_FIELD_HAIR_STYLE, i), {0, 0, 0},
                                             nullptr, nullptr));
        uint32_t colour = 0;
        // Flips the colour between 0 and 1, starting with 1. The field made from ~0u is the mask
        // that clears the old colour, so the profession and sex bits stay as they were.
        const auto recolour = [&] {
            colour ^= 1;
            word = (word & ~CharCliAppearanceMakeField(CR_FIELD_HAIR_COLOR, ~0u)) |
                   CharCliAppearanceMakeField(CR_FIELD_HAIR_COLOR, colour);
        };
        // Sent by hand in place of a running timer, so the measured time holds no waiting between
        // figures.
        const FrTimerRecord tick{PICK_TIMER, CR_PICK_LOAD_SECONDS};
        const auto picked = [&] {
            recolour();
            const uint32_t field = CR_FIELD_HAIR_COLOR;
            // The word has to change before this broadcast and the ticks after it, since the
            // figures' looks derive from it. The message carries the address of a local, good only
            // during this run.
            FrMsgBroadcast(CR_MSG_APPEARANCE_CHANGED, reinterpret_cast<uintptr_t>(&field), 0);
            for (uint32_t i = 0; i < FIGURES; ++i)
                FrSendMessage(picker, FR_MSG_TIMER, reinterpret_cast<uintptr_t>(&tick), 0);
            // Building leaves work pending, so both runs finish it inside the measured time.
            CpsUpdatePending(0);
        };
        const auto built = [&] {
            recolour();
            for (uint32_t i = 0; i < FIGURES; ++i)
                CpsPlayerBuildModel(direct[i], CrAppearanceChoiceWord(&context, CR_FIELD_HAIR_STYLE, i), nullptr);
            CpsUpdatePending(0);
        };
        // This untimed run creates the figures. The child at first choice + 15 exists only if
        // sixteen ticks were enough to load them all.
        picked();
        if (!FrGetChild(picker, CR_PICK_CHILD_FIRST_CHOICE + FIGURES - 1))
            return std::printf("the picker loaded no sixteenth figure\n"), 1;
        const std::vector<BenchSide> sides = BenchInterleaved({picked, built});
        BenchPrintBestTimes("cr_appearance_previews", sides[0], sides[1]);
        // The picker was given the address of param, which points at the context, so it goes
        // before either leaves scope.
        FrDestroy(picker);
        FrDestroy(context.pregameFrame);
        for (HCompositePlayer p : direct)
            HandleClose(p);
    }
    FrShutdown();
    SndShutdown();
    HandleClose(device);
    CpsDataParse(nullptr, 0);
    CpsShutdown();
    return 0;
}
