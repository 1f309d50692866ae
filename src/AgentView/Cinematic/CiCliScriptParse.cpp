// The cinematic script's bytes: commands read by the command table's argument lists, position
// tokens defined at parse time, and the section index over the commands.
#include "AgentView/Cinematic/CiCliScript.h"
#include "Base/rtl/Log.h"
#include "Engine/Map/Map.h"
#include "Net/Game/Protocol/CiCommand.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

namespace ICiCliScriptParse {
namespace {

// Commands 8 and 9 define a position token and are not kept as commands.
constexpr uint32_t OP_POSITION = 8;
constexpr uint32_t OP_POSITION_ON_GROUND = 9;

// Argument slots of the command table.
enum : uint32_t {
    // Several slots share one command field: distance, field of view, look token and A all end up
    // in `a`, so its meaning depends on the opcode. Numbers not listed here are read and ignored.
    SLOT_OPCODE = 0, SLOT_SECTION = 1, SLOT_TIME = 2,
    SLOT_DISTANCE = 7, SLOT_YAW = 8, SLOT_PITCH = 9, SLOT_CAMERA_MODE = 10,
    SLOT_FOV = 11, SLOT_FOV_MODE = 12, SLOT_LOOK_MODE = 13, SLOT_LOOK_TOKEN = 14, SLOT_LOOK_RELATIVE = 15,
    SLOT_A = 16, SLOT_B = 17, SLOT_C = 18,
    SLOT_POS_TOKEN = 19, SLOT_POS_X = 20, SLOT_POS_Y = 21, SLOT_POS_Z = 22,
    SLOT_GROUP = 23,
};

// Degrees as radians in -pi..pi.
float Radians(double degrees) {
    // Worked out in double before narrowing; 270 degrees becomes -pi/2.
    return float(std::remainder(degrees * std::numbers::pi / 180.0, 2.0 * std::numbers::pi));
}

// The command fields are integers, so angles and distances travel as raw float bits and are read
// back with CiCliFromBits.
uint32_t FloatBits(float value) {
    return std::bit_cast<uint32_t>(value);
}

// A position token's definition as it is read.
struct PositionDef {
    // Collects the token and coordinates while the fields are read; the point is made once the
    // argument list is finished, whatever their order.
    uint32_t token;
    int32_t  xyz[3];
};

} // namespace
} // namespace ICiCliScriptParse

using namespace ICiCliScriptParse;

// Reads a header byte, then commands up to the end of the data. A bad command stops the reading,
// but those before it are kept and still get their sections.
void CCiCliScript::Parse(uint32_t length, const uint8_t data[]) {
    if (length < 1 || !data) {
        LogPrintA(LOG_LEVEL_ERROR, "Invalid cinematic script received");
        return;
    }
    // Must be set before the first command: a header of 0 means the commands carry no group field.
    m_header = data[0];
    const uint8_t * at = data + 1;
    const uint8_t * end = data + length;
    while (at < end) {
        if (!ParseCommand(at, end)) {
            LogPrintA(LOG_LEVEL_ERROR, "Invalid cinematic script received");
            break;
        }
    }
    BuildSections();
}

