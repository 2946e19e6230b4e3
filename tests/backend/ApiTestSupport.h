#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "services/backend/InProcessBackend.h"
#include "services/backend/MatchmakingPush.h"

namespace Korvel::Services::Backend::Testing {

using Fields = std::vector<std::pair<std::string, std::string>>;

// "a=1&b=2" with every name and value percent-encoded.
std::string EncodeForm(const Fields& fields);

// What one request got: the HTTP status and the envelope.
struct ApiAnswer {
    unsigned status = 0;
    nlohmann::ordered_json body;

    bool Succeeded() const { return status == 200 && body.value("IsSuccess", false); }
    std::string Code() const { return body["ErrorCode"].is_string() ? body["ErrorCode"].get<std::string>() : ""; }
    const nlohmann::ordered_json& Data() const { return body["Data"]; }

    // An answer the backend holds (a score report waiting for the other players): filled once it is given.
    std::shared_ptr<std::optional<BackendReply>> later;
    bool Waiting() const { return later != nullptr && !later->has_value(); }
    // The held answer once given; an empty answer (status 0) while it waits; this answer when none was held.
    ApiAnswer Given() const {
        if (later == nullptr) {
            return *this;
        }
        return later->has_value() ? ApiAnswer{(*later)->status, (*later)->body, nullptr} : ApiAnswer{};
    }
};

// Groups the match queue formed, in order.
class RecordingPush : public MatchmakingPush {
public:
    void PushMatchGroup(const MatchGroup& group) override { groups.push_back(group); }
    std::vector<MatchGroup> groups;
};

// The game-data document of the repository with changes applied, as text for BackendSettings::gameDataText.
std::string GameDataWith(const std::function<void(nlohmann::json&)>& change);

// An in-process backend with a clock the test moves, a fixed random seed and a token, speaking the game's API.
class ApiClient {
public:
    explicit ApiClient(const std::function<void(BackendSettings&)>& adjust = {});

    ApiAnswer Post(const std::string& path, const Fields& fields);
    ApiAnswer Get(const std::string& path, const Fields& query);
    // Sends raw bytes after the request line's target; for malformed requests.
    ApiAnswer Raw(const std::string& bytes);
    // A request with the token and the client version in its head, the body as given.
    std::string Request(const std::string& method, const std::string& target, const std::string& contentType,
                        const std::string& body) const;

    // Registers a guest and answers its id.
    std::string RegisterGuest(const std::string& id);

    int64_t Changes() const { return backend->DatabaseChanges(); }
    BackendDatabase& Database() { return backend->Database(); }
    void AdvanceClock(int64_t seconds) { now += seconds; }
    void Sweep() { backend->SweepMatchQueue(); }
    void SweepResults() { backend->SweepMatchResults(); }
    RecordingPush& Push() { return *push; }

    std::string token;
    std::string clientVersion = "9.0.0";

private:
    std::shared_ptr<std::atomic<int64_t>> clockValue = std::make_shared<std::atomic<int64_t>>(1'700'000'000);
    std::atomic<int64_t>& now = *clockValue;
    std::shared_ptr<RecordingPush> push = std::make_shared<RecordingPush>();
    std::unique_ptr<InProcessBackend> backend;
};

}  // namespace Korvel::Services::Backend::Testing
