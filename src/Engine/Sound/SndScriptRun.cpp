// The sound script interpreter: byte code instructions on a 32-entry stack and 32 locals, with
// the faults every script file may rely on turned into substitute values.
#include "Base/rtl/Log.h"
#include "Engine/Sound/SndCategory.h"
#include "Engine/Sound/SndReverb.h"
#include "Engine/Sound/SndScriptImp.h"
#include "Engine/Sound/SndSound.h"

#include <algorithm>
#include <bit>

namespace ISndScript {

// Executes a script's byte code until it waits, ends or uses up its instruction budget, and
// returns the delay in ms until it wants to run again. Position, stack and locals live in the
// context, so a later run goes on where the last one paused. Instructions either compute on the
// stack, gather play parameters for the next sound, or act on the engine at once. Faulty input
// such as an empty stack or a value out of range gets a substitute, while a broken instruction
// ends the script. SndScriptRun wraps each run in a handle of its own.
constexpr uint32_t OPCODES = 48;
// Instructions allowed in one run. A loop that never waits ends its script here instead of holding
// up the caller.
constexpr uint32_t BUDGET = 499;
// Returned when nothing is left to execute but sounds or music are still held, so that a later run
// can close the finished ones.
constexpr uint32_t SOUNDS_PLAYING_MS = 100;
constexpr uint32_t WAIT_FOR_SOUNDS_MS = 500;
constexpr int32_t  LONGEST_WAIT_MS = 300000;
constexpr uint32_t LONGEST_MUSIC_FADE_MS = 3500;
constexpr int32_t  SILENT = -10000;
// Lengths include the opcode byte: 0 and 1 carry a local's number, 2 a 32-bit constant, 7 to 9 a
// 16-bit jump target.
constexpr uint8_t  LENGTHS[10] = {2, 2, 5, 1, 1, 1, 1, 3, 3, 3};

uint32_t Length(uint8_t op) {
    return op < 10 ? LENGTHS[op] : 1;
}

// Draws lo + state mod (hi - lo + 1) in unsigned arithmetic; the full range adds the state.
uint32_t Draw(uint32_t lo, uint32_t width) {
    const uint32_t state = RandMinStdUnsigned(&Random());
    // For 5..8 the width is 3 and the span 4; a state of 10 gives 5 + 10 % 4 = 7. A width of
    // 0xFFFFFFFF wraps the span to 0, which must not reach the modulo.
    const uint32_t span = width + 1;
    return lo + (span ? state % span : state);
}

// One run's view of a context: the stack primitives with their fault values.
class CMachine {
public:
    explicit CMachine(CContext & context) : c(context) {}

    // A push onto a full stack is dropped and the depth stays at 32.
    void Push(int32_t value) {
        if (c.depth < STACK_SIZE)
            c.stack[c.depth++] = value;
    }
    // Popping an empty stack returns what slot 0 last held and leaves the depth at 0.
    int32_t Pop() {
        if (!c.depth)
            c.depth = 1;
        return c.stack[--c.depth];
    }
    // On an empty stack slot 0 becomes the top. An addition with only 5 on the stack pops 5, finds
    // the same 5 here and leaves 10.
    int32_t & Top() {
        if (!c.depth)
            c.depth = 1;
        return c.stack[c.depth - 1];
    }
    // A number past the last local means local 0.
    int32_t & Local(uint8_t k) { return c.locals[k < LOCALS ? k : 0]; }
    // A value out of range becomes `lo`, not the nearer limit: with -10000..0 a popped 5 gives
    // -10000.
    int32_t PopRange(int32_t lo, int32_t hi) {
        const int32_t value = Pop();
        return value >= lo && value <= hi ? value : lo;
    }
    // Scripts give hundredths, so 50 is 0.5. As in PopRange, a value outside the limits becomes
    // `lo`: 150 for a range of -1..1 gives -1.
    float PopFraction(float lo, float hi) {
        const float value = float(Pop()) * 0.01f;
        return value >= lo && value <= hi ? value : lo;
    }

