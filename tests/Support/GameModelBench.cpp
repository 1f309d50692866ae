/*
 * Records what a game model does to the outside as one ordered list of text lines. While a bench
 * exists, its hooks stand in the downloader, the frame broadcasts and the agent view, and each
 * turns a call into a line. Completion callbacks are also kept, so a test can finish the downloads
 * when it chooses and then take the lines. The state is global to this file, so only one bench may
 * exist at a time.
 */
#include "Support/GameModelBench.h"
#include "AgentView/Objects/AvItem.h"
#include "Engine/Frame/Frame.h"
#include "Net/Game/Download/Dn.h"

#include <algorithm>
#include <utility>

namespace {

std::vector<std::string>     g_lines;
std::vector<DnCallback>      g_callbacks;
CGameModelBench::Formatter   g_formatter;

void OnBroadcast(uint32_t message, const void * record) {
    std::string line = g_formatter(message, record);
    if (!line.empty())
        g_lines.push_back(line);
}

void OnRequest(uint32_t count, const uint32_t ids[], uint32_t flags) {
    std::string line = "DnRequestFiles(";
    line += std::to_string(flags);
    line += ", ";
    line += GmbWords(ids, count);
    line += ')';
    g_lines.push_back(line);
}

void OnAddCallback(DnCallback callback, uint32_t list) {
    std::string line = "DnAddCompletionCallback(";
    line += std::to_string(list);
    line += ')';
    g_lines.push_back(line);
    // Adding a callback twice writes two lines but keeps one entry, so it runs once.
    if (std::find(g_callbacks.begin(), g_callbacks.end(), callback) == g_callbacks.end())
        g_callbacks.push_back(callback);
}

void OnRemoveCallback(DnCallback callback) {
    g_lines.push_back("DnRemoveCompletionCallback");
    g_callbacks.erase(std::remove(g_callbacks.begin(), g_callbacks.end(), callback), g_callbacks.end());
}

void OnAgentView(const std::string & line) {
    g_lines.push_back(line);
}

const DnTestHooks g_dnHooks = {OnRequest, OnAddCallback, OnRemoveCallback};

} // namespace

std::string GmbWords(const uint32_t words[], uint32_t count) {
    std::string text = "[";
    for (uint32_t i = 0; i < count; ++i) {
        if (i)
            text += ' ';
        text += std::to_string(words[i]);
    }
    text += ']';
    return text;
}

CGameModelBench::CHooks::CHooks(Formatter formatter) {
    g_formatter = formatter;
    // Emptied before the hooks go in, so nothing from an earlier bench is left.
    g_lines.clear();
    g_callbacks.clear();
    DnTestSetHooks(&g_dnHooks);
    FrTestSetBroadcastHook(OnBroadcast);
    AvDevSetHook(OnAgentView);
}

CGameModelBench::CHooks::~CHooks() {
    AvDevSetHook(nullptr);
    FrTestSetBroadcastHook(nullptr);
    DnTestSetHooks(nullptr);
    g_lines = {};
    g_callbacks = {};
}

CGameModelBench::CGameModelBench(Formatter formatter) : m_hooks(formatter) {}

CGameModelBench::~CGameModelBench() = default;

std::vector<std::string> CGameModelBench::Take() {
    return std::exchange(g_lines, {});
}

void CGameModelBench::CompleteDownloads() {
    // The list is taken out before the calls, because a callback may add or remove entries and
    // would upset a loop over the live list. Those added meanwhile wait for the next call.
    const std::vector<DnCallback> callbacks = std::exchange(g_callbacks, {});
    for (DnCallback callback : callbacks)
        callback();
}

size_t CGameModelBench::Callbacks() const {
    return g_callbacks.size();
}
