/*
 * Gives the mission client tests their common ground: notifications rendered as lines of text,
 * server messages built as wire bytes, a generated map to stand on, and fixtures for the clock and
 * the chat messages. The fixture hands the formatter to its bench, and the tests compare the lines
 * that come out. The formatter can also answer: for a load notice it writes a refusal back through
 * the record when a file-level flag is set.
 */
#include "MsCliTestSupport.h"
#include "Base/rtl/Time.h"
#include "Client/Communication/CommCli.h"
#include "Client/Friends/Friend.h"
#include "Client/Mission/MsCli.h"
#include "Engine/Map/MapData.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Services/MsProgress.h"
#include "Base/rtl/File.h"
#include "Support/GameMsgDriver.h"
#include "Support/TestText.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <cstring>

namespace {

// Shared by all tests in the program and not reset by the fixture, so a test that sets it has to
// clear it again.
bool g_rejectLoads;

// Null stays unquoted, which keeps it apart from the empty text "" and from a text that reads
// "null".
std::string Quote(const wchar_t * text) {
    if (!text)
        return "null";
    std::string out(1, '"');
    out += TestNarrow(text);
    out += '"';
    return out;
}

// Null and empty text both give an empty string here.
std::string Words(const uint16_t * text) {
    std::string out;
    for (; text && *text; ++text) {
        char word[8];
        std::snprintf(word, sizeof word, "%s%x", out.empty() ? "" : ".", *text);
        out += word;
    }
    return out;
}

// Used for added and changed friends alike, so both kinds of line show an entry in the same form.
std::string Entry(const FriendEntry * e) {
    return std::to_string(e->id) + " type " + std::to_string(e->type) + " status " + std::to_string(e->status) + " " +
           Quote(e->name) + " " + Quote(e->charName);
}

} // namespace

std::string MsCliTestFormat(uint32_t message, const void * record) {
    const auto * w = static_cast<const uint32_t *>(record);
    // The second view of the record, for messages that carry a number in the pointer itself, such
    // as the district. In those cases w must not be read.
    const auto value = uint32_t(reinterpret_cast<uintptr_t>(record));
    char line[128];
    switch (message) {
    case UI_MSG_CHAR_TEXTS61: {
        const auto * n = static_cast<const MsCliTextNotice *>(record);
        // Only the presence of the second text is shown, not its content. %g drops trailing zeros,
        // so a scale of 1.0 prints as 1.
        std::snprintf(line, sizeof line, " %s %u %g %08x", n->second ? "second" : "null", n->zero, double(n->scale),
                      n->colour);
        return "TEXTS61 " + Quote(n->text) + line;
    }
    // The record points to the text pointer and not to the text, hence the extra dereference.
    case UI_MSG_MISSION_S384: return "S384 " + Quote(*static_cast<const wchar_t * const *>(record));
    case UI_MSG_MISSION_MAP_FLAGS: return "MAP_FLAGS";
    case UI_MSG_MISSION_CLOCK_A: return "CLOCK_A";
    case UI_MSG_MISSION_CLOCK_B: {
        const auto * n = static_cast<const MsCliClockNotice *>(record);
        return "CLOCK_B " + std::to_string(n->flagA) + " " + std::to_string(n->flagB) + " " + Quote(n->caption);
    }
    case UI_MSG_MISSION_S399: return "S399";
    case UI_MSG_MISSION_S397: {
        const auto * n = static_cast<const MsCliS397Notice *>(record);
        return "S397 " + GmbWords(n->blob, 4) + " " + Quote(n->name) + " " + std::to_string(n->value) + " " +
               std::to_string(n->count);
    }
    case UI_MSG_MISSION_S400: return "S400 " + GmbWords(w, 1);
    case UI_MSG_MISSION_S401: return "S401 " + GmbWords(w, 1);
    case UI_MSG_MISSION_S409: return "S409 " + GmbWords(w, 2);
    case UI_MSG_MISSION_S438: return "S438 " + GmbWords(w, 3);
    case UI_MSG_MISSION_PROGRESS_A: return "PROGRESS_A " + GmbWords(w, 1);
    case UI_MSG_MISSION_PROGRESS_B: return "PROGRESS_B " + GmbWords(w, 1);
    case UI_MSG_MISSION_PROGRESS_C: return "PROGRESS_C " + GmbWords(w, 1);
    case UI_MSG_MISSION_DISTRICT_CHANGED: return "DISTRICT " + std::to_string(value);
    case UI_MSG_MISSION_S426: return "S426 " + GmbWords(w, 3);
    case UI_MSG_MISSION_10E: return "CLOSED " + GmbWords(w, 1);
    case UI_MSG_MISSION_110: {
        const auto * n = static_cast<const MsCliTravelAnswer *>(record);
        return "ANSWER " + std::to_string(n->result) + " " + std::to_string(n->descriptor[0]) + " " +
               std::to_string(n->value);
    }
    case UI_MSG_MISSION_111: {
        const auto * n = static_cast<const MsCliSkillFiles *>(record);
        // The count in the record decides how many ids are printed.
        return "SKILL_FILES " + GmbWords(n->ids, n->count);
    }
    case UI_MSG_MISSION_096: {
        const auto * n = static_cast<const MsCliLoadNoticeRecord *>(record);
        // The notice's sender reads its answer through this pointer. Without the flag the result
        // is left as the sender set it.
        if (g_rejectLoads)
            *n->result = 0;
        // The name is turned back into its file id, which makes the line printable. The angle gets
        // four decimals where the position gets two.
        std::snprintf(line, sizeof line, "LOAD %u map %u kind %u %.2f %.2f %.4f %u", FileNameToId(n->name), n->map,
                      n->kind, double(n->x), double(n->y), double(n->angle), n->d);
        return line;
    }
    case UI_MSG_CHAT_PLAYER: {
        const auto * n = static_cast<const CommCliChatNotice *>(record);
        return "CHAT " + std::to_string(n->channel) + " " + Words(n->text);
    }
    case UI_MSG_FRIEND_ADDED: return "FRIEND_ADDED " + Entry(static_cast<const FriendEntry *>(record));
    // This message is expected without a record; the question mark makes an unexpected one fail
    // the comparison.
    case UI_MSG_FRIEND_REQUEST_FAILED: return record ? "FRIEND_REQUEST_FAILED ?" : "FRIEND_REQUEST_FAILED";
    case UI_MSG_FRIEND_REMOVED: return "FRIEND_REMOVED " + std::to_string(value);
    case UI_MSG_FRIEND_NAME_CHANGED: {
        const auto * n = static_cast<const FriendNameNotice *>(record);
        return "FRIEND_NAME_CHANGED " + Quote(n->name) + " " + std::to_string(n->result);
    }
    case UI_MSG_FRIEND_CHANGED: {
        // The entry already holds the new values, so the old ones are added behind it: a status
        // change from 0 to 2 at type 1 reads "type 1 status 2" and ends in "was 1/0".
        const auto * n = static_cast<const FriendChangeNotice *>(record);
        return "FRIEND_CHANGED " + Entry(n->entry) + " was " + std::to_string(n->oldType) + "/" +
               std::to_string(n->oldStatus);
    }
    default: return {};
    }
}

