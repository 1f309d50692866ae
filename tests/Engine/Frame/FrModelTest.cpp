// Seeded operations on frames, a third of them issued from inside message handlers, against a
// model of ids, the tree and the subscriber lists built on standard containers.
#include "FrTestSupport.h"
#include "Base/rtl/Mem.h"
#include "Engine/Frame/FrMsg.h"
#include "Support/TestAssert.h"

#include <cstdio>
#include <deque>
#include <map>
#include <random>

namespace {

// A fixed seed repeats the same run. The standard does not fix the algorithm of
// uniform_int_distribution, so step numbers can be compared only between builds with the same
// library.
constexpr uint32_t SEED = 0x5EED0092;
constexpr uint64_t OPERATIONS = 20000;
constexpr uint32_t CREATED_MARK = 0xC0DE;  // logged after each creation with the new id
constexpr uint32_t FIRST_NOTICE = 0x10000000;

enum OpKind { OP_CREATE, OP_DESTROY, OP_SUBSCRIBE, OP_UNSUBSCRIBE, OP_SEND, OP_BROADCAST, OP_TICK };

struct Op {
    OpKind    kind;
    FrameId   frame;    // parent for OP_CREATE (0: the root)
    uint32_t  value;    // chain length for OP_CREATE, else the message
    uintptr_t serial;   // the data every delivery of this operation carries
};

std::vector<FrCall> g_actual;
std::map<uint64_t, Op> g_script;  // nested operations by delivery number
// Counts deliveries to the newest handler of a chain. It has to advance in step with the model's
// m_delivery, since this number is the key under which nested operations are found.
uint64_t g_delivery;

void RealApply(const Op & op);

// Chains of one to three of these: each logs the commands it gets and passes them on; the
// newest runs the operation scripted for its delivery first.
template <int N>
void ModelProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

constexpr FrameProc s_chain[3] = {ModelProc<0>, ModelProc<1>, ModelProc<2>};

template <int N>
void ModelProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    // Each procedure names the one below it, so s_chain[2] builds a chain of three handlers. The
    // inner condition keeps the index valid in the instantiation for N = 0, where this line is
    // compiled too.
    if (msg->message == FR_MSG_PRECREATE && N > 0)
        reinterpret_cast<FrPrecreate *>(data)->baseProc = s_chain[N > 0 ? N - 1 : 0];
    // The model does not predict framework messages, so they stay out of the log.
    if (msg->message < FR_MSG_USER)
        return;
    g_actual.push_back({0, msg->frame, msg->message, data, msg->index});
    if (msg->index + 1 == FrMsgGetFrame(msg->frame)->msg.handlers.Count()) {
        // The number is taken before the nested operation runs, so deliveries inside it get later
        // numbers, in the same order as in the model.
        auto scripted = g_script.find(g_delivery++);
        if (scripted != g_script.end())
            RealApply(scripted->second);
    }
    FrDefaultProc(msg, data, result);
}

void RealApply(const Op & op) {
    switch (op.kind) {
    case OP_CREATE:
        // FrCreate returns before the entry is added, so the mark follows anything logged during
        // the creation.
        g_actual.push_back({0, FrCreate(op.frame, 0, 0, s_chain[op.value - 1], 0, nullptr), CREATED_MARK, op.serial, 0});
        break;
    case OP_DESTROY: FrDestroy(op.frame); break;
    case OP_SUBSCRIBE: FrSubscribeMessage(op.frame, op.value); break;
    case OP_UNSUBSCRIBE: FrUnsubscribeMessage(op.frame, op.value); break;
    case OP_SEND: FrSendMessage(op.frame, op.value, op.serial, 0); break;
    // The serial is only a number carried in the pointer; the handlers log it and never read
    // through it.
    case OP_BROADCAST: FrBroadcastMessage(op.value, reinterpret_cast<const void *>(op.serial), 0); break;
    case OP_TICK: FrTestReleasePendingIds(); break;
    }
}

