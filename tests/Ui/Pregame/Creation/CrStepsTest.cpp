// The creation steps' panels on the recording devices: the step bar's framings, jumps and widths,
// the campaign, profession and sex cards and their choices, the sex previews with and without
// render targets and across a device reset, and the name step over the real name entry.
#include "CrStepsSupport.h"

#include "Const/ConstChar.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Gr/Support/GrRecorder.h"
#include "Text/Text.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Shell/Names/UiNameCreator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using Framings = std::vector<uint32_t>;
using Lines = std::vector<std::string>;

// Frame rectangles are kept in pixels.
constexpr float NEAR = 0.01f;
// These ids are more than lookup keys: a panel's note to the recording parent begins with its
// child id, so the sex panel's note reads "8 6 0".
constexpr uint32_t STATE_CHILD = 9, CHAPTER_CHILD = 3, PROFESSION_CHILD = 7, SEX_CHILD = 8, NAME_CHILD = 6;

using CrStepBar = CCrStepsTest;

// The bar remembers that a body step was shown. Steps 1, 2 and 0 send framing 0 at first, step 5
// sends 3, and from then on the same three steps send 3 as well. Steps 4 and 3 still send their
// own framings, 1 and 2, so the memory affects the choice steps alone.
TEST_F(CrStepBar, EachStepSendsItsFramingAndTheBodyStepsKeepTheWholeFigureAfterwards) {
    Open(CrStateProc, STATE_CHILD);
    EXPECT_EQ(TakeFramings(), Framings{0}) << "the bar's own update on creation, at step 0";
    struct Case {
        std::vector<uint32_t> steps;
        Framings              framings;
    };
    // In order on one bar: until a body step shows, the choice steps frame the start; after it,
    // the whole figure.
    const Case cases[] = {
        {{1, 2, 0}, {0, 0, 0}},
        {{5}, {3}},
        {{0, 1, 2}, {3, 3, 3}},
        {{4, 3, 5}, {1, 2, 3}},
    };
    for (const Case & c : cases) {
        for (uint32_t step : c.steps)
            CrContextSetStep(m_context, step);
        // Taking the framings empties the list, so each case is compared with the messages of its
        // own steps.
        EXPECT_EQ(TakeFramings(), c.framings) << "steps " << ::testing::PrintToString(c.steps);
    }
}

// The test above sets the bar's memory through step 5; here a fresh bar gets there through the
// appearance step alone. That step sends 2, and the campaign step then sends 3 instead of the 0 it
// sent on opening.
TEST_F(CrStepBar, AVisitToTheAppearanceStepKeepsFramingThreeBackAtTheCampaignStep) {
    Open(CrStateProc, STATE_CHILD);
    TakeFramings();
    CrContextSetStep(m_context, CR_STEP_APPEARANCE);
    CrContextSetStep(m_context, CR_STEP_CAMPAIGN);
    EXPECT_EQ(TakeFramings(), (Framings{2, 3}));
}

TEST_F(CrStepBar, AClickOnButtonFiveJumpsThereInOneMessageAndOtherButtonsDoNothing) {
    const FrameId bar = Open(CrStateProc, STATE_CHILD);
    TakeFramings();
    // The right click goes first, while the bar is still at the campaign step, so a jump by
    // mistake would show in the step, the framings and the sounds.
    Click(FrGetChild(bar, 5), 2);
    EXPECT_EQ(CrContextGetStep(m_context), uint32_t(CR_STEP_CAMPAIGN)) << "a right click is no jump";
    EXPECT_TRUE(TakeFramings().empty());
    EXPECT_TRUE(TakeSounds().empty());

    Click(FrGetChild(bar, 5));
    EXPECT_EQ(CrContextGetStep(m_context), uint32_t(CR_STEP_NAME)) << "the steps between are skipped";
    // One framing proves the jump is direct: passing through steps 3 and 4 would have added 2 and
    // 1 before the 3.
    EXPECT_EQ(TakeFramings(), Framings{3});
    EXPECT_EQ(TakeSounds(), std::vector<uint32_t>{CR_SOUND_STEP});

    // A click on the button that is already current is not ignored: it sends the framing and plays
    // the sound again, once each.
    Click(FrGetChild(bar, 5));
    EXPECT_EQ(TakeFramings(), Framings{3}) << "the current step's button updates once";
    EXPECT_EQ(TakeSounds(), std::vector<uint32_t>{CR_SOUND_STEP});
}

