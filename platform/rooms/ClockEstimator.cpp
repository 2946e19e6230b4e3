/*
 * Turns round trips into an offset between local and server time, re-chosen after each accepted
 * sample and applied when the time is read.
 */
#include "platform/rooms/ClockEstimator.h"

#include <algorithm>

namespace Korvel::Platform::Rooms {

namespace {
constexpr std::size_t kSamplesKept = 8;
}

void ClockEstimator::AddSample(double sentAt, double serverTime, double receivedAt) {
    if (sentAt < rebasedAt) {
        return;
    }
    const double roundTrip = std::max(0.0, receivedAt - sentAt);
    // Sent at 10, received at 10.4 with server time 100: the round trip is 0.4 and the offset 100
    // + 0.2 - 10.4 = 89.8.
    samples.push_back({roundTrip, serverTime + roundTrip / 2 - receivedAt});
    if (samples.size() > kSamplesKept) {
        samples.pop_front();
    }
    Choose();
}

void ClockEstimator::Rebase(double serverTime, double receivedAt) {
    samples.clear();
    rebasedAt = receivedAt;
    // The previous best round trip stands in for this message's unmeasured one; it is 0 before the
    // first sample.
    samples.push_back({bestRoundTrip, serverTime + bestRoundTrip / 2 - receivedAt});
    lastReading = 0;
    Choose();
}

// Needs at least one sample, so callers push before calling.
void ClockEstimator::Choose() {
    // The shortest round trip wins; among equals the newest, so a drifting estimate keeps up.
    const Sample* best = &samples.front();
    for (const Sample& s : samples) {
        if (s.roundTrip <= best->roundTrip) {
            best = &s;
        }
    }
    offset = best->offset;
    bestRoundTrip = best->roundTrip;
    hasEstimate = true;
}

double ClockEstimator::ServerTime(double now) {
    if (!hasEstimate) {
        return 0;
    }
    lastReading = std::max(lastReading, now + offset);
    return lastReading;
}

}  // namespace Korvel::Platform::Rooms