// Predicts the log and the valid ids. Next works out a whole operation with everything nested in
// it, and fills g_script on the way, so it has to run before RealApply gets the same operation.
class CModel {
public:
    explicit CModel(uint32_t seed) : m_random(seed) {
        // Id 0 is never valid and 1 is the root, so the first created frame gets id 2.
        m_slots = {FREE, LIVE};
        m_frames[1] = {0, {}, 0};
    }

    // Applies a top-level operation to the model, scripting the nested ones it decides on.
    Op Next() {
        const Op op = Choose(true);
        Apply(op, 0);
        return op;
    }

    bool Done() const { return m_total >= OPERATIONS; }
    uint64_t Nested() const { return m_nested; }
    std::vector<FrCall> & Expected() { return m_expected; }
    size_t Slots() const { return m_slots.size(); }
    bool Valid(FrameId id) const { return id < m_slots.size() && m_slots[id] == LIVE; }

private:
    enum Slot { FREE, LIVE, RELEASED };

    struct Frame {
        FrameId              parent;
        std::vector<FrameId> children;
        uint32_t             chain;  // handlers; 0 for the root
    };

    struct Sub {
        FrameId  frame;
        uint64_t serial;
    };

    uint32_t Pick(uint32_t count) { return std::uniform_int_distribution<uint32_t>(0, count - 1)(m_random); }

    FrameId AnyFrame(bool root) {
        std::vector<FrameId> ids;
        for (const auto & [id, frame] : m_frames) {
            if (root || id != 1)
                ids.push_back(id);
        }
        return ids.empty() ? 1 : ids[Pick(uint32_t(ids.size()))];
    }

    Op Choose(bool topLevel) {
        const uintptr_t serial = ++m_serial;
        for (;;) {
            const uint32_t roll = Pick(100);
            // Keeps the tree from growing without bound: above 150 entries creation falls from 18
            // to 5 rolls in 100, and the freed rolls go to destruction, which rises from 10 to 23.
            const bool crowded = m_frames.size() > 150;
            if (roll < (crowded ? 5u : 18u)) {
                const FrameId parent = AnyFrame(true);
                // The root is named as 0 about half the time, so both ways of naming it are used.
                // A braced list is evaluated from left to right, which keeps the order of the
                // random draws fixed.
                return {OP_CREATE, parent == 1 && Pick(2) ? 0 : parent, 1 + Pick(3), serial};
            }
            if (roll < 28 && m_frames.size() > 1)
                return {OP_DESTROY, AnyFrame(false), 0, serial};
            if (roll < 50)
                return {OP_SUBSCRIBE, AnyFrame(true), FIRST_NOTICE + Pick(4), serial};
            if (roll < 57)
                return {OP_UNSUBSCRIBE, AnyFrame(true), FIRST_NOTICE + Pick(5), serial};
            if (roll < 72)
                return {OP_SEND, AnyFrame(true), FR_MSG_USER + Pick(3), serial};
            if (roll < 96)
                return {OP_BROADCAST, 0, FIRST_NOTICE + Pick(5), serial};
            // Nested choices roll again instead of ticking, so an id destroyed during a delivery
            // cannot be reused before the top-level operation ends.
            if (topLevel)
                return {OP_TICK, 0, 0, serial};
        }
    }

    void Apply(const Op & op, int depth) {
        ++m_total;
        switch (op.kind) {
        case OP_CREATE: Create(op); break;
        case OP_DESTROY: Destroy(op.frame); break;
        case OP_SUBSCRIBE: Subscribe(op.frame, op.value); break;
        case OP_UNSUBSCRIBE: Unsubscribe(op.frame, op.value); break;
        case OP_SEND: Deliver(op.frame, op.value, op.serial, depth); break;
        case OP_BROADCAST: Broadcast(op.value, op.serial, depth); break;
        case OP_TICK:
            // The free list is a stack: if 5 and then 7 were destroyed, the next creation gets 7
            // and the one after it 5.
            for (FrameId id : m_pending) {
                m_slots[id] = FREE;
                m_free.push_back(id);
            }
            m_pending.clear();
            break;
        }
    }