// Each button is 32 wide and the current one adds its label's width, so a label 48 wide makes it
// 80. The row's left edge is read from button 0, the widths are summed along the way, and the
// centring can be checked once the sum is complete.
TEST_F(CrStepBar, TheCurrentButtonIsWiderByItsLabelAndTheRowIsCentred) {
    const FrameId bar = Open(CrStateProc, STATE_CHILD);
    for (uint32_t current : {0u, 3u, 5u}) {
        CrContextSetStep(m_context, current);
        // The step change alters widths, and the rectangles read below are up to date only after a
        // layout pass.
        IFrame::LayoutPass();
        float total = 0, left = 0;
        for (uint32_t i = 0; i < CR_STEPS; ++i) {
            const FrameId button = FrGetChild(bar, i);
            const FrameId label = FrGetChild(button, CR_STATE_BUTTON_LABEL);
            Vec2 position, size, parent;
            FrGetRect(button, &position, &size, &parent, nullptr);
            if (i == 0)
                left = position.x;
            // At this point total holds the widths of the buttons before this one, so left + total
            // is where the previous button ends.
            EXPECT_NEAR(position.x, left + total, NEAR) << "button " << i << " follows the one before";
            EXPECT_NEAR(position.y, 0, NEAR);
            EXPECT_NEAR(size.y, 32, NEAR);
            EXPECT_EQ(FrIsVisible(label) != 0, i == current) << "the label shows on the current button only";
            if (i == current) {
                const float labelWidth = FrMeasure(label, {0, 0}).x;
                EXPECT_GT(labelWidth, 0);
                EXPECT_NEAR(size.x, 32 + labelWidth, NEAR) << "step " << current;
            } else {
                EXPECT_NEAR(size.x, 32, NEAR) << "button " << i << " at step " << current;
            }
            total += size.x;
        }
        EXPECT_NEAR(left, (800 - total) / 2, NEAR) << "step " << current;
    }
}

using CrCards = CCrStepsTest;

TEST_F(CrCards, TheCampaignCardsShowTheThreeCampaignsAndTheLastIsChosen) {
    const FrameId panel = Open(CrChapterProc, CHAPTER_CHILD);
    const FrameId chooser = FrGetChild(panel, CR_CARDS_CHILD);
    EXPECT_TRUE(FacesShow(chooser, {164429, 164431, 205456}));
    // Chosen gives a card index counted from 0, while campaigns count from 1: index 2 is campaign
    // 3, and card i carries the text of campaign i + 1.
    EXPECT_EQ(UiCardsPanel(chooser).Chosen(), 2);
    EXPECT_EQ(CrContextGetCampaign(m_context), 3u);
    // Opening the panel is enough to send this request, for campaign 3 and profession 1, without a
    // click.
    EXPECT_EQ(TakeSent(), Lines{"102 3 1"}) << "the campaign's outfit for the profession kept";
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(Decode(reinterpret_cast<const uint16_t *>(UiCardsPanel(chooser).Card(i).Encoded())),
                  Decode(TextEncodeId(ConstGetChapterText1(i + 1))))
            << "card " << i;
}

// The panel stays open while the campaign changes, so its cards must follow the context. A card's
// index is not simply the profession less one: index 6 is profession 7 in campaign 2 but
// profession 9 in campaign 3.
TEST_F(CrCards, EachCampaignOffersItsProfessionsWithTheirPicturesInOrder) {
    const FrameId panel = Open(CrProfessionProc, PROFESSION_CHILD);
    struct Case {
        uint32_t              campaign;
        std::vector<uint32_t> professions;
    };
    const Case cases[] = {
        {1, {1, 2, 3, 4, 5, 6}},
        {2, {1, 2, 3, 4, 5, 6, 7, 8}},
        {3, {1, 2, 3, 4, 5, 6, 9, 10}},
    };
    for (const Case & c : cases) {
        CrContextSetCampaign(m_context, c.campaign);
        // Looked up again after each change of campaign, so the test does not depend on the
        // chooser frame outliving the change.
        const FrameId now = FrGetChild(panel, CR_CARDS_CHILD);
        ASSERT_TRUE(now);
        std::vector<uint32_t> pictures;
        for (uint32_t p : c.professions)
            pictures.push_back(CrProfessionPicture(p));
        EXPECT_TRUE(FacesShow(now, pictures)) << "campaign " << c.campaign;
        EXPECT_EQ(UiCardsPanel(now).Chosen(), 0) << "the card of profession 1";
        for (uint32_t i = 0; i < c.professions.size(); ++i)
            EXPECT_EQ(Decode(reinterpret_cast<const uint16_t *>(UiCardsPanel(now).Card(i).Encoded())),
                      Decode(TextEncodeId(ConstGetProfessionDescText(c.professions[i]))))
                << "campaign " << c.campaign << " card " << i;
    }
}

