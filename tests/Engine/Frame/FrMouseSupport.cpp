/*
 * Drives a frame tree with scripted mouse input and records what the frames receive as short text
 * lines. Run parses a step and either raises an event through the context or calls the frame
 * functions directly. The resulting messages arrive at LogProc, which logs them, runs an action
 * registered with On, and then hands over to FrDefaultProc. Logs, letters and actions live at file
 * level because the frame procedures are plain functions; SetUp clears them for each test. Frames
 * must be made before steps name them, since letters are resolved to ids when a step runs.
 */
#include "FrMouseSupport.h"
#include "Engine/Frame/FrRect.h"

#include <cstdarg>
#include <cstdio>
#include <sstream>

namespace {

std::vector<std::string>           g_log;
std::vector<FrMouseRecord>         g_records;
std::map<FrameId, char>            g_names;
// The key is a frame and a number whose low 16 bits are the message. The high half is 0 for any
// data, or the data value plus 1 for one value: message 45 with data 1 is 45 | 2 << 16 = 0x2002D.
std::map<std::pair<FrameId, uint32_t>, CFrameMouseTest::Action> g_actions;
bool                               g_logNonClient;

// Gives '-' for no frame and '?' for one without a letter. Letters are usually registered after
// FrCreate returns, so a line logged during a frame's own creation shows '?'.
char NameOf(FrameId id) {
    const auto found = g_names.find(id);
    return found == g_names.end() ? (id ? '?' : '-') : found->second;
}

std::string Line(const char * format, ...) {
    // Longer lines are cut to 95 characters, and vsnprintf still terminates them.
    char text[96];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

void LogMessage(const FrameMsg * msg, uintptr_t data) {
    const char name = NameOf(msg->frame);
    // Cast before the message is known, so it may be read only in the cases whose data really is a
    // mouse record.
    const auto * mouse = reinterpret_cast<const FrMouseRecord *>(data);
    switch (msg->message) {
    case FR_MSG_MOUSE_DOWN:
        // Copied by value, so a test can look at the record after the handler has returned.
        g_records.push_back(*mouse);
        g_log.push_back(Line("%c down %d in%u held%u", name, mouse->button, mouse->inside, mouse->pressed));
        break;
    case FR_MSG_MOUSE_UP:
        g_records.push_back(*mouse);
        g_log.push_back(Line("%c up %d in%u held%u", name, mouse->button, mouse->inside, mouse->pressed));
        break;
    case FR_MSG_MOUSE_MOVE:
        g_records.push_back(*mouse);
        g_log.push_back(Line("%c move in%u held%u", name, mouse->inside, mouse->pressed));
        break;
    case FR_MSG_MOUSE_TRACK:
        g_records.push_back(*mouse);
        g_log.push_back(Line("%c track", name));
        break;
    case FR_MSG_MOUSE_WHEEL:
        g_records.push_back(*mouse);
        // For the wheel, the record's button field carries the amount turned, not a button.
        g_log.push_back(Line("%c wheel %d", name, mouse->button));
        break;
    case FR_MSG_HOVER: g_log.push_back(Line("%c hover %u", name, unsigned(data))); break;
    case FR_MSG_DRAG_ENTER: g_log.push_back(Line("%c enter %u", name, unsigned(data))); break;
    case FR_MSG_DRAG_OVER: g_log.push_back(Line("%c over", name)); break;
    case FR_MSG_DROP: g_log.push_back(Line("%c drop", name)); break;
    case FR_MSG_DRAG_MOVE: g_log.push_back(Line("%c dragmove", name)); break;
    case FR_MSG_DRAG_END:
        g_log.push_back(Line("%c dragend %u", name, reinterpret_cast<const FrDragSourceRecord *>(data)->accept));
        break;
    case FR_MSG_DESTROY: g_log.push_back(Line("%c destroy", name)); break;
    case FR_MSG_NONCLIENT_STATE: {
        if (!g_logNonClient)
            break;
        const auto * nc = reinterpret_cast<const FrNonClientRecord *>(data);
        g_log.push_back(Line("%c nc p%u h%u m%x", name, nc->pressed, nc->hover, nc->changed));
        break;
    }
    case FR_MSG_MOVE_START:
    case FR_MSG_MOVE_END:
    case FR_MSG_SIZE_START:
    case FR_MSG_SIZE_END: {
        // Indexed by distance from FR_MSG_MOVE_START, so the four message numbers must be
        // consecutive and in this order.
        const char * what[] = {"movestart", "moveend", "sizestart", "sizeend"};
        // Read while the message is being handled, so the line shows whether the state bits were
        // already set or cleared at that moment.
        const uint32_t bits = FrMsgGetFrame(msg->frame)->state & (FR_STATE_MOVING | FR_STATE_SIZING);
        g_log.push_back(Line("%c %s s%x", name, what[msg->message - FR_MSG_MOVE_START], bits));
        break;
    }
    case FR_MSG_KEY_ACTION:
    case FR_MSG_KEY_ACTION_END: {
        const auto * key = reinterpret_cast<const FrKeyRecord *>(data);
        g_log.push_back(Line("%c %s %u f%x m%u", name, msg->message == FR_MSG_KEY_ACTION ? "key" : "end",
                             key->action, key->flags, key->modifiers));
        break;
    }
    case FR_MSG_CHAR: {
        const auto * key = reinterpret_cast<const FrKeyRecord *>(data);
        g_log.push_back(Line("%c char %c f%x", name, char(key->action & 0xFFFF), key->flags));
        break;
    }
    case FR_MSG_FOCUS: g_log.push_back(Line("%c focus %u", name, unsigned(data))); break;
    case FR_MSG_CHILD_NOTIFY: {
        const auto * notify = reinterpret_cast<const FrNotify *>(data);
        // Logged under the parent that is notified, with the child's letter last; other
        // notifications leave no line.
        if (notify->code == FR_NOTIFY_MOUSE)
            g_log.push_back(Line("%c child %c", name, NameOf(notify->frame)));
        break;
    }
    default: break;
    }
}

void LogProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (!msg->frame)
        return;
    LogMessage(msg, data);
    // Looks up the action for any data first, then the one for this exact data, so both can run
    // for one message. Adding 1 keeps data 0 distinct from the key that ignores data.
    for (uint32_t key : {msg->message, msg->message | uint32_t(data + 1) << 16}) {
        const auto found = g_actions.find({msg->frame, key});
        if (found != g_actions.end()) {
            // Copied because an action may call On for the same key, which would replace the
            // function while it runs.
            const CFrameMouseTest::Action action = found->second;
            action(msg, data);
        }
    }
    // Comes after the action, so the default handling sees what the action wrote into the record,
    // and also runs when the action destroyed the frame.
    FrDefaultProc(msg, data, result);
}

void BroadcastHook(uint32_t message, const void * record) {
    if (message != FR_MSG_HOVER_CHANGED)
        return;
    const auto * hover = static_cast<const FrHoverChangedRecord *>(record);
    g_log.push_back(Line("hovered %c from %c", NameOf(hover->hover), NameOf(hover->old)));
}

// A word that holds no hex digits makes stoul throw instead of yielding 0.
uint32_t Hex(const std::string & word) {
    return uint32_t(std::stoul(word, nullptr, 16));
}

// The child the next "make" frame's creation makes, and whether it takes the focus then.
struct CMadeChild {
    char     name;
    uint32_t style;
    bool     focus;
};
// Run fills this in before FrCreate, since MakerProc reads it while that call is still in
// progress.
CMadeChild g_madeChild;

// Creates the child from inside the parent's own FR_MSG_CREATE, so the child exists, and may hold
// the focus, before the parent's FrCreate has returned.
void MakerProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_CREATE) {
        const FrameId child = FrCreate(msg->frame, g_madeChild.style, uint32_t(g_madeChild.name), LogProc, 0, nullptr);
        // Registered before the focus call, so a focus line for the child shows its letter and not
        // '?'.
        g_names[child] = g_madeChild.name;
        FrSetPosition(child, {10, 10}, {50, 50});
        if (g_madeChild.focus)
            FrSetFocus(child);
    }
    LogProc(msg, data, result);
}

} // namespace