    // Envelope points keep non-decreasing times and start at time 0.
    static void AddPoint(SndEnvelope * envelope, SndEnvPoint point) {
        // An earlier time than the last point's is ignored; an equal time is accepted and makes a
        // jump.
        if (envelope->count && point.timeMs < envelope->points[envelope->count - 1].timeMs)
            return;
        // A first point of -600 at 500 ms becomes two points, -600 at 0 and -600 at 500, so the
        // envelope holds that level from the start.
        if (!envelope->count && point.timeMs)
            SndEnvelopeAdd(envelope, SndEnvPoint{{point.level}, 0});
        SndEnvelopeAdd(envelope, point);
    }

    // Draws in [min(a, b), max(a, b)] a value other than x, unless the range holds only x.
    static int32_t DrawOther(int32_t a, int32_t b, int32_t x) {
        // The limits are ordered as signed numbers, but the distance is taken unsigned, since it
        // can exceed the int32 range.
        const uint32_t lo = uint32_t(std::min(a, b));
        const uint32_t width = uint32_t(std::max(a, b)) - lo;
        uint32_t r = Draw(lo, width);
        if (r != uint32_t(x))
            return int32_t(r);
        // The second draw covers the successors of x, wrapping past hi to lo.
        const uint32_t most = width > 1 ? width - 1 : 1;
        // In 1..4 with x = 4, the first draw 4 has offset 3; a second draw of 1 makes it 4, past
        // the width of 3, and it wraps to 0, which is the value 1. With a width of 0 the same wrap
        // leads back to x. The sum needs 64 bits because both parts can be near 2^32.
        const uint64_t offset = uint64_t(r - lo) + Draw(1, most - 1);
        r = lo + uint32_t(offset > width ? offset - width - 1 : offset);
        return int32_t(r);
    }

