// Random label notifications (and server ids beyond the label range) against the in-game view's
// labels, frames drawn between: no assertion, and nothing left once the view goes.
#include "AtTestSupport.h"

#include "AgentView/Character/AvCharData.h"
#include "Client/Character/CharCli.h"
#include "Ui/Game/Labels/At.h"
#include "Ui/Game/Labels/AtFloat.h"
#include "Ui/Shell/Options/DlgOptGeneral.h"
#include "Text/Text.h"
#include "Ui/Game/Labels/AtLabel.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

namespace {

// Two long random runs share this fixture. Each adds six agents, then sends a random mix of
// notifications for valid and invalid ids while the views move and a frame is drawn only now and
// then. The size of a global list is tracked to show that labels really were made, and at the end
// the view is destroyed and the lists must be empty.
class AtMutationTest : public CAtLabelTest {};

TEST_F(AtMutationTest, RandomTagRecordsAndRemovals) {
    // The generator's output for a fixed seed is defined by the standard, so a failing run can be
    // repeated; the seed is printed for the log.
    constexpr uint32_t SEED = 265, STEPS = 20000;
    std::printf("seed %u\n", SEED);
    std::mt19937 random(SEED);
    // Gives 0 to n - 1, so n must not be 0.
    const auto below = [&](uint32_t n) { return uint32_t(random() % n); };
    for (AgentId id = 1; id <= 6; ++id)
        AddAgent(id, {float(below(600)) - 300, float(below(600)) - 300, 0});
    const uint16_t empty[] = {0};
    // Markup that is unclosed, closed without being opened, or names a parameter inside a
    // parameter's own text.
    const std::wstring marks[] = {L"<c=@warning>x</c>", L"<b>", L"</a><a=1>y", L"<img=0>", L"%str1%", L"\x2028<<"};
    std::vector<const uint16_t *> texts = {empty, Text(TextEncodeId(3)), Text(TextEncodeId(4))};
    for (const std::wstring & mark : marks)
        texts.push_back(Text(TextEncodeIdParams(1276, TEXT_PARAM_STR1, mark.c_str(), TEXT_PARAM_END)));
    texts.push_back(Text(TextEncodeIdParams(1276, TEXT_PARAM_STR1, std::wstring(700, L'M').c_str(), TEXT_PARAM_END)));
    const auto text = [&] { return texts[below(uint32_t(texts.size()))]; };
    // Ids 1 to 6 have agents; 0, 7 and 99 do not. 0x3000005 has 5 in its low 24 bits, so code that
    // masked the id would hit agent 5.
    const uint32_t ids[] = {0, 1, 2, 3, 4, 5, 6, 7, 99, 0xFFFFFF, 0x1000000, 0x3000005, 0xFFFFFFFF};
    size_t peak = 0;
    for (uint32_t step = 0; step < STEPS; ++step) {
        const uint32_t agent = ids[below(sizeof ids / sizeof ids[0])];
        // The braces fix the order of the random draws from left to right, which plain call
        // arguments would not. One record in three has a null description, which differs from the
        // empty text in the list.
        AvTagRecord tag = {agent, {below(2), below(2)}, text(), int32_t(random()), uint32_t(random()), below(20),
                           below(2) ? 0x100u : 0u, below(3) ? text() : nullptr, uint32_t(random()), below(20)};
        // A quarter of the records get a key from -2 to -6 instead, values a random 32-bit number
        // would hardly ever hit.
        if (below(4) == 0)
            tag.style = -2 - int32_t(below(5));
        switch (below(5)) {
        case 0: FrBroadcastMessage(UI_MSG_AGENT_TAG_SHOW, &tag, 0); break;
        case 1: FrBroadcastMessage(UI_MSG_AGENT_TAG_UPDATE, &tag, 0); break;
        case 2: FrBroadcastMessage(UI_MSG_AGENT_TAG_HIDE, &agent, 0); break;
        case 3: {
            const AvCharStateFlagsRecord record = {agent, uint32_t(random()), uint32_t(random())};
            FrBroadcastMessage(UI_MSG_AGENT_STATE_FLAGS, &record, 0);
            break;
        }
        default:
            // The wide range, -3000 to 2999, takes agents out of the view and back, so plates are
            // switched off and on between messages.
            if (below(2))
                m_views[below(uint32_t(m_views.size()))]->position = {float(below(6000)) - 3000,
                                                                       float(below(6000)) - 3000, 0};
            break;
        }
        // Up to 400 messages pile up between two frames, so a label may be shown, changed and
        // hidden without ever being drawn.
        if (step % 400 == 0)
            Frame();
        peak = std::max(peak, AtAvoidRegistry().size());
    }
    // Guards against an empty run: had hardly any label existed, the checks below would pass
    // without meaning.
    EXPECT_GT(peak, 3u);
    Frame();
    FrDestroy(m_view);
    // Read right after the view is destroyed, with no frame between, so the labels must unregister
    // as they go.
    EXPECT_TRUE(AtAvoidRegistry().empty());
    EXPECT_EQ(FrGetRelative(m_host, 1, 0), 0u);
}

} // namespace