// One command from `at`; false when its opcode has no list or its fields run past the end (a
// text it read stays in the pool, unused).
bool CCiCliScript::ParseCommand(const uint8_t *& at, const uint8_t * end) {
    // The opcode byte is only looked at here; `p` starts on the same byte, so the argument list
    // begins with it.
    const CiCommandArg * arg = CiCommandGet(*at);
    if (!arg)
        return false;
    CiCliCommand command = {};
    PositionDef position = {};
    const uint8_t * p = at;
    for (; arg->slot != CI_ARG_END; ++arg) {
        // Skipped without moving `p`, since the bytes are not there; the group stays 0.
        if (arg->slot == SLOT_GROUP && !m_header)
            continue;
        uint32_t value = 0;
        // `p` does not pass `end`, because a field moves it only after its size was checked, so
        // the subtraction can't wrap.
        const size_t room = size_t(end - p);
        switch (arg->encoding) {
        case CI_ARG_BYTE:
            if (room < 1)
                return false;
            value = p[0];
            p += 1;
            break;
        case CI_ARG_WORD:
            if (room < 2)
                return false;
            // Built byte by byte, low byte first, so the data needs no alignment: 0x10 0x27 gives
            // 10000.
            value = uint32_t(p[0]) | uint32_t(p[1]) << 8;
            p += 2;
            break;
        case CI_ARG_DWORD:
        case CI_ARG_DWORD_B:
            if (room < 4)
                return false;
            value = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
            p += 4;
            break;
        case CI_ARG_TEXT: {
            // UTF-16 units up to a 0 unit, which must be there.
            const uint8_t * q = p;
            std::vector<wchar_t> units;
            for (;;) {
                if (size_t(end - q) < 2)
                    return false;
                const wchar_t unit = wchar_t(uint32_t(q[0]) | uint32_t(q[1]) << 8);
                q += 2;
                if (!unit)
                    break;
                units.push_back(unit);
            }
            // The field's value becomes the text's offset in the string pool, which Text turns
            // back into a pointer.
            value = AddString(units.data(), units.size());
            p = q;
            break;
        }
        // The size of an unknown encoding isn't known, so nothing after it could be read.
        default: return false;
        }
        switch (arg->slot) {
        case SLOT_OPCODE: command.opcode = value; break;
        case SLOT_GROUP: command.group = value; break;
        case SLOT_SECTION: command.section = value; break;
        // Milliseconds to seconds, counted from the start of the section: 2500 gives 2.5.
        case SLOT_TIME: command.time = float(double(value) * 0.001); break;
        case SLOT_DISTANCE: command.a = FloatBits(float(value)); break;
        // The cast restores the sign of a 16-bit angle: 0xFFA6 is -90 degrees, stored as -pi/2.
        // Without it the value would be read as 65446.
        case SLOT_YAW: command.b = FloatBits(Radians(int16_t(value))); break;
        case SLOT_PITCH: command.c = FloatBits(Radians(int8_t(value))); break;
        case SLOT_CAMERA_MODE: command.d = value; break;
        // Eight signed bits limit the angle to 127 degrees. A 0 passes here and is handled in
        // Schedule.
        case SLOT_FOV: command.a = FloatBits(Radians(int8_t(value))); break;
        case SLOT_FOV_MODE:
        case SLOT_LOOK_MODE: command.b = value; break;
        case SLOT_LOOK_TOKEN: command.a = value; break;
        case SLOT_LOOK_RELATIVE: command.c = value; break;
        case SLOT_A: command.a = value; break;
        case SLOT_B: command.b = value; break;
        case SLOT_C: command.c = value; break;
        case SLOT_POS_TOKEN: position.token = value; break;
        case SLOT_POS_X: position.xyz[0] = int32_t(value); break;
        case SLOT_POS_Y: position.xyz[1] = int32_t(value); break;
        case SLOT_POS_Z: position.xyz[2] = int32_t(value); break;
        default: break;
        }
    }
    // Moved once the whole command has been read; a failed command leaves it on its own opcode.
    at = p;
    if (command.opcode == OP_POSITION || command.opcode == OP_POSITION_ON_GROUND) {
        Vec3 point = {float(position.xyz[0]), float(position.xyz[1]), float(position.xyz[2])};
        // The altitude is taken once, while parsing, and replaces the height the script gave.
        if (command.opcode == OP_POSITION_ON_GROUND)
            point.z = MapGetTerrainAltitude({point.x, point.y});
        // A token defined again replaces the earlier position. The definition holds from parsing
        // on, whatever section and time it names.
        m_posTokens[position.token] = point;
        return true;
    }
    m_commands.push_back(command);
    // Makes the section index valid for BuildSections. Skipped numbers stay {0, 0} and schedule
    // nothing: a first command in section 3 creates four entries.
    if (m_sections.size() <= command.section)
        m_sections.resize(command.section + 1, CiCliSection{0, 0});
    return true;
}

// Walking the commands: a change of section closes the one before; each section's commands
// are taken as contiguous.
void CCiCliScript::BuildSections() {
    // With no commands there is no first section to start from, and m_sections is left as it is.
    if (m_commands.empty())
        return;
    uint32_t current = m_commands[0].section;
    uint32_t first = 0;
    for (uint32_t i = 1; i < m_commands.size(); ++i) {
        if (m_commands[i].section == current)
            continue;
        // Sections 0, 0, 1, 1, 1 give {0, 2} and {2, 3}. A section that turned up again later
        // would overwrite its earlier run.
        m_sections[current] = {first, i - first};
        current = m_commands[i].section;
        first = i;
    }
    // The last run has no change of section after it, so it is closed here.
    m_sections[current] = {first, uint32_t(m_commands.size()) - first};
}

// Returns the pool's size before the insertion, which is where the text begins. `text` needs no
// terminator, and a length of 0 stores just the 0 unit.
uint32_t CCiCliScript::AddString(const wchar_t text[], size_t units) {
    const auto offset = uint32_t(m_strings.size());
    m_strings.insert(m_strings.end(), text, text + units);
    m_strings.push_back(0);
    return offset;
}
