#pragma once

#include <deque>

namespace Korvel::Platform::Rooms {

// Estimates the server's clock from round trips: each sample is (local send time, server time, local receive
// time); the server time is taken to be read half-way through the round trip, and the sample with the shortest
// round trip among the recent ones wins (it has the least room for error). Readings never go backwards, except
// after Rebase (the server restarted its epoch).
class ClockEstimator {
public:
    // Samples sent before the last Rebase are ignored: their server time is of the old epoch.
    void AddSample(double sentAt, double serverTime, double receivedAt);
    // Forget earlier samples: the server's epoch moved. serverTime was read about roundTrip/2 before receivedAt.
    void Rebase(double serverTime, double receivedAt);

    bool HasEstimate() const { return hasEstimate; }
    // The server time now, seconds; 0 without an estimate.
    double ServerTime(double now);
    // The round trip of the best recent sample, seconds.
    double RoundTrip() const { return bestRoundTrip; }
    // What ServerTime(now) would give without the monotonic clamp.
    double Estimate(double now) const { return now + offset; }

private:
    struct Sample {
        double roundTrip;
        double offset;
    };
    void Choose();

    std::deque<Sample> samples;
    bool hasEstimate = false;
    double offset = 0;
    double bestRoundTrip = 0;
    double lastReading = 0;
    double rebasedAt = -1;
};

}  // namespace Korvel::Platform::Rooms
