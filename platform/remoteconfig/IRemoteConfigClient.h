#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace Korvel::Platform::RemoteConfig {

// The answer of the client's dependency check.
enum class DependencyStatus { Available, UnavailableDisabled, UnavailableInvalid, UnavailableMissing, UnavailableOther };
// How an asynchronous call of the client ended.
enum class TaskOutcome { Completed, Cancelled, Faulted };
// What the last fetch left behind, whatever the task's outcome.
enum class LastFetchStatus { Success, Failure, Pending };
enum class FetchFailureReason { Invalid, Throttled, Error };

std::string_view Name(DependencyStatus status);
std::string_view Name(LastFetchStatus status);
std::string_view Name(FetchFailureReason reason);

using SystemTime = std::chrono::system_clock::time_point;

struct ConfigInfo {
    LastFetchStatus lastFetchStatus = LastFetchStatus::Pending;
    FetchFailureReason lastFetchFailureReason = FetchFailureReason::Invalid;
    // End of a throttle the service imposed; meaningful with FetchFailureReason::Throttled.
    SystemTime throttledEndTime{};
    // When the values now fetched were fetched; none before a successful fetch.
    std::optional<SystemTime> fetchTime;
};

// The remote-configuration service as the game uses it: fetched values stay inactive until activated, and the
// game reads only activated values. Every callback runs on the main thread, at most once, and a client destroyed
// first calls none. Fetch answers from a later frame; the dependency check and the activation may answer inside
// the call.
class IRemoteConfigClient {
public:
    virtual ~IRemoteConfigClient() = default;

    virtual void CheckAndFixDependencies(std::function<void(DependencyStatus)> done) = 0;
    // Fetches values older than `cacheExpiration` anew (zero: always).
    virtual void Fetch(std::chrono::seconds cacheExpiration, std::function<void(TaskOutcome)> done) = 0;
    virtual ConfigInfo Info() const = 0;
    // Makes the fetched values the active ones; `done` tells whether anything changed.
    virtual void Activate(std::function<void(bool changed)> done) = 0;
    // The active values, key to text.
    virtual std::map<std::string, std::string> AllValues() const = 0;
    // Throws std::runtime_error when no fetch has succeeded yet.
    virtual SystemTime LastFetchTime() const = 0;
};

// Whether the device is online: one HEAD request to `uri`; `done(true)` when it got a success status.
class IInternetProbe {
public:
    virtual ~IInternetProbe() = default;
    virtual void Head(const std::string& uri, std::function<void(bool online)> done) = 0;
};

// "yyyy-mm-dd hh:mm:ss" UTC.
std::string FormatTime(SystemTime time);

}  // namespace Korvel::Platform::RemoteConfig
