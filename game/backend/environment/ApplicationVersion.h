#pragma once

#include <string>
#include <string_view>

namespace Korvel::Hushling::GameEnvironment {

// The application's version text, as the backend's "client_version" header and the remote configuration's key
// carry it. One per runtime; the build's version unless the app or a test sets another. Main thread only.
class ApplicationVersion {
public:
    static constexpr std::string_view kBuildVersion = "1.0.0";

    static const std::string& Get();
    static void Set(std::string version);
};

}  // namespace Korvel::Hushling::GameEnvironment