TEST_F(CrCards, TheProfessionTextNamesTheProfessionBelowTheCardsAndTheNameFollowsTheLanguage) {
    const FrameId panel = Open(CrProfessionProc, PROFESSION_CHILD);
    const FrameId text = FrGetChild(panel, CR_PROFESSION_CHILD_TEXT);
    const FrameId name = FrGetChild(panel, CR_PROFESSION_CHILD_NAME);
    // Set after the panel has opened, so both texts must follow the context and not just their
    // first value.
    CrContextSetProfession(m_context, 4);
    std::wstring shown;
    CtlTextGet(text, &shown);
    const uint16_t * named = TextEncodeId(ConstGetProfessionText(4));
    // The text below the cards is string 430 with the profession's name put in as its first
    // parameter; the separate name frame shows the bare name.
    EXPECT_EQ(Decode(reinterpret_cast<const uint16_t *>(shown.c_str())),
              Decode(TextEncodeIdParams(430, TEXT_PARAM_TEXT1, named, TEXT_PARAM_END)));
    CtlTextGet(name, &shown);
    EXPECT_EQ(Decode(reinterpret_cast<const uint16_t *>(shown.c_str())), Decode(named));
    Vec2 position, size, parent;
    FrGetRect(text, &position, &size, &parent, nullptr);
    EXPECT_FLOAT_EQ(position.y, CR_PROFESSION_TEXT_Y);
    // The text is centred on the 800 wide panel by its own width: at the limit of 400 it would
    // start at x = 200.
    EXPECT_FLOAT_EQ(position.x, (800 - size.x) / 2);
    EXPECT_LE(size.x, 400);
    for (uint32_t language : {0u, 1u, 2u, 6u, 7u, 8u, 9u}) {
        FrSetDisplayMode(language, 1);
        // The name shows for language 1 and for 6 to 8. The languages tried include the neighbours
        // 0, 2 and 9, where it must be hidden, so a range one too wide at those ends would fail.
        EXPECT_EQ(FrIsVisible(name) != 0, language == 1 || (language >= 6 && language <= 8)) << language;
    }
}

// The three cases share one context, so what a case chooses stays for the next: the first leaves
// campaign 1, and the profession case then expects "102 1 2". In each case a single click must
// choose without a note, and the double click that follows must send exactly one.
TEST_F(CrCards, AConfirmedChoiceSetsTheValueAndAsksForTheNextStep) {
    struct Case {
        FrameProc proc;
        uint32_t  child;
        uint32_t  card;
    };
    const Case cases[] = {{CrChapterProc, CHAPTER_CHILD, 0}, {CrProfessionProc, PROFESSION_CHILD, 1},
                          {CrSexProc, SEX_CHILD, 1}};
    for (const Case & c : cases) {
        // Sex starts at 0 so that choosing card 1 in the sex case is a real change.
        CrContextSetSex(m_context, 0);
        const FrameId panel = Open(c.proc, c.child);
        // The server's report of the outfit sent so far; the next request waits for its spacing.
        CrContextSetProfession(m_context, CrContextGetProfession(m_context));
        // Requests and notes from opening the panel are dropped here, so the comparisons below see
        // just what the clicks cause.
        TakeSent();
        TakeNotes();
        // Without this step of the clock the request for the clicked profession would still be
        // held back by the spacing.
        Advance(CR_OUTFIT_SPACING_MS);
        const FrameId chooser = FrGetChild(panel, CR_CARDS_CHILD);
        ClickCard(chooser, c.card, false);
        EXPECT_TRUE(TakeNotes().empty()) << "a single click chooses without moving on";
        ClickCard(chooser, c.card, true);
        EXPECT_EQ(TakeNotes(), Lines{std::to_string(c.child) + " 6 0"}) << c.child;
        if (c.proc == CrChapterProc)
            EXPECT_EQ(CrContextGetCampaign(m_context), c.card + 1);
        else if (c.proc == CrSexProc)
            EXPECT_EQ(CrContextGetSex(m_context), c.card);
        else
            EXPECT_EQ(TakeSent(), Lines{"102 " + std::to_string(CrContextGetCampaign(m_context)) + " 2"})
                << "the outfit of profession 2, sent once";
        // Clearing m_panel as the frame is destroyed keeps TearDown from destroying it a second
        // time, and the next case opens with no old panel in the way of its clicks.
        FrDestroy(std::exchange(m_panel, 0));
    }
}

