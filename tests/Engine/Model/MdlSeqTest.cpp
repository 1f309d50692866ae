// Sequence play on built instances: the lookup with aliases, cross-fades and overlays, and the
// time advance with looping and play-once ends.
#include "Engine/Model/MdlLoadFixture.h"
#include "Engine/Model/MdlSeq.h"
#include "Engine/Model/MdlSound.h"

#include "Support/TestAssert.h"
#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <utility>

namespace {

size_t CountLines(const CTestLogLines & log, const std::string & text) {
    size_t n = 0;
    for (const std::string & line : log.Lines())
        n += line.find(text) != std::string::npos;
    return n;
}

class MdlSeq : public CMdlLoadFixture {
protected:
    // Sequences 5 (0.01 s), 6 (1 s, looping from 0.3 s) and 7 (1 s).
    HModel Create(uint32_t id) {
        MdlTestAnim anim = Anim();
        anim.sequences = {{5, 0, 1000, 0, 0, 0xC, 0}, {6, 0, 100000, 0, 0, 0xC, 30000}, {7, 0, 100000, 0, 0, 0xC, 0}};
        EXPECT_TRUE(Store(id, Model(anim)));
        return ModelCreateSimple(Name(id).c_str(), {});
    }
    static uint32_t Primary(const ModelInstance * m) { return m->primary.sequence->id; }
};

TEST_F(MdlSeq, LookupFallsBackThroughAliasesToTheFirstSequence) {
    HModel model = Create(0x5b01);
    ModelInstance * m = ModelFromHandle(model);
    const uint32_t aliases[][2] = {{99, 7}, {98, 0xFFFFFFFF}, {97, 96}};
    ModelLoadSequenceAliases(3, aliases);
    EXPECT_ASSERTS(ModelLoadSequenceAliases(3, aliases));
    const struct {
        uint32_t id, played;
    } cases[] = {{6, 6}, {99, 7}, {98, 5}, {97, 5}, {1234, 5}};
    for (const auto & c : cases) {
        ModelPlaySequence(model, c.id, MODEL_PLAY_NO_FADE);
        EXPECT_EQ(Primary(m), c.played) << c.id;
    }
    uint32_t count = 0, first = 0;
    ModelGetSequenceInfo(model, 7, &count, &first);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(first, 2u);
    uint32_t id = 0, word = 0;
    float length = 0;
    ModelGetSequenceTiming(model, 1, &id, &length, &word);
    EXPECT_EQ(id, 6u);
    // The record each id plays: its own, its alias's, else the first.
    for (const auto & [asked, index] : {std::pair{6u, 1}, std::pair{7u, 2}, std::pair{99u, 2}, std::pair{1234u, 0}})
        EXPECT_EQ(ModelGetSequenceById(model, asked), index) << asked;
    EXPECT_FLOAT_EQ(length, 1.0f);
    EXPECT_EQ(word, 0xCu);
    HandleClose(model);
}

TEST_F(MdlSeq, CrossFadesKeepFadingOutTheFirstSequence) {
    HModel model = Create(0x5b02);
    ModelInstance * m = ModelFromHandle(model);
    ModelPlaySequence(model, 6, MODEL_PLAY_NO_FADE);
    ModelAdvanceSequences(m, 50000);
    // Already primary: with 0x10 only the flags change, without it restarts fading from itself.
    ModelPlaySequence(model, 6, MODEL_PLAY_KEEP);
    EXPECT_EQ(m->primary.time, 50000);
    EXPECT_EQ(m->blendDuration, 0);
    ModelPlaySequence(model, 6, 0);
    EXPECT_EQ(m->primary.time, 0);
    EXPECT_EQ(m->secondary.time, 50000);
    EXPECT_EQ(m->blendDuration, 20000);
    // Switching again 0.05 s later: the fade-out weight is still 0.75, so 6 keeps fading out.
    EXPECT_FLOAT_EQ(ModelAdvanceSequences(m, 5000), 0.75f);
    ModelPlaySequence(model, 7, 0);
    EXPECT_EQ(Primary(m), 7u);
    EXPECT_EQ(m->secondary.sequence->id, 6u);
    EXPECT_EQ(m->blendElapsed, 5000);
    // An overlay over the cross-fade; a second one while it runs is ignored.
    ModelPlaySequenceRange(model, 0, 0, 1.0f, 0.25f, 0.25f, 0.5f);
    EXPECT_TRUE(m->flags & MODEL_FLAG_OVERLAY);
    EXPECT_FLOAT_EQ(ModelAdvanceSequences(m, 12500), 0.25f) << "half the fade-in times the weight";
    ModelPlaySequenceRange(model, 1, 0, 2.0f, 0, 0, 1.0f);
    EXPECT_EQ(m->secondary.sequence->id, 5u);
    HandleClose(model);
}

TEST_F(MdlSeq, LoopingAndPlayOnce) {
    HModel model = Create(0x5b03);
    ModelInstance * m = ModelFromHandle(model);
    const struct {
        uint32_t flags;
        int32_t  from, step, to;
        bool     changed;
    } cases[] = {
        {0, 90000, 20000, 40000, true},                 // past the end into the loop range
        {0, 90000, 10000, 30000, true},                 // exactly at the end: the loop start
        {0, 90000, -100000, 60000, true},               // backwards below the loop start
        {MODEL_PLAY_ONCE, 90000, 20000, 100000, true},  // stops at the end
        {MODEL_PLAY_ONCE, 100000, 20000, 100000, false},
        {MODEL_PLAY_HOLD, 40000, 20000, 40000, true},
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.from + c.step);
        ModelSequenceState state{uint8_t(c.flags), c.from, &m->file->sequences[1]};
        EXPECT_EQ(ModelAdvanceSequenceState(m, &state, c.step), c.changed);
        EXPECT_EQ(state.time, c.to);
    }
    HandleClose(model);
}