    void Create(const Op & op) {
        FrameId id;
        if (!m_free.empty()) {
            id = m_free.back();
            m_free.pop_back();
        } else {
            id = FrameId(m_slots.size());
            m_slots.push_back(FREE);
        }
        m_slots[id] = LIVE;
        const FrameId parent = op.frame ? op.frame : 1;
        m_frames[id] = {parent, {}, op.value};
        m_frames[parent].children.push_back(id);
        m_expected.push_back({0, id, CREATED_MARK, op.serial, 0});
    }

    void Destroy(FrameId id) {
        // The newest child goes first, and each call removes itself from this list. The order
        // decides later ids: frame 3 with children 4 and 6 is released as 6, 4, 3.
        while (!m_frames[id].children.empty())
            Destroy(m_frames[id].children.back());
        for (uint32_t message = FIRST_NOTICE; message < FIRST_NOTICE + 5; ++message)
            Unsubscribe(id, message);
        std::vector<FrameId> & siblings = m_frames[m_frames[id].parent].children;
        siblings.erase(std::find(siblings.begin(), siblings.end(), id));
        m_frames.erase(id);
        m_slots[id] = RELEASED;
        m_pending.push_back(id);
    }

    void Subscribe(FrameId frame, uint32_t message) {
        if (m_subs.count({frame, message}))
            return;
        const uint64_t serial = ++m_subSerial;
        m_subs[{frame, message}] = serial;
        // During a broadcast of this message the record holds only the subscribers already
        // reached. If A subscribes C while B still waits, the order becomes A, C, B, and the
        // running broadcast does not reach C.
        m_records[message].push_back({frame, serial});
    }

    void Unsubscribe(FrameId frame, uint32_t message) {
        auto sub = m_subs.find({frame, message});
        if (sub == m_subs.end())
            return;
        const uint64_t serial = sub->second;
        m_subs.erase(sub);
        const auto same = [&](const Sub & s) { return s.serial == serial; };
        std::erase_if(m_records[message], same);
        // Broadcasts can nest, so the subscriber is also taken out of every unfinished one for
        // this message and gets no delivery after unsubscribing.
        for (auto & [waitingMessage, waiting] : m_waiting) {
            if (waitingMessage == message)
                std::erase_if(*waiting, same);
        }
    }

    void Broadcast(uint32_t message, uintptr_t data, int depth) {
        auto record = m_records.find(message);
        if (record == m_records.end())
            return;
        std::deque<Sub> waiting(record->second.begin(), record->second.end());
        record->second.clear();
        m_waiting.push_back({message, &waiting});
        while (!waiting.empty()) {
            const Sub sub = waiting.front();
            waiting.pop_front();
            // Put back before the delivery, so that a handler which unsubscribes or destroys its
            // frame finds the entry to remove. A nested broadcast of the same message reaches the
            // subscribers up to and including this one.
            record->second.push_back(sub);
            Deliver(sub.frame, message, data, depth);
        }
        // The list holds a pointer to the local queue, so the entry must go before the queue does.
        m_waiting.pop_back();
    }

    void Deliver(FrameId id, uint32_t message, uintptr_t data, int depth) {
        const uint32_t chain = m_frames.at(id).chain;
        // The root has no handlers: nothing is logged and no delivery number is used up.
        if (!chain)
            return;
        m_expected.push_back({0, id, message, data, chain - 1});
        const uint64_t delivery = m_delivery++;
        // Limits the depth and keeps nested operations to about a third of the total: with 10
        // operations so far, 3 nested ones allow another (9 < 10), 4 do not.
        if (depth < 4 && m_nested * 3 < m_total && !Done()) {
            const Op op = Choose(false);
            g_script[delivery] = op;
            ++m_nested;
            Apply(op, depth + 1);
        }
        // A nested operation may have destroyed the frame, and then the older handlers get
        // nothing. Ids are not reused within a top-level operation, so finding the id means it is
        // the same frame.
        if (!m_frames.count(id))
            return;
        // The newest handler is already logged. A chain of 3 adds index 1 and then 0; a chain of 1
        // adds nothing.
        for (uint32_t index = chain - 1; index-- > 0;)
            m_expected.push_back({0, id, message, data, index});
    }

