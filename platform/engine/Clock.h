#pragma once

#include <chrono>
#include <memory>

namespace Korvel::Engine {

// Where a runtime reads the passing of time: monotonic seconds from an arbitrary origin.
class ClockSource {
public:
    virtual ~ClockSource() = default;
    virtual double Now() const = 0;
};

class RealClock final : public ClockSource {
public:
    RealClock() : origin(std::chrono::steady_clock::now()) {}
    double Now() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - origin).count();
    }

private:
    std::chrono::steady_clock::time_point origin;
};

// A clock that moves only when told to. Several runtimes (and a room server) can share one, so that a test steps
// them all through the same instants.
class ManualClock final : public ClockSource {
public:
    double Now() const override { return now; }
    void Advance(double seconds) {
        if (seconds > 0)
            now += seconds;
    }
    void Set(double seconds) {
        if (seconds > now)
            now = seconds;
    }

private:
    double now = 0.0;
};

}  // namespace Korvel::Engine