TEST_F(MdlSeq, PlayingAtASpeedScalesTheSequenceTime) {
    HModel model = Create(0x5b06);
    ModelInstance * m = ModelFromHandle(model);
    struct Case {
        float   speed;
        int32_t after;  // sequence 7's time after 0.1 s
    } const cases[] = {{1, 10000}, {2.5f, 25000}, {0.5f, 5000}, {0, 0}, {-3, 0}, {NAN, 10000}, {1e9f, 100000}};
    for (const Case & c : cases) {
        ModelPlaySequenceEx(model, 7, c.speed, MODEL_PLAY_NO_FADE | MODEL_PLAY_ONCE);
        ModelAdvanceSequences(m, 10000);
        EXPECT_EQ(m->primary.time, c.after) << c.speed;
    }
    // A plain play is at the normal pace again.
    ModelPlaySequence(model, 7, MODEL_PLAY_NO_FADE);
    ModelAdvanceSequences(m, 10000);
    EXPECT_EQ(m->primary.time, 10000);
    HandleClose(model);
}

TEST_F(MdlSeq, LayeredSequencesDriveTheirDeformerBones) {
    MdlTestAnim anim = Anim();
    anim.sequences = {{5, 0, 1000, 0, 0, 0xC, 0}, {6, 0, 100000, 0, 0, 0xC, 30000}, {7, 0, 100000, 0, 0, 0xC, 0}};
    anim.tracks.assign(3, anim.tracks[0]);
    // Sequence 6 key 0 moves bones 3 and 1 (counted from 1); sequence 7 has only key 1.
    for (uint32_t word : {2u, 0u, 6u, 0u, 2u, 3u, 1u, 0u, 7u, 1u, 1u, 2u})
        MdlPut(anim.deformers, word);
    ASSERT_TRUE(Store(0x5b05, Model(anim)));
    HModel model = ModelCreateSimple(Name(0x5b05).c_str(), {});
    ModelInstance * m = ModelFromHandle(model);
    EXPECT_EQ(m->file->deformers.size(), 2u);
    {
        CTestLogLines log(true);
        ModelPlayLayeredSequence(model, 7, 0.5f, 0);
        ModelPlayLayeredSequence(model, 8, 0.5f, 0);
        EXPECT_EQ(CountLines(log, "has no deformers for sequence 0x7:0"), 1u);
        EXPECT_EQ(CountLines(log, "has no deformers for sequence 0x8"), 1u);
    }
    ModelPlayLayeredSequence(model, 6, 2.0f, MODEL_PLAY_ONCE);
    ASSERT_EQ(m->layered.size(), 2u);
    EXPECT_EQ(m->layered[0].bone, 0u);
    EXPECT_EQ(m->layered[1].bone, 2u);
    EXPECT_EQ(m->layered[0].weight, 1.0f) << "clamped";
    ModelSetLayeredSequencePhase(model, 6, 0.25f);
    EXPECT_EQ(m->layered[1].state.time, 25000);
    // The weight of a playing layer, clamped; NaN and ids not playing change nothing.
    for (const auto & [id, weight, expected] : {std::tuple{6u, 0.25f, 0.25f}, std::tuple{6u, -1.0f, 0.0f},
                                                std::tuple{6u, NAN, 0.0f}, std::tuple{7u, 0.5f, 0.0f}}) {
        ModelSetSequenceWeight(model, id, weight);
        EXPECT_EQ(m->layered[0].weight, expected) << id << " " << weight;
        EXPECT_EQ(m->layered[1].weight, expected) << id << " " << weight;
    }
    // Play-once layers stay until they report no change at their end.
    ModelAdvanceSequences(m, 80000);
    EXPECT_EQ(m->layered.size(), 2u);
    ModelAdvanceSequences(m, 1000);
    EXPECT_TRUE(m->layered.empty());
    ModelPlayLayeredSequence(model, 6, 1.0f, 0);
    ModelStopLayeredSequence(model, 6);
    EXPECT_TRUE(m->layered.empty());
    HandleClose(model);
}

