// Development dump of a cinematic script: its commands, sections and tokens as text lines, the
// form tools/cinematic_script.py describes a built script in.
#include "AgentView/Cinematic/CiCliScript.h"

#ifdef OV_DEV
#include "Net/Game/Protocol/CiCommand.h"

#include <algorithm>
#include <bit>
#include <cstdio>

namespace ICiCliScriptDump {
namespace {

// Printable ASCII as it is, everything else as \uXXXX.
void AppendText(std::string * out, const wchar_t * text) {
    *out += '"';
    for (; *text; ++text) {
        // Cut to 16 bits, the unit prints as exactly four hex digits, so an escape takes six
        // characters and its ending zero, which fits the buffer.
        const auto unit = uint32_t(uint16_t(*text));
        if (unit >= 0x20 && unit < 0x7F && unit != '"' && unit != '\\') {
            *out += char(unit);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", unit);
            *out += escape;
        }
    }
    *out += '"';
}

void AppendFloat(std::string * out, float value) {
    char text[32];
    std::snprintf(text, sizeof text, " %.6f", double(value));
    *out += text;
}

void AppendWord(std::string * out, uint32_t value) {
    *out += ' ';
    *out += std::to_string(value);
}

// Whether field a, b or c (index 0-2) of a camera or field-of-view key holds float bits.
bool IsFloat(uint32_t opcode, uint32_t field) {
    // Opcodes 24 and 26 are left out because their fields hold no value of their own. Once
    // ResolveCamera or ResolveFov has filled such a key in, its opcode is 23 or 25 and the same
    // key prints as floats.
    return opcode == 23 || (opcode == 25 && field == 0);
}

// Whether the command's field a, b or c (index 0-2) holds a text.
bool IsText(uint32_t opcode, uint32_t field) {
    // Slots 16, 17 and 18 stand for a, b and c. An opcode without an argument table has no text
    // fields.
    for (const CiCommandArg * arg = CiCommandGet(opcode); arg && arg->slot != CI_ARG_END; ++arg)
        if (arg->slot == 16 + field && arg->encoding == CI_ARG_TEXT)
            return true;
    return false;
}

template <class Map>
std::vector<uint32_t> SortedKeys(const Map & map) {
    // An unordered map has no fixed order; sorting the tokens keeps dumps of equal scripts
    // comparable line by line.
    std::vector<uint32_t> keys;
    for (const auto & entry : map)
        keys.push_back(entry.first);
    std::sort(keys.begin(), keys.end());
    return keys;
}

} // namespace
} // namespace ICiCliScriptDump

using namespace ICiCliScriptDump;

// Writes the parsed script first, then the state of playing: the keys and events still queued, the
// clock and the flags. Keys that MoveTo has dropped no longer appear.
std::string CCiCliScript::DevDump() const {
    std::string out = "header " + std::to_string(m_header) + "\n";
    for (const CiCliCommand & c : m_commands) {
        out += "command";
        AppendWord(&out, c.opcode);
        AppendWord(&out, c.group);
        AppendWord(&out, c.section);
        AppendFloat(&out, c.time);
        const uint32_t fields[3] = {c.a, c.b, c.c};
        for (uint32_t f = 0; f < 3; ++f) {
            if (IsFloat(c.opcode, f)) {
                AppendFloat(&out, std::bit_cast<float>(fields[f]));
            } else if (IsText(c.opcode, f)) {
                out += ' ';
                // A text field is an offset in the string pool, and the text is read from there up
                // to its zero.
                AppendText(&out, &m_strings[fields[f]]);
            } else {
                AppendWord(&out, fields[f]);
            }
        }
        AppendWord(&out, c.d);
        out += '\n';
    }
    for (uint32_t n = 0; n < m_sections.size(); ++n)
        out += "section " + std::to_string(n) + " " + std::to_string(m_sections[n].first) + " " +
               std::to_string(m_sections[n].count) + "\n";
    for (uint32_t token : SortedKeys(m_posTokens)) {
        const Vec3 & p = m_posTokens.at(token);
        out += "position " + std::to_string(token);
        AppendFloat(&out, p.x);
        AppendFloat(&out, p.y);
        AppendFloat(&out, p.z);
        out += '\n';
    }
    for (uint32_t token : SortedKeys(m_charTokens)) {
        const CiCliCharToken & t = m_charTokens.at(token);
        out += "character " + std::to_string(token) + " " + std::to_string(t.agent) + " ";
        AppendText(&out, &m_strings[t.name]);
        out += '\n';
    }
    // The lists differ in container type, so pointers to their entries are gathered for one
    // printing loop. The order must match the names below.
    std::vector<const CiCliTimed *> keys[4];
    for (const CiCliTimed & k : m_cameraKeys)
        keys[0].push_back(&k);
    for (const CiCliTimed & k : m_fovKeys)
        keys[1].push_back(&k);
    for (const CiCliTimed & k : m_lookAtKeys)
        keys[2].push_back(&k);
    for (const CiCliTimed & k : m_events)
        keys[3].push_back(&k);
    const char * names[4] = {"camera", "fov", "lookat", "event"};
    for (uint32_t l = 0; l < 4; ++l) {
        for (const CiCliTimed * key : keys[l]) {
            const CiCliTimed & k = *key;
            out += std::string("key ") + names[l];
            AppendFloat(&out, k.time);
            AppendWord(&out, k.opcode);
            // For an event this is its group. A camera key may also show the turn direction that
            // AdvanceCamera chose.
            AppendWord(&out, k.flags);
            const uint32_t values[3] = {k.a, k.b, k.c};
            // Texts aren't looked up here: an event's text field prints as its pool offset.
            for (uint32_t f = 0; f < 3; ++f)
                IsFloat(k.opcode, f) ? AppendFloat(&out, std::bit_cast<float>(values[f])) : AppendWord(&out, values[f]);
            // Only look-at keys have a resolved point.
            AppendFloat(&out, k.point.x);
            AppendFloat(&out, k.point.y);
            AppendFloat(&out, k.point.z);
            out += '\n';
        }
    }
    char clock[64];
    // The flags are decimal: 10 is CISCRIPT_PREPARED (8) plus CISCRIPT_MOVING (2).
    std::snprintf(clock, sizeof clock, "time %.6f flags %u\n", double(m_t), m_flags);
    return out + clock;
}
#endif
