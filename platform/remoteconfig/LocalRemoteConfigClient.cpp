/*
 * Fetches configuration values over HTTP and holds them in two maps: a good answer replaces the
 * fetched map, and Activate copies that into the active map which readers see. Each answer is
 * recorded in the info before the caller's callback runs, so the callback can read the details at
 * once. Callbacks given to the HTTP client hold a weak reference to their owner's token and do
 * nothing once the owner is gone. The names of the status enums and the time format are defined
 * here too.
 */
#include "platform/remoteconfig/LocalRemoteConfigClient.h"

#include <ctime>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace Korvel::Platform::RemoteConfig {

// The views point at string literals, so they stay valid for the whole run. The text after the
// switch covers a number cast to the enum without being one of its values.
std::string_view Name(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available:
            return "Available";
        case DependencyStatus::UnavailableDisabled:
            return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid:
            return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing:
            return "UnavailableMissing";
        case DependencyStatus::UnavailableOther:
            return "UnavailableOther";
    }
    return "Unknown";
}

std::string_view Name(LastFetchStatus status) {
    switch (status) {
        case LastFetchStatus::Success:
            return "Success";
        case LastFetchStatus::Failure:
            return "Failure";
        case LastFetchStatus::Pending:
            return "Pending";
    }
    return "Unknown";
}

std::string_view Name(FetchFailureReason reason) {
    switch (reason) {
        case FetchFailureReason::Invalid:
            return "Invalid";
        case FetchFailureReason::Throttled:
            return "Throttled";
        case FetchFailureReason::Error:
            return "Error";
    }
    return "Unknown";
}

// The Unix epoch gives "1970-01-01 00:00:00". Such a text needs 20 bytes with its terminator, so
// the buffer has room to spare.
std::string FormatTime(SystemTime time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

LocalRemoteConfigClient::LocalRemoteConfigClient(std::shared_ptr<Http::HttpClient> http, std::string baseUrl,
                                                 std::vector<std::pair<std::string, std::string>> headers)
    : http(std::move(http)), baseUrl(std::move(baseUrl)), headers(std::move(headers)) {
    // The fetch path begins with a slash, so trailing ones are cut from the base to avoid a
    // doubled slash.
    while (!this->baseUrl.empty() && this->baseUrl.back() == '/')
        this->baseUrl.pop_back();
}

LocalRemoteConfigClient::~LocalRemoteConfigClient() {
    *alive = false;
    if (inFlight && http)
        http->Abort(*inFlight);
}

void LocalRemoteConfigClient::CheckAndFixDependencies(std::function<void(DependencyStatus)> done) {
    if (done)
        done(DependencyStatus::Available);
}

// Each call sends a request, whatever cache age is passed.
void LocalRemoteConfigClient::Fetch(std::chrono::seconds, std::function<void(TaskOutcome)> done) {
    // Only one request id is kept, so a fetch still under way is aborted before its id is
    // replaced.
    if (inFlight)
        http->Abort(*inFlight);
    Http::HttpRequest request;
    request.method = Http::HttpMethod::Get;
    request.url = baseUrl + kFetchPath;
    for (const auto& [name, value] : headers)
        request.headers.push_back({name, value});
    request.timeoutSeconds = 30;
    request.connectTimeoutSeconds = 10;
    // The answer may arrive after this object is destroyed, so the token is checked before any
    // member is touched.
    std::weak_ptr<bool> guard = alive;
    inFlight = http->Send(std::move(request), [this, guard, done](const Http::HttpResponse& response) {
        if (guard.expired())
            return;
        // Cleared before the answer is handled, because the caller's callback may start another
        // fetch, which would otherwise abort this finished request.
        inFlight.reset();
        OnFetched(response, done);
    });
}

void LocalRemoteConfigClient::OnFetched(const Http::HttpResponse& response,
                                        const std::function<void(TaskOutcome)>& done) {
    // A failure leaves the fetched values and their time untouched, so results of an earlier
    // success can still be activated.
    auto fail = [&](FetchFailureReason reason) {
        info.lastFetchStatus = LastFetchStatus::Failure;
        info.lastFetchFailureReason = reason;
        if (done)
            done(TaskOutcome::Faulted);
    };
    // This must come before the general success test, which would report a throttle as a plain
    // Error.
    if (response.HasAnswer() && response.statusCode == 429) {
        // With exceptions turned off, unreadable text yields a discarded value that fails the
        // object test instead of throwing.
        auto body = nlohmann::json::parse(response.body, nullptr, false);
        // Without a usable end time the throttle ends at the epoch, that is, in the past.
        int64_t end = 0;
        if (body.is_object() && body.contains("throttle_end_ms") && body["throttle_end_ms"].is_number_integer())
            end = body["throttle_end_ms"].get<int64_t>();
        info.throttledEndTime = SystemTime(std::chrono::milliseconds(end));
        fail(FetchFailureReason::Throttled);
        return;
    }
    if (!response.IsSuccess()) {
        fail(FetchFailureReason::Error);
        return;
    }
    auto body = nlohmann::json::parse(response.body, nullptr, false);
    if (!body.is_object() || !body.contains("values") || !body["values"].is_object()) {
        fail(FetchFailureReason::Error);
        return;
    }
    std::map<std::string, std::string> values;
    // Values that are not strings are kept as their JSON text: 5 becomes "5" and true becomes
    // "true".
    for (const auto& [key, value] : body["values"].items())
        values[key] = value.is_string() ? value.get<std::string>() : value.dump();
    // The whole map is replaced, so a key absent from this answer also vanishes from the active
    // values at the next activation.
    fetched = std::move(values);
    hasFetched = true;
    info.lastFetchStatus = LastFetchStatus::Success;
    info.fetchTime = std::chrono::system_clock::now();
    if (done)
        done(TaskOutcome::Completed);
}

void LocalRemoteConfigClient::Activate(std::function<void(bool)> done) {
    // The comparison has to precede the copy. A second activation without a new fetch reports
    // false, as does one before any fetch, when both maps are empty.
    const bool changed = active != fetched;
    active = fetched;
    if (done)
        done(changed);
}

SystemTime LocalRemoteConfigClient::LastFetchTime() const {
    if (!info.fetchTime)
        throw std::runtime_error("no fetch has succeeded yet");
    return *info.fetchTime;
}

void HttpInternetProbe::Head(const std::string& uri, std::function<void(bool)> done) {
    Http::HttpRequest request;
    request.method = Http::HttpMethod::Head;
    request.url = uri;
    // No request id is kept, so several probes may overlap, and the token alone silences those
    // that answer after destruction.
    std::weak_ptr<bool> guard = alive;
    http->Send(std::move(request), [guard, done](const Http::HttpResponse& response) {
        if (!guard.expired() && done)
            done(response.IsSuccess());
    });
}

}  // namespace Korvel::Platform::RemoteConfig