    std::mt19937 m_random;
    std::vector<Slot> m_slots;
    std::vector<FrameId> m_free;  // a stack
    std::vector<FrameId> m_pending;
    std::map<FrameId, Frame> m_frames;
    std::map<std::pair<FrameId, uint32_t>, uint64_t> m_subs;
    std::map<uint32_t, std::vector<Sub>> m_records;
    std::vector<std::pair<uint32_t, std::deque<Sub> *>> m_waiting;
    std::vector<FrCall> m_expected;
    uintptr_t m_serial = 0;
    uint64_t m_subSerial = 0;
    uint64_t m_delivery = 0;
    uint64_t m_total = 0;
    uint64_t m_nested = 0;
};

// Runs the operations; false at the first difference.
bool RunAgainstModel(uint32_t seed) {
    CModel model(seed);
    g_actual.clear();
    g_script.clear();
    g_delivery = 0;
    for (uint64_t step = 0; !model.Done(); ++step) {
        const Op op = model.Next();
        RealApply(op);
        if (g_actual != model.Expected()) {
            ADD_FAILURE() << "top-level operation " << step << " (kind " << op.kind << ", frame " << op.frame
                          << ", value " << op.value << ") delivered differently";
            EXPECT_EQ(g_actual, model.Expected());
            return false;
        }
        // Covers id 0 and two ids past the last one handed out, which must all be invalid.
        for (FrameId id = 0; id < model.Slots() + 2; ++id) {
            if (FrIsValid(id) != int(model.Valid(id))) {
                ADD_FAILURE() << "top-level operation " << step << ": id " << id << " valid " << FrIsValid(id);
                return false;
            }
        }
        g_actual.clear();
        model.Expected().clear();
    }
    std::printf("frame model: %llu operations, %llu from inside handlers\n",
                static_cast<unsigned long long>(OPERATIONS), static_cast<unsigned long long>(model.Nested()));
    // Guards against a run that hardly nests: more than 5000 of the 20000 operations must come
    // from inside handlers.
    EXPECT_GT(model.Nested() * 4, OPERATIONS);
    return true;
}

TEST(FrameModel, SeededOperationsFromInsideHandlersAgreeWithTheModelAndLeakNothing) {
    std::printf("frame model seed %#x\n", SEED);
    CGrTestDevice device;
    // The recorder keeps a copy of every record the device sends: dropped before each count.
    const auto liveBlocks = [&device] {
        GrDeviceFlush(device.Get());
        device.Recorder().Clear();
        return MemDevLiveBlocks();
    };
    // Whatever the first start allocates and keeps is then part of the baseline and does not look
    // like a leak.
    FrInitialize(device.Get());  // first use of the tables and the log
    FrShutdown();
    const int64_t blocks = liveBlocks();
    {
        CTestAssertCatcher catcher;
        try {
            FrInitialize(device.Get());
            const bool agreed = RunAgainstModel(SEED);
            FrShutdown();
            if (!agreed)
                return;
        } catch (const TestAssertion & assertion) {
            FAIL() << "assertion at " << assertion.file << ":" << assertion.line;
        }
        // Swapping with an empty vector gives the memory back, whereas clear() would keep the
        // capacity allocated during the count below.
        std::vector<FrCall>().swap(g_actual);
        g_script.clear();
    }
    EXPECT_EQ(liveBlocks(), blocks);
}

} // namespace
