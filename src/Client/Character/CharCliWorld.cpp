// Character messages that reach other parts of the program: file downloads (106), position and
// agent sounds (169, 170), a character's model refresh (191), the skill preferences (224) and the
// character preference blob (182).
#include "AgentView/Character/AvChar.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliInternal.h"
#include "Client/Character/CharCliPeers.h"
#include "Client/CliRecord.h"
#include "Engine/Map/MapNav.h"
#include "Engine/Sound/Snd.h"
#include "Net/Game/Download/Dn.h"

#include <algorithm>

namespace ICharCliWorld {

// Each message handler opens with a CCliCall that takes its arguments, then passes the request on
// to the download, sound, agent view or frame code. Two lists in the shared CharCliContext outlive
// a call: the file ids already requested, and the handles of position sounds, which
// CharCliStopSounds empties. Sound file ids pass through FileName first, so one out of range is
// logged and dropped before any sound call. Agent sounds go to the agent view and leave no handle
// here.
constexpr uint32_t DOWNLOAD_FLAGS = 20;
constexpr uint32_t POSITION_SOUND_FLAGS = 1;
constexpr uint32_t AGENT_SOUND_FLAGS = 4;

// The archive name of a file id from the server; false (logged) for an id no file can have.
bool FileName(const char operation[], uint32_t file, wchar_t name[FILE_NAME_CHARS]) {
    if (file < 1 || file > FILE_MAX_ID) {
        LogPrintA(LOG_LEVEL_ERROR, "%s (file %u): not a file id, ignored", operation, file);
        return false;
    }
    FileIdToName(file, name);
    return true;
}

// Ends and releases one handle; the caller must also take it out of context->sounds, since it is
// closed afterwards.
void StopSound(HSound sound) {
    SndStop(sound, CHARCLI_SOUND_FADE_MS);
    HandleClose(sound);
}

} // namespace ICharCliWorld

using namespace ICharCliWorld;

void CharCliOnDownloadRequest(uint32_t file) {
    CCliCall("CharCliOnDownloadRequest").U(file);
    std::vector<uint32_t> & downloads = CharCliGetContext()->downloads;
    // The list stays sorted, so one binary search finds either the file, already requested and
    // ignored, or the place where inserting it keeps the order.
    const auto at = std::lower_bound(downloads.begin(), downloads.end(), file);
    if (at != downloads.end() && *at == file)
        return;
    downloads.insert(at, file);
    DnRequestFiles(1, &file, DOWNLOAD_FLAGS);
}

void CharCliOnPositionSound(const AgPosition * point, uint32_t file) {
    CCliCall("CharCliOnPositionSound").Pos(point).U(file);
    wchar_t name[FILE_NAME_CHARS];
    if (!FileName("CharCliOnPositionSound", file, name))
        return;
    CharCliContext * context = CharCliGetContext();
    // At the limit the oldest sound, at the front, makes room for the new one.
    if (context->sounds.size() >= CHARCLI_SOUND_LIMIT) {
        StopSound(context->sounds.front());
        context->sounds.erase(context->sounds.begin());
    }
    const float xy[2] = {point->x, point->y};
    // The message gives only a ground point, so the height comes from the map.
    const Vec3 position = {point->x, point->y, MapGetAltitude(xy, 1.0f)};
    if (HSound sound = SndPlayAt(name, POSITION_SOUND_FLAGS, position, 0.0f))
        context->sounds.push_back(sound);
}

void CharCliStopSounds(CharCliContext * context) {
    for (HSound sound : context->sounds)
        StopSound(sound);
    context->sounds = {};
}

void CharCliOnAgentSound(uint32_t agent, uint32_t file) {
    CCliCall("CharCliOnAgentSound").U(agent).U(file);
    wchar_t name[FILE_NAME_CHARS];
    if (FileName("CharCliOnAgentSound", file, name))
        AvCharPlaySound(agent, name, AGENT_SOUND_FLAGS);
}

void CharCliOnCharacterRefresh(uint32_t agent) {
    CCliCall("CharCliOnCharacterRefresh").U(agent);
    if (!agent)
        return;
    AvCharRefreshModelFor(agent);
    // Only the player's own agent is announced to the UI. The id itself travels in the pointer
    // argument, which is not an address to read.
    if (agent == CharCliGetPlayerAgentId())
        FrBroadcastMessage(UI_MSG_CHARACTER_REFRESH, reinterpret_cast<const void *>(uintptr_t(agent)), 0);
}

void CharCliOnSkillPrefs(uint32_t value, uint32_t n) {
    CCliCall("CharCliOnSkillPrefs").U(value).U(n);
    CharCliPeerSetSkillPrefs(n);
    FrBroadcastMessage(UI_MSG_SKILL_PREFS, reinterpret_cast<const void *>(uintptr_t(n)), 0);
    // Unlike n above, value is passed by address, and the array ends with this call.
    const uint32_t payload[] = {value};
    FrBroadcastMessage(UI_MSG_SKILLBAR_CHANGED, payload, 0);
}

void CharCliOnMsg182(uint32_t count, const uint8_t * bytes) {
    CCliCall("CharCliOnMsg182").U(count).Bytes(bytes, count);
    CharCliPeerImportPrefs(count, bytes);
}