void CFrameMouseTest::SetUp() {
    CEvtTest::SetUp();
    m_context = EvtContextCreate(EVT_CTX_APPLICATION, nullptr, 0, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr);
    // The test clock continues from the context's last tick; each tick passes ++m_now, so time
    // moves forward.
    m_now = m_context->lastTickMs;
    TestTick(m_context, ++m_now);
    PropSetContext(m_context->prop);
    FrInitialize(m_device.Get());
    IFrame::LayoutPass();
    // Read after the layout pass, because the event helpers divide by this size to turn UI units
    // into fractions.
    m_screen = FrGetRootClientSize();
    g_log.clear();
    g_records.clear();
    g_names.clear();
    // The root takes presses too (flags 0x11) but has no procedure to log them.
    g_names[IFrame::Root()->msg.id] = 'R';
    g_actions.clear();
    // Installed after the logs are cleared, so hover changes during start-up leave no lines.
    FrTestSetBroadcastHook(BroadcastHook);
}

void CFrameMouseTest::TearDown() {
    FrTestSetBroadcastHook(nullptr);
    // Reset here because SetUp does not touch it; otherwise the extra lines would carry over into
    // the next test.
    g_logNonClient = false;
    FrShutdown();
    // Cleared only after FrShutdown, as frames destroyed there can still look up their actions in
    // LogProc.
    g_actions.clear();
    EvtEndCurrentContext();
    EXPECT_EQ(TestTick(m_context, ++m_now), 0);
    CEvtTest::TearDown();
}

