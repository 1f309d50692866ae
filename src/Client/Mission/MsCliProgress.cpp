// The progress bars of the mission status: up to 32, filled by the server and advanced by the
// client between updates.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Client/Mission/MsCliContext.h"
#include "Engine/Frame/Frame.h"

#include <algorithm>
#include <cstring>

using MissionClient::CContext;
using MissionClient::ProgressBar;

namespace IMsCliProgress {

// Keeps progress bars in a fixed array by index, with barOrder listing the occupied indices in
// order of creation. Message 421 creates a bar, 423 replaces its numbers, 424 its two strings, and
// 422 removes it; accepted messages are broadcast with the bar's index. Between messages the
// client moves the fractions forward by their rates. The array and barOrder must change together,
// because the advance step follows barOrder without a null check.
constexpr uint32_t TEXT_UNITS = 122;

struct Msg421 {
    uint32_t code, index;
    wchar_t  caption[TEXT_UNITS];
    wchar_t  text[TEXT_UNITS];
    uint32_t value, rate, fraction, p0, p1;
};
static_assert(sizeof(Msg421) == 516);

struct Msg423 {
    uint32_t code, index, value, rate, fraction, p0, p1;
};
static_assert(sizeof(Msg423) == 28);

struct Msg424 {
    uint32_t code, index;
    wchar_t  caption[TEXT_UNITS];
    wchar_t  text[TEXT_UNITS];
};
static_assert(sizeof(Msg424) == 496);

struct MsgIndex {
    uint32_t code, index;
};

// Reinterprets the word's bits as a float rather than converting its number: 0x3F800000 gives 1.0.
// The copy avoids reading an integer through a float pointer.
float Bits(uint32_t word) {
    float value;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

// Within 0..1; what is not at least 0 (a NaN too) becomes 0.
float Clamp(float fraction) {
    if (!(fraction >= 0.0f))
        return 0.0f;
    return fraction > 1.0f ? 1.0f : fraction;
}

// An empty slot becomes no string at all, which MsCliProgressGetEntry reports as a null pointer.
std::optional<std::wstring> Text(const wchar_t (&slot)[TEXT_UNITS]) {
    const size_t length = MsCliSlotLength(slot);
    if (!length)
        return std::nullopt;
    return std::wstring(slot, length);
}

void SetValues(ProgressBar * bar, uint32_t value, uint32_t rate, uint32_t fraction, uint32_t p0, uint32_t p1) {
    // Keeps the low byte as a signed number, so 255 is stored as -1.
    bar->value = int8_t(uint8_t(value));
    bar->rate = Bits(rate);
    bar->fraction = Clamp(Bits(fraction));
    bar->pair[0] = p0;
    bar->pair[1] = p1;
}

void Post(uint32_t message, uint32_t index) {
    const uint32_t notice[] = {index};
    FrBroadcastMessage(message, notice, 0);
}

// The bar at index, or null (logged) when the message names none.
ProgressBar * Existing(CContext * c, uint32_t code, uint32_t index) {
    // The range test comes first, since the index is the server's and would otherwise reach past
    // the array.
    ProgressBar * bar = index < MSCLI_PROGRESS_BARS ? c->bars[index].get() : nullptr;
    if (!bar)
        LogPrintA(LOG_LEVEL_ERROR, "Mission: message %u for progress bar %u ignored: no such bar", code, index);
    return bar;
}

} // namespace IMsCliProgress

using namespace IMsCliProgress;

// Empties the array and barOrder together; an index left in barOrder would make the next advance
// dereference null.
void MsCliProgressReset(CContext * context) {
    for (auto & bar : context->bars)
        bar.reset();
    context->barOrder.clear();
}

// The entry is zeroed before the lookup, so a false return leaves nothing stale in it. Its strings
// point into the bar and last until the bar is removed or its texts are replaced.
bool MsCliProgressGetEntry(uint32_t index, MsCliProgressEntry * entry) {
    ASSERT(entry);
    *entry = {};
    const ProgressBar * bar = index < MSCLI_PROGRESS_BARS ? MsCliGetContext()->bars[index].get() : nullptr;
    if (!bar)
        return false;
    *entry = {bar->index,
              bar->caption ? bar->caption->c_str() : nullptr,
              bar->text ? bar->text->c_str() : nullptr,
              bar->value,
              bar->rate,
              bar->fraction,
              {bar->pair[0], bar->pair[1]}};
    return true;
}

// With a fraction of 0.5, a rate of 0.25 and a step of 1 the bar moves to 0.75; a further step of
// 2 would give 1.25 and is held at 1. A negative rate runs down to 0.
void MsCliAdvanceProgress(float step) {
    CContext * c = MsCliGetContext();
    for (uint32_t index : c->barOrder) {
        ProgressBar * bar = c->bars[index].get();
        bar->fraction = Clamp(bar->fraction + step * bar->rate);
    }
}

int MsCliOnMsg421(const void * record, void *) {
    const auto * msg = static_cast<const Msg421 *>(record);
    CContext * c = MsCliGetContext();
    // A taken index is refused rather than overwritten, which also keeps barOrder free of
    // duplicates. Message 422 has to free it first.
    if (msg->index >= MSCLI_PROGRESS_BARS || c->bars[msg->index]) {
        LogPrintA(LOG_LEVEL_ERROR, "Mission: message 421 for progress bar %u ignored: %s", msg->index,
                  msg->index >= MSCLI_PROGRESS_BARS ? "the index is out of range" : "the index is taken");
        return 1;
    }
    auto bar = std::make_unique<ProgressBar>();
    bar->index = msg->index;
    bar->caption = Text(msg->caption);
    bar->text = Text(msg->text);
    SetValues(bar.get(), msg->value, msg->rate, msg->fraction, msg->p0, msg->p1);
    c->bars[msg->index] = std::move(bar);
    c->barOrder.push_back(msg->index);
    Post(UI_MSG_MISSION_PROGRESS_A, msg->index);
    return 1;
}

int MsCliOnMsg422(const void * record, void *) {
    const auto * msg = static_cast<const MsgIndex *>(record);
    CContext * c = MsCliGetContext();
    if (!Existing(c, 422, msg->index))
        return 1;
    // Posted while the bar still exists, so a listener called during the broadcast can read it.
    Post(UI_MSG_MISSION_PROGRESS_B, msg->index);
    c->bars[msg->index].reset();
    // The search must succeed, since erasing the end iterator is undefined. It does because 421
    // adds the index along with the bar.
    c->barOrder.erase(std::find(c->barOrder.begin(), c->barOrder.end(), msg->index));
    return 1;
}

int MsCliOnMsg423(const void * record, void *) {
    const auto * msg = static_cast<const Msg423 *>(record);
    ProgressBar * bar = Existing(MsCliGetContext(), 423, msg->index);
    if (!bar)
        return 1;
    SetValues(bar, msg->value, msg->rate, msg->fraction, msg->p0, msg->p1);
    Post(UI_MSG_MISSION_PROGRESS_C, msg->index);
    return 1;
}

int MsCliOnMsg424(const void * record, void *) {
    const auto * msg = static_cast<const Msg424 *>(record);
    ProgressBar * bar = Existing(MsCliGetContext(), 424, msg->index);
    if (!bar)
        return 1;
    // Both strings are replaced: an empty slot removes the earlier text. The numbers stay as they
    // were.
    bar->caption = Text(msg->caption);
    bar->text = Text(msg->text);
    Post(UI_MSG_MISSION_PROGRESS_C, msg->index);
    return 1;
}
