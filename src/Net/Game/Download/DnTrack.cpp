/*
 * Turns the file client's raw counters into the progress the windows show. DnTrackBegin stores a
 * baseline and resets the shared state; each DnTrackGet then advances the estimate and the rate,
 * so the result depends on earlier calls as well as on the counters passed in. Estimate moves a
 * bar value that does not fall until the next begin, and Rate averages recent growth.
 */
#include "Net/Game/Download/DnTrack.h"
#include "Net/Game/Download/DnArchive.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Time.h"

#include <cstdint>

namespace IDnTrack {

constexpr uint32_t COMMIT_MS = 5000;
constexpr int64_t TYPICAL_FILE = 15360;
constexpr int64_t BLEND_FILES = 32;
constexpr int64_t MORE_FILES_BYTES = 131072;
constexpr uint32_t RING = 8;
// The byte estimate stops one step short; the last step is taken when all created files are
// released.
constexpr uint32_t LAST_STEP = DN_PROGRESS_FULL - 1;

struct Sample {
    uint32_t bytes;
    uint32_t ms;
};

bool s_tracking;
bool s_held;
bool s_foreground;
FcStats s_baseline;
uint32_t s_value;
// Bytes already paid for by the steps in s_value.
uint32_t s_accounted;
uint32_t s_lastReleased;
uint32_t s_lastMs;
uint32_t s_skipped;
Sample s_ring[RING];
uint32_t s_newest;
uint32_t s_commitMs;

uint32_t Estimate(const FcStats & stats, uint32_t now) {
    // While held or waiting the bar stands still, and a full bar stays full.
    if (s_value == DN_PROGRESS_FULL || s_held || stats.waiting)
        return s_value;
    if (stats.released == stats.created)
        return s_value = DN_PROGRESS_FULL;
    const int64_t bytes = DnTrackBytes(stats);
    const int64_t files = int64_t(stats.received - s_baseline.received) - int64_t(stats.satisfied - s_baseline.satisfied);
    int64_t average = TYPICAL_FILE;
    if (files > 0) {
        average = (bytes - stats.fileBytes) / files;
        // Few files say little about the size, so the average is drawn towards the typical one: 8
        // files averaging 23552 bytes give (8192 * 8 + 15360 * 32) / 32 = 17408.
        if (files < BLEND_FILES)
            average = ((average - TYPICAL_FILE) * files + TYPICAL_FILE * BLEND_FILES) / BLEND_FILES;
    }
    // The file now arriving is left out of the waiting ones, because its rest is known exactly and
    // added below.
    const int64_t inProgress = (stats.fileSize && stats.received < stats.created) ? 1 : 0;
    const int64_t waiting = int64_t(stats.created) - stats.received - inProgress;
    const int64_t remaining = waiting * average + (waiting > 0 ? MORE_FILES_BYTES : 0) +
                              (int64_t(stats.fileSize) - stats.fileBytes);

    // Files released faster than one per 10 ms came without a download: they count for nothing.
    const uint32_t elapsed = (now - s_lastMs) / 10;
    const uint32_t releasedSince = stats.released - s_lastReleased;
    // After 50 ms five releases count; if there were 12, the other 7 are skipped.
    if (releasedSince > elapsed)
        s_skipped += releasedSince - elapsed;
    s_lastMs = now;
    s_lastReleased = stats.released;

    // Keeps the bar from running ahead of the released files, counting one more as under way. With
    // 100 created, 24 released and nothing skipped, the bound on a 4096 scale is 1024. Skipped
    // files leave both sides of the ratio.
    const int64_t divisor = int64_t(stats.created) - s_skipped - s_baseline.released;
    const int64_t bound = divisor > 0 ? (int64_t(DN_PROGRESS_FULL) *
                                             (int64_t(stats.released) - s_skipped - s_baseline.released + 1) +
                                         divisor / 2) / divisor
                                      : DN_PROGRESS_FULL;
    while (s_value < LAST_STEP) {
        // Spreads the bytes not yet accounted for over the steps left, rounded up. 8190 bytes over
        // 4095 steps cost 2 each, so 100 received bytes pay for 50 steps if the bound allows. When
        // more files appear, later steps cost more and the bar does not move back.
        const int64_t step = (bytes + remaining - s_accounted - s_value + LAST_STEP - 1) / (LAST_STEP - s_value);
        if (bytes - s_accounted < step || int64_t(s_value) >= bound)
            break;
        s_accounted += uint32_t(step);
        ++s_value;
    }
    return s_value;
}

uint32_t Rate(uint32_t bytes, uint32_t now) {
    // Samples are stored when bytes have arrived, so a stall leaves the ring as it is.
    if (bytes > s_ring[s_newest].bytes) {
        s_newest = (s_newest + 1) % RING;
        s_ring[s_newest] = {bytes, now};
    }
    uint32_t byteSum = 0, timeSum = 0, pairs = 0;
    // Walks the seven neighbouring pairs from oldest to newest. Unused slots hold 0 bytes and are
    // passed over, so the first sample alone gives no rate.
    for (uint32_t i = 1; i < RING; ++i) {
        const Sample & from = s_ring[(s_newest + i) % RING];
        const Sample & to = s_ring[(s_newest + i + 1) % RING];
        if (!from.bytes)
            continue;
        byteSum += to.bytes - from.bytes;
        timeSum += to.ms - from.ms;
        ++pairs;
    }
    if (!pairs)
        return 0;
    // A stall beyond twice the usual interval slows the rate down.
    const uint32_t quiet = now - s_ring[s_newest].ms;
    // Seven pairs over 700 ms allow 200 ms of quiet; after 300 ms the time becomes 1000 ms, and
    // the rate falls further as the stall goes on.
    if (quiet > 2 * timeSum / pairs)
        timeSum += quiet;
    // Bytes per second, rounded to nearest; 64 bits because the product with 1000 passes 32 bits
    // at about 4.3 million bytes.
    return timeSum ? uint32_t((uint64_t(timeSum) / 2 + uint64_t(byteSum) * 1000) / timeSum) : 0;
}

} // namespace IDnTrack