FrameId CFrameMouseTest::Make(const FrMouseShape & shape) {
    // The parent must already have been made, so a scene lists parents before their children.
    const FrameId parent = shape.parent ? Id(shape.parent) : 0;
    const FrameId id = FrCreate(parent, shape.style, uint32_t(shape.name), LogProc, 0, nullptr);
    g_names[id] = shape.name;
    m_ids[shape.name] = id;
    FrSetPosition(id, {shape.x, shape.y}, {shape.w, shape.h});
    // With setFlags 0 the frame keeps the mouse flags it was created with.
    if (shape.setFlags)
        FrSetMouseFlags(id, shape.setFlags, 0);
    return id;
}

void CFrameMouseTest::Build(const std::vector<FrMouseShape> & shapes) {
    for (const FrMouseShape & shape : shapes)
        Make(shape);
    IFrame::LayoutPass();
    // Creation asks for a refresh; the pointer is nowhere yet.
    IFrame::MouseRefresh();
    // Drops the lines caused by building the scene, so the log starts with the first step.
    // Records() is not emptied here.
    g_log.clear();
}

// An unknown letter fails the test but does not stop it; the caller carries on with 0.
FrameId CFrameMouseTest::Id(char name) const {
    const auto found = m_ids.find(name);
    EXPECT_NE(found, m_ids.end()) << name;
    return found == m_ids.end() ? 0 : found->second;
}

void CFrameMouseTest::On(FrameId frame, uint32_t message, Action action) {
    // One action is kept per frame and key, so a second call replaces the first.
    g_actions[{frame, message}] = std::move(action);
}

void CFrameMouseTest::LogNonClientStates() {
    g_logNonClient = true;
}

std::vector<std::string> & CFrameMouseTest::Log() {
    return g_log;
}

std::vector<FrMouseRecord> & CFrameMouseTest::Records() {
    return g_records;
}

void CFrameMouseTest::Raise(uint32_t type, const EvtMousePayload & payload) {
    IEvt::Raise(m_context, type, sizeof(payload), &payload, false, true);
}

void CFrameMouseTest::Down(int32_t button, float x, float y, uint32_t modifiers, uint32_t flags) {
    // The mask changes before the event is raised, so a press reports its own button as held:
    // button 1 with nothing else down sends 0b10. Up clears the bit first, so a release no longer
    // includes it. On a screen 800 wide, x 400 is sent as 0.5.
    m_buttons |= 1u << button;
    Raise(EVT_MOUSE_DOWN, {button, flags, x / m_screen.x, y / m_screen.y, m_buttons, modifiers});
}

void CFrameMouseTest::Up(int32_t button, float x, float y, uint32_t modifiers) {
    m_buttons &= ~(1u << button);
    Raise(EVT_MOUSE_UP, {button, 0, x / m_screen.x, y / m_screen.y, m_buttons, modifiers});
}

void CFrameMouseTest::Move(float x, float y, uint32_t modifiers) {
    Raise(EVT_MOUSE_MOVE, {EVT_MOUSE_MOTION, 0, x / m_screen.x, y / m_screen.y, m_buttons, modifiers});
}

void CFrameMouseTest::Wheel(int32_t amount, float x, float y) {
    Raise(EVT_MOUSE_WHEEL, {amount, 0, x / m_screen.x, y / m_screen.y, m_buttons, 0});
}

void CFrameMouseTest::Relative(float dx, float dy) {
    // The deltas go out as given, without the division by the screen size that positions get.
    Raise(EVT_MOUSE_RELATIVE, {EVT_MOUSE_MOTION, 0, dx, dy, m_buttons, 0});
}

void CFrameMouseTest::Left() {
    // Carries no payload and leaves m_buttons alone, so buttons held when the pointer leaves are
    // still reported by later events.
    IEvt::Raise(m_context, EVT_MOUSE_LEFT, 0, nullptr, false, true);
}