TEST_F(MdlSeq, SoundEventsFireOnceInTheirRangeAcrossTheLoop) {
    MdlTestAnim anim = Anim();
    anim.sequences = {{5, 0, 1000, 0, 0, 0xC, 0}, {6, 0, 100000, 0, 0, 0xC, 30000}};
    // Bodies: name 1, argument 2, offset (3, 4, 5); at 0.95 s, 0.35 s and 0.2 s of sequence 6.
    anim.sounds = {{95000, 6, 0}, {35000, 6, 0}, {20000, 6, 0}};
    ASSERT_TRUE(Store(0x5b04, ModelWithSounds(anim, 0x5b10)));
    SndDevSetCallTrace(true);
    for (uint32_t flags : {0u, uint32_t(MODEL_CREATE_SOUND_2000), uint32_t(MODEL_CREATE_NO_SOUNDS)}) {
        SCOPED_TRACE(flags);
        HModel model = ModelCreate(Name(0x5b04).c_str(), {10, 20, 30}, flags, nullptr);
        ModelInstance * m = ModelFromHandle(model);
        ModelPlaySequence(model, 6, MODEL_PLAY_NO_FADE);
        ModelAdvanceSequences(m, 90000);
        const size_t on = flags & MODEL_CREATE_NO_SOUNDS ? 0 : 1;
        EXPECT_EQ(m->sounds.size(), 2 * on) << "0.2 s and 0.35 s";
        CTestLogLines log(true);
        // 0.9 s to 0.4 s through the loop point: 0.95 s and 0.35 s again, not 0.2 s.
        ModelAdvanceSequences(m, 20000);
        EXPECT_EQ(m->sounds.size(), 4 * on);
        const char * flagText = flags & MODEL_CREATE_SOUND_2000 ? ", 0x2801, 13, 24, 35, " : ", 0x801, 13, 24, 35, ";
        EXPECT_EQ(CountLines(log, flagText), 2 * on);
        ModelSetSoundValue(model, 0x77, 1);
        ModelSetSoundValue(model, 0x77, 1);
        EXPECT_EQ(CountLines(log, "SndScriptSend(0x77, 1)"), 4 * on);
        // The null sound device ends every sound: moving drops them.
        ModelMoveSounds(m);
        EXPECT_TRUE(m->sounds.empty());
        EXPECT_FALSE(m->flags & MODEL_FLAG_SOUNDS);
        HandleClose(model);
    }
    SndDevSetCallTrace(false);
}

}  // namespace
