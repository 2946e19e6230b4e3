#pragma once

#include <memory>
#include <string>

namespace Korvel::Hushling::NetworkBackend {

class RegisterPlayerBackendRequest;
class GetPlayerInfoBackendRequest;

// A developer's reference for the request family: how a POST and a GET request are made, sent and answered. Each
// request is cancelled right after it is sent, so the sample never changes the backend; the game itself never
// calls it. The requests are kept so their callbacks stay reachable while the manager holds them.
class NetworkBackendSample {
public:
    static constexpr const char* kSamplePlayerName = "SamplePlayerName";
    static constexpr const char* kSamplePlayerId = "00000000-0000-4000-8000-000000000001";

    void HowToMake_POST_Request_To_Backend();
    void HowToMake_GET_Request_To_Backend();

    // What the answers' callbacks log, for both requests.
    static void OnSampleAnswer(bool success, bool isSuccess, const std::string& error);

private:
    std::shared_ptr<RegisterPlayerBackendRequest> registerRequest;
    std::shared_ptr<GetPlayerInfoBackendRequest> getRequest;
};

}  // namespace Korvel::Hushling::NetworkBackend