TEST_F(CrCards, WithoutRenderTargetsTheSexCardsShowTheirPicturesAndNothingIsRendered) {
    // SetUp turned render targets on, so they are turned off before the panel is created.
    SetRenderTargets(false);
    const FrameId panel = Open(CrSexProc, SEX_CHILD);
    const FrameId chooser = FrGetChild(panel, CR_CARDS_CHILD);
    EXPECT_TRUE(FacesShow(chooser, {CR_ART_SEX_FALLBACK[0], CR_ART_SEX_FALLBACK[1]}));
    EXPECT_EQ(UiCardsPanel(chooser).Chosen(), int32_t(CrContextGetSex(m_context)));
    EXPECT_EQ(CrSexTargetTexture(0), nullptr);
    // Cleared after opening, so the half second of frames below is judged on its own commands.
    m_device.Recorder().Clear();
    Frames(0.5f);
    EXPECT_TRUE(Targets().empty()) << m_device.Recorder().Text();
}

// Follows the targets through their whole life: made with the panel, drawn each frame, replaced
// after a device reset and released with the panel. The handle count is taken with no panel open,
// after a first panel has filled the caches; otherwise handles that the caches rightly keep would
// look like leaks at the end.
TEST_F(CrCards, TheSexCardsShowLiveRenderingsAndKeepThemAcrossADeviceResetAndReleaseThem) {
    // A first panel fills the caches the art and the previews share.
    Open(CrSexProc, SEX_CHILD);
    FrDestroy(std::exchange(m_panel, 0));
    Frames(0.1f);
    const uint32_t handles = HandleTestOpenCount();
    const FrameId panel = Open(CrSexProc, SEX_CHILD);
    const FrameId chooser = FrGetChild(panel, CR_CARDS_CHILD);
    uint32_t textures[CR_SEXES];
    for (uint32_t sex = 0; sex < CR_SEXES; ++sex) {
        ASSERT_NE(CrSexTargetTexture(sex), nullptr);
        textures[sex] = GrTestTextureId(CrSexTargetTexture(sex));
        EXPECT_EQ(FaceTextures(chooser, sex), std::vector<uint32_t>{textures[sex]}) << sex;
    }
    m_device.Recorder().Clear();
    // 0.2 seconds in steps of 100 ms are two frames, and each gives four entries: the first sex's
    // target, the back buffer, the second sex's target, the back buffer.
    Frames(0.2f, 100);
    EXPECT_EQ(Targets(), (std::vector<uint32_t>{textures[0], 0xFFFFFFFF, textures[1], 0xFFFFFFFF,
                                                textures[0], 0xFFFFFFFF, textures[1], 0xFFFFFFFF}))
        << "each sex drawn into its target every frame, then the back buffer again";

    m_device.Recorder().Table().deviceNotifyReset(GrTestDeviceId(m_device.Get()));
    // Cleared after the reset, so the list holds the next frame's commands and none from the reset
    // itself.
    m_device.Recorder().Clear();
    Frames(0.1f, 100);
    std::vector<uint32_t> now;
    for (uint32_t sex = 0; sex < CR_SEXES; ++sex) {
        ASSERT_NE(CrSexTargetTexture(sex), nullptr);
        now.push_back(GrTestTextureId(CrSexTargetTexture(sex)));
        EXPECT_NE(now[sex], textures[sex]) << "made again";
        // A new target is not enough: a face still holding the old texture would show a picture
        // that is no longer drawn.
        EXPECT_EQ(FaceTextures(chooser, sex), std::vector<uint32_t>{now[sex]}) << "each card gets its new target";
    }
    EXPECT_EQ(Targets(), (std::vector<uint32_t>{now[0], 0xFFFFFFFF, now[1], 0xFFFFFFFF}));
    m_device.Recorder().Clear();
    // A second frame with the same ids shows that the targets are not made again every frame after
    // a reset.
    Frames(0.1f, 100);
    EXPECT_EQ(Targets(), (std::vector<uint32_t>{now[0], 0xFFFFFFFF, now[1], 0xFFFFFFFF})) << "made once per reset";

    FrDestroy(std::exchange(m_panel, 0));
    // The release is checked after a further frame, not straight after the destruction. The count
    // may fall below the earlier one, since caches are free to let go, but must not exceed it.
    Frames(0.1f);
    EXPECT_EQ(CrSexTargetTexture(0), nullptr);
    EXPECT_LE(HandleTestOpenCount(), handles) << "targets, pictures and previews released";
}