// The tracker measures the network and the archive, so it reads the real clock: the start-up
// update runs inside one event of the application context, whose clock stands still meanwhile
// (rate 0, every release counted as skipped, no periodic commit).
void DnTrackBegin(bool held, bool foreground, const FcStats & baseline) {
    using namespace IDnTrack;
    const uint32_t now = TimeGetRealMs();
    s_tracking = true;
    s_held = held;
    s_foreground = foreground;
    s_baseline = baseline;
    s_value = s_accounted = s_skipped = 0;
    s_lastReleased = baseline.released;
    s_lastMs = now;
    for (Sample & sample : s_ring)
        sample = {};
    // Puts the first sample into slot 0.
    s_newest = RING - 1;
    s_commitMs = now;
}

void DnTrackEnd() {
    using namespace IDnTrack;
    s_tracking = s_held = s_foreground = false;
}

void DnTrackRelease() {
    IDnTrack::s_held = false;
}

bool DnTrackIsForeground() {
    return IDnTrack::s_foreground;
}

uint32_t DnTrackBytes(const FcStats & stats) {
    return stats.totalBytes - IDnTrack::s_baseline.totalBytes;
}

void DnTrackGet(uint32_t state, const FcStats & stats, DnProgress * progress) {
    using namespace IDnTrack;
    ASSERT(state <= FC_STATE_NO_SERVER);
    *progress = {};
    progress->remaining = ~0u;
    // Without the downloader there is nothing to measure: the bar is empty while held and full
    // after that.
    if (!DnIsEnabled()) {
        progress->percent = s_held ? 0 : 100;
        progress->value = s_held ? 0 : DN_PROGRESS_FULL;
        progress->phase = DN_PHASE_LOADING;
        progress->key = progress->percent;
        return;
    }
    const uint32_t now = TimeGetRealMs();
    // Runs from the callers' polling, so it happens at most once in 5 seconds and not at all when
    // nobody asks for progress.
    if (s_tracking && now - s_commitMs >= COMMIT_MS) {
        s_commitMs = now;
        DnArchiveSetWriteThrough(true);
        DnArchiveSetWriteThrough(false);
    }
    progress->value = Estimate(stats, now);
    progress->rate = Rate(DnTrackBytes(stats), now);
    progress->percent = progress->value * 100 / DN_PROGRESS_FULL;
    if (state == FC_STATE_CONNECTED || state == FC_STATE_DONE) {
        progress->bytes = DnTrackBytes(stats);
        // The first unfinished stage decides the phase. If all files are released but the bar is
        // held below full, it reads as connecting.
        progress->phase = stats.received < stats.created   ? DN_PHASE_DOWNLOADING
                          : stats.released < stats.created ? DN_PHASE_DECOMPRESSING
                          : progress->value == DN_PROGRESS_FULL ? DN_PHASE_LOADING
                                                                : DN_PHASE_CONNECTING;
        // The count is given when it can be relied on; otherwise it stays at ~0u, which the simple
        // splash shows as no text.
        if (!s_held && !stats.waiting)
            progress->remaining = stats.created - stats.released;
    } else {
        progress->phase = state == FC_STATE_NO_SERVER ? DN_PHASE_FAILED : DN_PHASE_CONNECTING;
    }
    // Lets a window compare one number instead of all figures. The top seven bits hold the whole
    // percent: on a 4096 scale, 2048 * 819200 is 50 << 25. The rest is added, not packed, so
    // different figures could in principle give equal keys.
    progress->key = ((progress->value * 819200u) & 0xFE000000u) + progress->phase * 0x400000u + progress->bytes +
                    progress->rate + progress->remaining;
}
