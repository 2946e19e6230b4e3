#pragma once

#include <string>
#include <string_view>

namespace Korvel::Generic::NetworkBackend {

// The secrets the client needs to talk to its backend, one set per runtime. The access password is the
// deployment's: "LOCAL_DEPLOYKEY" (the local service stack's) unless the environment variable
// HUSHLING_BACKEND_ACCESS_PASSWORD names another when the runtime first asks, or the app sets one. The current
// API token starts empty and is replaced by each successful token request. Neither value is ever logged, stored or
// shown. Main thread only.
class BackendAccessSettings {
public:
    static constexpr std::string_view kLocalAccessPassword = "LOCAL_DEPLOYKEY";
    static constexpr const char* kPasswordVariable = "HUSHLING_BACKEND_ACCESS_PASSWORD";

    static const std::string& AccessPassword();
    static void SetAccessPassword(std::string password);

    // "" before a token request has succeeded.
    static const std::string& Token();
    static void SetToken(std::string token);
};

}  // namespace Korvel::Generic::NetworkBackend
