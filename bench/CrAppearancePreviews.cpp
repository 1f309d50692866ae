// An appearance picker's previews: the hair-style picker of a creation context at the appearance
// step, opened, loads its sixteen figures (of twenty styles) one per timer tick through the frame
// cycle after another field changed, against sixteen CpsPlayerBuildModel calls on composites of
// the same kind showing the same parts for the same appearance words (target 0.8x). Each frame
// also works off the pending builds, as the pre-game scene does; the device's back end only
// counts what it is sent.
#include "BenchUtil.h"
#include "GrBenchDevice.h"
#include "UiChBench.h"
#include "App/PrApi.h"
#include "Base/rtl/Rand.h"
#include "Engine/Events/Evt.h"
#include "Engine/Frame/FrCycle.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Sound/Snd.h"
#include "Text/TextDecode.h"
#include "Ui/Pregame/Creation/CrAppearance.h"
#include "Ui/Pregame/Creation/CrContext.h"

#include <vector>

namespace {

constexpr uint32_t HAIR_STYLES = 20, FACES = 2;
// The first option set offers this sex of the benches' profession ten hair styles of its own; the
// shown choices past them are the second set's styles, which the data file must hold too.
constexpr uint32_t SEX = 1, RACES = 2;
// A frame a little longer than the preview timer: one preview each.
constexpr uint32_t FRAME_MS = 32;
// The choices' kind: the alternative skeletons, model flags 0x110 and held items once loaded.
constexpr uint32_t CHOICE_KIND = 7;
constexpr uint32_t HAIR_FRAMING = 5, HAIR_LABEL = 419;
// The parts a choice shows: the picker hides all others.
constexpr uint32_t HEAD_ONLY = 0xF;

} // namespace

int main() {
    CMdlBenchCatalogue catalogue;
    int exitCode = 0;
    if (!catalogue.Open("cr_appearance_previews", &exitCode))
        return exitCode;
    RandSeed(1, 2);
    if (!UiChBenchParseComposites(catalogue, RACES, FACES, HAIR_STYLES))
        return 1;
    HGrDevice device = BenchCreateCountingDevice();
    if (!device)
        return std::printf("no device\n"), 1;
    SndSetDeviceKind(SND_DEVICE_NULL);
    SndInitialize(1);
    FrInitialize(device);
    {
        const FrameId root = FrCreate(0, FR_STYLE_FILL, 1, FrDefaultProc, 0, L"PreviewsBench");
        // The pickers' labels ask for their strings: a language of one string file, never read.
        const wchar_t * strings[] = {L"Z:\\nonexistent\\0.str"};
        TextSetFileCallback(nullptr, TEXT_STRINGS_PER_FILE);
        TextSetLanguageFiles(0, 1, strings);
        TextSetLanguage(0);
        // The context keeps its choices in the preferences.
        PrefLoad();
        CCrContext * context = CrContextCreate(root);
        CrContextSetSex(context, SEX);
        CrContextSetStep(context, CR_STEP_APPEARANCE);
        const CrPickParam param{context, CR_FIELD_HAIR_STYLE, HAIR_FRAMING, HAIR_LABEL};
        const FrameId picker = FrCreate(root, 0, 0, CrAppearancePickProc, reinterpret_cast<uintptr_t>(&param), L"HairStyle");
        FrSetPosition(picker, {0, 0}, CrAppearancePickSize(CR_PICK_MAX_CHOICES));
        // Hovered, as the group opens it.
        FrSendMessage(picker, CR_PICK_OPEN, 1, 0);
        if (CrAppearanceShownCount(context, CR_FIELD_HAIR_STYLE) != CR_PICK_MAX_CHOICES)
            return std::printf("the picker does not show sixteen hair styles\n"), 1;
        // The same words as the picker's for either face, which each run turns to the other.
        std::vector<uint32_t> words[FACES];
        for (uint32_t face = 0; face < FACES; ++face) {
            CrContextSetField(context, CR_FIELD_FACE, face);
            for (uint32_t i = 0; i < CR_PICK_MAX_CHOICES; ++i)
                words[face].push_back(CrAppearanceChoiceWord(context, CR_FIELD_HAIR_STYLE, i));
        }
        std::vector<HCompositePlayer> composites;
        for (uint32_t i = 0; i < CR_PICK_MAX_CHOICES; ++i)
            composites.push_back(CpsCreatePlayer(CHOICE_KIND, 0, words[0][i], {0, 0, 0}, nullptr, nullptr));
        for (uint32_t i = 0; i < CR_PICK_MAX_CHOICES; ++i) {
            if (!composites[i])
                return std::printf("no player composite for the word %08x\n", words[0][i]), 1;
            // The choices show only the head, as the picker's figures do.
            CpsPlayerSetFlags(composites[i], HEAD_ONLY, ~0u, HEAD_ONLY, ~0u);
        }
        CpsUpdatePending(0);
        const auto frame = [] {
            IFrame::CycleTick(FRAME_MS);
            IFrame::CycleFrame(EVT_DISPATCH_LIVE);
            CpsUpdatePending(0);
        };
        uint32_t pickerFace = 0, directFace = 0;
        const auto load = [&] {
            pickerFace ^= 1;
            CrContextSetField(context, CR_FIELD_FACE, pickerFace);
            for (uint32_t i = 0; i < CR_PICK_MAX_CHOICES; ++i)
                frame();
        };
        const auto direct = [&] {
            directFace ^= 1;
            for (uint32_t i = 0; i < CR_PICK_MAX_CHOICES; ++i) {
                CpsPlayerBuildModel(composites[i], words[directFace][i], nullptr);
                CpsUpdatePending(0);
            }
        };
        // The first load makes the sixteen figures; the later ones show the other face on them.
        load();
        for (uint32_t i = 0; i <= CR_PICK_MAX_CHOICES; ++i)
            if ((FrGetChild(picker, CR_PICK_CHILD_FIRST_CHOICE + i) != 0) != (i < CR_PICK_MAX_CHOICES))
                return std::printf("the picker did not load sixteen previews\n"), 1;
        const std::vector<BenchSide> sides = BenchInterleaved({load, direct});
        BenchPrintBestTimes("cr_appearance_previews", sides[0], sides[1]);
        for (HCompositePlayer c : composites)
            HandleClose(c);
        FrDestroy(picker);
        CrContextDestroy(context);
        FrDestroy(root);
    }
    UiChBenchCloseScreens(device);
    return 0;
}