void MsCliTestRejectLoads(bool on) {
    g_rejectLoads = on;
}

// The length in front counts 16-bit units, not bytes, and no terminator is sent. After its count
// of 3, L"TAG" becomes 54 00 41 00 47 00.
std::vector<uint8_t> GmdStr(const std::wstring & text) {
    std::vector<uint8_t> out = GmdU16(uint32_t(text.size()));
    for (wchar_t c : text) {
        out.push_back(uint8_t(c));
        out.push_back(uint8_t(c >> 8));
    }
    return out;
}

// Joins the fields without padding or a total length, so their order and widths must match the
// message's layout exactly.
std::vector<uint8_t> GmdMsg(uint32_t code, std::initializer_list<std::vector<uint8_t>> fields) {
    std::vector<uint8_t> out = GmdU16(code);
    for (const auto & field : fields)
        out.insert(out.end(), field.begin(), field.end());
    return out;
}

void MsCliTestOpenGeneratedMap() {
    std::ifstream in(OV_CONTENT_ROOT "/terrain/map.dat", std::ios::binary);
    const std::string stored{std::istreambuf_iterator<char>(in), {}};
    MsProgress progress;
    MsProgressInit(&progress, nullptr, nullptr);
    TArray<uint8_t> bloated;
    const auto * image = reinterpret_cast<const uint8_t *>(stored.data());
    // The stored image has to be expanded before it can be loaded. If the file is missing or the
    // expansion fails, the current map stays as it was and nothing is reported here, so the caller
    // notices only by the map.
    if (!stored.empty() &&
        MapDataBloat(L"m", stored.size(), image, MAP_KIND_CLIENT, MAP_VARIANT_BLOATED, &progress, &bloated))
        MapSetCurrent(MapDataLoad(MAP_KIND_CLIENT, L"m", bloated.Count(), bloated.Data(), &progress));
}

MsCliTest::MsCliTest() : m_bench(MsCliTestFormat) {
    // Starts 65,536 ms before the millisecond clock wraps, with the calendar at its epoch.
    TimeSetThreadClock(0xFFFF0000u, TIME_EPOCH_FILETIME);
    TimeUseThreadClocks();
}

MsCliTest::~MsCliTest() {
    // Runs before the bench member is destroyed, so the bench goes away on the real clock.
    TimeUseRealClock();
}

// Keeps the chat messages registered for as long as the object lives; the destructor takes them
// back so that later tests start without them.
CCommGroup::CCommGroup() {
    CommCliRegisterMessages();
}

CCommGroup::~CCommGroup() {
    CommCliUnregisterMessages();
}