namespace {

// Random lines of the characters and of chat, bubble requests, float text records, removals and
// filter changes against the in-game view's bubbles and floating texts, frames of random length
// between: no assertion, and nothing on the float list once the labels are gone.
TEST_F(AtMutationTest, RandomSpeechAndFloatsWithRemovals) {
    constexpr uint32_t SEED = 293, STEPS = 20000;
    std::printf("seed %u\n", SEED);
    std::mt19937 random(SEED);
    const auto below = [&](uint32_t n) { return uint32_t(random() % n); };
    for (AgentId id = 1; id <= 6; ++id)
        AddAgent(id, {float(below(600)) - 300, float(below(600)) - 300, 0});
    // Players 1 to 3 speak for agents 2 to 4. The chat calls below draw players 0 to 4, so some
    // lines come from a player that was not added here.
    for (uint32_t player = 1; player <= 3; ++player) {
        const uint32_t words[4] = {};
        CharCliOnPlayerAdd(player, player + 1, words, L"P");
    }
    // Broken links and tags, lone halves of surrogate pairs, one of them at index 27 where the cut
    // falls, and a line long enough to be cut.
    const std::wstring lines[] = {L"[a;b] and [c;d]", L"[;x]", L"[a;]", L"[[;;]]", L"one<p>two", L"<p", L"<p><",
                                  L"\xD800", L"x\xDC00y", std::wstring(27, L'x') + L"\xD83D", std::wstring(40, L'w')};
    std::vector<const uint16_t *> texts = {Text(TextEncodeId(3))};
    for (const std::wstring & line : lines)
        texts.push_back(Text(TextEncodeIdParams(8, TEXT_PARAM_STR1, line.c_str(), TEXT_PARAM_END)));
    // 64 KiB, laid out in hundreds of lines: now and then.
    const std::wstring huge = std::wstring(16380, L'z') + L"[q;" + std::wstring(16380, L'r') + L"]";
    const uint16_t * large = Text(TextEncodeIdParams(8, TEXT_PARAM_STR1, huge.c_str(), TEXT_PARAM_END));
    // One draw in 200 takes the large text, as laying it out is slow.
    const auto text = [&] { return below(200) ? texts[below(uint32_t(texts.size()))] : large; };
    const uint32_t ids[] = {0, 1, 2, 3, 4, 5, 6, 7, 0xFFFFFF, 0x1000000, 0x2000005, 0xFFFFFFFF};
    const auto id = [&] { return ids[below(sizeof ids / sizeof ids[0])]; };
    const uint32_t removals[] = {UI_MSG_AGENT_FLOAT_TEXT_REMOVE, UI_MSG_AGENT_FLOAT_VALUE_REMOVE,
                                 UI_MSG_AGENT_FLOAT_MESSAGE_REMOVE, UI_MSG_AGENT_BUBBLE_REMOVE};
    size_t peak = 0;
    for (uint32_t step = 0; step < STEPS; ++step) {
        const uint32_t agent = id();
        switch (below(8)) {
        case 0: {
            const AvFloatTextRecord record = {agent, uint32_t(random()), below(20) ? text() : nullptr,
                                              uint32_t(random()), below(12), below(2)};
            FrBroadcastMessage(UI_MSG_AGENT_FLOAT_TEXT, &record, 0);
            break;
        }
        case 1: CharCliOnMsg166(agent, reinterpret_cast<const wchar_t *>(text())); break;
        case 2:
            CharCliOnCodedTextAppend(reinterpret_cast<const wchar_t *>(text()));
            CharCliOnPlayerChat97(below(5), below(16));
            break;
        case 3:
            CharCliOnCodedTextAppend(reinterpret_cast<const wchar_t *>(text()));
            CharCliOnAgentChat(agent, L"", below(16));
            break;
        case 4: {
            // This path creates the frame itself, and a larger id would take the child id out of
            // the bubbles' range. The client calls in the other cases do get such ids.
            if (agent >= AT_AGENT_LIMIT)
                break;
            // The extremes matter here: no time of its own, a single millisecond and the largest
            // value.
            const uint32_t lives[] = {0, 1, 2500, 0xFFFFFFFF};
            const AtSpeechRequest request = {agent, text(), lives[below(4)], below(2)};
            FrCreate(m_view, 0, AT_CHILD_MONOLOG + agent, AtMonologProc, reinterpret_cast<uintptr_t>(&request),
                     nullptr);
            break;
        }
        case 5: FrBroadcastMessage(removals[below(4)], &agent, 0); break;
        case 6: {
            // Rare, as the options window makes them: each filters every bubble's line again.
            if (below(32))
                break;
            const uint32_t level = below(5);
            FrBroadcastMessage(UI_MSG_CHAT_FILTER_CHANGED, &level, 0);
            break;
        }
        default:
            if (below(3) == 0)
                m_views[below(uint32_t(m_views.size()))]->position = {float(below(6000)) - 3000,
                                                                       float(below(6000)) - 3000, 0};
            break;
        }
        // Frames last from 0.016 to 1.515 seconds, so timers and fades may end within one frame or
        // run over many.
        if (step % 100 == 0)
            Frame(float(below(1500) + 16) / 1000);
        peak = std::max(peak, AtFloatList().size());
    }
    EXPECT_GT(peak, 3u);
    // Every floating label's removal empties the list.
    for (const uint32_t agent : ids)
        FrBroadcastMessage(UI_MSG_AGENT_FLOAT_TEXT_REMOVE, &agent, 0);
    // Checked before the next frame, so the removals must take labels off the list at once. Ids
    // without a label must be harmless.
    EXPECT_TRUE(AtFloatList().empty());
    Frame();
    FrDestroy(m_view);
    EXPECT_TRUE(AtAvoidRegistry().empty());
    EXPECT_TRUE(AtFloatList().empty());
}

} // namespace