using CrNameStep = CCrStepsTest;

// Readiness follows the entry's verdict in both directions: a valid name sets it and a later bad
// edit takes it away, so the context never keeps a verdict on text that has changed.
TEST_F(CrNameStep, TheEntrysVerdictMakesTheContextReadyAndAnEditUnreadies) {
    const FrameId panel = Open(CrNameProc, NAME_CHILD);
    const FrameId entry = FrGetChild(panel, CR_NAME_CHILD_ENTRY);
    ASSERT_TRUE(FrHasProc(entry, UiNameCreatorProc));
    EXPECT_FALSE(CrContextIsReady(m_context)) << "no name typed";
    TypeInto(FrGetChild(entry, UI_NAME_CHILD_EDIT), L"Tessa Vane");
    EXPECT_TRUE(CrContextIsReady(m_context));
    const std::vector<uint32_t> sounds = TakeSounds();
    // Checked separately because all_of is true for an empty list and would pass with no sound
    // played.
    EXPECT_FALSE(sounds.empty());
    EXPECT_TRUE(std::all_of(sounds.begin(), sounds.end(), [](uint32_t s) { return s == CR_SOUND_NAME; }));
    // One place more than the 20 passed with the message, zeroed beforehand, so a name of 20
    // characters still ends in a terminator.
    wchar_t name[21] = {};
    FrSendMessage(panel, CR_NAME_GET_TEXT, 20, reinterpret_cast<uintptr_t>(name));
    EXPECT_EQ(std::wstring(name), L"Tessa Vane");

    TypeInto(FrGetChild(entry, UI_NAME_CHILD_EDIT), L"5");
    EXPECT_FALSE(CrContextIsReady(m_context)) << "a digit breaks a rule";
}

// Heights are measured upwards from the lower edge, so the caption touches the top when its y plus
// its height equals the parent's height. In a parent 600 high with a caption 20 high, the caption
// lies at 580 and the entry's upper edge at 576, leaving the gap of 4.
TEST_F(CrNameStep, TheCaptionSitsOnTopAndTheEntryFillsTheWidthBelowIt) {
    const FrameId panel = Open(CrNameProc, NAME_CHILD);
    Vec2 caption, captionSize, entry, entrySize, parent;
    FrGetRect(FrGetChild(panel, CR_NAME_CHILD_CAPTION), &caption, &captionSize, &parent, nullptr);
    FrGetRect(FrGetChild(panel, CR_NAME_CHILD_ENTRY), &entry, &entrySize, &parent, nullptr);
    EXPECT_FLOAT_EQ(caption.y + captionSize.y, parent.y);
    EXPECT_FLOAT_EQ(caption.x, 0);
    EXPECT_FLOAT_EQ(entry.y + entrySize.y, caption.y - 4);
    EXPECT_FLOAT_EQ(entrySize.x, parent.x);
    const FrMargins margins = FrGetMargins(panel);
    const Vec2 measured = FrMeasure(panel, {300, 0});
    // The panel's measured height includes its margins, so they are taken off before it is
    // compared with caption, gap and entry. The entry is measured at the same width of 300, as its
    // height may depend on it.
    EXPECT_NEAR(measured.y - margins.lower - margins.upper,
                captionSize.y + 4 + FrMeasure(FrGetChild(panel, CR_NAME_CHILD_ENTRY), {300, 0}).y, NEAR);
}

} // namespace
