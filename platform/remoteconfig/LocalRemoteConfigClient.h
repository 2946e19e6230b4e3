#pragma once

#include <memory>
#include <string>

#include "platform/http/HttpClient.h"
#include "platform/remoteconfig/IRemoteConfigClient.h"

namespace Korvel::Platform::RemoteConfig {

// The remote-configuration client of the local service stack: a fetch is GET <base>/remote-config/fetch, whose
// 200 answer is {"values": {key: text, ...}}; a 429 answer carries "throttle_end_ms" (Unix milliseconds) and is a
// throttled failure; every other answer, a body that does not read, or no answer at all is a failure with the
// reason Error. The dependency check answers Available at once. `headers` go with every request (the client's
// version). Main thread only; the HTTP client must be polled (HttpPump) and outlive this object.
class LocalRemoteConfigClient final : public IRemoteConfigClient {
public:
    LocalRemoteConfigClient(std::shared_ptr<Http::HttpClient> http, std::string baseUrl,
                            std::vector<std::pair<std::string, std::string>> headers = {});
    ~LocalRemoteConfigClient() override;

    void CheckAndFixDependencies(std::function<void(DependencyStatus)> done) override;
    void Fetch(std::chrono::seconds cacheExpiration, std::function<void(TaskOutcome)> done) override;
    ConfigInfo Info() const override { return info; }
    void Activate(std::function<void(bool)> done) override;
    std::map<std::string, std::string> AllValues() const override { return active; }
    SystemTime LastFetchTime() const override;

    const std::string& BaseUrl() const { return baseUrl; }
    static constexpr const char* kFetchPath = "/remote-config/fetch";

private:
    void OnFetched(const Http::HttpResponse& response, const std::function<void(TaskOutcome)>& done);

    std::shared_ptr<Http::HttpClient> http;
    std::string baseUrl;
    std::vector<std::pair<std::string, std::string>> headers;
    ConfigInfo info;
    std::map<std::string, std::string> fetched;
    std::map<std::string, std::string> active;
    bool hasFetched = false;
    std::optional<Http::HttpRequestId> inFlight;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

// The internet probe over HTTP: a HEAD request with the HTTP client's default time-outs.
class HttpInternetProbe final : public IInternetProbe {
public:
    explicit HttpInternetProbe(std::shared_ptr<Http::HttpClient> http) : http(std::move(http)) {}
    ~HttpInternetProbe() override { *alive = false; }
    void Head(const std::string& uri, std::function<void(bool)> done) override;

private:
    std::shared_ptr<Http::HttpClient> http;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

}  // namespace Korvel::Platform::RemoteConfig