// Steps: "down B X Y", "up B X Y", "move X Y", "wheel N X Y", "left", "drag F B FLAGS",
// "enddrag", "flags F +HEX|-HEX", "enable F 0|1", "destroy F", "refresh", "key9", "showui 0|1",
// "uihide F 0|1" (F's state bit 0x4000), "make F STYLE C STYLE [focus]" (F's creation makes its
// child C, which takes the focus on request; styles in hex), and
// "on F MSG[:DATA] accept|code N|drag B FLAGS|destroy G|disable G|enddrag".
void CFrameMouseTest::Run(const std::string & step) {
    std::istringstream in(step);
    std::string word;
    in >> word;
    // A number missing from the step leaves its variable at 0, with no error.
    int32_t n = 0;
    float x = 0, y = 0;
    char frame = 0;
    if (word == "down" || word == "up") {
        in >> n >> x >> y;
        word == "down" ? Down(n, x, y) : Up(n, x, y);
    } else if (word == "move") {
        in >> x >> y;
        Move(x, y);
    } else if (word == "wheel") {
        in >> n >> x >> y;
        Wheel(n, x, y);
    } else if (word == "left") {
        Left();
    } else if (word == "drag") {
        // Read as decimal, unlike the hex bits of "flags" and "make".
        uint32_t flags = 0;
        in >> frame >> n >> flags;
        FrBeginDrag(Id(frame), uint32_t(n), flags, 7, nullptr, 0);
    } else if (word == "enddrag") {
        FrEndDrag();
    } else if (word == "flags") {
        std::string change;
        in >> frame >> change;
        // The sign is cut off before parsing: "+11" sets 0x11 and "-11" clears it.
        const uint32_t bits = Hex(change.substr(1));
        change[0] == '+' ? FrSetMouseFlags(Id(frame), bits, 0) : FrSetMouseFlags(Id(frame), 0, bits);
    } else if (word == "enable") {
        in >> frame >> n;
        FrEnable(Id(frame), n);
    } else if (word == "destroy") {
        in >> frame;
        FrDestroy(Id(frame));
    } else if (word == "refresh") {
        IFrame::MouseRefresh();
    } else if (word == "showui") {
        in >> n;
        FrShowUi(n);
    } else if (word == "uihide") {
        in >> frame >> n;
        FrSetHiddenWithUi(Id(frame), n);
    } else if (word == "make") {
        std::string style, childStyle, focus;
        char child = 0;
        in >> frame >> style >> child >> childStyle >> focus;
        g_madeChild = {child, Hex(childStyle), focus == "focus"};
        const FrameId id = FrCreate(0, Hex(style), uint32_t(frame), MakerProc, 0, nullptr);
        g_names[id] = frame;
        m_ids[frame] = id;
        // MakerProc records the child only in g_names, so its id is found by letter here. The
        // validity test skips a destroyed frame that had the same letter.
        for (const auto & [made, name] : g_names) {
            if (name == child && FrIsValid(made))
                m_ids[child] = made;
        }
        FrSetPosition(id, {600, 500}, {100, 100});
        IFrame::LayoutPass();
    } else if (word == "key9") {
        // The call is finished before its result is pushed, so this line follows the lines of
        // messages it caused.
        g_log.push_back(IFrame::MouseCancelKey() ? "key9 1" : "key9 0");
    } else if (word == "on") {
        std::string message, action;
        in >> frame >> message >> action;
        const size_t colon = message.find(':');
        // Without a colon, substr takes the whole word. The message is a decimal number, and
        // "45:1" builds the same key LogProc forms for message 45 with data 1.
        uint32_t key = uint32_t(std::stoul(message.substr(0, colon)));
        if (colon != std::string::npos)
            key |= uint32_t(std::stoul(message.substr(colon + 1)) + 1) << 16;
        char other = 0;
        if (action == "accept") {
            // The data is cast unchecked, so "accept" belongs on a message that carries a drag
            // target record, just as "code" needs a hit record.
            On(Id(frame), key, [](const FrameMsg *, uintptr_t data) {
                *reinterpret_cast<const FrDragTargetRecord *>(data)->accept = 1;
            });
        } else if (action == "code") {
            in >> n;
            On(Id(frame), key, [n](const FrameMsg *, uintptr_t data) {
                *reinterpret_cast<const FrHitRecord *>(data)->code = uint32_t(n);
            });
        } else if (action == "drag") {
            uint32_t flags = 0;
            in >> n >> flags;
            On(Id(frame), key, [n, flags](const FrameMsg * msg, uintptr_t) {
                FrBeginDrag(msg->frame, uint32_t(n), flags, 7, nullptr, 0);
            });
        } else if (action == "destroy" || action == "disable") {
            in >> other;
            // Resolved when the step runs, not when the message arrives, so G must exist by then.
            const FrameId target = Id(other);
            const bool destroy = action == "destroy";
            On(Id(frame), key, [target, destroy](const FrameMsg *, uintptr_t) {
                // The action stays registered and can fire again after the target is gone.
                if (!FrIsValid(target))
                    return;
                destroy ? FrDestroy(target) : FrEnable(target, 0);
            });
        } else if (action == "enddrag") {
            On(Id(frame), key, [](const FrameMsg *, uintptr_t) { FrEndDrag(); });
        } else {
            ADD_FAILURE() << step;
        }
    } else {
        ADD_FAILURE() << step;
    }
}

void CFrameMouseTest::RunAll(const std::vector<std::string> & steps) {
    for (const std::string & step : steps)
        Run(step);
}