    CContext & c;
};

uint32_t Execute(HSndScriptContext context, CContext & c) {
    CMachine m(c);
    SndPlayParams & params = c.params;
    // Finished sounds are dropped before the first instruction, so the waiting instruction and the
    // return value judge by what still plays.
    c.Housekeep();
    const std::vector<uint8_t> & code = c.code->code;
    const uint32_t size = uint32_t(code.size());
    for (uint32_t step = 0; step < BUDGET; ++step) {
        // Covers an ended script, a jump past the end and a code object without code.
        if (c.pc >= size)
            break;
        const uint32_t pc = c.pc;
        const uint8_t op = code[pc];
        if (op >= OPCODES) {
            c.pc = ENDED;
            break;
        }
        uint32_t next = pc + Length(op);
        // Checked before an operand is read, so an instruction cut off by the end of the code
        // stops the script.
        if (next > size) {
            c.pc = ENDED;
            break;
        }
        // A one-byte opcode may be the last byte: the pointer is never read then.
        const uint8_t * operand = code.data() + pc + 1;
        // Targets are absolute offsets from the start of the code, low byte first. They need no
        // check here because the next step tests the position.
        const uint32_t target = op >= 7 && op <= 9 ? uint32_t(operand[0] | operand[1] << 8) : 0;
        switch (op) {
        case 0:
            m.Push(m.Local(operand[0]));
            break;
        case 1:
            // Stores without popping, so the value can be used again.
            m.Local(operand[0]) = m.Top();
            break;
        case 2:
            m.Push(int32_t(uint32_t(operand[0]) | uint32_t(operand[1]) << 8 | uint32_t(operand[2]) << 16 |
                           uint32_t(operand[3]) << 24));
            break;
        case 3:
            m.Pop();
            break;
        case 4: {
            const int32_t a = m.Pop();
            int32_t & top = m.Top();
            // Unsigned arithmetic lets the sum wrap; signed overflow would be undefined.
            top = int32_t(uint32_t(top) + uint32_t(a));
            break;
        }
        case 5: {
            const int32_t a = m.Pop();
            int32_t & top = m.Top();
            // The value pushed last is subtracted: 7 then 3 leaves 4.
            top = int32_t(uint32_t(top) - uint32_t(a));
            break;
        }
        case 6: {
            const int32_t a = m.Pop();
            int32_t & top = m.Top();
            // Compares in push order: 3 then 5 leaves 1.
            top = top < a;
            break;
        }
        case 7:
            if (!m.Pop())
                next = target;
            break;
        case 8:
            if (m.Pop())
                next = target;
            break;
        case 9:
            next = target;
            break;
        case 10:
            // The loop stops at the next position test, and the return below still reports sounds
            // that are playing.
            next = ENDED;
            break;
        case 11: {
            const int32_t delay = m.Pop();
            SND_SCRIPT_TRACE({TRACE_STEP, pc, c.depth, uint32_t(delay)});
            // A delay that is not in 1..300000 ends the script. The 1 asks for one more run soon,
            // which then reports whether anything still plays.
            if (delay < 1 || delay > LONGEST_WAIT_MS) {
                c.pc = ENDED;
                return 1;
            }
            // Returning here skips the common update at the end of the loop; without this line the
            // next run would wait again.
            c.pc = next;
            return uint32_t(delay);
        }
        case 12: {
            const int32_t a = m.Pop();
            const int32_t b = m.Pop();
            const uint32_t lo = uint32_t(std::min(a, b));
            m.Push(int32_t(Draw(lo, uint32_t(std::max(a, b)) - lo)));
            break;
        }
        case 13:
            SndScriptPlayFile(context, uint32_t(m.Pop()));
            // Settings count for one play only: category, pan, volume and pitch flags and the
            // envelopes have to be given again for the next sound. Range and category key keep
            // their values.
            params.flags = c.initialFlags;
            SndEnvelopeFree(&params.volumeEnv);
            SndEnvelopeFree(&params.pitchEnv);
            SndEnvelopeFree(&params.panEnv);
            break;
        case 14:
            params.pan = m.PopFraction(-1.0f, 1.0f);
            params.flags |= SND_FLAG_PAN;
            break;
        case 15:
            params.volume = SndMilliBelFromVolume(m.PopFraction(0.0f, 1.0f));
            params.flags |= SND_FLAG_VOLUME;
            break;
        case 16:
            params.pitch = m.PopFraction(0.2f, 2.0f);
            params.flags |= SND_FLAG_PITCH;
            break;
        case 17: {
            const uint32_t mode = uint32_t(m.Pop());
            // A sound that already has a pan stays out of 3D, so the order of the two instructions
            // matters.
            if ((mode == 1 || mode == 2) && !(params.flags & SND_FLAG_PAN))
                params.flags |= mode == 1 ? SND_FLAG_3D | SND_FLAG_RANGE : SND_FLAG_3D | SND_FLAG_3D_MOVABLE | SND_FLAG_RANGE;
            break;
        }
        case 18:
            // The value has no use here, but it must be popped to keep the stack in step.
            m.PopRange(0, 4);
            break;
        case 19: {
            const uint32_t ms = uint32_t(m.Pop());
            // A time other than 0 loops for that long. 0 asks for an untimed loop, which a context
            // created with the no-handle flag does not get.
            params.loopMs = ms;
            if (ms)
                params.flags |= SND_FLAG_TIMED_LOOP;
            else if (!(c.initialFlags & SND_FLAG_INTERNAL_NO_HANDLE))
                params.flags |= SND_FLAG_LOOP;
            break;
        }
        case 20: {
            // The level lies on top and the time below it, so the time is pushed first.
            const int32_t level = m.PopRange(SILENT, 0);
            const uint32_t time = uint32_t(m.Pop());
            CMachine::AddPoint(&params.volumeEnv, SndEnvPoint{{level}, time});
            params.flags |= SND_FLAG_ENV_VOLUME | SND_FLAG_VOLUME;
            break;
        }
        case 21:
        case 22: {
            const bool pan = op == 21;
            SndEnvPoint point{};
            point.value = pan ? m.PopFraction(-1.0f, 1.0f) : m.PopFraction(0.2f, 2.0f);
            point.timeMs = uint32_t(m.Pop());
            CMachine::AddPoint(pan ? &params.panEnv : &params.pitchEnv, point);
            params.flags |= pan ? SND_FLAG_ENV_PAN | SND_FLAG_PAN : SND_FLAG_ENV_PITCH | SND_FLAG_PITCH;
            break;
        }
        case 23:
            // Takes millibels directly, where instruction 15 takes a percentage and converts it.
            params.volume = m.PopRange(SILENT, 0);
            params.flags |= SND_FLAG_VOLUME;
            break;
        case 24: {
            const uint32_t key = uint32_t(m.Pop());
            // The old category bits are cleared first, because the sound type of the new category
            // is then merged in with an OR.
            params.flags = (params.flags & ~SND_FLAG_CATEGORY_MASK) | SND_FLAG_CATEGORY_KEY;
            params.categoryKey = key;
            params.flags |= SndCategoryFind(key)->GetSoundType();
            break;
        }
        case 25:
            m.Push(int32_t(SndVarGet(SND_VAR_MUSIC_STATE, 0)));
            break;
        case 26: {
            const int32_t string = m.Pop();
            // Three further arguments lie below the string number and are discarded.
            m.Pop();
            m.Pop();
            m.Pop();
            SndScriptPlayMusic(context, uint32_t(string));
            break;
        }
        case 27:
            if (c.Holds()) {
                SND_SCRIPT_TRACE({TRACE_STEP, pc, c.depth, WAIT_FOR_SOUNDS_MS});
                // The position is not moved on, so the next run executes this same instruction
                // again until nothing is held.
                return WAIT_FOR_SOUNDS_MS;
            }
            break;
        case 28: {
            const int32_t a = m.Pop();
            int32_t & top = m.Top();
            top = top == a;
            break;
        }
        case 29:
            c.envIndex = m.Pop();
            // Set even if the index is the same as before; SndScriptTakeEnvChanged hands it on.
            c.envChanged = true;
            break;
        case 30:
            m.Push(c.music && SndMusicIsPlaying(c.music) ? 1 : 0);
            break;
        case 31:
            SND_SCRIPT_TRACE({TRACE_MUSIC_STOP});
            SndMusicStopAll();
            break;
        case 32:
            SndSetMusicState(uint32_t(m.Pop()), 0);
            break;
        case 33:
            // Pushes the flag bit itself rather than 1, so scripts can only test it against 0.
            m.Push(int32_t(params.flags & SND_FLAG_PRIORITY));
            break;
        case 34:
            m.Push(int32_t(SndVarGet(SND_VAR_MUSIC_STATE2, 0)));
            break;
        case 35: {
            // The mask keeps the shift below 32, so 33 tests bit 1. The pushed result is the bit's
            // value: a set bit 3 gives 8.
            const uint32_t bit = 1u << (uint32_t(m.Pop()) & 31);
            m.Push(int32_t(bit & SndVarGet(SND_VAR_MUSIC_STATE2, 0)));
            break;
        }
        case 36:
            params.flags |= SND_FLAG_LEVEL_METER;
            break;
        case 37: {
            const uint32_t key = uint32_t(m.Pop());
            SND_SCRIPT_TRACE({TRACE_CALLBACK, key});
            SndScriptTableCall(key);
            break;
        }
        case 38: {
            // The comparison is unsigned, so a negative time also becomes the longest fade of 3500
            // ms.
            const uint32_t ms = std::min(uint32_t(m.Pop()), LONGEST_MUSIC_FADE_MS);
            SND_SCRIPT_TRACE({TRACE_MUSIC_FADE, ms});
            SndMusicFadeOutAll(ms);
            break;
        }
        case 39: {
            // The two limits lie on top, in either order, and the value to avoid below them.
            const int32_t a = m.Pop();
            const int32_t b = m.Pop();
            const int32_t x = m.Pop();
            m.Push(CMachine::DrawOther(a, b, x));
            break;
        }
        case 40: {
            const int32_t a = m.Pop();
            int32_t & top = m.Top();
            top = top != a;
            break;
        }
        case 41: {
            const uint32_t category = uint32_t(m.Pop());
            // Clamped to the nearer limit, unlike PopFraction: 150 gives 1. All three arguments
            // are popped before the category is tested, so a skipped fade leaves the stack the
            // same.
            const float level = std::clamp(float(m.Pop()) * 0.01f, 0.0f, 1.0f);
            const uint32_t ms = uint32_t(m.Pop());
            // A file may name no volume category: such a fade does nothing.
            if (category < SND_VOLUME_CATEGORIES) {
                SND_SCRIPT_TRACE({TRACE_FADE, category, ms, std::bit_cast<uint32_t>(level)});
                SndFadeCategory(category, ms, level);
            }
            break;
        }
        case 42: {
            // Popped in its own statement because the order in which call arguments are evaluated
            // is not fixed.
            const float level = float(m.Pop()) * 0.01f;
            SndEnvFade(level, uint32_t(m.Pop()));
            break;
        }
        case 43:
            // No flag is set here; the range flag comes with the 3D mode. A popped 10 gives a
            // range of 120.
            params.range = float(m.Pop()) * 12.0f;
            break;
        case 44: {
            // These variables belong to this context, while instructions 46 and 47 use the
            // engine's own.
            const uint32_t key = uint32_t(m.Pop());
            SndScriptSetVariable(context, key, m.Pop());
            break;
        }
        case 45:
            m.Push(SndScriptGetVariable(context, uint32_t(m.Pop())));
            break;
        case 46: {
            const uint32_t key = uint32_t(m.Pop());
            const uint32_t value = uint32_t(m.Pop());
            SND_SCRIPT_TRACE({TRACE_VAR_SET, key, value});
            SndVarSet(key, value);
            break;
        }
        case 47:
            m.Push(int32_t(SndVarGet(uint32_t(m.Pop()), 0)));
            break;
        default:
            break;
        }
        // An empty stack is traced with the content of slot 0, the value a pop would return.
        SND_SCRIPT_TRACE({TRACE_STEP, pc, c.depth, uint32_t(c.stack[c.depth ? c.depth - 1 : 0])});
        // The position moves on only after the instruction is done; the waiting instructions
        // return before this and set it themselves or leave it.
        c.pc = next;
        // The last instruction of the budget is still carried out; then the script is ended for
        // good, though its sounds play on.
        if (step == BUDGET - 1)
            c.pc = ENDED;
    }
    return c.Holds() ? SOUNDS_PLAYING_MS : 0;
}

#ifdef OV_DEV
SndScriptTraceProc s_trace;

void Trace(std::initializer_list<uint32_t> words) {
    if (s_trace)
        s_trace(words.begin(), words.size());
}

void TraceEnvelope(std::vector<uint32_t> * words, const SndEnvelope & envelope) {
    // The count comes first so that a reader can tell where this envelope's level and time pairs
    // end.
    words->push_back(envelope.count);
    for (uint32_t i = 0; i < envelope.count; ++i) {
        words->push_back(uint32_t(envelope.points[i].level));
        words->push_back(envelope.points[i].timeMs);
    }
}

void TraceParams(uint32_t tag, uint32_t string, const SndPlayParams & params) {
    if (!s_trace)
        return;
    // Floats go in as their bit patterns, so a comparison of two traces is exact. The three
    // envelopes follow as parts of varying length.
    std::vector<uint32_t> words{tag,
                                string,
                                params.flags,
                                uint32_t(params.volume),
                                std::bit_cast<uint32_t>(params.pan),
                                std::bit_cast<uint32_t>(params.pitch),
                                std::bit_cast<uint32_t>(params.range),
                                params.loopMs,
                                params.categoryKey};
    TraceEnvelope(&words, params.volumeEnv);
    TraceEnvelope(&words, params.pitchEnv);
    TraceEnvelope(&words, params.panEnv);
    s_trace(words.data(), words.size());
}

void TraceEnd(const CContext & c, uint32_t result) {
    if (!s_trace)
        return;
    std::vector<uint32_t> words{TRACE_RUN_END, result, c.pc, c.depth, c.params.flags, uint32_t(c.sounds.size()),
                                c.music ? 1u : 0u, uint32_t(c.envIndex), c.envChanged ? 1u : 0u};
    // The whole stack and all locals are written, used or not, so each end record has 9 + 32 + 32
    // = 73 words.
    words.insert(words.end(), std::begin(c.stack), std::end(c.stack));
    words.insert(words.end(), std::begin(c.locals), std::end(c.locals));
    s_trace(words.data(), words.size());
}
#endif

} // namespace ISndScript

// The run holds its own handle: the sound that owns the context may go while its script runs.
uint32_t SndScriptRun(HSndScriptContext context) {
    ISndScript::CContext & c = *ISndScript::Get(context);
    HSndScriptContext own = HandleDuplicate(context);
    const uint32_t result = ISndScript::Execute(own, c);
#ifdef OV_DEV
    ISndScript::TraceEnd(c, result);
#endif
    // This may be the last handle and destroy the context, so the end trace comes first and the
    // result is already a copy.
    HandleClose(own);
    return result;
}

#ifdef OV_DEV
void SndDevScriptSetTrace(SndScriptTraceProc trace) {
    ISndScript::s_trace = trace;
}
#endif
